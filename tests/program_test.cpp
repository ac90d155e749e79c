// Whole runs through RunProgram on the in-memory console: the screen probe,
// the command line, the default menu file, and the ends of a run.
#include "program.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "core/error_trap.h"
#include "core/store.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// Drives complete runs, from the size probe to the exit status, with files in a temporary
// directory and keys queued on the in-memory console. Keys must be queued before RunProgram or
// supplied by on_idle during it, since the call returns only when the run has ended. The tests
// then read the screen, gStore and gSettings as the run left them.
class ProgramTest : public QuendrilTest {
 protected:
  // A menu file with one selection, so that a run reaches its menu; Escape
  // at the root then ends it without writing anything.
  void WriteMenuFile(const TempDir& dir, const std::string& name) {
    dir.Write(name, "*\\Hello\r\nECHO HELLO\r\n");
    console_->Type({"\x1b"});
  }
};

// What `err` received, from its start.
std::string Written(std::FILE* err) {
  // The stream is both written and read, and C requires a flush or a repositioning between the
  // two. Reading to the end leaves the position there, so a later write is appended and the next
  // call returns the old text as well.
  std::fflush(err);
  std::rewind(err);
  std::string text;
  // The character is kept in an int so that EOF differs from a byte of 0xFF.
  for (int c = std::fgetc(err); c != EOF; c = std::fgetc(err)) text.push_back(static_cast<char>(c));
  return text;
}

// Kept outside the test so that the restore lambda needs no capture.
int gRestores = 0;

// The exception comes from the constructor, before there is a console to clean up. The handler
// must therefore enclose the making of the console too, and restore the terminal through the
// separate function.
TEST(RunReportingFailureTest, AFailureEvenWhileMakingTheConsoleIsOneLineAfterTheRestore) {
  struct Console {
    Console() { throw std::runtime_error("cannot start the terminal"); }
  };
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  gRestores = 0;
  auto restore = [] { ++gRestores; };
  EXPECT_EQ(RunReportingFailure([] { Console console; return kExitDone; }, restore, err), kExitCannotRun);
  EXPECT_EQ(gRestores, 1);
  EXPECT_EQ(Written(err), "quendril: cannot start the terminal\n");

  // An error status that is returned is not a failure in this sense: it is passed through
  // unchanged. The stream still holds the line from the first half, so the same text is expected
  // again.
  gRestores = 0;
  EXPECT_EQ(RunReportingFailure([] { return kExitError; }, restore, err), kExitError);
  EXPECT_EQ(gRestores, 0) << "a run that ends by itself gives the terminal back itself";
  EXPECT_EQ(Written(err), "quendril: cannot start the terminal\n") << "and prints nothing more";
  std::fclose(err);
}

const std::string kThanks = "Thank you for using Quendrilvantage!";

// An Escape at the root still goes through the exit screen: the old text is cleared, the message
// stands on row 1 and the cursor waits below it for the shell.
TEST_F(ProgramTest, RunWithoutNamesUsesTheDefaultFileAndEndsWithTheExitMessage) {
  TempDir dir;
  WriteMenuFile(dir, "QUENDRIL.MNU");
  console_->SetProbeSize(0, 0);  // the size cannot be told: 25 x 80
  console_->MoveCursor(7, 9);
  console_->Write("left over");

  EXPECT_EQ(RunProgram({}), 0);
  EXPECT_EQ(gSettings.rows, 25);
  EXPECT_EQ(gSettings.cols, 80);
  // One more than the 25 rows, as rows count from 1 and index 0 is extra.
  EXPECT_EQ(gStore.screenImage.size(), 26u);
  EXPECT_EQ(gSettings.commandLine, "");
  EXPECT_FALSE(gSettings.searchPath);
  ASSERT_EQ(gStore.fileCount, 1);
  // The stored name keeps the spelling of the built-in default, not that of the file on disk.
  EXPECT_EQ(gStore.files[1].name, "Quendril.mnu");

  EXPECT_EQ(console_->RowBytes(1), kThanks + std::string(80 - kThanks.size(), ' '));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(console_->RowBytes(row), std::string(80, ' ')) << row;
  EXPECT_EQ(console_->CursorRow(), 2);
  EXPECT_EQ(console_->CursorColumn(), 1);
  EXPECT_FALSE(dir.Exists("QDTEMP.BAT"));
}

