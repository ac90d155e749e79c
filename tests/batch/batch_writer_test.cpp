// The batch file writer: block rules, output names and modes, the report for
// a calling script, and every way the writer can fail.
#include "batch/batch_writer.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/display_text.h"
#include "core/error_trap.h"
#include "core/store.h"
#include "core/text.h"
#include "core/text_file.h"
#include "menufile/menu_line.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// Lines joined as a DOS text file holds them, each ended by CR LF.
std::string Dos(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

class BatchWriterTest : public QuendrilTest {
 protected:
  // Declares menu file `index` as the loader would have left it.
  void DeclareFile(int index, const std::string& name, const std::string& output, bool begin,
                   bool end, bool append = false) {
    MenuFileEntry& file = gStore.files[static_cast<size_t>(index)];
    file = MenuFileEntry{name, output, begin, end, append};
    if (gStore.fileCount < index) gStore.fileCount = index;
  }
  // Runs the writer and reports whether it ended the program.
  bool EndsProgram(int file_index, const std::string& line) {
    try {
      WriteBatchFile(file_index, line);
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, kExitError);
      return true;
    }
    return false;
  }
  std::string Row(int row) { return TrimRight(console_->RowBytes(row)); }
  // The names in the temporary directory, sorted, each followed by a blank.
  std::string Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += name + " ";
    return joined;
  }
  // Makes the private report file a calling script makes, and names it.
  void MakeReport() {
    const std::string report = dir_.path() + "/report";
    std::filesystem::remove_all(report);
    dir_.Write("report", "");
    chmod(report.c_str(), 0600);
    SetEnvironment({"OTHER=1", std::string(kReportVariable) + "=" + report});
  }

  TempDir dir_;
};

// The example of the menu-file format: title, exit message, output name,
// mouse, prologue, epilogue, a function key, two selections and a link.
const std::string kFormatExample = Dos({
    "*TIT=Work menus", "*EXI=Menus closed.", "*OUT=C:\\BATCH\\GO.BAT", "*MOU", "*BEGIN",
    "ECHO OFF", "*END", "CD \\", "*FKE 1=Dir", "DIR /P", "*\\Utilities\\Disk\\Check disk",
    "*NOT=Checks drive C: for errors", "CHKDSK C:", "*\\Utilities\\Editor", "EDIT %1",
    "*LIN=TOOLS.MNU"});

// The example of the writer: a note among the command lines is passed over.
const std::string kWriterExample = Dos({
    "*BEGIN", "ECHO OFF", "*END", "CD \\", "*\\Tools\\Disk check", "CHKDSK C:",
    "*NOTE=Checks drive C:", "PAUSE", "*\\Tools\\Editor"});

