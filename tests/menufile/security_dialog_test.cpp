// The menufile security dialog: its box, texts, outcomes and retries.
#include "menufile/security_dialog.h"

#include "core/store.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// Runs the password dialog against keys queued beforehand and reads its box, colours, bells and
// cursor from the console. AskFilePassword gets the password as its argument but takes the file
// name it shows from the current file in gStore, so SetUp must fill that slot. To look at the
// dialog while it waits, a test queues too few keys and checks the screen in on_idle, which then
// types the rest.
class SecurityDialogTest : public QuendrilTest {
 protected:
  void SetUp() override {
    QuendrilTest::SetUp();
    gStore.fileCount = 1;
    gStore.currentFile = 1;
    gStore.files[1].name = "SECRET.MNU";
  }
  std::string Row(int row, int from, int to) const { return console_->RowBytes(row, from, to); }
};

// The typed "pw" matches "PW", as case does not count. In the colour runs, "7/0x60" means colour 7
// on 0 for 60 cells, the full width of the box from column 10 to 69.
TEST_F(SecurityDialogTest, BoxAndTexts) {
  console_->TypeText("pw\r");
  ASSERT_TRUE(AskFilePassword("PW"));
  EXPECT_EQ(console_->Picture(17, 10, 24, 69),
            "╓──────────────────────────────────────────────────────────╖\n"
            "║««««««««« Quendrilvantage v2.2 Menufile Security »»»»»»»»»║\n"
            "║ Menufile:  SECRET.MNU                                    ║\n"
            "╟──────────────────────────────────────────────────────────╢\n"
            "║        This Menufile is protected by a password!         ║\n"
            "║ Please enter the correct password or press ◄─┘ to skip.  ║\n"
            "║                 Password Accepted!                       ║\n"
            "╙──────────────────────────────────────────────────────────╜");
  EXPECT_EQ(console_->ColourRuns(17, 10, 69), "7/0x60");
  EXPECT_EQ(console_->ColourRuns(23, 10, 69), "7/0x60");
  EXPECT_EQ(console_->bells, 0);
}

// The box is eight rows high and normally starts at row 17. On a shorter screen it moves up just
// enough to end on the last row: with 22 rows it starts at 22 - 7 = 15. A taller screen does not
// move it down, so 43 rows still give 17.
TEST_F(SecurityDialogTest, BoxStaysWholeOnTerminalsWithoutRow24) {
  const std::string box =
      "╓──────────────────────────────────────────────────────────╖\n"
      "║««««««««« Quendrilvantage v2.2 Menufile Security »»»»»»»»»║\n"
      "║ Menufile:  SECRET.MNU                                    ║\n"
      "╟──────────────────────────────────────────────────────────╢\n"
      "║        This Menufile is protected by a password!         ║\n"
      "║ Please enter the correct password or press ◄─┘ to skip.  ║\n"
      "║             Invalid Password!  <Press a key>             ║\n"
      "╙──────────────────────────────────────────────────────────╜";
  struct Case {
    int rows;
    int top;  // the box's first row
  } cases[] = {{22, 15}, {23, 16}, {24, 17}, {43, 17}};
  for (const Case& c : cases) {
    UseConsole(c.rows, 80);
    // The settings must tell the same height as the console that was just made.
    gSettings.rows = c.rows;
    console_->TypeText("bad\r");
    bool checked = false;
    console_->on_idle = [&] {
      // The checks and keys are for the first wait only; false says that there is no more input to
      // give.
      if (checked) return false;
      checked = true;
      EXPECT_EQ(console_->Picture(c.top, 10, c.top + 7, 69), box) << c.rows;
      EXPECT_EQ(console_->CursorRow(), c.top + 6) << c.rows;
      // The blank answers "<Press a key>", and Return at the empty prompt then skips the file.
      console_->TypeText(" \r");
      return true;
    };
    EXPECT_FALSE(AskFilePassword("good")) << c.rows;
    // The callback refers to variables of this pass through the loop, so it must be gone before
    // they are.
    console_->on_idle = nullptr;
    // Without this the test would pass even if the callback, and the checks in it, had not run.
    EXPECT_TRUE(checked) << c.rows;
    EXPECT_EQ(Row(c.top + 6, 33, 43), "Skipping!  ") << c.rows;
  }
}