// HOME is set to a directory without a menu file at its top, so only the system-wide directory can
// supply one. That directory is redirected into the temporary one, and the name is stored with its
// full path.
TEST_F(ProgramTest, RunWithoutNamesFindsTheSystemWideMenuWhenNoOtherExists) {
  TempDir dir;
  WriteMenuFile(dir, "etc/QUENDRIL.MNU");
  TheMachine().systemMenuDirectory = dir.path() + "/etc";
  SetEnvironment({"HOME=" + dir.path()});
  EXPECT_EQ(RunProgram({}), 0);
  ASSERT_EQ(gStore.fileCount, 1);
  EXPECT_EQ(gStore.files[1].name, dir.path() + "/etc/Quendril.mnu");
  EXPECT_EQ(gStore.selectionCount, 1);
}

// One unknown dimension discards both: a probe of 30 x 0 gives 25 rows, not 30.
TEST_F(ProgramTest, ProbeOfZeroInEitherDimensionGives25By80) {
  struct Case {
    int rows, cols;
    int want_rows, want_cols;
  } cases[] = {{0, 80, 25, 80}, {30, 0, 25, 80}, {25, 80, 25, 80}};
  for (const Case& c : cases) {
    TempDir dir;
    // This also queues a new Escape, which each run uses up.
    WriteMenuFile(dir, "QUENDRIL.MNU");
    console_->SetProbeSize(c.rows, c.cols);
    EXPECT_EQ(RunProgram({}), 0);
    EXPECT_EQ(gSettings.rows, c.want_rows) << c.rows << "x" << c.cols;
    EXPECT_EQ(gSettings.cols, c.want_cols) << c.rows << "x" << c.cols;
    EXPECT_EQ(gStore.screenImage.size(), static_cast<size_t>(c.want_rows) + 1);
  }
}

// The reference becomes "work", is put in capitals and gets .MNU as its extension. The switch
// stays in the stored command line but does not count as a file.
TEST_F(ProgramTest, CommandLineIsReadExpandedAndListed) {
  TempDir dir;
  WriteMenuFile(dir, "WORK.MNU");
  SetEnvironment({"MENU=work"});
  EXPECT_EQ(RunProgram({"%menu%", "/s"}), 0);
  EXPECT_EQ(gSettings.commandLine, "WORK /S");
  EXPECT_TRUE(gSettings.searchPath);
  ASSERT_EQ(gStore.fileCount, 1);
  EXPECT_EQ(gStore.files[1].name, "WORK.MNU");
  EXPECT_EQ(console_->RowBytes(1).substr(0, kThanks.size()), kThanks);
}

TEST_F(ProgramTest, AnErrorEndsTheRunWithItsMessageAndWithoutTheExitScreen) {
  TempDir dir;
  // Text from before the run shows later whether the error screen was cleared first.
  console_->Write("BEFORE");
  console_->LineEnd();
  std::vector<std::string> names;
  // One name more than the table of 20 holds. The count stays at 20 because the last name is
  // refused before it is added.
  for (int i = 1; i <= 21; ++i) names.push_back("F" + std::to_string(i));
  EXPECT_EQ(RunProgram(names), 2);
  // On a cleared screen, as the exit message is, but not the exit message.
  EXPECT_EQ(console_->RowBytes(1).substr(0, 42), "Error - You have exceeded Quendril limits!");
  EXPECT_EQ(console_->RowBytes(2).substr(0, 42), "You must use less selections or Menufiles.");
  EXPECT_EQ(console_->Screen().find("BEFORE"), std::string::npos);
  EXPECT_EQ(console_->Screen().find(kThanks), std::string::npos);
  EXPECT_EQ(gStore.fileCount, 20);
}