TEST_F(BatchWriterTest, BlockRules) {
  struct Case {
    const char* what;
    std::string menu;
    bool begin, end;
    std::string line;
    std::string written;
  } cases[] = {
      {"format example, selection", kFormatExample, true, true, "*\\Utilities\\Disk\\Check disk",
       Dos({"ECHO OFF", "CHKDSK C:", "CD \\"})},
      {"format example, last selection before a link", kFormatExample, true, true,
       "*\\Utilities\\Editor", Dos({"ECHO OFF", "EDIT %1", "CD \\"})},
      {"format example, function key", kFormatExample, true, true, "*FKE 1=Dir",
       Dos({"ECHO OFF", "DIR /P", "CD \\"})},
      {"writer example", kWriterExample, true, true, "*\\Tools\\Disk check",
       Dos({"ECHO OFF", "CHKDSK C:", "PAUSE", "CD \\"})},
      {"no flags: the block alone", kWriterExample, false, false, "*\\Tools\\Disk check",
       Dos({"CHKDSK C:", "PAUSE"})},
      {"selection on the last line: empty block", kWriterExample, true, true, "*\\Tools\\Editor",
       Dos({"ECHO OFF", "CD \\"})},
      {"prologue marker on the last line: empty prologue",
       Dos({"*\\A", "ONE", "*BEGIN"}), true, false, "*\\A", Dos({"ONE"})},
      {"password and note inside a block are passed over",
       Dos({"*\\A", "ONE", "*PAS=secret", "TWO", "*COM=about", "THREE", "*\\B", "NOT THIS"}),
       false, false, "*\\A", Dos({"ONE", "TWO", "THREE"})},
      {"other directives inside a block are passed over",
       Dos({"*\\A", "ONE", "*TIT=x", "*OUT=Y.BAT", "*LINK=X", "*MOU", "TWO", "*\\B"}), false,
       false, "*\\A", Dos({"ONE", "TWO"})},
      {"*Fxyz ends a block", Dos({"*\\A", "ONE", "*Fxyz", "TWO"}), false, false, "*\\A",
       Dos({"ONE"})},
      {"*end in small letters ends a block", Dos({"*\\A", "ONE", "*end", "TWO"}), false, false,
       "*\\A", Dos({"ONE"})},
      {"*ENDING ends a block", Dos({"*\\A", "ONE", "*ENDING", "TWO"}), false, false, "*\\A",
       Dos({"ONE"})},
      {"*BEGIN ends a block", Dos({"*\\A", "ONE", "*BEGIN", "TWO"}), false, false, "*\\A",
       Dos({"ONE"})},
      {"*begin in small letters ends a block", Dos({"*\\A", "ONE", "*begin", "TWO"}), false,
       false, "*\\A", Dos({"ONE"})},
      {"*BEG alone does not end a block, and the prologue follows it in",
       Dos({"*\\A", "ONE", "*BEG", "PRO", "*\\B", "TWO"}), true, false, "*\\A",
       Dos({"PRO", "ONE", "PRO"})},
      {"the next selection ends a block", Dos({"*\\A", "ONE", "  *\\B", "TWO"}), false, false,
       "*\\A", Dos({"ONE"})},
      {"blank lines are kept as empty lines", Dos({"*\\A", "ONE", "", "   ", "*\\B"}), false,
       false, "*\\A", Dos({"ONE", "", ""})},
      {"the first of two equal selection lines", Dos({"*\\A", "FIRST", "*\\A", "SECOND"}), false,
       false, "*\\A", Dos({"FIRST"})},
      {"a line that only begins like the wanted one is not it",
       Dos({"*\\AB", "WRONG", "*\\A", "RIGHT"}), false, false, "*\\A", Dos({"RIGHT"})},
      {"the wanted line is compared with its case", Dos({"*\\a", "SMALL", "*\\A", "CAPITAL"}),
       false, false, "*\\A", Dos({"CAPITAL"})},
      {"an indented and blank-padded selection line is found",
       Dos({"   *\\A   ", "ONE"}), false, false, "*\\A", Dos({"ONE"})},
      {"leading blanks go, trailing blanks, case and references stay",
       Dos({"*\\A", "   echo %PATH% Mixed  "}), false, false, "*\\A",
       Dos({"echo %PATH% Mixed  "})},
      {"a tab before an asterisk makes a command line",
       Dos({"*\\A", "\t*\\B", "ONE", "*\\C"}), false, false, "*\\A", Dos({"\t*\\B", "ONE"})},
      {"lines outside every block are never copied",
       Dos({"LOOSE", "*BEGIN", "PRO", "*NOT=x", "AFTER PROLOGUE", "*\\A", "ONE"}), true, false,
       "*\\A", Dos({"PRO", "ONE"})},
      {"only the first prologue and epilogue are used",
       Dos({"*BEGIN", "P1", "*END", "E1", "*BEGIN", "P2", "*END", "E2", "*\\A", "ONE"}), true, true,
       "*\\A", Dos({"P1", "ONE", "E1"})},
      {"prologue and epilogue markers in small letters",
       Dos({"  *begin", "P", "*end", "E", "*\\A", "ONE"}), true, true, "*\\A",
       Dos({"P", "ONE", "E"})},
      {"a set flag with no marker gives an empty block", Dos({"*\\A", "ONE"}), true, true, "*\\A",
       Dos({"ONE"})},
      {"lines ended by LF alone, the last one by nothing", "*\\A\nONE\nTWO", false, false, "*\\A",
       Dos({"ONE", "TWO"})},
      {"the wanted line on the very last line without a line end", "X\r\n*\\A", false, false,
       "*\\A", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("M.MNU", c.menu);
    DeclareFile(1, "M.MNU", "OUT.BAT", c.begin, c.end);
    ASSERT_FALSE(EndsProgram(1, c.line));
    EXPECT_EQ(dir_.Read("OUT.BAT"), c.written);
  }
}

// A block far longer than one write and one read of the file: every line
// arrives once and in order, whichever line end it had, with the prologue
// and epilogue around it.
TEST_F(BatchWriterTest, LongBlocksArriveWholeAndInOrder) {
  std::string menu = Dos({"*BEGIN", "PRO", "*END", "EPI", "*\\Before", "NOT THIS"});
  menu += "   *\\Long\r\n";
  std::string expected = Dos({"PRO"});
  for (int i = 0; i < 20000; ++i) {
    std::string line = "ECHO LINE " + std::to_string(i) + std::string(static_cast<size_t>(i % 7), 'x');
    menu += line + (i % 3 == 0 ? "\n" : "\r\n");
    expected += line + "\r\n";
  }
  menu += Dos({"*\\After", "NOR THIS"});
  expected += Dos({"EPI"});
  dir_.Write("M.MNU", menu);
  DeclareFile(1, "M.MNU", "OUT.BAT", true, true);
  ASSERT_FALSE(EndsProgram(1, "*\\Long"));
  EXPECT_TRUE(dir_.Read("OUT.BAT") == expected) << "the batch file differs from the block";
}

TEST_F(BatchWriterTest, ReplacesOrAppends) {
  dir_.Write("M.MNU", Dos({"*\\A", "NEW"}));
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "replace");
    dir_.Write("OUT.BAT", Dos({"OLD"}));
    DeclareFile(1, "M.MNU", "OUT.BAT", false, false, append);
    ASSERT_FALSE(EndsProgram(1, "*\\A"));
    EXPECT_EQ(dir_.Read("OUT.BAT"), append ? Dos({"OLD", "NEW"}) : Dos({"NEW"}));
  }
  std::filesystem::remove(dir_.path() + "/OUT.BAT");
  ASSERT_FALSE(EndsProgram(1, "*\\A"));  // appending creates a missing file
  EXPECT_EQ(dir_.Read("OUT.BAT"), Dos({"NEW"}));
}

