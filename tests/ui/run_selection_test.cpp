// Running a selection or a function key from a hand-built menu tree and
// window stack, and the selection password prompt on the note line.
#include "ui/run_selection.h"

#include <filesystem>
#include <vector>

#include "core/error_trap.h"
#include "core/store.h"
#include "core/text.h"
#include "support/fixture.h"
#include "support/menu_model.h"

namespace quendril::testing {
namespace {

const std::string kMenu =
    "*\\Utilities\\Disk\\Check disk\r\n"
    "df -h\r\n"
    "*\\Utilities\\Editor\r\n"
    "*PAS=Secret\r\n"
    "edit notes.txt\r\n"
    "*\\Quit\r\n"
    "echo bye\r\n"
    "*FKE 3=Three\r\n"
    "echo three\r\n";

class RunSelectionTest : public QuendrilTest {
 protected:
  void SetUp() override {
    QuendrilTest::SetUp();
    dir_.Write("WORK.MNU", kMenu);
    gStore.fileCount = 1;
    gStore.files[1] = MenuFileEntry{"WORK.MNU", "QDTEMP.BAT", false, false, false};
    // The tree as built from the three paths: labels in place of paths,
    // menu names after the selections.
    MenuModel m;
    int check = m.Selection("Check disk", "", "\\Utilities\\Disk\\Check disk");
    int editor = m.Selection("Editor", "", "\\Utilities\\Editor");
    gStore.selections[static_cast<size_t>(editor)].password = "Secret";
    int quit = m.Selection("Quit", "", "\\Quit");
    int utilities = m.MenuName("Utilities");
    int disk = m.MenuName("Disk");
    m.AddMenu(0, 0, {utilities, quit});
    m.AddMenu(utilities, 1, {disk, editor});
    m.AddMenu(disk, 2, {check});
    gStore.keys[3] = FunctionKey{"Three", "*FKE 3=Three", 1};
  }
  // Opens one window per cursor item, from the root, ending at `menu`.
  void OpenWindows(std::vector<int> cursors, int menu) {
    gStore.depth = static_cast<int>(cursors.size());
    for (size_t d = 0; d < cursors.size(); ++d) gStore.windows[d + 1].cursorItem = cursors[d];
    gStore.currentMenu = menu;
  }
  std::string Written() { return dir_.Exists("QDTEMP.BAT") ? dir_.Read("QDTEMP.BAT") : "<none>"; }

