// Whole runs on a console that changes size while the menu waits: the
// screen laid out again at the new size with everything kept, the wait
// while it is too small, the cursor on the focus after every kind of update,
// and the terminal's own colours at the end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/store.h"
#include "program.h"
#include "screen/menu_window.h"
#include "screen/screen_layout.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// The root holds the submenu Zone and twelve items; Zone holds an item with
// a password and nine more, one with a note, so that both scroll.
const std::string kLab =
    "*TIT=Lab\r\n"
    "*FKEY 1=Help\r\n"
    "echo help\r\n"
    "*\\Zone\\Editor\r\n"
    "edit\r\n"
    "*\\Zone\\Secret\r\n"
    "*PAS=Kelvin\r\n"
    "echo secret\r\n"
    "*\\Zone\\Tool 1\r\necho t1\r\n*\\Zone\\Tool 2\r\necho t2\r\n*\\Zone\\Tool 3\r\necho t3\r\n"
    "*\\Zone\\Tool 4\r\necho t4\r\n*\\Zone\\Tool 5\r\n*NOT=Edits a file\r\necho t5\r\n*\\Zone\\Tool 6\r\necho t6\r\n"
    "*\\Zone\\Tool 7\r\necho t7\r\n*\\Zone\\Tool 8\r\necho t8\r\n*\\Zone\\Tool 9\r\necho t9\r\n"
    "*\\Item 01\r\necho 1\r\n*\\Item 02\r\necho 2\r\n*\\Item 03\r\necho 3\r\n*\\Item 04\r\necho 4\r\n"
    "*\\Item 05\r\necho 5\r\n*\\Item 06\r\necho 6\r\n*\\Item 07\r\necho 7\r\n*\\Item 08\r\necho 8\r\n"
    "*\\Item 09\r\necho 9\r\n*\\Item 10\r\necho 10\r\n*\\Item 11\r\necho 11\r\n*\\Item 12\r\necho 12\r\n";

class LiveScreenTest : public QuendrilTest {
 protected:
  void SetUp() override {
    QuendrilTest::SetUp();
    dir_.Write("LAB.MNU", kLab);
  }

  // Each wait for input with nothing queued runs the next step, which checks
  // the screen as the wait left it and queues what comes next.
  void Script(std::vector<std::function<void()>> steps) {
    auto next = std::make_shared<size_t>(0);
    console_->on_idle = [this, steps = std::move(steps), next] {
      if (*next >= steps.size()) return false;
      steps[(*next)++]();
      ++steps_run_;
      return true;
    };
  }

  static MenuWindow& Window(int level) { return gStore.windows[static_cast<size_t>(level)]; }
  static const Menu& MenuOf(int number) { return gStore.menus[static_cast<size_t>(number)]; }
  // The position in the current menu of the item labelled `label` (its
  // label as the window shows it, triangles included for a submenu).
  static int ItemNumber(const std::string& label) {
    const Menu& menu = MenuOf(gStore.currentMenu);
    for (int i = 1; i <= menu.itemCount; ++i) {
      if (gStore.selections[static_cast<size_t>(menu.items[static_cast<size_t>(i)])].path.ToUtf8().find(label) !=
          std::string::npos) {
        return i;
      }
    }
    ADD_FAILURE() << label << " is not in the menu";
    return 1;
  }
  // Keys from the highlighted item of the current menu to the one labelled `label`.
  static std::vector<Key> KeysTo(const std::string& label) {
    std::vector<Key> keys;
    const int from = Window(gStore.depth).cursorItem, to = ItemNumber(label);
    for (int i = from; i < to; ++i) keys.push_back(kDown);
    for (int i = from; i > to; --i) keys.push_back(kUp);
    return keys;
  }
  // Chooses the item labelled `label` in the current menu: the keys to it, then Enter.
  void Choose(const std::string& label) {
    std::vector<Key> keys = KeysTo(label);
    keys.push_back(kEnter);
    console_->Type(keys);
  }
  // The cell of the highlighted item's label in the top window.
  static std::pair<int, int> ItemCell() {
    const MenuWindow& w = Window(gStore.depth);
    return {w.topRow + kFirstItemRow + w.cursorItem - w.topItem, w.leftColumn + kItemColumn};
  }
  void ExpectCursorOnItem(const std::string& when) {
    EXPECT_EQ(std::make_pair(console_->CursorRow(), console_->CursorColumn()), ItemCell()) << when;
  }
  // Every open window inside the screen, between the header box and the
  // note line; the top one framed at its place, its bar on its cursor item.
  void ExpectWindowsLaidOut(const std::string& when) {
    for (int level = 1; level <= gStore.depth; ++level) {
      const MenuWindow& w = Window(level);
      EXPECT_GE(w.topRow, kHeaderLastRow + 1) << when << " level " << level;
      EXPECT_LE(w.topRow + kShadowRow, gSettings.rows - 2) << when << " level " << level;
      EXPECT_GE(w.leftColumn, 1) << when << " level " << level;
      EXPECT_LE(w.leftColumn + w.width + kShadowColumn + 1, gSettings.cols) << when << " level " << level;
    }
    const MenuWindow& top = Window(gStore.depth);
    EXPECT_EQ(console_->ReadCell(top.topRow, top.leftColumn), kWindowBox.topLeft) << when;
    EXPECT_EQ(console_->ReadCell(top.topRow + kWindowBottomRow, top.leftColumn + top.width + 3), kWindowBox.bottomRight)
        << when;
    const auto [row, column] = ItemCell();
    EXPECT_EQ(console_->ColourRuns(row, column, column + Window(gStore.depth).width - 1),
              "0/7x" + std::to_string(Window(gStore.depth).width))
        << when << ": the highlight bar";
  }
  // The desktop at the current size: the header box, the shade to the last
  // column, the note line above the key bar on the bottom rows.
  void ExpectDesktop(const std::string& note, const std::string& when) {
    const int rows = gSettings.rows, cols = gSettings.cols;
    EXPECT_EQ(console_->Rows(), rows) << when;
    EXPECT_EQ(console_->ReadCell(1, 1), kPanelBox.topLeft) << when;
    EXPECT_EQ(console_->ReadCell(4, 80), kPanelBox.bottomRight) << when;
    EXPECT_NE(console_->RowBytes(2, 40, 77).find(" 1989 "), std::string::npos) << when << ": the clock";
    EXPECT_EQ(console_->ReadCell(rows - 2, cols), kShade) << when;
    EXPECT_EQ(console_->RowBytes(rows, 1, 6), "F1Help") << when << ": the key bar";
    EXPECT_EQ(console_->RowBytes(rows - 1, 1, static_cast<int>(note.size()) + 1), note + "\xB1")
        << when << ": the note";
  }
  std::string Batch() { return dir_.Exists("QDTEMP.BAT") ? dir_.Read("QDTEMP.BAT") : "<none>"; }