// Leaving the menu and making a choice both end with 0, and the errors end with 2. The last row
// makes a valid choice, but its output name lies in a directory that does not exist, so the run
// fails only when it writes the batch file.
TEST_F(ProgramTest, EachKindOfEndHasItsExitStatus) {
  struct Case {
    const char* what;
    std::string menu;  // QUENDRIL.MNU; empty for none
    std::vector<std::string> arguments;
    KeyScript keys;
    int status;
    const char* last_words;
  } cases[] = {
      {"Escape at the root", "*\\A\r\nX\r\n", {}, {"\x1b"}, 0, "Thank you for using"},
      {"a choice", "*\\A\r\nX\r\n", {}, {"\r"}, 0, "Thank you for using"},
      {"the only file missing", "", {"NONE"}, {}, 2, "MenuFile not Found!  NONE.MNU"},
      {"no selection", "ECHO\r\n", {}, {}, 2, "Sorry, no menu information was found!"},
      {"the batch file's directory missing", "*OUT=NODIR\\GO.BAT\r\n*\\A\r\nX\r\n", {}, {"\r"}, 2,
       "Cannot write the batch file"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (!c.menu.empty()) dir.Write("QUENDRIL.MNU", c.menu);
    // Cleared so that words left by the row before cannot satisfy this row's search.
    console_->Clear();
    console_->Type(c.keys);
    EXPECT_EQ(RunProgram(c.arguments), c.status) << c.what;
    EXPECT_NE(console_->Screen().find(c.last_words), std::string::npos) << c.what << "\n" << console_->Screen();
  }
}

// A bad directive's report waits for a key before the desktop covers it,
// unless a key was asked for after it (a missing file's "<Press a key>").
TEST_F(ProgramTest, AReportThatAskedForNoKeyWaitsForOneBeforeTheDesktop) {
  struct Case {
    const char* menu;
    std::vector<std::string> arguments;
    bool waits;
  } cases[] = {
      {"*XYZ\r\n*\\A\r\nX\r\n", {"M"}, true},
      {"*\\A\r\nX\r\n", {"M"}, false},
      {"*XYZ\r\n*\\A\r\nX\r\n", {"M", "NONE"}, false},  // the missing file's key came after the report
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("M.MNU", c.menu);
    console_->Clear();
    std::vector<std::string> screens;  // the screen at each wait for a key
    // Escape serves for every wait, whether it asks for just a key or is the menu itself. The
    // limit of four screens keeps a run that goes on asking from looping for ever.
    console_->on_idle = [&] {
      screens.push_back(console_->Screen());
      console_->Type({"\x1b"});
      return screens.size() < 4;
    };
    EXPECT_EQ(RunProgram(c.arguments), 0) << c.menu;
    // The wait is looked up by its text and not by its position, since a missing file adds a wait
    // of its own before it.
    auto wait = std::find_if(screens.begin(), screens.end(), [](const std::string& screen) {
      return screen.find("Sorting...  <Press a key>") != std::string::npos;
    });
    EXPECT_EQ(wait != screens.end(), c.waits) << c.menu << "\n" << screens.front();
    if (wait != screens.end()) {
      EXPECT_NE(wait->find("Command ignored!"), std::string::npos) << *wait;
      EXPECT_EQ(wait->find("\u2592"), std::string::npos) << "the desktop is not drawn yet\n" << *wait;
    }
  }
}

// The empty message still clears the screen and puts the cursor on row 2. The third one keeps its
// leading blanks and its code page 437 byte, which fills one cell, so the padding can be worked
// out from the string's size.
TEST_F(ProgramTest, ExitScreenShowsTheMessageAtTheTopLeft) {
  for (const std::string& message : {kThanks, std::string(), std::string("  Bye \x84")}) {
    // Colours, cursor and text are all set to something else first, so that the checks below can
    // only pass if ShowExitMessage resets them.
    console_->SetColours(14, 1);
    console_->MoveCursor(12, 40);
    console_->Write("old text");
    gSettings.exitMessage = DisplayText::FromCp437(message);
    ShowExitMessage();
    EXPECT_EQ(console_->RowBytes(1), message + std::string(80 - message.size(), ' '));
    EXPECT_EQ(console_->RowBytes(12), std::string(80, ' '));
    EXPECT_EQ(console_->CursorRow(), 2);
    EXPECT_EQ(console_->CursorColumn(), 1);
    // In the terminal's own colours, whatever was in effect, as the
    // shell's prompt after it; the whole screen too.
    for (int row : {1, 12, 25}) {
      EXPECT_EQ(console_->ColourRuns(row, 1, 80), "-1/-1x80") << row;
    }
  }
}

}  // namespace
}  // namespace quendril::testing