  TempDir dir_;
};

TEST_F(RunSelectionTest, LineRebuiltFromTheOpenWindows) {
  struct Case {
    std::vector<int> cursors;
    int menu;
    const char* line;
  } cases[] = {
      {{1, 1, 1}, 3, "*\\Utilities\\Disk\\Check disk"},
      {{1, 2}, 2, "*\\Utilities\\Editor"},
      {{2}, 1, "*\\Quit"},
  };
  for (const Case& c : cases) {
    OpenWindows(c.cursors, c.menu);
    EXPECT_EQ(RebuildSelectionLine(), c.line);
  }
}

TEST_F(RunSelectionTest, SelectionWithoutPasswordRunsAtOnce) {
  struct Case {
    std::vector<int> cursors;
    int menu;
    std::string written;
  } cases[] = {
      {{1, 1, 1}, 3, "df -h\r\n"},
      {{2}, 1, "echo bye\r\n"},
  };
  for (const Case& c : cases) {
    OpenWindows(c.cursors, c.menu);
    EXPECT_TRUE(RunSelection());
    EXPECT_EQ(Written(), c.written);
  }
  EXPECT_EQ(TrimRight(console_->RowBytes(24)), "");  // nothing drawn on the note line
  EXPECT_EQ(console_->bells, 0);
}

TEST_F(RunSelectionTest, LongPathComponentsStillRun) {
  const std::string menu_name(70, 'M'), label(75, 'S');
  dir_.Write("WORK.MNU", "*\\" + menu_name + "\\" + label + "\r\necho long\r\n");
  ResetModel();
  gStore.fileCount = 1;
  gStore.files[1] = MenuFileEntry{"WORK.MNU", "QDTEMP.BAT", false, false, false};
  {
    MenuModel m;  // the labels cut as the tree builder cuts them
    int selection = m.Selection(label.substr(0, 60), "", "\\" + menu_name + "\\" + label);
    int menu = m.MenuName(menu_name.substr(0, 58));
    m.AddMenu(0, 0, {menu});
    m.AddMenu(menu, 1, {selection});
  }
  OpenWindows({1, 1}, 2);
  EXPECT_NE(RebuildSelectionLine(), "*\\" + menu_name + "\\" + label);  // the labels are cut
  EXPECT_TRUE(RunSelection());
  EXPECT_EQ(Written(), "echo long\r\n");
}

TEST_F(RunSelectionTest, WithoutAFullPathTheRebuiltLineIsUsed) {
  gStore.selections[1].fullPath.clear();
  OpenWindows({1, 1, 1}, 3);
  EXPECT_EQ(SelectionLine(1), "*\\Utilities\\Disk\\Check disk");
  EXPECT_TRUE(RunSelection());
  EXPECT_EQ(Written(), "df -h\r\n");
}

TEST_F(RunSelectionTest, AChangedMenuFileEndsSayingSo) {
  dir_.Write("WORK.MNU", "*\\Utilities\\Disk\\Renamed\r\ndf -h\r\n");
  OpenWindows({1, 1, 1}, 3);
  EXPECT_THROW(RunSelection(), ProgramEnd);
  EXPECT_EQ(TrimRight(console_->RowBytes(1) + console_->RowBytes(2)),
            "MenuFile WORK.MNU changed since it was loaded: the chosen line is no longer in it.");
}

TEST_F(RunSelectionTest, FunctionKeysRunByTheirDefiningLine) {
  for (int key : {0, 4, 10, 11, -1}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(RunFunctionKey(key));
  }
  EXPECT_EQ(Written(), "<none>");
  EXPECT_TRUE(console_->tones.empty());
  EXPECT_EQ(console_->bells, 0);
  EXPECT_TRUE(RunFunctionKey(3));
  EXPECT_EQ(Written(), "echo three\r\n");
}

// --- the password prompt ---

const std::string kShade14 = Repeat(177, 14);

TEST_F(RunSelectionTest, PasswordAcceptedWhateverTheCaseOfItsLetters) {
  struct Case {
    const char* typed;
  } cases[] = {{"Secret\r"}, {"SECRET\r"}, {"secret\x1b"}, {"sEcReT\t"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::filesystem::remove(dir_.path() + "/QDTEMP.BAT");
    OpenWindows({1, 2}, 2);
    console_->TypeText(c.typed);
    EXPECT_TRUE(RunSelection());
    EXPECT_EQ(Written(), "edit notes.txt\r\n");
    EXPECT_FALSE(console_->cursor_visible());
    EXPECT_EQ(console_->bells, 0);
  }
}

TEST_F(RunSelectionTest, PromptDrawnOnTheNoteLine) {
  OpenWindows({1, 2}, 2);
  console_->TypeText("ab");
  std::string row, colours;
  bool visible = false;
  int column = 0;
  bool looked = false;
  console_->on_idle = [&] {  // the field waits for more: look at the prompt
    if (looked) return false;
    looked = true;
    row = console_->RowBytes(24);
    colours = console_->ColourRuns(24, 1, 80);
    visible = console_->cursor_visible();
    column = console_->CursorColumn();
    console_->Type({"\r", " "});  // end the field, then the key after the refusal
    return true;
  };
  EXPECT_FALSE(RunSelection());
  EXPECT_EQ(row, kShade14 + "[" + std::string(" ") + "Please type your password:  " + "**" +
                     std::string(50 - 1 - 28 - 2, ' ') + "]" + kShade14);
  EXPECT_EQ(colours, "11/0x44 0/7x20 11/0x16");  // the field is highlighted while it is edited
  EXPECT_TRUE(visible);
  EXPECT_EQ(column, 47);  // behind the two characters typed into the field at column 45
}

TEST_F(RunSelectionTest, WrongPasswordShowsTheMessageAndWaitsForAKey) {
  struct Case {
    std::string typed;
  } cases[] = {{"wrong\r"}, {"Secre\r"}, {"Secrets\r"}, {"Secret \r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    UseConsole(25, 80);
    OpenWindows({1, 2}, 2);
    console_->TypeText(c.typed);
    std::string row, colours;
    int bells = -1;
    bool looked = false;
    console_->on_idle = [&] {  // the wait for a key after the message
      if (looked) return false;
      looked = true;
      row = console_->RowBytes(24);
      colours = console_->ColourRuns(24, 1, 80);
      bells = console_->bells;
      console_->Type({"x"});
      return true;
    };
    EXPECT_FALSE(RunSelection());
    const std::string message = "Oops, Invalid Password!  <Press a key>";
    EXPECT_EQ(row, kShade14 + "[" + std::string(6, ' ') + message + std::string(50 - 6 - 38, ' ') +
                       "]" + kShade14);
    EXPECT_EQ(colours, "11/0x15 7/0x6 12/0x38 7/0x6 11/0x15");
    EXPECT_EQ(bells, 1);
    // Afterwards the row is background again, the cursor hidden, nothing run.
    EXPECT_EQ(console_->RowBytes(24), Repeat(177, 80));
    EXPECT_EQ(console_->ColourRuns(24, 1, 80), "11/0x80");
    EXPECT_FALSE(console_->cursor_visible());
    EXPECT_EQ(console_->keys_left(), 0u);
    EXPECT_EQ(Written(), "<none>");
  }
}

TEST_F(RunSelectionTest, EmptyEntryCancelsSilently) {
  for (const char* key : {"\r", "\x1b"}) {
    OpenWindows({1, 2}, 2);
    console_->TypeText(key);
    EXPECT_FALSE(RunSelection());
    EXPECT_EQ(console_->bells, 0);
    EXPECT_EQ(console_->keys_left(), 0u);  // no wait for a key
    EXPECT_EQ(console_->RowBytes(24), Repeat(177, 80));
    EXPECT_FALSE(console_->cursor_visible());
  }
  EXPECT_EQ(Written(), "<none>");
}

TEST_F(RunSelectionTest, AccentedLettersMustMatchExactly) {
  gStore.selections[2].password = "caf\x82";  // e acute in code page 437
  OpenWindows({1, 2}, 2);
  console_->TypeText("CAF\x90\r");  // E acute: not the same letter to the comparison
  console_->Type({" "});
  EXPECT_FALSE(RunSelection());
  console_->TypeText("CAF\x82\r");
  EXPECT_TRUE(RunSelection());
}

}  // namespace
}  // namespace quendril::testing