  TempDir dir_;
  int steps_run_ = 0;
};

TEST_F(LiveScreenTest, AResizeLaysTheScreenOutAgainAndKeepsThePlace) {
  WindowPlace root, tools;
  int zoneTop = 0;
  std::string closed;
  Script({
      [&] {
        // Open Zone, scroll it to its end, and go back up to Tool 5.
        Choose("Zone");
      },
      [&] {
        ASSERT_EQ(gStore.depth, 2);
        console_->Type({kEnd});
      },
      [&] {
        zoneTop = Window(2).topItem;
        EXPECT_GT(zoneTop, 1) << "Zone scrolled";
        const std::vector<Key> keys = KeysTo("Tool 5");
        console_->Type(keys);
      },
      [&] {
        root = {Window(1).topRow, Window(1).leftColumn};
        tools = {Window(2).topRow, Window(2).leftColumn};
        console_->QueueResize(30, 100);
      },
      [&] {
        EXPECT_EQ(gSettings.rows, 30);
        EXPECT_EQ(gSettings.cols, 100);
        ASSERT_EQ(gStore.depth, 2);
        EXPECT_EQ(WindowPlace({Window(1).topRow, Window(1).leftColumn}), root) << "a window that fits stays";
        EXPECT_EQ(WindowPlace({Window(2).topRow, Window(2).leftColumn}), tools);
        EXPECT_EQ(Window(2).topItem, zoneTop) << "the scroll position";
        EXPECT_EQ(Window(2).cursorItem, ItemNumber("Tool 5"));
        ExpectDesktop("Edits a file", "grown");
        ExpectWindowsLaidOut("grown");
        ExpectCursorOnItem("grown");
        console_->Type({kDown});
        console_->QueueResize(22, 80);
      },
      [&] {
        EXPECT_EQ(gSettings.rows, 22);
        ASSERT_EQ(gStore.depth, 2);
        EXPECT_EQ(Window(2).cursorItem, ItemNumber("Tool 6")) << "the key before the resize acted";
        EXPECT_EQ(Window(2).topItem, zoneTop);
        ExpectDesktop(std::string(), "shrunk");
        ExpectWindowsLaidOut("shrunk");
        ExpectCursorOnItem("shrunk");
        console_->Type({kEsc});
      },
      [&] {
        ASSERT_EQ(gStore.depth, 1);
        EXPECT_EQ(Window(1).cursorItem, ItemNumber("Zone"));
        ExpectWindowsLaidOut("the submenu closed on the new size");
        // Closing gave back what the resize drew under the submenu: the
        // screen is what laying it out from nothing draws.
        closed = console_->Screen();
        console_->QueueResize(22, 80);
      },
      [&] {
        EXPECT_EQ(console_->Screen(), closed);
        console_->Type({kEsc});
      },
  });
  EXPECT_EQ(RunProgram({"LAB"}), 0);
  EXPECT_EQ(steps_run_, 8);
  EXPECT_EQ(Batch(), "<none>");
}