TEST_F(BatchWriterTest, EachFileWritesItsOwnOutputWithItsOwnFrame) {
  dir_.Write("FIRST.MNU", Dos({"*BEGIN", "FIRST PRO", "*END", "FIRST EPI", "*\\Same", "FIRST"}));
  dir_.Write("TOOLS.MNU", Dos({"*BEGIN", "TOOLS PRO", "*\\Same", "TOOLS"}));
  dir_.Write("QDTEMP.BAT", Dos({"STALE"}));
  DeclareFile(1, "FIRST.MNU", "FIRST.BAT", true, true, true);
  DeclareFile(2, "TOOLS.MNU", "QDTEMP.BAT", true, false);

  ASSERT_FALSE(EndsProgram(2, "*\\Same"));
  EXPECT_EQ(dir_.Read("QDTEMP.BAT"), Dos({"TOOLS PRO", "TOOLS"}));
  EXPECT_FALSE(dir_.Exists("FIRST.BAT"));

  ASSERT_FALSE(EndsProgram(1, "*\\Same"));
  EXPECT_EQ(dir_.Read("FIRST.BAT"), Dos({"FIRST PRO", "FIRST", "FIRST EPI"}));
  EXPECT_EQ(dir_.Read("QDTEMP.BAT"), Dos({"TOOLS PRO", "TOOLS"}));
}

TEST_F(BatchWriterTest, OutputNameInASubdirectoryWithBackslashes) {
  dir_.Write("BATCH/KEEP", "");
  dir_.Write("M.MNU", Dos({"*\\A", "ONE"}));
  DeclareFile(1, "M.MNU", "BATCH\\GO.BAT", false, false);
  ASSERT_FALSE(EndsProgram(1, "*\\A"));
  EXPECT_EQ(dir_.Read("BATCH/GO.BAT"), Dos({"ONE"}));
}

