// The mouse: switching it on, and poll sequences turned into keys.
#include "ui/mouse_input.h"

#include <gtest/gtest.h>

#include "support/memory_mouse.h"
#include "ui/menu_scenario.h"

namespace quendril::testing {
namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;
// Horizontal position first, in units of eight per character cell counted from 0: column 40 gives
// 39 * 8 = 312 and row 12 gives 11 * 8 = 88.
const std::pair<int, int> kCentre{39 * 8, 11 * 8};  // row 12, column 40

class MouseTest : public MenuLoopTest {
 protected:
  void SetUp() override {
    MenuLoopTest::SetUp();
    // The machine keeps a pointer to the member, so a test can assign a fresh MemoryMouse to
    // mouse_ and the pointer still holds.
    TheMachine().mouse = &mouse_;
  }
  MemoryMouse mouse_;
};

TEST_F(MouseTest, SetUpCentresThePointerForgetsClicksAndSwitchesOn) {
  mouse_.MoveTo(3, 7);
  mouse_.Click(kLeft, 2);
  mouse_.Click(kRight);
  gSettings.mouseRow = 5;
  MouseSetUp();
  EXPECT_EQ(mouse_.enables, 1);
  EXPECT_EQ(gSettings.mouseFlag, 1);
  EXPECT_EQ(gSettings.mouseRow, 12);
  ASSERT_EQ(mouse_.set_positions.size(), 1u);
  EXPECT_EQ(mouse_.set_positions[0], kCentre);
  EXPECT_EQ(mouse_.Row(), 12);
  // Presses and releases are counted apart for each button, and the set-up has to drain all four
  // counts, or an old click would turn into a key at the first poll.
  for (int button : {kLeft, kRight}) {
    EXPECT_EQ(mouse_.PendingPresses(button), 0);
    EXPECT_EQ(mouse_.PendingReleases(button), 0);
  }
  Key key = Key::Character('j');  // junk: the poll sets the key
  MouseToKey(key);
  EXPECT_EQ(key, Key()) << "clicks before the set-up are forgotten";
  EXPECT_EQ(gSettings.mouseFlag, 1);
}

TEST_F(MouseTest, WithoutMouseSupportTheMouseStaysOff) {
  mouse_.available = false;
  MouseSetUp();
  EXPECT_EQ(gSettings.mouseFlag, 0);
  EXPECT_TRUE(mouse_.set_positions.empty());
  TheMachine().mouse = nullptr;
  MouseSetUp();
  EXPECT_EQ(gSettings.mouseFlag, 0);
}

// One poll: what happens to the mouse before it, and what the poll gives.
struct Poll {
  // Null leaves the mouse as it is, so the poll only works off motion still owed from earlier.
  std::function<void(MemoryMouse&)> before;
  Key key;
  // Expected gSettings.mouseRow after the poll. It trails the pointer by the rows not yet turned
  // into keys.
  int tracked;
};

struct PollCase {
  const char* name;
  std::vector<Poll> polls;
  // The defaults fit any case with at least one poll that finds nothing to do, since such a poll
  // sets the latch.
  int flag = 1;
  int latch = 1;
};

std::function<void(MemoryMouse&)> To(int row) {
  return [row](MemoryMouse& m) { m.MoveTo(row, 40); };
}
std::function<void(MemoryMouse&)> Clicks(std::vector<int> buttons) {
  return [buttons](MemoryMouse& m) {
    for (int b : buttons) m.Click(b);
  };
}
// The tracked row changes by `step` per poll: Repeated(10, up, 21, -1) expects 21, 20 and so on
// down to 12.
std::vector<Poll> Repeated(int count, Key key, int firstTracked, int step) {
  std::vector<Poll> polls;
  for (int i = 0; i < count; ++i) polls.push_back({nullptr, key, firstTracked + i * step});
  return polls;
}
std::vector<Poll> Join(std::initializer_list<std::vector<Poll>> parts) {
  std::vector<Poll> polls;
  for (const auto& p : parts) polls.insert(polls.end(), p.begin(), p.end());
  return polls;
}

// A poll gives at most one key and moves the tracked row one step towards the pointer, so 12 to 15
// takes three polls. A jump to row 1 or 25 puts the pointer back on 12 and shifts the tracked row
// to keep the distance: from 12 to 1 it becomes 23, then steps to 22. That distance is capped:
// from 20 to 1 is nineteen rows, but the tracked row starts at 24 and twelve Ups follow. A click
// takes the place of that poll's arrow key while the row still advances.
TEST_F(MouseTest, PollSequencesGiveKeys) {
  const Key up = kUp, down = kDown, none;
  const std::vector<PollCase> cases = {
      {"resting on row 12", {{nullptr, none, 12}, {nullptr, none, 12}}},
      {"moving down three rows",
       {{To(15), down, 13}, {nullptr, down, 14}, {nullptr, down, 15}, {nullptr, none, 15}}},
      {"moving up two rows", {{To(10), up, 11}, {nullptr, up, 10}, {nullptr, none, 10}}},
      {"12 to 1 in one move: eleven Ups",
       Join({{{To(1), up, 22}}, Repeated(10, up, 21, -1), {{nullptr, none, 12}}})},
      {"12 to 25 in one move: eleven Downs",
       Join({{{To(25), down, 2}}, Repeated(10, down, 3, 1), {{nullptr, none, 12}}})},
      {"resting at 20, then to 1: twelve Ups",
       Join({{{To(20), down, 13}}, Repeated(7, down, 14, 1), {{nullptr, none, 20}},
             {{To(1), up, 23}}, Repeated(11, up, 22, -1), {{nullptr, none, 12}}})},
      {"a left click while moving gives Enter and counts the motion",
       {{[](MemoryMouse& m) { m.MoveTo(14, 40); m.Click(0); }, kEnter, 13}, {nullptr, down, 14},
        {nullptr, none, 14}}},
      {"several clicks between polls are one key",
       {{Clicks({kLeft, kLeft, kLeft}), kEnter, 12}, {nullptr, none, 12}}},
      {"both buttons with the latch set give Escape",
       {{nullptr, none, 12}, {Clicks({kLeft, kRight}), kEsc, 12}, {nullptr, none, 12}}},
      {"right click while moving with the latch set gives Escape",
       {{nullptr, none, 12}, {[](MemoryMouse& m) { m.MoveTo(14, 40); m.Click(1); }, kEsc, 13}}},
      {"horizontal motion is ignored", {{[](MemoryMouse& m) { m.MoveTo(12, 1); }, none, 12}}},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetModel();
    mouse_ = MemoryMouse();
    MouseSetUp();
    for (size_t i = 0; i < c.polls.size(); ++i) {
      const Poll& poll = c.polls[i];
      if (poll.before) poll.before(mouse_);
      Key key = Key::Character('j');  // junk: each poll sets the key
      MouseToKey(key);
      EXPECT_EQ(key, poll.key) << "poll " << i;
      EXPECT_EQ(gSettings.mouseRow, poll.tracked) << "poll " << i;
    }
    EXPECT_EQ(gSettings.mouseFlag, c.flag);
    EXPECT_EQ(gSettings.mouseLatch, c.latch);
  }
}

// The first recorded position comes from the set-up and the second from the poll. The column
// returns to 40 as well, although the pointer had moved to 70.
TEST_F(MouseTest, JumpToAnEdgePutsThePointerBackOnRow12) {
  const std::vector<std::pair<int, int>> jumps = {{1, 23}, {25, 1}};
  for (auto [edge, tracked] : jumps) {
    SCOPED_TRACE(edge);
    mouse_ = MemoryMouse();
    MouseSetUp();
    mouse_.MoveTo(edge, 70);
    Key key;
    MouseToKey(key);
    ASSERT_EQ(mouse_.set_positions.size(), 2u);
    EXPECT_EQ(mouse_.set_positions[1], kCentre);
    EXPECT_EQ(mouse_.Row(), 12);
    EXPECT_EQ(gSettings.mouseRow, tracked + (edge == 1 ? -1 : 1)) << "T moved, then one step";
    // The pointer keeps moving relative to where it was put.
    mouse_.MoveBy(2, 0);
    EXPECT_EQ(mouse_.Row(), 14);
  }
}

// No quiet poll has come before the click, so the latch is still 0. The click then gives no key,
// and the motion to row 15 made along with it is dropped too.
TEST_F(MouseTest, RightClickBeforeTheLatchSwitchesTheMouseOffForGood) {
  MouseSetUp();
  mouse_.Click(kRight);
  mouse_.MoveTo(15, 40);
  Key key = Key::Character('j');  // junk: the poll sets the key
  MouseToKey(key);
  EXPECT_EQ(key, Key());
  EXPECT_EQ(gSettings.mouseFlag, 0);
  EXPECT_EQ(gSettings.mouseLatch, 0);

  // The main loop no longer polls it: keys come from the keyboard alone.
  MenuModel::Flat(5);
  StartScreen();
  // Counted just before the loop runs, so one further position read by the loop would show up as a
  // difference.
  int reads = mouse_.position_reads;
  ASSERT_TRUE(RunLoop({{{Key::Extended(kScanDown)}, [&] {
                         EXPECT_EQ(Top().cursorItem, 2);
                         EXPECT_EQ(mouse_.position_reads, reads);
                       }}}));
}

// The first step does nothing, which gives the loop the quiet poll that sets the latch; without it
// the later right click would switch the mouse off instead of closing the submenu. Three rows down
// take the cursor from item 1 to 4 and the tracked row from 12 to 15. Six rows up end at 9, but
// the cursor reaches item 1 after three of them.
TEST_F(MouseTest, TheLoopFollowsThePointerAndTakesClicksAsEnterAndEscape) {
  // Four submenus in the root; the fourth, Sub, is menu 2.
  MenuModel m;
  int w = m.Selection("Whiskey");
  int x = m.Selection("Xray");
  int y = m.Selection("Yankee");
  int z = m.Selection("Zulu");
  int a = m.MenuName("Able");
  int b = m.MenuName("Baker");
  int c = m.MenuName("Charlie");
  int sub = m.MenuName("Sub");
  gStore.fileCount = 1;
  m.AddMenu(0, 0, {a, b, c, sub});
  m.AddMenu(sub, 1, {x});
  m.AddMenu(a, 1, {w});
  m.AddMenu(b, 1, {y});
  m.AddMenu(c, 1, {z});
  MouseSetUp();
  StartScreen();
  ASSERT_TRUE(RunLoop({
      {{}, [&] { EXPECT_EQ(gSettings.mouseLatch, 1) << "a quiet poll sets the latch"; }},
      {{}, [&] {
         EXPECT_EQ(Top().cursorItem, 4);
         EXPECT_EQ(gSettings.mouseRow, 15);
         ExpectBarOnCursor();
       },
       [&] { mouse_.MoveBy(3, 5); }},
      {{}, [&] {
         EXPECT_EQ(gStore.depth, 2);
         EXPECT_EQ(gStore.currentMenu, 2);
       },
       [&] { mouse_.Click(kLeft); }},
      {{}, [&] {
         EXPECT_EQ(gStore.depth, 1);
         EXPECT_EQ(Top().cursorItem, 4);
         ExpectBarOnCursor();
       },
       [&] { mouse_.Click(kRight); }},
      {{}, [&] {
         EXPECT_EQ(Top().cursorItem, 1) << "up past the first item stays there";
         EXPECT_EQ(gSettings.mouseRow, 9);
       },
       [&] { mouse_.MoveBy(-6, 0); }},
  }));
  EXPECT_EQ(console_->tones.size(), 1u);
}


// A console that, like the terminal, takes mouse reports in with its
// keyboard read and hands them to the mouse driver there.
class ReportingConsole : public MemoryConsole {
 public:
  // The reports run before the key is read, so the mouse changes in the middle of the loop's
  // keyboard read. A report must not add to the list while it runs, because the list is being
  // walked and is then cleared.
  Key PollKey() override {
    for (auto& report : reports) report();
    reports.clear();
    return MemoryConsole::PollKey();
  }
  std::vector<std::function<void()>> reports;
};

TEST_F(MouseTest, AReportTakenInByTheKeyboardReadActsWithoutAnotherWake) {
  auto reporting = std::make_unique<ReportingConsole>();
  ReportingConsole* console = reporting.get();
  console_ = std::move(reporting);
  // The assignment above destroyed the fixture's first console, so the machine must be pointed at
  // the new one before anything draws or reads.
  TheMachine().console = console;
  MenuModel::Flat(5);
  MouseSetUp();
  StartScreen();
  // Each check runs at the next wait. Had the motion needed another wake, the cursor would still
  // be on item 1 there instead of 3; the second report then takes it from 3 to 2.
  ASSERT_TRUE(RunLoop({
      {{}, nullptr},
      {{}, [&] {
         EXPECT_EQ(Top().cursorItem, 3) << "the motion acted before the loop blocked again";
         ExpectBarOnCursor();
       },
       [&] { console->reports.push_back([&] { mouse_.MoveBy(2, 0); }); }},
      {{}, [&] { EXPECT_EQ(Top().cursorItem, 2); },
       [&] { console->reports.push_back([&] { mouse_.MoveBy(-1, 0); }); }},
  }));
}

}  // namespace
}  // namespace quendril::testing
