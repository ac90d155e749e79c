// Whole runs from the command line to the output batch file: menu files in a
// temporary directory, scripted keys, and the exact bytes that were written.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_writer.h"
#include "program.h"
#include "core/text.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

const std::string kLong(70, 'L');

const std::string kWork =
    "*TIT=Work\r\n"
    "*EXI=Bye now.\r\n"
    "*BEGIN\r\n"
    "echo pro\r\n"
    "*END\r\n"
    "  echo epi  \r\n"
    "*FKE 2=Two\r\n"
    "echo two\r\n"
    "*\\Utilities\\Disk\\Check disk\r\n"
    "*NOT=Checks the disk\r\n"
    "df -h\r\n"
    "*\\Utilities\\Secret\r\n"
    "*PAS=Open\r\n"
    "echo secret\r\n"
    "*\\Hello %WHO%\r\n"
    "echo \"hello $USER\" %WHO%\r\n"
    "*\\" + kLong + "\r\n"
    "echo long\r\n"
    "*LIN=TOOLS.MNU\r\n";

const std::string kTools =
    "*OUT=tools.bat /app\r\n"
    "*\\Utilities\\Tool\r\n"
    "echo tool\r\n";


std::string Framed(const std::string& line) { return "echo pro\r\n" + line + "\r\necho epi  \r\n"; }

class ScenarioTest : public QuendrilTest {
 protected:
  void SetUp() override {
    QuendrilTest::SetUp();
    dir_.Write("WORK.MNU", kWork);
    dir_.Write("TOOLS.MNU", kTools);
    dir_.Write("TOOLS.BAT", "earlier\r\n");
    SetEnvironment({"WHO=Alice", std::string(kReportVariable) + "=" + dir_.path() + "/report"});
    EmptyReport();
  }
  // The private report file as a calling script makes it for each round.
  void EmptyReport() {
    dir_.Write("report", "");
    chmod((dir_.path() + "/report").c_str(), 0600);
  }
  int Run(const KeyScript& keys) {
    console_->Type(keys);
    return RunProgram({"work"});
  }
  std::string Report(const std::string& name, size_t offset, const std::string& menu,
                     const std::string& choice, const std::string& bytes) {
    return Report(name, offset, menu, choice, "", bytes);
  }
  // The same with more lines of the head (`more`) after the choice. The
  // choice is given as the selection line; the head has its backslashes
  // doubled (these choices hold no control byte).
  std::string Report(const std::string& name, size_t offset, const std::string& menu,
                     const std::string& choice, const std::string& more, const std::string& bytes) {
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::string escaped;
    for (char c : choice) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return "offset=" + std::to_string(offset) + "\nbatch=" + (cwd / name).string() + "\nmenufile=" +
           (cwd / menu).string() + "\nchoice=" + escaped + "\n" + more + "\n" + bytes;
  }
  std::string Row(int row) { return TrimRight(console_->RowBytes(row)); }

  TempDir dir_;
};

TEST_F(ScenarioTest, ChoicesWriteTheirBlocksFramedByTheirFile) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string written;
    std::string choice;
  } cases[] = {
      {"selection two submenus deep", {kEnter, kEnter, kEnter}, Framed("df -h"),
       "*\\Utilities\\Disk\\Check disk"},
      {"function key", {FKey(2)}, Framed("echo two"), "F2"},
      {"undefined key first, then a selection", {FKey(5), kDown, kEnter},
       Framed("echo \"hello $USER\" %WHO%"), "*\\Hello Alice"},
      {"selection with a component longer than a label", {kDown, kDown, kEnter},
       Framed("echo long"), "*\\" + kLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseConsole(25, 80);
    EmptyReport();
    EXPECT_EQ(Run(c.keys), 0);
    EXPECT_EQ(dir_.Read("QDTEMP.BAT"), c.written);
    EXPECT_EQ(dir_.Read("report"), Report("QDTEMP.BAT", 0, "WORK.MNU", c.choice, c.written));
    EXPECT_EQ(Row(1), "Bye now.");
    EXPECT_EQ(console_->keys_left(), 0u);
  }
}

// Names typed at the prompt for menu files go into the report, so that the
// calling script starts the next round with them instead of asking again;
// names given on the command line are the script's own and are not reported.
TEST_F(ScenarioTest, NamesTypedAtThePromptAreReported) {
  console_->TypeText("work tools\r");
  console_->Type({FKey(2)});
  EXPECT_EQ(RunProgram({}), 0);
  EXPECT_EQ(dir_.Read("report"), Report("QDTEMP.BAT", 0, "WORK.MNU", "F2", "names=work tools\n", Framed("echo two")));
  UseConsole(25, 80);
  EmptyReport();
  EXPECT_EQ(Run({FKey(2)}), 0);
  EXPECT_EQ(dir_.Read("report"), Report("QDTEMP.BAT", 0, "WORK.MNU", "F2", Framed("echo two")));
}

TEST_F(ScenarioTest, SelectionPasswordAskedBeforeRunning) {
  EXPECT_EQ(Run({kEnter, kDown, kEnter, "x", kEnter, " ", kEnter, "o", "P", "e", "N", kEnter}), 0);
  EXPECT_EQ(console_->bells, 1);  // the wrong first try
  EXPECT_EQ(dir_.Read("QDTEMP.BAT"), Framed("echo secret"));
}