// A menu file that changed on disk since it was loaded ends the run with what
// became of it. The old batch file stays as it was (none stays none), with
// nothing half-written beside it, whether replaced or appended to, and
// nothing is reported.
TEST_F(BatchWriterTest, AMenuFileChangedSinceLoadingSaysWhatBecameOfIt) {
  const std::string menu = dir_.path() + "/M.MNU";
  auto rewrite = [&] { dir_.Write("M.MNU", Dos({"*BEGIN", "PRO", "*\\B", "ONE"})); };
  auto truncate = [&] { ASSERT_EQ(::truncate(menu.c_str(), 12), 0); };  // "*BEGIN", "PRO" and a CR
  auto remove = [&] { std::filesystem::remove(menu); };
  auto directory = [&] { std::filesystem::create_directory(menu); };
  auto fifo = [&] { ASSERT_EQ(mkfifo(menu.c_str(), 0600), 0); };
  struct Case {
    const char* what;
    std::vector<std::function<void()>> changes;
    bool append;
    const char* old;
    std::string said;
  } cases[] = {
      {"the chosen line renamed", {rewrite}, false, "OLD\r\n", "the chosen line is no longer in it"},
      {"the chosen line renamed, appending", {rewrite}, true, "OLD\r\n", "the chosen line is no longer in it"},
      {"cut short, no old file", {truncate}, false, nullptr, "the chosen line is no longer in it"},
      {"cut short, no old file, appending", {truncate}, true, nullptr, "the chosen line is no longer in it"},
      {"removed", {remove}, false, "OLD\r\n", "it no longer exists"},
      {"removed, appending", {remove}, true, "OLD\r\n", "it no longer exists"},
      {"a directory in its place", {remove, directory}, false, "OLD\r\n", "it is a directory"},
      {"a FIFO in its place", {remove, fifo}, false, "OLD\r\n", "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(menu);
    dir_.Write("M.MNU", Dos({"*BEGIN", "PRO", "*\\A", "ONE"}));
    std::filesystem::remove(dir_.path() + "/OUT.BAT");
    if (c.old != nullptr) dir_.Write("OUT.BAT", c.old);
    MakeReport();
    DeclareFile(1, "M.MNU", "OUT.BAT", true, false, c.append);
    for (const auto& change : c.changes) change();
    console_->MoveCursor(5, 1);
    ASSERT_TRUE(EndsProgram(1, "*\\A"));
    EXPECT_EQ(Row(1) + Row(2), "MenuFile M.MNU changed since it was loaded: " + c.said + ".");
    EXPECT_EQ(Row(5), "");  // on a cleared screen
    if (c.old != nullptr) {
      EXPECT_EQ(dir_.Read("OUT.BAT"), c.old);
    } else {
      EXPECT_FALSE(dir_.Exists("OUT.BAT"));
    }
    EXPECT_EQ(dir_.Read("report"), "");
    const std::string menu_entry = std::filesystem::exists(menu) ? "M.MNU " : "";  // whatever took its place
    EXPECT_EQ(Entries(), menu_entry + (c.old != nullptr ? "OUT.BAT report " : "report "));
  }
}

// Only a menu-file index that no loaded file has is the internal error, on
// a cleared screen from the top, whatever the screen showed.
TEST_F(BatchWriterTest, AnIndexOfNoMenuFileIsAnInternalError) {
  dir_.Write("M.MNU", Dos({"*\\A", "ONE"}));
  DeclareFile(1, "M.MNU", "OUT.BAT", false, false);
  for (int index : {0, kMaxMenuFiles + 1}) {
    SCOPED_TRACE(index);
    console_->MoveCursor(9, 66);
    console_->Write("Hello");
    ASSERT_TRUE(EndsProgram(index, "*\\A"));
    EXPECT_EQ(Row(1), "OOPS!  Quendril Internal Error!");
    EXPECT_EQ(Row(9), "");
    EXPECT_EQ(console_->CursorRow(), 2);
  }
  EXPECT_FALSE(dir_.Exists("OUT.BAT"));
}

// A command line longer than the reading keeps would lose its end (the rest
// of a command, a closing quote that makes the shell take the lines after it
// as part of it): a choice that copies one is refused, naming the line, and
// the old batch file stays. Long lines that the choice does not copy, or
// that are not copied at all, change nothing.
TEST_F(BatchWriterTest, ACommandLineLongerThanTheReadingKeepsIsRefused) {
  const std::string too_long = "echo '" + std::string(kTextLineLimit, 'x') + "'\r\n";
  const std::string just = std::string(kTextLineLimit, 'e') + "\r\n";
  struct Case {
    const char* what;
    std::string menu;
    bool begin, end;
    const char* refused;  // the line named; nullptr when the file is written
    std::string written;
  } cases[] = {
      {"in the chosen block", Dos({"*\\A", "ONE"}) + too_long + Dos({"TWO"}), false, false, "line 3", ""},
      {"in the prologue", Dos({"*BEGIN"}) + too_long + Dos({"*\\A", "ONE"}), true, false, "line 2", ""},
      {"in the epilogue", Dos({"*END"}) + too_long + Dos({"*\\A", "ONE"}), false, true, "line 2", ""},
      {"indented", Dos({"*\\A"}) + "   " + too_long, false, false, "line 2", ""},
      {"in another block", Dos({"*\\B"}) + too_long + Dos({"*\\A", "ONE"}), false, false, nullptr, Dos({"ONE"})},
      {"a prologue not used", Dos({"*BEGIN"}) + too_long + Dos({"*\\A", "ONE"}), false, false, nullptr, Dos({"ONE"})},
      {"a long note in the block", Dos({"*\\A", "ONE", ("*NOTE=" + std::string(40000, 'n')).c_str(), "TWO"}), false,
       false, nullptr, Dos({"ONE", "TWO"})},
      {"exactly as long as kept", Dos({"*\\A"}) + just, false, false, nullptr, just},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("M.MNU", c.menu);
    dir_.Write("OUT.BAT", "OLD\r\n");
    MakeReport();
    DeclareFile(1, "M.MNU", "OUT.BAT", c.begin, c.end);
    console_->Clear();
    EXPECT_EQ(EndsProgram(1, "*\\A"), c.refused != nullptr);
    if (c.refused != nullptr) {
      EXPECT_EQ(Row(1), "Cannot write the batch file OUT.BAT");
      EXPECT_EQ(Row(2), "named in M.MNU: " + std::string(c.refused) + " is longer than 32767 bytes.");
      EXPECT_EQ(dir_.Read("OUT.BAT"), "OLD\r\n");
      EXPECT_EQ(dir_.Read("report"), "");
    } else {
      EXPECT_TRUE(dir_.Read("OUT.BAT") == c.written) << "the batch file differs";
    }
    EXPECT_EQ(Entries(), "M.MNU OUT.BAT report ");
  }
}

// Out of descriptors at any step, the run ends saying so and naming what it
// could not open; the old batch file stays and nothing is reported. The
// batch file takes one descriptor, the report one, each reading of the menu
// file one.
TEST_F(BatchWriterTest, RunningOutOfDescriptorsIsSaidAtEveryStep) {
  dir_.Write("M.MNU", Dos({"*BEGIN", "PRO", "*\\A", "ONE"}));
  const std::string report = "Cannot write the report file " + dir_.path() + "/report: Too many open files.";
  struct Case {
    int free;
    std::vector<std::string> rows;  // empty: written
  } cases[] = {
      {10, {}},  // first with enough, so that every class the writer meets is met here (see FewDescriptors)
      {0, {"Cannot write the batch file OUT.BAT", "named in M.MNU: Too many open files."}},
      {1, {report.substr(0, 80), report.substr(80)}},
      {2, {"Too many open files: M.MNU"}},
      {3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.free) + " free");
    dir_.Write("OUT.BAT", "OLD\r\n");
    MakeReport();
    DeclareFile(1, "M.MNU", "OUT.BAT", true, false);
    console_->Clear();
    bool ended = false;
    {
      FewDescriptors few(c.free);
      ASSERT_TRUE(few.ok());
      try {
        WriteBatchFile(1, "*\\A");  // no member of the fixture: see FewDescriptors
      } catch (const ProgramEnd& end) {
        ended = end.status == kExitError;
      }
    }
    EXPECT_EQ(ended, !c.rows.empty());
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Row(static_cast<int>(i) + 1), c.rows[i]);
    EXPECT_EQ(dir_.Read("OUT.BAT"), c.rows.empty() ? Dos({"PRO", "ONE"}) : "OLD\r\n");
    EXPECT_EQ(dir_.Read("report").empty(), !c.rows.empty());
    EXPECT_EQ(Entries(), "M.MNU OUT.BAT report ");
  }
}

TEST_F(BatchWriterTest, UnwritableOutputEndsWithAMessageNamingIt) {
  dir_.Write("M.MNU", Dos({"*\\A", "ONE"}));
  dir_.Write("SUB/KEEP", "");
  struct Case {
    std::string output;
    std::string first, second;
  } cases[] = {
      {"NODIR\\X.BAT", "Cannot write the batch file NODIR\\X.BAT",
       "named in M.MNU: the directory does not exist."},
      {"", "Cannot write the batch file", "named in M.MNU: the name is not valid."},
      {"SUB", "Cannot write the batch file SUB", "named in M.MNU: it is a directory."},
      {std::string(70, 'L') + "\\X.BAT", "Cannot write the batch file " + std::string(52, 'L'),
       std::string(18, 'L') + "\\X.BAT"},  // a long name goes on over the next row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    console_->MoveCursor(10, 10);
    DeclareFile(1, "M.MNU", c.output, false, false);
    ASSERT_TRUE(EndsProgram(1, "*\\A"));
    EXPECT_EQ(Row(1), c.first);
    EXPECT_EQ(Row(2), c.second);
    EXPECT_EQ(Row(10), "");  // the screen was cleared first
  }
  EXPECT_FALSE(dir_.Exists("NODIR"));
}

