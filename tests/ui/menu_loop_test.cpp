// The main loop: navigation arithmetic, submenus, Escape, silent and beeping
// keys, the note line and one flush per visible step.
#include "ui/menu_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/idle_timeout.h"
#include "screen/clock.h"
#include "screen/terminal_input.h"
#include "ui/menu_scenario.h"
#include "ui/status_panel.h"

namespace quendril::testing {
namespace {

// The key the terminal's decoder makes of `bytes`.
Key FromTerminal(std::string_view bytes) { return DecodeInput(bytes, true, true).key; }

// One row of the navigation table: `keys` are played on a fresh flat menu of `items` entries, and
// `cursor` and `top` are the 1-based highlighted item and first visible item expected afterwards.
struct NavigationCase {
  const char* name;
  int items;
  std::vector<Key> keys;
  int cursor;
  int top;
};

// Adds nothing to the fixture; it gives the table of key sequences a suite name of its own.
class NavigationTest : public MenuLoopTest {};

TEST_F(NavigationTest, KeySequencesMoveCursorAndTopItems) {
  // The expected numbers follow from ten visible rows and a page step of nine. PgDn first goes to
  // the window's last row and pages only from there: with 30 items the cursor/top pairs run 10/1,
  // 19/10, 28/19, then 30/21, because top may not pass 30 - 9 = 21. PgUp mirrors this: from 30/21
  // it goes to 21/21, then 12/12. With 15 items a second PgUp from 6/6 would land below 1, so both
  // stop at 1.
  const std::vector<NavigationCase> cases = {
      {"nothing pressed", 15, {}, 1, 1},
      {"down to the last row", 15, Times(kDown, 9), 10, 1},
      {"down past the last row scrolls by one", 15, Times(kDown, 10), 11, 2},
      {"up inside the window does not scroll", 15, Keys({Times(kDown, 10), Times(kUp, 9)}), 2, 2},
      {"up past the first row scrolls back by one", 15, Keys({Times(kDown, 10), Times(kUp, 10)}), 1, 1},
      {"up on the first item stays", 15, Times(kUp, 3), 1, 1},
      {"down on the last item stays", 15, Times(kDown, 20), 15, 6},
      {"pgdn to the window's last row", 15, {kPgDn}, 10, 1},
      {"pgdn from the last row pages to the end", 15, Keys({Times(kDown, 9), {kPgDn}}), 15, 6},
      {"pgdn at the end stays", 15, Times(kPgDn, 3), 15, 6},
      {"pgup to the window's first row", 15, Keys({Times(kDown, 9), {kPgDn, kPgUp}}), 6, 6},
      {"pgup before item 1 puts both at 1", 15, Keys({Times(kDown, 9), {kPgDn, kPgUp, kPgUp}}), 1, 1},
      {"pgup on item 1 stays", 15, Times(kPgUp, 2), 1, 1},
      {"end", 15, {kEnd}, 15, 6},
      {"end then home", 15, {kEnd, kHome}, 1, 1},
      {"pgdn pages by nine in a long menu", 30, Times(kPgDn, 2), 19, 10},
      {"pgdn stops at count - 9", 30, Times(kPgDn, 4), 30, 21},
      {"pgup pages back by nine", 30, Keys({Times(kPgDn, 4), {kPgUp, kPgUp}}), 12, 12},
      {"few items: pgdn to the last item", 5, {kPgDn}, 5, 1},
      {"few items: end keeps top 1", 5, {kEnd}, 5, 1},
      {"few items: pgup to item 1", 5, Keys({Times(kDown, 3), {kPgUp}}), 1, 1},
      {"few items: second pgup stays", 5, Keys({Times(kDown, 3), {kPgUp, kPgUp}}), 1, 1},
      {"few items: down stops at the last", 5, Times(kDown, 9), 5, 1},
      {"few items: pgdn twice", 5, Times(kPgDn, 2), 5, 1},
      {"one item: every key stays", 1, {kDown, kPgDn, kEnd, kPgUp, kUp, kHome}, 1, 1},
  };
  for (const NavigationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Model and console are renewed for each case, since the cursor, the scroll position and the
    // tone count below are absolute values, not differences from the case before.
    ResetModel();
    UseConsole(25, 80);
    MenuModel::Flat(c.items);
    StartScreen();
    // Starts at a value no count can have, so the comparison after the run can pass only if the
    // step really stored one. The count is read inside the step, which leaves out whatever happens
    // while the loop is being ended.
    int tones = -1;
    ASSERT_TRUE(RunLoop({{c.keys, [&] {
                            EXPECT_EQ(Top().cursorItem, c.cursor);
                            EXPECT_EQ(Top().topItem, c.top);
                            EXPECT_EQ(gStore.depth, 1);
                            // Rebuilds the label of the item expected at the top, for example
                            // "Item 06" for top 6. This checks the drawn row as well as the stored
                            // `topItem`, so a scroll that updated the state without redrawing
                            // would be caught.
                            char label[16];
                            std::snprintf(label, sizeof label, "Item %02d", c.top);
                            EXPECT_EQ(ItemRow(0), Padded(label)) << "first item row shows the top item";
                            ExpectBarOnCursor();
                            tones = static_cast<int>(console_->tones.size());
                          }}}));
    EXPECT_EQ(tones, 1) << "only the desktop's start tone: navigation never beeps";
  }
}

// Submenus first, as the tree builder puts them: root (1): <Aux>, <One>,
// Alpha; Aux (2): Zeta; One (3): <Spare>, <Two>, Beta, Gamma; Spare (4): Eta;
// Two (5): <Three>, Delta; Three (6): Epsilon.
void BuildDeepTree() {
  // Names are registered first because the menus below refer to them by the numbers returned here,
  // both as their own name and as entries in another menu's list.
  MenuModel m;
  int alpha = m.Selection("Alpha");
  int beta = m.Selection("Beta");
  int gamma = m.Selection("Gamma");
  int delta = m.Selection("Delta");
  int epsilon = m.Selection("Epsilon");
  int zeta = m.Selection("Zeta");
  int eta = m.Selection("Eta");
  int aux = m.MenuName("Aux");
  int one = m.MenuName("One");
  int spare = m.MenuName("Spare");
  int two = m.MenuName("Two");
  int three = m.MenuName("Three");
  gStore.fileCount = 1;
  // Menus are numbered from 1 in the order of these calls, and the second argument is the parent's
  // number, not its name. One is the third call, so Spare and Two pass 3; Two is the fifth, so
  // Three passes 5. Reordering the calls would break these links and the `currentMenu` values the
  // tests expect.
  m.AddMenu(0, 0, {aux, one, alpha});
  m.AddMenu(aux, 1, {zeta});
  m.AddMenu(one, 1, {spare, two, beta, gamma});
  m.AddMenu(spare, 3, {eta});
  m.AddMenu(two, 3, {three, delta});
  m.AddMenu(three, 5, {epsilon});
}

// Walks One, Two, Three and back. Down and Enter open One from the root, Down and Right open Two,
// so the first step stands at depth 3 in menu 5; Enter on its first item then opens Three as the
// fourth window.
TEST_F(MenuLoopTest, EscapeThreeLevelsDeepClosesOnlyTheTopWindow) {
  BuildDeepTree();
  StartScreen();
  std::string beforeThree;
  ASSERT_TRUE(RunLoop({
      {{kDown, kEnter, kDown, kRight}, [&] {
         EXPECT_EQ(gStore.depth, 3);
         EXPECT_EQ(gStore.currentMenu, 5);
         // Taken with Two on top, just before Three covers part of it, to be compared cell for
         // cell once Three is closed.
         beforeThree = console_->Screen();
       }},
      {{kEnter}, [&] {
         EXPECT_EQ(gStore.depth, 4);
         EXPECT_EQ(gStore.currentMenu, 6);
         EXPECT_EQ(Top().cursorItem, 1);
       }},
      {{kEsc}, [&] {
         EXPECT_EQ(gStore.depth, 3);
         EXPECT_EQ(gStore.currentMenu, 5);
         EXPECT_EQ(Top().cursorItem, 1) << "the opener keeps the highlight";
         ExpectBarOnCursor();
         EXPECT_EQ(console_->Screen(), beforeThree) << "the screen is as before the submenu opened";
         // `windows` is indexed by depth from 1. The windows underneath keep their own cursors:
         // level 2 still stands on Two and level 1 on One, both second in their lists.
         EXPECT_EQ(gStore.windows[2].cursorItem, 2);
         EXPECT_EQ(gStore.windows[1].cursorItem, 2);
       }},
      {{kLeft}, [&] {
         // Left closes a submenu just as Escape does and lands on the item that opened it.
         EXPECT_EQ(gStore.depth, 2);
         EXPECT_EQ(gStore.currentMenu, 3);
         EXPECT_EQ(Top().cursorItem, 2);
         ExpectBarOnCursor();
       }},
  }));
  EXPECT_EQ(console_->tones.size(), 1u);
}

TEST_F(MenuLoopTest, EscapeAtTheRootEndsTheLoop) {
  BuildDeepTree();
  StartScreen();
  // The key is queued before the loop starts and the loop is called directly, because here the
  // loop has to end by itself. The root window stays open, so the depth remains 1, and no key may
  // be left over.
  console_->Type({kEsc});
  RunMenuLoop();  // returns: a further wait would fail the test
  EXPECT_EQ(gStore.depth, 1);
  EXPECT_EQ(console_->keys_left(), 0u);
}

TEST_F(MenuLoopTest, EscapeAtTheRootBeepsUnderTheNoEscapeFlag) {
  BuildDeepTree();
  // Set before the screen starts, so the loop runs under the flag from its first key.
  gSettings.noEscape = true;
  StartScreen();
  std::string before;
  ASSERT_TRUE(RunLoop({
      {{}, [&] { before = console_->Screen(); }},
      {{kEsc, kEsc}, [&] {
         EXPECT_EQ(gStore.depth, 1);
         // The start tone is entry 0, and each of the two refused Escapes adds one beep, hence
         // three tones with the first beep at index 1.
         ASSERT_EQ(console_->tones.size(), 3u);
         EXPECT_EQ(console_->tones[1].hertz, 300);
         EXPECT_DOUBLE_EQ(console_->tones[1].ticks, 0.4);
         EXPECT_EQ(console_->Screen(), before);
       }},
  }));
}

// `setup` brings the menu to the wanted place, then `key` is sent alone, so that a beep or a
// change can be put down to that one key.
struct KeyCase {
  const char* name;
  std::vector<Key> setup;
  Key key;
  bool beeps;
};

TEST_F(MenuLoopTest, MeaninglessKeysBeepOrStaySilentAndChangeNothing) {
  // Keys that have a meaning but nothing to act on stay silent; keys without a meaning beep. In
  // the root, two Downs reach Alpha, which is both the last item and a plain selection, so that
  // setup serves Right as well as Down. The last case opens One first: a plain Left would close it
  // there, so an unchanged depth shows that Ctrl-Left is not taken for Left.
  const std::vector<KeyCase> cases = {
      {"left at the root", {}, kLeft, false},
      {"right on a selection", {kDown, kDown}, kRight, false},
      {"an undefined function key", {}, Key::Extended(63), false},
      {"F10 undefined", {}, FKey(10), false},
      {"up on the first item", {}, kUp, false},
      {"down on the last item", {kDown, kDown}, kDown, false},
      {"tab", {}, kTab, true},
      {"a letter", {}, Key::Character('a'), true},
      {"backspace", {}, kBackspace, true},
      {"delete", {}, Key::Extended(kScanDel), true},
      {"insert", {}, Key::Extended(kScanIns), true},
      {"shift-tab", {}, Key::Extended(kScanShiftTab), true},
      {"alt-x", {}, Key::Extended(45), true},
      {"F11 (outside F1..F10)", {}, Key::Extended(133), true},
      // Keys with Shift, Ctrl or Alt, as the terminal sends them, are other extended keys.
      {"shift-F1", {}, FromTerminal("\x1b[1;2P"), true},
      {"ctrl-F5", {}, FromTerminal("\x1b[15;5~"), true},
      {"ctrl-down", {}, FromTerminal("\x1b[1;5B"), true},
      {"alt-down", {}, FromTerminal("\x1b[1;3B"), true},
      {"shift-down", {}, FromTerminal("\x1b[1;2B"), true},
      {"ctrl-end", {}, FromTerminal("\x1b[1;5F"), true},
      {"ctrl-left in a submenu", {kDown, kEnter}, FromTerminal("\x1b[1;5D"), true},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetModel();
    UseConsole(25, 80);
    BuildDeepTree();
    StartScreen();
    std::string before;
    int cursor = 0, depth = 0;
    ASSERT_TRUE(RunLoop({
        {c.setup, [&] {
           before = console_->Screen();
           cursor = Top().cursorItem;
           depth = gStore.depth;
         }},
        {{c.key}, [&] {
           // The desktop's start tone is always counted, so a silent key leaves one tone and a
           // beeping key makes it two. The setup keys must not beep either, or these totals would
           // be off.
           EXPECT_EQ(console_->tones.size(), c.beeps ? 2u : 1u);
           EXPECT_EQ(gStore.depth, depth);
           EXPECT_EQ(Top().cursorItem, cursor);
           EXPECT_EQ(console_->Screen(), before);
         }},
    }));
  }
}

// Both Tools menus share one name number, so the name alone cannot tell which to open; the parent
// has to match too. In order of creation, A is menu 2 with Tools 3 under it, and B is menu 4 with
// Tools 5 under it.
TEST_F(MenuLoopTest, SameNamedSubmenusUnderDifferentParentsOpenTheirOwnMenu) {
  MenuModel m;
  int x = m.Selection("Xray");
  int y = m.Selection("Yankee");
  int z = m.Selection("Zulu");
  int a = m.MenuName("A");
  int b = m.MenuName("B");
  int tools = m.MenuName("Tools");
  gStore.fileCount = 1;
  m.AddMenu(0, 0, {a, b});
  m.AddMenu(a, 1, {tools});
  m.AddMenu(tools, 2, {x});
  m.AddMenu(b, 1, {tools});
  m.AddMenu(tools, 4, {y, z});
  StartScreen();
  ASSERT_TRUE(RunLoop({
      {{kDown, kEnter, kEnter}, [&] {
         EXPECT_EQ(gStore.currentMenu, 5);
         EXPECT_EQ(gStore.menus[5].parentMenu, 4);
         EXPECT_EQ(ItemRow(0), Padded("Yankee"));
         EXPECT_EQ(ItemRow(1), Padded("Zulu"));
       }},
      {{kEsc, kEsc, kUp, kRight, kRight}, [&] {
         // Two Escapes return to the root, Up moves from B to A, and two Rights open A and its
         // Tools. That must be menu 3, although menu 5 of the same name was opened a moment ago.
         EXPECT_EQ(gStore.currentMenu, 3);
         EXPECT_EQ(ItemRow(0), Padded("Xray"));
         // This Tools has one item, so the second row must be blank and not show Zulu from the
         // other one.
         EXPECT_EQ(ItemRow(1), Padded(""));
         EXPECT_NE(console_->RowBytes(Top().topRow + 1).find("\x11Tools\x10"), std::string::npos);
       }},
  }));
}

TEST_F(MenuLoopTest, NoteLineShowsTheNoteAndIsClearedOnePositionLonger) {
  MenuModel m;
  int first = m.Selection("First", "Hello");
  int second = m.Selection("Second");
  int third = m.Selection("Third", "Hi");
  gStore.fileCount = 1;
  m.AddMenu(0, 0, {first, second, third});
  StartScreen();
  // Marks on the note line show exactly which cells the clearing touches.
  console_->SetColours(7, 0);
  // Row 24 is the note line of a 25-row screen. Ten marks are more than the longest note plus its
  // extra cell, so cells 7 and 8 must still hold an X in each check.
  console_->MoveCursor(24, 1);
  console_->Write("XXXXXXXXXX");
  ASSERT_TRUE(RunLoop({
      {{}, [&] {
         // Drawing a note writes just its own characters; the mark right after "Hello" survives.
         // It is leaving the item that clears, here 5 + 1 = 6 cells, back to the desktop's shade
         // and colours.
         EXPECT_EQ(console_->RowBytes(24, 1, 8), "HelloXXX");
         EXPECT_EQ(console_->ColourRuns(24, 1, 5), "7/0x5");
       }},
      {{kDown}, [&] {
         EXPECT_EQ(console_->RowBytes(24, 1, 8), std::string(6, '\xB1') + "XX");
         EXPECT_EQ(console_->ColourRuns(24, 1, 6), "11/0x6");
       }},
      {{kHome}, [&] { EXPECT_EQ(console_->RowBytes(24, 1, 8), "Hello\xB1XX"); }},
      {{kDown, kDown}, [&] {
         // "Hello" cleared by 6, the empty note by 1, so "Hi" stands before shade.
         EXPECT_EQ(console_->RowBytes(24, 1, 8), "Hi" + std::string(4, '\xB1') + "XX");
       }},
      {{kUp}, [&] { EXPECT_EQ(console_->RowBytes(24, 1, 8), std::string(6, '\xB1') + "XX"); }},
  }));
}

TEST_F(MenuLoopTest, EachKeysResponseReachesTheScreenInOneFlush) {
  MenuModel::Flat(15);
  StartScreen();
  int mark = 0;
  // `mark` is taken again in each step, so a difference covers that step's keys alone. Two keys
  // queued together still give two flushes, so queued keys are not merged into one update, and a
  // key that only beeps costs one flush too.
  ASSERT_TRUE(RunLoop({
      {{}, [&] { mark = console_->flushes; }},
      {{kDown}, [&] { EXPECT_EQ(console_->flushes - mark, 1); mark = console_->flushes; }},
      {{kDown, kDown}, [&] { EXPECT_EQ(console_->flushes - mark, 2); mark = console_->flushes; }},
      {{kPgDn, kDown}, [&] { EXPECT_EQ(console_->flushes - mark, 2); mark = console_->flushes; }},
      {{Key::Character('a')}, [&] { EXPECT_EQ(console_->flushes - mark, 1); }},
  }));
}

// A console that records how long the loop asks to block.
class TimedConsole : public MemoryConsole {
 public:
  void WaitForInput(int timeout_ms) override {
    // Recorded before the base class waits, so an idle callback run during the wait already finds
    // its own timeout at the back of the list; the idle timeout test moves its clock by that
    // value.
    timeouts.push_back(timeout_ms);
    MemoryConsole::WaitForInput(timeout_ms);
  }
  std::vector<int> timeouts;
};

class MinuteClock : public FixedClock {
 public:
  // A fixed, unusual number, so that finding it among the recorded timeouts shows that the loop
  // passed on the clock's answer instead of a constant of its own.
  int MillisecondsToNextMinute() override { return 1234; }
};

TEST_F(MenuLoopTest, IdleWaitBlocksUntilTheClockCanChangeAndRedrawsItOnWaking) {
  auto timed = std::make_unique<TimedConsole>();
  // Ownership moves to the fixture on the next line; this pointer keeps the derived type, through
  // which `timeouts` can be reached.
  TimedConsole* console = timed.get();
  console_ = std::move(timed);
  TheMachine().console = console;
  MinuteClock minute;
  TheMachine().clock = &minute;
  MenuModel::Flat(3);
  StartScreen();
  int mark = 0;
  ASSERT_TRUE(RunLoop({
      {{}, [&] { mark = console->flushes; }},
      {{}, [&] {
         // One wake with nothing to read: one pass, one flush, blocking again.
         EXPECT_EQ(console->flushes - mark, 1);
         // Changes the time with no key queued, so the new text seen in the next step can come
         // only from the redraw after a wake.
         minute.now.minute = 8;
       }},
      {{}, [&] {
         EXPECT_NE(console->RowBytes(2).find(" 2:08 pm"), std::string::npos);
       }},
  }));
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(console->timeouts.empty());
  for (int t : console->timeouts) EXPECT_EQ(t, 1234);
  TheMachine().clock = &clock_;
}

// The idle timeout: with no key for the set number of seconds the loop ends
// as Escape at the root would, from a submenu and under *NOESCAPE too; each
// wait blocks until the clock's next change or the deadline, whichever is
// first, and a key starts the count again. The fake clock moves by exactly
// what each wait asked for.
TEST_F(MenuLoopTest, IdleTimeoutEndsTheLoopAtTheDeadline) {
  // Each wait is the smaller of 60000 ms and the time left. With "90", that is 60000 and then
  // 30000. A key after wait 1 moves the deadline to 60000 + 90000, giving 60000, 60000, 30000. A
  // key after wait 2 arrives just as the 90 seconds are up and still wins, so the whole pair is
  // repeated. Unset, zero, negative and non-numeric settings give no deadline; four waits stand
  // for an endless run.
  struct Case {
    const char* setting;        // QUENDRIL_IDLE_TIMEOUT, or null for unset
    std::vector<size_t> keyAt;  // waits (from 1) after which a key arrives
    std::vector<int> timeouts;  // what every wait asked for, in order
    bool timesOut;
  } cases[] = {
      {"90", {}, {60000, 30000}, true},
      {"90", {1}, {60000, 60000, 30000}, true},
      {"90", {2}, {60000, 30000, 60000, 30000}, true},
      {"1", {}, {1000}, true},
      {"150", {}, {60000, 60000, 30000}, true},
      {nullptr, {}, {60000, 60000, 60000, 60000}, false},
      {"0", {}, {60000, 60000, 60000, 60000}, false},
      {"-5", {}, {60000, 60000, 60000, 60000}, false},
      {"ten", {}, {60000, 60000, 60000, 60000}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting == nullptr ? "unset" : c.setting);
    ResetModel();
    auto timed = std::make_unique<TimedConsole>();
    TimedConsole* console = timed.get();
    console_ = std::move(timed);
    TheMachine().console = console;
    SetEnvironment(c.setting == nullptr ? std::vector<std::string>{}
                                        : std::vector<std::string>{std::string(kIdleTimeoutVariable) + "=" + c.setting});
    BuildDeepTree();
    // The timeout has to end the loop even where Escape at the root would be refused.
    gSettings.noEscape = true;
    StartScreen();
    // Both keys are queued before the loop starts, so they are used up before the first recorded
    // wait, and the count of waits begins in the submenu at depth 2.
    console->Type({kDown, kEnter});  // into the submenu One
    bool escaped = false;
    console->on_idle = [&]() -> bool {
      clock_.monotonic_ms += console->timeouts.back();
      const size_t waits = console->timeouts.size();
      if (std::find(c.keyAt.begin(), c.keyAt.end(), waits) != c.keyAt.end()) console->Type({kDown});
      // A case without a deadline would wait for ever, so after its last expected wait the flag is
      // lifted and two Escapes are sent: the first closes One, the second ends the loop at the
      // root.
      if (!c.timesOut && waits == c.timeouts.size()) {
        escaped = true;
        gSettings.noEscape = false;
        console->Type({kEsc, kEsc});
      }
      // False tells the console that nothing more will come, which happens only on a wait past the
      // expected list.
      return waits <= c.timeouts.size();
    };
    RunMenuLoop();  // returns: a wait beyond the expected ones fails the test
    // The callback refers to locals of this pass, while the console belongs to the fixture and
    // outlives them.
    console->on_idle = nullptr;
    EXPECT_EQ(console->timeouts, c.timeouts);
    EXPECT_EQ(escaped, !c.timesOut);
    if (c.timesOut) {
      EXPECT_EQ(gStore.depth, 2) << "the loop ends where it stands, without closing windows";
      EXPECT_EQ(console->tones.size(), 1u) << "no beep: not an Escape refused";
    }
    // The next case starts counting from zero again.
    clock_.monotonic_ms = 0;
  }
}

TEST_F(MenuLoopTest, SpaceShowsTheStatusPanelAndRestoresRowThree) {
  // A fixed figure keeps the panel independent of the memory of the machine running the test. The
  // plus sign turns the lambda into a plain function pointer.
  SetFreeMemoryMeasure(+[] { return 41234.0; });
  MenuModel::Flat(4);
  StartScreen();
  std::string row3;
  std::string colours3;
  ASSERT_TRUE(RunLoop({
      {{}, [&] {
         row3 = console_->RowBytes(3);
         colours3 = console_->ColourRuns(3, 1, 80);
       }},
      {Keys({kDown, " xyz"}), [&] {
         // Down moves to item 2, the space opens the panel, and x, y and z take it through to its
         // end. A letter reaching the menu would beep, so the single tone below shows that the
         // panel used all three.
         EXPECT_EQ(console_->RowBytes(3), row3);
         EXPECT_EQ(console_->ColourRuns(3, 1, 80), colours3);
         EXPECT_EQ(Top().cursorItem, 2);
         ExpectBarOnCursor();
         EXPECT_EQ(console_->tones.size(), 1u) << "keys that leave the panel do not beep";
       }},
  }));
}

}  // namespace
}  // namespace quendril::testing