TEST_F(LiveScreenTest, TooSmallSaysTheSizesDropsKeysAndComesBackAsItWas) {
  std::string small;
  Script({
      [&] {
        console_->Type({kDown});
        console_->QueueResize(20, 60);
        console_->Type({kEnter, kEsc, kEsc, " ", FKey(1)});  // none of them is meant for the menu
      },
      [&] {
        small = console_->Screen();
        EXPECT_EQ(gStore.depth, 1);
        console_->QueueResize(21, 100);  // still too short
      },
      [&] {
        EXPECT_NE(console_->Screen().find("now 100 x 21"), std::string::npos) << console_->Screen();
        console_->Type({kEnter});
        console_->QueueResize(25, 80);
      },
      [&] {
        EXPECT_EQ(Window(1).cursorItem, 2);
        ExpectDesktop("", "back");
        ExpectWindowsLaidOut("back");
        ExpectCursorOnItem("back");
        console_->Type({kEsc});
      },
  });
  EXPECT_EQ(RunProgram({"LAB"}), 0);
  EXPECT_EQ(steps_run_, 4);
  EXPECT_EQ(Batch(), "<none>") << "no key chosen while the menu could not be seen";
  // One short message, centred, in the terminal's own colours.
  const std::string message = "Terminal too small: 80 x 22 needed, now 60 x 20.";
  const std::string expected_row = std::string(6, ' ') + message + std::string(6, ' ');
  ASSERT_NE(small.find(message), std::string::npos) << small;
  EXPECT_EQ(small.find(message) / 61, 9u) << "on the middle row\n" << small;
  EXPECT_NE(small.find(expected_row), std::string::npos) << "centred\n" << small;
}

TEST_F(LiveScreenTest, TooSmallOnANarrowScreenWrapsTheMessageAndKeepsTheIdleTimeout) {
  SetEnvironment({"QUENDRIL_IDLE_TIMEOUT=5"});
  std::string small;
  Script({
      [&] { console_->QueueResize(10, 20); },
      [&] {
        small = console_->Screen();
        clock_.monotonic_ms += 6000;  // the kiosk is left alone past its timeout
      },
  });
  EXPECT_EQ(RunProgram({"LAB"}), 0);
  EXPECT_NE(small.find("Terminal too small:"), std::string::npos) << small;
  EXPECT_NE(small.find("\n80 x 22 needed, now \n"), std::string::npos) << "cut at blanks to the width\n" << small;
  EXPECT_NE(console_->Screen().find("Thank you for using"), std::string::npos) << "the idle end's exit message";
  EXPECT_EQ(Batch(), "<none>");
}

TEST_F(LiveScreenTest, TheStatusPanelAndThePasswordBoxComeBackWithWhatWasTyped) {
  Script({
      [&] { console_->Type({" "}); },
      [&] {
        EXPECT_NE(console_->RowBytes(kStatusPanelRow, 51, 77).find("K Available"), std::string::npos);
        console_->QueueResize(30, 100);
      },
      [&] {
        EXPECT_NE(console_->RowBytes(kStatusPanelRow, 51, 77).find("K Available"), std::string::npos)
            << console_->Screen();
        EXPECT_EQ(console_->ColourRuns(kStatusPanelRow, 51, 51), "13/1x1");
        console_->Type({"   "});
      },
      [&] { Choose("Zone"); },
      [&] { Choose("Secret"); },
      [&] { console_->Type({"Kel"}); },
      [&] { console_->QueueResize(28, 90); },
      [&] {
        EXPECT_NE(console_->RowBytes(27).find("Please type your password:"), std::string::npos) << console_->Screen();
        EXPECT_EQ(console_->RowBytes(27, 45, 48), "*** ");
        EXPECT_EQ(console_->CursorRow(), 27);
        EXPECT_EQ(console_->CursorColumn(), 48) << "at the insertion point";
        EXPECT_TRUE(console_->cursor_visible());
        EXPECT_EQ(console_->RowBytes(28, 1, 6), "F1Help");
        console_->Type({"vin", kEnter});
      },
  });
  EXPECT_EQ(RunProgram({"LAB"}), 0);
  EXPECT_EQ(steps_run_, 8);
  EXPECT_EQ(Batch(), "echo secret\r\n");
}