TEST_F(BatchWriterTest, OutputThatIsALoadedMenuFileLeavesItWhole) {
  const std::string menu = Dos({"*\\A", "ONE"});
  const std::string tools = Dos({"*\\T", "TWO"});
  dir_.Write("M.MNU", menu);
  dir_.Write("SUB/TOOLS.MNU", tools);
  SetEnvironment({std::string(kReportVariable) + "=" + dir_.path() + "/report"});
  struct Case {
    std::string output;
    bool append;
    std::string second;
  } cases[] = {
      {"M.MNU", false, "named in M.MNU: it is the menu file M.MNU."},
      {"m.mnu", true, "named in M.MNU: it is the menu file M.MNU."},  // the same file in other case
      {"SUB\\TOOLS.MNU", false, "named in M.MNU: it is the menu file SUB/TOOLS.MNU."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    DeclareFile(1, "M.MNU", c.output, false, false, c.append);
    DeclareFile(2, "SUB/TOOLS.MNU", "QDTEMP.BAT", false, false);
    ASSERT_TRUE(EndsProgram(1, "*\\A"));
    EXPECT_EQ(Row(1), "Cannot write the batch file " + c.output);
    EXPECT_EQ(Row(2), c.second);
    EXPECT_EQ(dir_.Read("M.MNU"), menu);
    EXPECT_EQ(dir_.Read("SUB/TOOLS.MNU"), tools);
    EXPECT_FALSE(dir_.Exists("report"));
  }
}

TEST_F(BatchWriterTest, OutputWithoutPermissionEndsWithAMessage) {
  AsPlainUser plain;  // so that the permissions bind under root as well
  if (!plain.ok()) GTEST_SKIP() << "running as root without the right to put aside its file capabilities";
  dir_.Write("M.MNU", Dos({"*\\A", "ONE"}));
  dir_.Write("LOCKED/KEEP", "");
  std::filesystem::permissions(dir_.path() + "/LOCKED", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
  DeclareFile(1, "M.MNU", "LOCKED/X.BAT", false, false);
  ASSERT_TRUE(EndsProgram(1, "*\\A"));
  EXPECT_EQ(Row(1), "Cannot write the batch file LOCKED/X.BAT");
  EXPECT_EQ(Row(2), "named in M.MNU: permission denied.");
}

TEST_F(BatchWriterTest, DiskFullKeepsItsMessage) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  dir_.Write("M.MNU", Dos({"*BEGIN", "PRO", "*\\A", "ONE"}));
  MakeReport();
  DeclareFile(1, "M.MNU", "/dev/full", true, false);
  console_->MoveCursor(3, 1);
  ASSERT_TRUE(EndsProgram(1, "*\\A"));
  EXPECT_EQ(Row(1), "Disk full: /dev/full");
  EXPECT_EQ(dir_.Read("report"), "");
}

TEST_F(BatchWriterTest, ReportCarriesTheHeadAndExactlyThisRunsBytes) {
  dir_.Write("M.MNU", Dos({"*BEGIN", "PRO", "*\\A", "NEW\rLINE", "*FKE 3=Key", "KEY"}));
  dir_.Write("OUT.BAT", Dos({"OLD LINE"}));
  const std::string cwd = std::filesystem::current_path().string();
  const std::string head = "batch=" + cwd + "/OUT.BAT\nmenufile=" + cwd + "/M.MNU\n";
  struct Case {
    bool append;
    std::string line, choice;
    std::string report;
  } cases[] = {
      {false, "*\\A", "", "offset=0\n" + head + "choice=*\\\\A\n\n" + Dos({"PRO", "NEW\rLINE"})},
      // after the 15 bytes of PRO and NEW CR LINE written by the first run
      {true, "*FKE 3=Key", "F3", "offset=15\n" + head + "choice=F3\n\n" + Dos({"PRO", "KEY"})},
  };
  for (const Case& c : cases) {
    MakeReport();
    DeclareFile(1, "M.MNU", "OUT.BAT", true, false, c.append);
    try {
      WriteBatchFile(1, c.line, c.choice);
    } catch (const ProgramEnd&) {
      ADD_FAILURE() << "the writer ended the program";
    }
    EXPECT_EQ(dir_.Read("report"), c.report);
  }
}

// A value that holds a line end, an escape or a backslash stays on its own
// line of the head: the first empty line is the head's end, whatever the
// values hold, so no value can put a command into what the script runs.
TEST_F(BatchWriterTest, HeadValuesAreEscapedSoThatNoValueEndsTheHead) {
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string line, value;  // the selection line in the file, and the value of its %V%
    std::string typed;        // names typed at the prompt
    std::string choice, names;
  } cases[] = {
      {"*\\Lang %V%", "C.UTF-8\n\nsh -i\n", "", "*\\\\Lang C.UTF-8\\0012\\0012sh -i\\0012", ""},
      {"*\\A %V%", "\rB\x1b[2J\x07\x7f=", "", "*\\\\A \\0015B\\0033[2J\\0007\\0177=", ""},
      {std::string("*\\N\0U\x1b=L", 8), "", "", "*\\\\N\\0000U\\0033=L", ""},
      {"*\\=", "", "C:\\MENUS\\W\n\nid", "*\\\\=", "names=C:\\\\MENUS\\\\W\\0012\\0012id\n"},
  };
  const std::string report = dir_.path() + "/report";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    dir_.Write("M.MNU", c.line + "\r\nRUN\r\n");
    MakeReport();
    SetEnvironment({"V=" + c.value, std::string(kReportVariable) + "=" + report});
    gSettings.typedMenuFiles = c.typed;
    DeclareFile(1, "M.MNU", "OUT.BAT", false, false);
    ASSERT_FALSE(EndsProgram(1, PrepareMenuLine(c.line)));
    EXPECT_EQ(dir_.Read("report"), "offset=0\nbatch=" + cwd + "/OUT.BAT\nmenufile=" + cwd +
                                       "/M.MNU\nchoice=" + c.choice + "\n" + c.names + "\nRUN\r\n");
  }
}