TEST_F(ScenarioTest, LinkedFileAppendsToItsOwnOutputOnly) {
  EXPECT_EQ(Run({kEnter, kDown, kDown, kEnter}), 0);
  EXPECT_EQ(dir_.Read("TOOLS.BAT"), "earlier\r\necho tool\r\n");
  EXPECT_FALSE(dir_.Exists("QDTEMP.BAT"));
  // after "earlier" CR LF; the report holds only this run's bytes
  EXPECT_EQ(dir_.Read("report"),
            Report("TOOLS.BAT", 9, "TOOLS.MNU", "*\\Utilities\\Tool", "echo tool\r\n"));
}

// A calling script's own directory for the scratch batch files: the default
// and a bare name replaced each round go there, an appended log and a name
// with a directory stay where they are named.
TEST_F(ScenarioTest, BatchDirectoryTakesTheFilesReplacedEachRound) {
  dir_.Write("private/.keep", "");
  const std::string batch_dir = dir_.path() + "/private";
  dir_.Write("sub/.keep", "");
  struct Case {
    const char* what;
    std::string out;  // the *OUT line put before WORK.MNU, or empty
    std::vector<Key> keys;
    std::string written;  // relative to the temporary directory
    size_t offset;
    std::string menu, choice, bytes;
  } cases[] = {
      {"default name", "", {FKey(2)}, "private/QDTEMP.BAT", 0, "WORK.MNU", "F2",
       Framed("echo two")},
      {"bare name", "*OUT=GO.BAT\r\n", {FKey(2)}, "private/GO.BAT", 0, "WORK.MNU",
       "F2", Framed("echo two")},
      {"name with a directory", "*OUT=sub\\GO.BAT\r\n", {FKey(2)}, "sub/GO.BAT", 0,
       "WORK.MNU", "F2", Framed("echo two")},
      {"appended log", "", {kEnter, kDown, kDown, kEnter}, "TOOLS.BAT", 9, "TOOLS.MNU",
       "*\\Utilities\\Tool", "echo tool\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseConsole(25, 80);
    dir_.Write("WORK.MNU", c.out + kWork);
    dir_.Write("TOOLS.BAT", "earlier\r\n");
    SetEnvironment({"WHO=Alice", std::string(kReportVariable) + "=" + dir_.path() + "/report",
                    "QUENDRIL_BATCH_DIR=" + batch_dir + "/"});
    EmptyReport();
    EXPECT_EQ(Run(c.keys), 0);
    EXPECT_TRUE(dir_.Exists(c.written));
    EXPECT_EQ(dir_.Read("report"), Report(c.written, c.offset, c.menu, c.choice, c.bytes));
    EXPECT_FALSE(dir_.Exists("QDTEMP.BAT"));
    EXPECT_FALSE(dir_.Exists("GO.BAT"));
    std::filesystem::remove(dir_.path() + "/" + c.written);
  }
}

TEST_F(ScenarioTest, EscapeWritesNothingAndReportsNothing) {
  EXPECT_EQ(Run({kEsc}), 0);
  EXPECT_FALSE(dir_.Exists("QDTEMP.BAT"));
  EXPECT_EQ(dir_.Read("report"), "");
  EXPECT_EQ(Row(1), "Bye now.");
}

TEST_F(ScenarioTest, UnwritableOutputNamedInsteadOfTheExitMessage) {
  dir_.Write("WORK.MNU", "*OUT=NODIR\\GO.BAT\r\n" + kWork);
  EXPECT_EQ(Run({FKey(2)}), 2);
  EXPECT_EQ(Row(1), "Cannot write the batch file NODIR\\GO.BAT");
  EXPECT_EQ(Row(2), "named in WORK.MNU: the directory does not exist.");
  EXPECT_EQ(console_->Screen().find("Bye now."), std::string::npos);
  EXPECT_EQ(dir_.Read("report"), "");
}

TEST_F(ScenarioTest, DiskFullThroughTheOutputName) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  dir_.Write("WORK.MNU", "*OUT=/dev/full\r\n" + kWork);
  EXPECT_EQ(Run({FKey(2)}), 2);
  EXPECT_NE(console_->Screen().find("Disk full"), std::string::npos);
  EXPECT_EQ(console_->Screen().find("Bye now."), std::string::npos);
  EXPECT_EQ(dir_.Read("report"), "");
}

TEST_F(ScenarioTest, MenuFileChangedOnDiskAfterLoading) {
  console_->Type({kEnter, kEnter});
  bool changed = false;
  console_->on_idle = [&] {  // after the two submenus opened, before the choice
    if (changed) return false;
    changed = true;
    dir_.Write("WORK.MNU", "*\\Utilities\\Disk\\Renamed\r\ndf -h\r\n");
    console_->Type({kEnter});
    return true;
  };
  EXPECT_EQ(RunProgram({"work"}), 2);
  EXPECT_EQ(TrimRight(console_->RowBytes(1) + console_->RowBytes(2)),
            "MenuFile WORK.MNU changed since it was loaded: the chosen line is no longer in it.");
  EXPECT_EQ(console_->Screen().find("Bye now."), std::string::npos);
  EXPECT_EQ(dir_.Read("report"), "");
}

}  // namespace
}  // namespace quendril::testing