TEST_F(LiveScreenTest, TheCursorRestsOnTheFocusAfterEveryKindOfUpdate) {
  std::string clock_text;
  Script({
      [&] {
        ExpectCursorOnItem("start-up");
        console_->Type({kDown});
      },
      [&] {
        ExpectCursorOnItem("Down");
        console_->Type({kPgDn});
      },
      [&] {
        ExpectCursorOnItem("PgDn");
        Choose("Zone");
      },
      [&] {
        ASSERT_EQ(gStore.depth, 2);
        ExpectCursorOnItem("a submenu opened");
        console_->Type({kLeft});
      },
      [&] {
        ASSERT_EQ(gStore.depth, 1);
        ExpectCursorOnItem("a submenu closed");
        clock_text = console_->RowBytes(2);
        ++clock_.now.minute;  // the clock's text changes while the menu waits
      },
      [&] {
        EXPECT_NE(console_->RowBytes(2), clock_text) << "the clock ticked";
        ExpectCursorOnItem("a clock tick");
        console_->Type({" "});
      },
      [&] {
        const std::string page = console_->RowBytes(kStatusPanelRow, 51, 77);
        EXPECT_EQ(console_->CursorRow(), kStatusPanelRow) << "the status panel";
        EXPECT_EQ(console_->CursorColumn(), 51 + static_cast<int>(page.find_first_not_of(' '))) << page;
        console_->Type({"   "});
      },
      [&] {
        ExpectCursorOnItem("the status panel gone");
        Choose("Zone");
      },
      [&] { Choose("Secret"); },
      [&] {
        EXPECT_EQ(console_->CursorRow(), 24) << "the password field";
        EXPECT_EQ(console_->CursorColumn(), 45);
        console_->Type({kEsc});
      },
      [&] {
        ExpectCursorOnItem("the password box gone");
        console_->Type({kEsc, kEsc});
      },
  });
  EXPECT_EQ(RunProgram({"LAB"}), 0);
  EXPECT_EQ(steps_run_, 11);
}

TEST_F(LiveScreenTest, TheLoadersPromptsComeBackAfterAResizeAndAfterTooSmall) {
  // The security box of a protected file, with two letters typed.
  dir_.Write("SAFE.MNU", "*PASSWORD=Kelvin\r\n*\\Inside\r\necho inside\r\n");
  std::string grown, back;
  Script({
      [&] { console_->Type({"Ke"}); },
      [&] { console_->QueueResize(30, 100); },
      [&] {
        grown = console_->Screen();
        console_->QueueResize(10, 40);
      },
      [&] { console_->QueueResize(24, 80); },
      [&] {
        back = console_->Screen();
        console_->Type({"lvin", kEnter});
      },
      [&] { console_->Type({kEnter}); },
  });
  EXPECT_EQ(RunProgram({"SAFE"}), 0);
  EXPECT_EQ(steps_run_, 6);
  for (const std::string* screen : {&grown, &back}) {
    EXPECT_NE(screen->find("This Menufile is protected by a password!"), std::string::npos) << *screen;
    EXPECT_NE(screen->find("Password:  **  "), std::string::npos) << "the stars typed\n" << *screen;
    EXPECT_EQ(screen->find("Terminal too small"), std::string::npos) << *screen;
  }
  EXPECT_EQ(Batch(), "echo inside\r\n") << "the password typed across the resizes";

  // The prompt for menu-file names, with a name half typed.
  ResetModel();
  UseConsole(25, 80);
  dir_.Write("WORK.MNU", "*\\Work\r\necho work\r\n");
  std::string prompt;
  Script({
      [&] { console_->Type({"WO"}); },
      [&] { console_->QueueResize(20, 60); },
      [&] { console_->QueueResize(28, 90); },
      [&] {
        prompt = console_->RowBytes(27);
        EXPECT_EQ(console_->CursorRow(), 27);
        EXPECT_EQ(console_->CursorColumn(), 26) << "after what was typed";
        console_->Type({"RK", kEnter});
      },
      [&] { console_->Type({kEnter}); },
  });
  steps_run_ = 0;
  EXPECT_EQ(RunProgram({}), 0);
  EXPECT_EQ(steps_run_, 5);
  EXPECT_EQ(prompt.substr(0, 25), "Quendril MenuFile(s):  WO") << prompt;
  EXPECT_EQ(Batch(), "echo work\r\n");
}

TEST_F(LiveScreenTest, EndMessagesOverTheMenuAreInTheTerminalsOwnColours) {
  dir_.Write("OUT.MNU", "*OUT=NOWHERE/X.BAT\r\n*\\Go\r\necho go\r\n");
  console_->Type({kEnter});
  EXPECT_EQ(RunProgram({"OUT"}), 2);
  EXPECT_NE(console_->RowBytes(1).find("Cannot write the batch file"), std::string::npos) << console_->Screen();
  for (int row : {1, 12, 25}) EXPECT_EQ(console_->ColourRuns(row, 1, 80), "-1/-1x80") << row;
}

}  // namespace
}  // namespace quendril::testing