// The place, when the caller gives one, is the head's last line, after the
// names typed, escaped as every value is; without one the head is as before.
TEST_F(BatchWriterTest, PlaceIsTheHeadsLastLineWhenGiven) {
  dir_.Write("M.MNU", Dos({"*\\A", "RUN"}));
  const std::string cwd = std::filesystem::current_path().string();
  const std::string head = "offset=0\nbatch=" + cwd + "/OUT.BAT\nmenufile=" + cwd + "/M.MNU\nchoice=*\\\\A\n";
  struct Case {
    std::optional<std::string> place;
    std::string typed;
    std::string lines;  // the head's lines after the choice
  } cases[] = {
      {std::nullopt, "", ""},
      {"\\Tools\\Disk\\Check", "", "place=\\\\Tools\\\\Disk\\\\Check\n"},
      {"\\Tools\\", "work", "names=work\nplace=\\\\Tools\\\\\n"},
      {"\\A\n\nrm x\x1b", "", "place=\\\\A\\0012\\0012rm x\\0033\n"},
      {"", "", "place=\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    MakeReport();
    gSettings.typedMenuFiles = c.typed;
    DeclareFile(1, "M.MNU", "OUT.BAT", false, false);
    try {
      WriteBatchFile(1, "*\\A", "", c.place);
    } catch (const ProgramEnd&) {
      ADD_FAILURE() << "the writer ended the program";
    }
    EXPECT_EQ(dir_.Read("report"), head + c.lines + "\nRUN\r\n");
  }
}

// An output name with a control character, which only a value can put there,
// is refused before anything is made.
TEST_F(BatchWriterTest, AnOutputNameWithAControlCharacterIsRefused) {
  dir_.Write("M.MNU", Dos({"*\\A", "ONE"}));
  for (const char* name : {"OUT.BAT\n\nid", "OUT\x1b.BAT", "OUT\r"}) {
    MakeReport();
    DeclareFile(1, "M.MNU", name, false, false);
    ASSERT_TRUE(EndsProgram(1, "*\\A"));
    const DisplayText said =
        "Cannot write the batch file " + NameToDisplay(name) + " named in M.MNU: the name holds a control character.";
    EXPECT_EQ(Row(1) + " " + Row(2), said.Units());
    EXPECT_EQ(dir_.Read("report"), "");
    EXPECT_EQ(Entries(), "M.MNU report ");
  }
}

TEST_F(BatchWriterTest, NothingIsReportedWhenNothingWasWritten) {
  dir_.Write("M.MNU", Dos({"*\\A", "ONE"}));
  MakeReport();
  dir_.Write("report", "stale from an earlier round");
  DeclareFile(1, "M.MNU", "NODIR/X.BAT", false, false);
  EXPECT_TRUE(EndsProgram(1, "*\\A"));
  DeclareFile(1, "M.MNU", "OUT.BAT", false, false);
  EXPECT_TRUE(EndsProgram(1, "*\\Missing"));
  EXPECT_EQ(dir_.Read("report"), "");
  std::filesystem::remove(dir_.path() + "/report");
  SetEnvironment({});
  EXPECT_FALSE(EndsProgram(1, "*\\A"));  // without the variable no report is made
  EXPECT_FALSE(dir_.Exists("report"));
}

TEST_F(BatchWriterTest, AReportThatIsNotPrivateOrCannotBeWrittenIsAnError) {
  dir_.Write("M.MNU", Dos({"*\\A", "ONE"}));
  DeclareFile(1, "M.MNU", "OUT.BAT", false, false);
  const std::string report = dir_.path() + "/report";
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string message;
  } cases[] = {
      {"missing", [] {}, "No such file or directory."},
      {"others can write it", [&] { MakeReport(); chmod(report.c_str(), 0622); },
       "other users can write it."},
      {"a symbolic link", [&] { symlink("elsewhere", report.c_str()); }, "it is a symbolic link."},
      {"a directory", [&] { mkdir(report.c_str(), 0700); }, "it is not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(report);
    std::filesystem::remove(dir_.path() + "/OUT.BAT");
    SetEnvironment({std::string(kReportVariable) + "=" + report});
    c.prepare();
    console_->Clear();
    ASSERT_TRUE(EndsProgram(1, "*\\A"));
    EXPECT_EQ(TrimRight(console_->RowBytes(1) + console_->RowBytes(2) + console_->RowBytes(3)),
              "Cannot write the report file " + report + ": " + c.message);
  }
  if (std::filesystem::exists("/dev/full")) {
    SetEnvironment({std::string(kReportVariable) + "=/dev/full"});
    ASSERT_TRUE(EndsProgram(1, "*\\A"));
  }
}

// Output names that another user could have prepared: a symbolic link (to a
// file of the victim's, or dangling), a file that every user can write, and
// a file of another user. Each is refused without a byte written anywhere.
TEST_F(BatchWriterTest, PreparedOutputsAreRefusedAndLeftAlone) {
  dir_.Write("M.MNU", Dos({"*\\A", "ONE"}));
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string reason;
    bool needs_root;
  } cases[] = {
      {"a link to a file", [] { symlink("VICTIM", "OUT.BAT"); }, "it is a symbolic link", false},
      {"a dangling link", [] { symlink("CREATED", "OUT.BAT"); }, "it is a symbolic link", false},
      {"a file every user can write",
       [this] {
         dir_.Write("OUT.BAT", "PLANTED\r\n");
         chmod("OUT.BAT", 0666);
       },
       "every user can write it", false},
      {"a file of another user",
       [this] {
         dir_.Write("OUT.BAT", "PLANTED\r\n");
         (void)!chown("OUT.BAT", 65534, 65534);
       },
       "it belongs to another user", true},
      // Anyone can make a pipe in a shared directory and read what is written into it.
      {"a pipe of another user",
       [] {
         mkfifo("OUT.BAT", 0666);
         (void)!chown("OUT.BAT", 65534, 65534);
       },
       "it belongs to another user", true},
  };
  for (bool append : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (append ? ", appending" : ", replacing"));
      if (c.needs_root && geteuid() != 0) {
        std::fprintf(stderr, "SKIPPED: %s needs root to give a file to another user\n", c.what);
        continue;
      }
      std::filesystem::remove(dir_.path() + "/OUT.BAT");
      dir_.Write("VICTIM", "PRECIOUS\r\n");
      c.prepare();
      struct stat before {};
      lstat("OUT.BAT", &before);
      MakeReport();
      DeclareFile(1, "M.MNU", "OUT.BAT", false, false, append);
      console_->Clear();
      ASSERT_TRUE(EndsProgram(1, "*\\A"));
      EXPECT_EQ(Row(1), "Cannot write the batch file OUT.BAT");
      EXPECT_EQ(Row(2), "named in M.MNU: " + c.reason + ".");
      EXPECT_EQ(dir_.Read("VICTIM"), "PRECIOUS\r\n");
      EXPECT_FALSE(dir_.Exists("CREATED"));
      struct stat after {};
      lstat("OUT.BAT", &after);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_size, before.st_size);
      EXPECT_EQ(dir_.Read("report"), "");
      EXPECT_EQ(Entries(), "M.MNU OUT.BAT VICTIM report ");
    }
  }
}