// Without a Return the entry stays open. The field is 20 cells in reversed colours from column 36,
// behind the 12 cells of the prompt; two stars leave 18 blanks.
TEST_F(SecurityDialogTest, PromptAndFieldWhileAsking) {
  console_->TypeText("ab");
  bool checked = false;
  console_->on_idle = [&] {
    if (checked) return false;
    checked = true;
    EXPECT_EQ(Row(23, 24, 55), " Password:  **" + std::string(18, ' '));
    EXPECT_EQ(console_->ColourRuns(23, 24, 56), "7/0x12 0/7x20 7/0x1");
    console_->TypeText("\rk\r");  // wrong, a key, then skip
    return true;
  };
  EXPECT_FALSE(AskFilePassword("x"));
  console_->on_idle = nullptr;
  EXPECT_TRUE(checked);
}

// An empty entry is compared with the password before it counts as a skip, so an empty password
// accepts Return. A wrong entry rings once, waits for a key and asks again; three of them do not
// end the dialog. Tab ends an entry as Return does, and Escape skips.
TEST_F(SecurityDialogTest, Outcomes) {
  struct Case {
    const char* password;
    const char* typed;
    bool accepted;
    int bells;
    const char* closing;  // row 23, columns 11..68
  } cases[] = {
      {"Secret", "sECRET\r", true, 0, "Password Accepted!  "},
      {"Secret", "\r", false, 0, "Skipping!  "},
      {"Secret", "\x1b", false, 0, "Skipping!  "},
      {"", "\r", true, 0, "Password Accepted!  "},
      {"Secret", "a\rk" "b\rk" "c\rk" "secret\r", true, 3, "Password Accepted!  "},
      {"Secret", "wrong\tk\r", false, 1, "Skipping!  "},
  };
  for (const Case& c : cases) {
    // A new console for each row starts the bell count at zero again.
    UseConsole(25, 80);
    console_->TypeText(c.typed);
    EXPECT_EQ(AskFilePassword(DisplayText::FromCp437(c.password)), c.accepted) << c.typed;
    EXPECT_EQ(console_->bells, c.bells) << c.typed;
    EXPECT_EQ(console_->keys_left(), 0u) << c.typed;
    std::string row = Row(23, 11, 68);
    int column = c.accepted ? 28 : 33;
    std::string expected = std::string(58, ' ');
    // The row string begins at column 11, so column 28 is offset 17. The remaining cells must be
    // blank, which proves that the prompt and the error text were erased.
    expected.replace(static_cast<size_t>(column - 11), std::string(c.closing).size(), c.closing);
    EXPECT_EQ(row, expected) << c.typed;
    EXPECT_FALSE(console_->cursor_visible()) << c.typed;
  }
}

// The message is 32 characters, centred in the 58 cells inside the box with 13 blanks on each
// side. The bell has rung before the key is awaited.
TEST_F(SecurityDialogTest, WrongEntryMessageWaitsWithTheCursorVisible) {
  console_->TypeText("bad\r");
  bool checked = false;
  console_->on_idle = [&] {
    if (checked) return false;
    checked = true;
    EXPECT_EQ(Row(23, 11, 68), std::string(13, ' ') + "Invalid Password!  <Press a key>" + std::string(13, ' '));
    EXPECT_EQ(console_->bells, 1);
    EXPECT_TRUE(console_->cursor_visible());
    console_->TypeText(" \r");
    return true;
  };
  EXPECT_FALSE(AskFilePassword("good"));
  console_->on_idle = nullptr;
  EXPECT_TRUE(checked);
}

// The name is 15 + 1 + 40 + 4 = 60 characters, and the box has room for 45 behind the label. The
// front is cut, so the file's own name stays readable.
TEST_F(SecurityDialogTest, LongFileNameShowsItsLast45Characters) {
  gStore.files[1].name = std::string(15, 'd') + "/" + std::string(40, 'n') + ".MNU";  // 60 characters
  console_->TypeText("\r");
  AskFilePassword("x");
  EXPECT_EQ(Row(19, 12, 68), "Menufile:  " + gStore.files[1].name.substr(15) + " ");
}

}  // namespace
}  // namespace quendril::testing