// A write that fails part-way, here at a file-size limit, leaves the old
// file as it was: replaced, appended to, or none at all. The report, which
// holds the same bytes and a head, reaches the limit first: a full temporary
// directory is said, naming the report, and leaves the batch file alone too.
TEST_F(BatchWriterTest, WriteFailingPartWayLeavesTheOldFile) {
  std::string big;
  for (int i = 0; i < 200; ++i) big += "echo line " + std::to_string(i) + " of a long block\r\n";
  dir_.Write("M.MNU", "*\\A\r\n" + big);
  struct sigaction ignore {}, old_action {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  for (bool report : {false, true}) {
    for (const char* old : {"OLD\r\n", static_cast<const char*>(nullptr)}) {
      for (bool append : {false, true}) {
        SCOPED_TRACE(std::string(old ? "old file" : "no file") + (append ? ", appending" : ", replacing") +
                     (report ? ", with a report" : ""));
        std::filesystem::remove(dir_.path() + "/OUT.BAT");
        std::filesystem::remove(dir_.path() + "/report");
        if (old != nullptr) dir_.Write("OUT.BAT", old);
        SetEnvironment({});
        if (report) MakeReport();
        DeclareFile(1, "M.MNU", "OUT.BAT", false, false, append);
        console_->Clear();
        rlimit small = old_limit;
        small.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &small);
        bool ended = EndsProgram(1, "*\\A");
        setrlimit(RLIMIT_FSIZE, &old_limit);
        ASSERT_TRUE(ended);
        // Both files grow together; the message names the one that filled first.
        std::string said = TrimRight(console_->RowBytes(1) + console_->RowBytes(2));
        if (report) {
          EXPECT_TRUE(said == "File too large: OUT.BAT" || said == "File too large: " + dir_.path() + "/report")
              << said;
        } else {
          EXPECT_EQ(said, "File too large: OUT.BAT");
        }
        if (old != nullptr) {
          EXPECT_EQ(dir_.Read("OUT.BAT"), old);
        } else {
          EXPECT_FALSE(dir_.Exists("OUT.BAT"));
        }
        std::string entries = old != nullptr ? "M.MNU OUT.BAT " : "M.MNU ";
        if (report) {
          EXPECT_EQ(dir_.Read("report"), "");
          entries += "report ";
        }
        EXPECT_EQ(Entries(), entries);
      }
    }
  }
  // The report alone fills up: a full temporary directory.
  MakeReport();
  DeclareFile(1, "M.MNU", "/dev/null", false, false);
  console_->Clear();
  rlimit small = old_limit;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  bool ended = EndsProgram(1, "*\\A");
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_TRUE(ended);
  EXPECT_EQ(TrimRight(console_->RowBytes(1) + console_->RowBytes(2)), "File too large: " + dir_.path() + "/report");
  EXPECT_EQ(dir_.Read("report"), "");
  sigaction(SIGXFSZ, &old_action, nullptr);
}

// A file with a second name (a hard link, which another account can make to
// any file where the kernel does not forbid it) is not appended to: the
// lines would go into that other file. Replacing it only takes the name.
TEST_F(BatchWriterTest, AFileWithASecondNameIsNotAppendedTo) {
  dir_.Write("M.MNU", Dos({"*\\A", "ONE"}));
  dir_.Write("VICTIM", "PRECIOUS\r\n");
  ASSERT_EQ(link("VICTIM", "OUT.BAT"), 0);
  MakeReport();
  DeclareFile(1, "M.MNU", "OUT.BAT", false, false, true);
  ASSERT_TRUE(EndsProgram(1, "*\\A"));
  EXPECT_EQ(Row(1), "Cannot write the batch file OUT.BAT");
  EXPECT_EQ(Row(2), "named in M.MNU: it has another name, a hard link.");
  EXPECT_EQ(dir_.Read("VICTIM"), "PRECIOUS\r\n");
  EXPECT_EQ(dir_.Read("report"), "");
  DeclareFile(1, "M.MNU", "OUT.BAT", false, false, false);
  ASSERT_FALSE(EndsProgram(1, "*\\A"));
  EXPECT_EQ(dir_.Read("VICTIM"), "PRECIOUS\r\n");
  EXPECT_EQ(dir_.Read("OUT.BAT"), Dos({"ONE"}));
}

// A pipe with no reader is never waited for: it is refused at once, and
// the message says so instead of a device error.
TEST_F(BatchWriterTest, APipeWithoutAReaderIsSaidSo) {
  dir_.Write("M.MNU", Dos({"*\\A", "ONE"}));
  ASSERT_EQ(mkfifo((dir_.path() + "/PIPE.BAT").c_str(), 0600), 0);
  for (bool append : {false, true}) {
    SCOPED_TRACE(append);
    MakeReport();
    DeclareFile(1, "M.MNU", "PIPE.BAT", false, false, append);
    console_->Clear();
    console_->MoveCursor(3, 1);
    ASSERT_TRUE(EndsProgram(1, "*\\A"));
    EXPECT_EQ(Row(1), "Cannot write the batch file PIPE.BAT");
    EXPECT_EQ(Row(2), "named in M.MNU: it is a pipe that no program reads.");
    EXPECT_EQ(dir_.Read("report"), "");
  }
}

// A replaced file is a new file in the old one's place with the old one's
// permissions (a private batch file stays private), a file made where there
// was none has the mode the umask gives; a device is written as it is.
TEST_F(BatchWriterTest, ReplacedFileIsNewAndADeviceStaysADevice) {
  dir_.Write("M.MNU", Dos({"*\\A", "ONE"}));
  struct stat info {};
  for (mode_t old : {mode_t{0600}, mode_t{0640}, mode_t{0}}) {
    SCOPED_TRACE(old);
    std::filesystem::remove(dir_.path() + "/OUT.BAT");
    if (old != 0) {
      dir_.Write("OUT.BAT", "OLD\r\n");
      chmod("OUT.BAT", old);
    }
    ino_t old_inode = old != 0 && stat("OUT.BAT", &info) == 0 ? info.st_ino : 0;
    mode_t mask = umask(022);
    DeclareFile(1, "M.MNU", "OUT.BAT", false, false);
    ASSERT_FALSE(EndsProgram(1, "*\\A"));
    umask(mask);
    ASSERT_EQ(stat("OUT.BAT", &info), 0);
    EXPECT_NE(info.st_ino, old_inode);
    EXPECT_EQ(info.st_mode & 07777, old != 0 ? old : 0644u);
    EXPECT_EQ(dir_.Read("OUT.BAT"), Dos({"ONE"}));
    EXPECT_EQ(Entries(), "M.MNU OUT.BAT ");
  }
  for (bool append : {false, true}) {
    DeclareFile(1, "M.MNU", "/dev/null", false, false, append);
    ASSERT_FALSE(EndsProgram(1, "*\\A"));
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
}

TEST_F(BatchWriterTest, MenuFileThatBecameWritableByEveryUserIsNotReadAgain) {
  dir_.Write("M.MNU", Dos({"*\\A", "EDITED BY SOMEONE ELSE"}));
  dir_.Write("OUT.BAT", Dos({"OLD"}));
  chmod((dir_.path() + "/M.MNU").c_str(), 0666);
  MakeReport();
  DeclareFile(1, "M.MNU", "OUT.BAT", false, false);
  ASSERT_TRUE(EndsProgram(1, "*\\A"));
  EXPECT_EQ(Row(1), "MenuFile not Trusted!  M.MNU: every user can write it.");
  EXPECT_EQ(dir_.Read("report"), "");
  EXPECT_EQ(dir_.Read("OUT.BAT"), Dos({"OLD"}));
}

TEST_F(BatchWriterTest, LinesWithReferencesAreFoundAsTheLoaderExpandedThem) {
  SetEnvironment({"WHO=Alice", "EMPTY="});
  dir_.Write("M.MNU", Dos({"*\\Hello %WHO%", "echo %WHO%", "*FKE 2=%WHO%", "F2", "  *\\Odd%EMPTY%",
                           "ODD", "*\\Hello Alice", "LITERAL"}));
  DeclareFile(1, "M.MNU", "OUT.BAT", false, false);
  struct Case {
    const char* line;
    std::string written;
  } cases[] = {
      {"*\\Hello Alice", Dos({"echo %WHO%"})},  // the first line that loads as this one
      {"*FKE 2=Alice", Dos({"F2"})},
      {"*\\Odd", Dos({"ODD"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_FALSE(EndsProgram(1, c.line));
    EXPECT_EQ(dir_.Read("OUT.BAT"), c.written);
  }
}

}  // namespace
}  // namespace quendril::testing
