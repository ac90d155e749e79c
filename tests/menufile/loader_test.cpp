// The loader with real menu files in a temporary directory: the search along
// PATH, missing and repeated files, the prompt, file passwords, the status
// line, DOS files, and files that must not upset it.
#include "menufile/loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/command_line.h"
#include "core/error_trap.h"
#include "core/file_trust.h"
#include "core/store.h"
#include "core/text.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// Lists `names` as the command line would and loads them; true when the
// loader ended the program.
bool LoadList(const std::string& list) {
  AddMenuFiles(list);
  if (gStore.fileCount == 0) {
    gStore.fileCount = 1;
    gStore.files[1].name = "Quendril.mnu";
  }
  try {
    LoadMenuFiles();
  } catch (const ProgramEnd&) {
    return true;
  }
  return false;
}

class LoaderTest : public QuendrilTest {
 protected:
  bool Load(const std::string& list) { return LoadList(list); }
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (int i = 1; i <= gStore.fileCount; ++i) names.push_back(gStore.files[static_cast<size_t>(i)].name);
    return names;
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (int i = 1; i <= gStore.selectionCount; ++i) {
      paths.push_back(gStore.selections[static_cast<size_t>(i)].path.Units());
    }
    return paths;
  }
  // The row's text without its trailing blanks.
  std::string Row(int row) const {
    std::string bytes = console_->RowBytes(row);
    return bytes.substr(0, bytes.find_last_not_of(' ') + 1);
  }
  TempDir dir_;
};

TEST_F(LoaderTest, WorkedExampleFile) {
  dir_.Write("WORK.MNU",
             "*TIT=Work menus\n*EXI=Menus closed.\n*OUT=C:\\BATCH\\GO.BAT\n*MOU\n*BEGIN\nECHO OFF\n"
             "*END\nCD \\\n*FKE 1=Dir\nDIR /P\n*\\Utilities\\Disk\\Check disk\n"
             "*NOT=Checks drive C: for errors\nCHKDSK C:\n*\\Utilities\\Editor\nEDIT %1\n"
             "*LIN=TOOLS.MNU\n");
  dir_.Write("TOOLS.MNU", "*\\Tools\\Calc\n");
  ASSERT_FALSE(Load("WORK"));
  EXPECT_EQ(gSettings.title, "Work menus");
  EXPECT_EQ(gSettings.exitMessage, "Menus closed.");
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"WORK.MNU", "TOOLS.MNU"}));
  const MenuFileEntry& work = gStore.files[1];
  EXPECT_EQ(work.outputName, "C:\\BATCH\\GO.BAT");
  EXPECT_TRUE(work.beginFlag);
  EXPECT_TRUE(work.endFlag);
  EXPECT_FALSE(work.appendFlag);
  EXPECT_EQ(gStore.files[2].outputName, "QDTEMP.BAT");
  EXPECT_FALSE(gStore.files[2].beginFlag);
  EXPECT_EQ(gStore.keys[1].label, "Dir");
  EXPECT_EQ(gStore.keys[1].definingLine, "*FKE 1=Dir");
  EXPECT_EQ(gStore.keys[1].fileIndex, 1);
  EXPECT_EQ(gStore.keys[0].label, "ON");
  // The loader ends by sorting the selections by path.
  EXPECT_EQ(Paths(), (std::vector<std::string>{"\\Tools\\Calc", "\\Utilities\\Disk\\Check disk",
                                               "\\Utilities\\Editor"}));
  EXPECT_EQ(gStore.selections[2].note, "Checks drive C: for errors");
  EXPECT_EQ(gStore.selections[3].note, "");
  EXPECT_EQ(gStore.selections[1].fileIndex, 2);
  EXPECT_EQ(Row(25), "Loading information...TOOLS.MNU...Sorting...");
}

// The model a load leaves, as one comparable text.
std::string ModelText() {
  std::string text = gSettings.title.Units() + "|" + gSettings.exitMessage.Units() + "|";
  for (int i = 1; i <= gStore.fileCount; ++i) {
    const MenuFileEntry& f = gStore.files[static_cast<size_t>(i)];
    text += f.name + "," + f.outputName + "," + std::to_string(f.beginFlag) + std::to_string(f.endFlag) +
            std::to_string(f.appendFlag) + "|";
  }
  for (int i = 0; i <= gStore.selectionCount; ++i) {
    const Selection& s = gStore.selections[static_cast<size_t>(i)];
    text += s.path.Units() + "," + s.note.Units() + "," + s.password.Units() + "," + std::to_string(s.fileIndex) + "|";
  }
  for (const FunctionKey& k : gStore.keys) text += k.label.Units() + "," + k.definingLine + "|";
  return text;
}

TEST_F(LoaderTest, DosFilesReadLikeUnixFiles) {
  const std::string unix_text =
      "*TIT=Dos menus\n*OUT=run.bat /app\n*BEGIN\nECHO OFF\n*\\A\\One\n*NOT=first note\nONE\n"
      "  *\\A\\Two  \n*PAS=pw\n*FKE=Key\n*\\Last";
  std::string dos_text;
  for (char c : unix_text) dos_text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"CRLF.MNU", dos_text},
      {"CRLFZ.MNU", dos_text + "\r\n\x1A"},
      {"CTRLZ.MNU", dos_text + "\x1A"},
      {"AFTERZ.MNU", dos_text + "\r\n\x1A*\\Hidden after the end\r\n"},
  };
  dir_.Write("UNIX.MNU", unix_text + "\n");
  ASSERT_FALSE(Load("UNIX"));
  std::string expected = ModelText();
  ASSERT_NE(expected.find("\\A\\Two,,pw"), std::string::npos) << expected;
  for (const Case& c : cases) {
    ResetModel();
    dir_.Write("UNIX.MNU", c.content);
    ASSERT_FALSE(Load("UNIX")) << c.name;
    EXPECT_EQ(ModelText(), expected) << c.name;
  }
}

TEST_F(LoaderTest, SearchCandidatesAlongPath) {
  struct Case {
    const char* name;
    const char* path;
    std::vector<std::string> candidates;
  } cases[] = {
      {"WORK\\ADMIN.MNU", "/dos:/util/::/menus",
       {"WORK\\ADMIN.MNU", "/dos/ADMIN.MNU", "/util/ADMIN.MNU", "\\ADMIN.MNU", "/menus/ADMIN.MNU",
        "ADMIN.MNU"}},
      {"WORK/ADMIN.MNU", "\\DOS:\\UTIL\\ ", {"WORK/ADMIN.MNU", "\\DOS\\ADMIN.MNU", "\\UTIL\\ADMIN.MNU", "ADMIN.MNU"}},
      {"A.MNU", "/x:", {"A.MNU", "/x/A.MNU", "\\A.MNU", "A.MNU"}},
      {"A.MNU", "", {"A.MNU", "\\A.MNU", "A.MNU"}},  // PATH set but empty: the root
  };
  for (const Case& c : cases) {
    SetEnvironment({std::string("PATH=") + c.path});
    EXPECT_EQ(SearchCandidates(c.name, CollectSearchList()), c.candidates) << c.name << " " << c.path;
  }
  EXPECT_EQ(SearchCandidates("A.MNU", ""), (std::vector<std::string>{"A.MNU", "A.MNU"}));
}

TEST_F(LoaderTest, SearchListComesFromPathOnly) {
  struct Case {
    std::vector<std::string> environment;
    const char* list;
  } cases[] = {
      {{"HOME=/root", "PATH=/a:/b"}, ":/a:/b"},
      {{"PATH=/a", "path=  /b"}, ":/b"},  // a later entry replaces, leading blanks go
      {{"PATH_LOCALE=/x", "PATHEXT=.COM", "PATH=/a"}, ":/a"},
      {{"PATH=/a", "", "PATH=/b"}, ":/a"},  // the first empty entry ends the environment
      {{"HOME=/root"}, ""},
  };
  for (const Case& c : cases) {
    SetEnvironment(c.environment);
    EXPECT_EQ(CollectSearchList(), c.list) << c.environment[0];
  }
}

TEST_F(LoaderTest, FoundAlongPathUnderItsFullName) {
  dir_.Write("third/ADMIN.MNU", "*\\Admin\n");
  dir_.Write("second/OTHER.MNU", "*\\Other\n");
  const std::string root = dir_.path();
  SetEnvironment({"PATH=" + root + "/first:" + root + "/second/:" + root + "/third"});
  ASSERT_FALSE(Load("WORK\\ADMIN /S"));
  EXPECT_EQ(FileNames(), std::vector<std::string>{root + "/third/ADMIN.MNU"});
  EXPECT_EQ(Paths(), std::vector<std::string>{"\\Admin"});
}

TEST_F(LoaderTest, SearchOnlyWhenTheFlagIsSetAtTheStart) {
  dir_.Write("FIRST.MNU", "*\\First\n*LIN=AWAY /S\n");
  dir_.Write("sub/AWAY.MNU", "*\\Elsewhere\n");
  SetEnvironment({"PATH=" + dir_.path() + "/sub"});
  console_->Type({" "});
  ASSERT_FALSE(Load("FIRST"));
  // The flag came from the link: there are no directories to search.
  EXPECT_EQ(Row(25), "MenuFile not Found!  AWAY.MNU  <Press a key>Sorting...");
  EXPECT_EQ(FileNames(), std::vector<std::string>{"FIRST.MNU"});
}

TEST_F(LoaderTest, MissingAlongPathShowsTheBareBaseName) {
  SetEnvironment({"PATH=/nonexistent-quendril-dir"});
  ASSERT_TRUE(Load("MENUS\\GONE /S"));
  EXPECT_EQ(Row(1), "MenuFile not Found!  GONE.MNU");
  EXPECT_EQ(console_->CursorRow(), 2);
  EXPECT_EQ(console_->CursorColumn(), 1);
}

TEST_F(LoaderTest, DuplicatesAndMutualLinksLoadOnceWithoutMessage) {
  dir_.Write("A.MNU", "*\\A\n*LINK B a\n");
  dir_.Write("B.MNU", "*\\B\n*JOIN=A.MNU b.mnu\n");
  ASSERT_FALSE(Load("A a.mnu B"));  // no key is scripted: a message would fail the test
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"A.MNU", "B.MNU"}));
  EXPECT_EQ(Paths(), (std::vector<std::string>{"\\A", "\\B"}));
  EXPECT_EQ(gStore.selections[2].fileIndex, 2);
}

// A linked name not found as written is looked for beside the menu file
// that links it; what is found as written stays so.
TEST_F(LoaderTest, LinksAreFoundBesideTheLinkingFile) {
  const std::string root = dir_.path();
  // Links reach the loader in capitals; the directory matches without regard to case.
  dir_.Write("menus/MAIN.MNU", "*\\Main\n*LIN=TOOLS sub/DEEP HERE\n");
  dir_.Write("menus/TOOLS.MNU", "*\\Tools\n*LIN=MAIN.MNU\n");  // back to MAIN: a duplicate
  dir_.Write("menus/sub/DEEP.MNU", "*\\Deep\n*LIN=LEAF\n");
  dir_.Write("menus/sub/LEAF.MNU", "*\\Leaf\n");
  dir_.Write("menus/HERE.MNU", "*\\Beside\n");
  dir_.Write("HERE.MNU", "*\\Here\n");
  struct Case {
    std::string list;
    std::vector<std::string> files;
  } cases[] = {
      {"menus/MAIN",
       {"menus/MAIN.MNU", "menus/TOOLS.MNU", "menus/SUB/DEEP.MNU", "HERE.MNU", "menus/SUB/LEAF.MNU"}},
      {root + "/menus/MAIN",
       {root + "/menus/MAIN.MNU", root + "/menus/TOOLS.MNU", root + "/menus/SUB/DEEP.MNU", "HERE.MNU",
        root + "/menus/SUB/LEAF.MNU"}},
  };
  for (const Case& c : cases) {
    ResetModel();
    ASSERT_FALSE(Load(c.list)) << c.list;  // no key is scripted: a missing file would fail the test
    EXPECT_EQ(FileNames(), c.files) << c.list;
    EXPECT_EQ(Paths(), (std::vector<std::string>{"\\Deep", "\\Here", "\\Leaf", "\\Main", "\\Tools"}));
  }

  // Missing beside it too: the message names the link as written.
  ResetModel();
  dir_.Write("menus/MAIN.MNU", "*\\Main\n*LIN=GONE\n");
  console_->Type({" "});
  ASSERT_FALSE(Load("menus/MAIN"));
  EXPECT_EQ(Row(25), "MenuFile not Found!  GONE.MNU  <Press a key>Sorting...");
}

TEST_F(LoaderTest, MissingFileOutcomes) {
  struct Case {
    const char* list;
    KeyScript keys;
    bool ends;
    int message_row;
    const char* message;
    std::vector<std::string> files;
  } cases[] = {
      {"GONE", {}, true, 1, "MenuFile not Found!  GONE.MNU", {}},
      {"A GONE", {"x"}, false, 25, "MenuFile not Found!  GONE.MNU  <Press a key>Sorting...", {"A.MNU"}},
      {"GONE A", {"x"}, false, 25, "Loading information...A.MNU...Sorting...", {"A.MNU"}},
      {"GONE LOST", {"x"}, true, 1, "MenuFile not Found!  LOST.MNU", {}},
      {"A GONE B", {"x"}, false, 25, "Loading information...B.MNU...Sorting...", {"A.MNU", "B.MNU"}},
      {"EMPTY", {}, true, 1, "Sorry, no menu information was found!", {}},
  };
  for (const Case& c : cases) {
    ResetModel();
    UseConsole(25, 80);
    dir_.Write("A.MNU", "ECHO\n*\\A\n");
    dir_.Write("B.MNU", "*\\B\n");
    dir_.Write("EMPTY.MNU", "ECHO only commands\n\nREM *\\x\n");
    console_->Type(c.keys);
    EXPECT_EQ(Load(c.list), c.ends) << c.list;
    EXPECT_EQ(console_->keys_left(), 0u) << c.list;
    EXPECT_EQ(Row(c.message_row), c.message) << c.list;
    if (!c.ends) {
      EXPECT_EQ(FileNames(), c.files) << c.list;
    }
  }
}

TEST_F(LoaderTest, PromptForTheMissingDefaultFile) {
  for (const char* name : {"a.MNU", "b.mnu", "A.MNU", "B.MNU"}) dir_.Write(name, "*\\" + std::string(name) + "\n");
  struct Case {
    const char* list;
    const char* typed;
    bool ends;
    std::vector<std::string> files;
  } cases[] = {
      {"", "a b.mnu\r", false, {"a.MNU", "b.mnu"}},  // typed names keep their case
      {"quendril", "A\r", false, {"A.MNU"}},
      {"", "a,b\rB\r", false, {"B.MNU"}},
      {"", "\r", true, {}},
      {"", "nothere\r", true, {}},
  };
  for (const Case& c : cases) {
    ResetModel();
    UseConsole(25, 80);
    console_->TypeText(c.typed);
    EXPECT_EQ(Load(c.list), c.ends) << c.typed;
    EXPECT_EQ(console_->keys_left(), 0u) << c.typed;
    if (!c.ends) {
      EXPECT_EQ(FileNames(), c.files) << c.typed;
    }
  }
  // The last case: the typed name's message alone on a cleared screen.
  EXPECT_EQ(Row(1), "MenuFile not Found!  nothere.MNU");
  EXPECT_EQ(Row(23), "");
}

TEST_F(LoaderTest, NothingTypedAtThePromptEndsWithTheBareMessage) {
  console_->TypeText("\r");
  ASSERT_TRUE(Load(""));
  EXPECT_EQ(console_->RowBytes(1, 1, 22), "MenuFile not Found!   ");
  EXPECT_EQ(Row(23), "");
  EXPECT_EQ(Row(25), "");
}

TEST_F(LoaderTest, FinalMessageLeavesNoKeyPromptBehind) {
  console_->Type({"x"});
  ASSERT_TRUE(Load("GONE LOST"));
  EXPECT_EQ(Row(1), "MenuFile not Found!  LOST.MNU");
  EXPECT_EQ(Row(25), "") << "the <Press a key> of GONE.MNU is gone";
}

TEST_F(LoaderTest, PromptRefusesACommaWithRedoFromStart) {
  dir_.Write("B.MNU", "*\\B\n");
  console_->MoveCursor(25, 5);
  console_->Write("junk on the bottom row");
  console_->TypeText("a,b\rB\r");
  ASSERT_FALSE(Load(""));
  EXPECT_EQ(Row(22), "Quendril MenuFile(s):  a,b");
  EXPECT_EQ(Row(23), "Redo from start");  // the junk was blanked before the prompt
  EXPECT_EQ(Row(24), "Quendril MenuFile(s):  B");
  EXPECT_EQ(Row(25), "Loading information...B.MNU...Sorting...");
}

TEST_F(LoaderTest, StatusLineBlanksColumns23To62Only) {
  const std::string long_name = "averyveryverylongmenufilename0123456.MNU";  // 40 characters
  dir_.Write(long_name, "*\\Long\n");
  dir_.Write("B.MNU", "*\\B\n");
  gStore.fileCount = 2;
  gStore.files[1].name = long_name;
  gStore.files[2].name = "B.MNU";
  LoadMenuFiles();
  std::string first = "Loading information..." + long_name + "...";  // 65 characters
  std::string expected = first;
  expected.replace(22, 40, std::string(40, ' '));
  expected.replace(0, 40, "Loading information...B.MNU...Sorting...");
  EXPECT_EQ(Row(25), expected);
  EXPECT_EQ(Row(25).substr(62), "...");
  EXPECT_TRUE(console_->cursor_visible());
  EXPECT_EQ(console_->ColourRuns(25, 1, 80), "7/0x80");
}

// A clock that moves `step` milliseconds each time it is read: each file's
// status line and the sort's word are read at a later time.
class SteppingClock : public FixedClock {
 public:
  explicit SteppingClock(long long step) : step_(step) {}
  long long MonotonicMilliseconds() override { return monotonic_ms += step_; }

 private:
  long long step_;
};

TEST_F(LoaderTest, StatusLineIsSentOnlyWhenTheLoadIsSlow) {
  // The clock is read when loading begins, at each of the five files and at
  // the sort: sent once 50 ms passed since the beginning or the last sending.
  struct Case {
    long long step;
    int flushes;
  } cases[] = {
      {0, 0},   // a fast load: the first screen sends it all
      {8, 0},   // the sort's word 48 ms after the beginning
      {9, 1},   // the sort's word, 54 ms after it
      {10, 1},  // the fifth file's line, 50 ms after it
      {20, 2},  // the third file's line at 60 ms, the sort's word 60 ms later
      {50, 6},  // every file's line and the sort's word
  };
  for (const char* name : {"A.MNU", "B.MNU", "C.MNU", "D.MNU", "E.MNU"}) {
    dir_.Write(name, "*\\S\\" + std::string(name) + "\n");
  }
  for (const Case& c : cases) {
    ResetModel();
    SteppingClock clock(c.step);
    TheMachine().clock = &clock;
    const int before = console_->flushes;
    const bool ended = Load("A B C D E");
    TheMachine().clock = &clock_;
    ASSERT_FALSE(ended);
    EXPECT_EQ(console_->flushes - before, c.flushes) << "a step of " << c.step << " ms";
    EXPECT_EQ(Row(25), "Loading information...E.MNU...Sorting...") << "a step of " << c.step << " ms";
  }
}

TEST_F(LoaderTest, FilePasswordOutcomes) {
  struct Case {
    const char* content;
    const char* typed;
    std::vector<std::string> paths;
    int bells;
  } cases[] = {
      {"*TIT=Before\n*PAS=Secret\n*\\S\n", "sEcReT\r", {"\\S"}, 0},
      {"*TIT=Before\n*PAS=Secret\n*\\S\n", "\r", {}, 0},
      {"*TIT=Before\n*PAS=Secret\n*\\S\n", "a\rx" "b\rx" "c\rx" "secret\r", {"\\S"}, 3},
      {"*TIT=Before\n*PAS=\n*\\S\n", "\r", {"\\S"}, 0},
      {"*TIT=Before\n*PAS=Secret\n*\\S\n", "\x1b", {}, 0},
  };
  for (const Case& c : cases) {
    ResetModel();
    UseConsole(25, 80);
    dir_.Write("OTHER.MNU", "*\\Other\n");
    dir_.Write("P.MNU", c.content);
    console_->TypeText(c.typed);
    ASSERT_FALSE(Load("OTHER P")) << c.typed;
    std::vector<std::string> paths{"\\Other"};
    paths.insert(paths.end(), c.paths.begin(), c.paths.end());
    EXPECT_EQ(Paths(), paths) << c.typed;
    EXPECT_EQ(gSettings.title, "Before") << "lines before the password line stay in effect";
    EXPECT_EQ(console_->bells, c.bells);
    EXPECT_EQ(console_->keys_left(), 0u) << c.typed;
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"OTHER.MNU", "P.MNU"}));
  }
}

TEST_F(LoaderTest, SkippedFileIsNotAskedAgainThroughALink) {
  dir_.Write("P.MNU", "*PAS=pw\n*\\Hidden\n");
  dir_.Write("Q.MNU", "*\\Q\n*LIN P\n");
  console_->TypeText("\r");  // one skip only: a second dialog would find no key
  ASSERT_FALSE(Load("P Q"));
  EXPECT_EQ(Paths(), std::vector<std::string>{"\\Q"});
}

TEST_F(LoaderTest, PasswordAfterASelectionBelongsToIt) {
  dir_.Write("A.MNU", "*\\One\n*PAS=first\n*\\Two\n*PASSWORD  second one\n");
  dir_.Write("B.MNU", "*\\Three\n");
  ASSERT_FALSE(Load("A B"));
  // Sorted: \One, \Three, \Two.
  EXPECT_EQ(gStore.selections[1].password, "first");
  EXPECT_EQ(gStore.selections[2].password, "");
  EXPECT_EQ(gStore.selections[3].password, "second one");
}

TEST_F(LoaderTest, SelectionLimitWhileLoading) {
  std::string content;
  for (int i = 0; i <= kMaxSelections; ++i) content += "*\\S" + std::to_string(i) + "\n";
  dir_.Write("BIG.MNU", content);
  ASSERT_TRUE(Load("BIG"));
  EXPECT_EQ(gStore.selectionCount, kMaxSelections);
  EXPECT_EQ(Row(1), "Error - You have exceeded Quendril limits!");
  EXPECT_EQ(Row(2), "You must use less selections or Menufiles.");
  EXPECT_EQ(Row(3), "Limit: 700 selections and menu names, passed at \\S700 (BIG.MNU line 701).");
  EXPECT_EQ(Row(25), "") << "the loading line is cleared away";
}

TEST_F(LoaderTest, HostileFilesDoNotUpsetTheLoader) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 37) & 0xFF));
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> paths;  // the units of every path after the sort, \Ok of OK.MNU among them
  } cases[] = {
      // The code-page-437 NUL in a display text is NUL NUL.
      {"NUL.MNU", std::string("*\\A\0B\n*TIT=T\0\n", 14), {std::string("\\A\0\0B", 5), "\\Ok"}},
      // Lines are cut at 32767 bytes: the asterisk, the backslash and 32765 more.
      {"LONG.MNU",
       "*\\" + std::string(1 << 20, 'x') + "\n*\\Short\n",
       {"\\Ok", "\\Short", "\\" + std::string(32765, 'x')}},
      {"BIN.MNU", binary, {}},
      {"GAPS.MNU", "*\\A\\\\B\n*\\\\\n", {"\\\\", "\\A\\\\B", "\\Ok"}},  // loaded as written
      {"PCT.MNU", "*\\" + std::string(100000, '%') + "\n", {"\\" + std::string(32765 - 2 * 256, '%'), "\\Ok"}},
  };
  for (const Case& c : cases) {
    ResetModel();
    UseConsole(25, 80);
    dir_.Write("OK.MNU", "*\\Ok\n");
    dir_.Write(c.name, c.content);
    EXPECT_FALSE(Load(std::string("OK ") + c.name)) << c.name;
    if (std::string(c.name) != "BIN.MNU") {
      EXPECT_EQ(Paths(), c.paths) << c.name;
    }
  }
}

TEST_F(LoaderTest, DirectoryOrDeviceGivenAsMenuFileCountsAsMissing) {
  std::filesystem::create_directory(dir_.path() + "/DIR.MNU");
  ASSERT_EQ(mkfifo((dir_.path() + "/FIFO.MNU").c_str(), 0600), 0);
  dir_.Write("A.MNU", "*\\A\n");
  console_->Type({"x", "y"});
  ASSERT_FALSE(Load("A DIR FIFO"));
  EXPECT_EQ(FileNames(), std::vector<std::string>{"A.MNU"});
  EXPECT_EQ(console_->keys_left(), 0u);
}

// A file that exists but cannot be read counts as missing, and its message
// says why after the name; with /S the message names the file that exists.
TEST_F(LoaderTest, AFileThatExistsButCannotBeReadSaysWhy) {
  std::filesystem::create_directory(dir_.path() + "/DIR.MNU");
  ASSERT_EQ(mkfifo((dir_.path() + "/FIFO.MNU").c_str(), 0600), 0);
  ASSERT_EQ(symlink("LOOP.MNU", (dir_.path() + "/LOOP.MNU").c_str()), 0);
  dir_.Write("A.MNU", "*\\A\n*LIN=DIR\n");
  struct Case {
    const char* list;
    KeyScript keys;
    bool ends;
    int message_row;
    const char* message;
  } cases[] = {
      {"DIR", {}, true, 1, "MenuFile not Found!  DIR.MNU: Is a directory"},
      {"FIFO", {}, true, 1, "MenuFile not Found!  FIFO.MNU: Not a regular file"},
      {"LOOP", {}, true, 1, "MenuFile not Found!  LOOP.MNU: Too many levels of symbolic links"},
      {"A", {"x"}, false, 25, "MenuFile not Found!  DIR.MNU: Is a directory  <Press a key>Sorting..."},
      {"NOWHERE\\DIR /S", {}, true, 1, "MenuFile not Found!  .\\DIR.MNU: Is a directory"},
      {"NOWHERE\\GONE /S", {}, true, 1, "MenuFile not Found!  GONE.MNU"},  // missing: the bare name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ResetModel();
    UseConsole(25, 80);
    SetEnvironment({"PATH=."});
    console_->Type(c.keys);
    EXPECT_EQ(Load(c.list), c.ends);
    EXPECT_EQ(console_->keys_left(), 0u);
    EXPECT_EQ(Row(c.message_row), c.message);
  }
}

TEST_F(LoaderTest, UnreadableFileIsMissing) {
  AsPlainUser plain;  // so that the permissions bind under root as well
  if (!plain.ok()) GTEST_SKIP() << "running as root without the right to put aside its file capabilities";
  dir_.Write("A.MNU", "*\\A\n");
  dir_.Write("LOCKED.MNU", "*\\Locked\n");
  chmod((dir_.path() + "/LOCKED.MNU").c_str(), 0);
  console_->Type({"x"});
  ASSERT_FALSE(Load("A LOCKED"));
  EXPECT_EQ(Paths(), std::vector<std::string>{"\\A"});
  EXPECT_EQ(Row(25), "MenuFile not Found!  LOCKED.MNU: Permission denied  <Press a key>Sorting...");
}

// Out of descriptors the loader cannot tell a missing file from one it could
// not open: the run ends naming the file and the system's reason, never with
// "MenuFile not Found!" or the prompt for names. It holds one file at a time,
// so a single free descriptor loads every file.
TEST_F(LoaderTest, RunningOutOfDescriptorsIsNoMissingFile) {
  dir_.Write("M.MNU", "*\\M\n*LIN=A LOWER\n");
  dir_.Write("A.MNU", "*\\A\n");
  dir_.Write("lower.mnu", "*\\Lower\n");
  struct Case {
    const char* list;
    int free;
    const char* message;  // nullptr: every file loads
  } cases[] = {
      {"M", 0, "Too many open files: M.MNU"},
      {"LOWER", 0, "Too many open files: LOWER.MNU"},  // the listing for the case variant
      {"", 0, "Too many open files: Quendril.mnu"},    // the default file: no prompt
      {"NOWHERE\\M /S", 0, "Too many open files: NOWHERE\\M.MNU"},
      {"M", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + ", " + std::to_string(c.free) + " free");
    ResetModel();
    UseConsole(25, 80);
    SetEnvironment({"PATH=" + dir_.path()});
    bool ended = false;
    {
      FewDescriptors few(c.free);
      ASSERT_TRUE(few.ok());
      ended = LoadList(c.list);  // no member of the fixture: see FewDescriptors
    }
    const std::string screen = console_->Screen();
    EXPECT_EQ(screen.find("not Found"), std::string::npos) << screen;
    if (c.message == nullptr) {
      EXPECT_FALSE(ended);
      EXPECT_EQ(Paths(), (std::vector<std::string>{"\\A", "\\Lower", "\\M"}));
    } else {
      EXPECT_TRUE(ended);
      EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
      EXPECT_EQ(screen.find("Quendril MenuFile(s)"), std::string::npos) << screen;
    }
  }
}

// A symbolic link of another user in a shared directory with the sticky bit
// (as /tmp) can point at any file, one of this user's own too: a menu file
// reached through it is refused, named, linked or the default one. Only root
// can give a link to another account; where the kernel's protected_symlinks
// is on, it follows no such link and the file cannot be read instead.
TEST_F(LoaderTest, AnotherUsersLinkInASharedDirectoryIsRefused) {
  if (geteuid() != 0) {
    if (std::getenv("CI") != nullptr) FAIL() << "CI must run this test as root (it gives links to another account)";
    GTEST_SKIP() << "needs root: only root can give a symbolic link to another account";
  }
  dir_.Write("MINE.MNU", "*\\Planted\n");
  dir_.Write("A.MNU", "*\\A\n*LIN=SHARED/QUENDRIL.MNU\n");
  ASSERT_EQ(mkdir("shared", 0700), 0);
  ASSERT_EQ(chmod("shared", 01777), 0);
  ASSERT_EQ(symlink("../MINE.MNU", "shared/Quendril.mnu"), 0);
  ASSERT_EQ(lchown("shared/Quendril.mnu", 54321, static_cast<gid_t>(-1)), 0);
  struct Case {
    const char* how;
    const char* directory;  // the current directory for the run
    const char* list;
    const char* named;
  } cases[] = {
      {"the default file", "shared", "", "Quendril.mnu"},
      {"named", ".", "SHARED/QUENDRIL", "SHARED/QUENDRIL.MNU"},
      {"linked", ".", "A", "SHARED/QUENDRIL.MNU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ResetModel();
    console_->Clear();
    std::filesystem::current_path(dir_.path() + "/" + c.directory);
    console_->Type({"x"});
    Load(c.list);
    std::filesystem::current_path(dir_.path());
    std::string rows;  // a message longer than a row fills it and goes on in the next
    for (int row = 1; row <= 25; ++row) rows += console_->RowBytes(row);
    const std::string name = c.named;
    const std::string refused = "MenuFile not Trusted!  " + name +
                                ": it is reached through another user's symbolic link in a shared directory.";
    EXPECT_TRUE(rows.find(refused) != std::string::npos ||
                rows.find("MenuFile not Found!  " + name + ": Permission denied") != std::string::npos)
        << console_->Screen();
    std::vector<std::string> paths = Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "\\Planted"), 0);
  }
}

TEST_F(LoaderTest, MenuFileThatEveryUserCanWriteIsNotLoaded) {
  dir_.Write("A.MNU", "*\\A\n");
  dir_.Write("LINKS.MNU", "*\\L\n*LIN=BAD.MNU\n");
  dir_.Write("PATHDIR/BAD.MNU", "*\\Planted\n");
  dir_.Write("BAD.MNU", "*\\Planted\n");
  dir_.Write("QUENDRIL.MNU", "*\\Planted\n");
  for (const char* name : {"BAD.MNU", "PATHDIR/BAD.MNU", "QUENDRIL.MNU"}) {
    chmod((dir_.path() + "/" + name).c_str(), 0666);
  }
  struct Case {
    const char* how;
    std::string list;
    std::vector<std::string> environment;
    std::string named;
  } cases[] = {
      {"named after a good file", "A BAD", {}, "BAD.MNU"},
      {"linked", "LINKS", {}, "BAD.MNU"},
      {"found along PATH", "NOTHERE\\BAD /S", {"PATH=" + dir_.path() + "/PATHDIR"},
       dir_.path() + "/PATHDIR/BAD.MNU"},
      {"the default file", "", {}, "Quendril.mnu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ResetModel();
    SetEnvironment(c.environment);
    console_->Clear();
    ASSERT_TRUE(Load(c.list));
    std::string rows;  // a message longer than a row fills it and goes on in the next
    for (int row = 1; row <= 25; ++row) rows += console_->RowBytes(row);
    EXPECT_NE(rows.find("MenuFile not Trusted!  " + c.named + ": every user can write it."),
              std::string::npos)
        << console_->Screen();
    std::vector<std::string> paths = Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "\\Planted"), 0);
  }
}

TEST(TrustRule, OwnerAndModeDecide) {
  constexpr unsigned kUser = 1000, kOther = 1001, kRoot = 0;
  struct Case {
    unsigned owner, mode;
    std::string reason;
  } cases[] = {
      {kUser, 0644, ""},
      {kUser, 0664, ""},  // a group that may write is the owner's choice
      {kRoot, 0644, ""},
      {kRoot, 0600, ""},
      {kOther, 0644, "it is owned by neither you nor root"},
      {kOther, 0666, "it is owned by neither you nor root"},
      {kUser, 0666, "every user can write it"},
      {kUser, 0602, "every user can write it"},
      {kRoot, 01777, "every user can write it"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DistrustReason(c.owner, c.mode, kUser), c.reason) << c.owner << " " << std::oct << c.mode;
  }
  EXPECT_EQ(DistrustReason(kRoot, 0644, kRoot), "");
  EXPECT_EQ(DistrustReason(kUser, 0644, kRoot), "it is owned by neither you nor root");
}

}  // namespace
}  // namespace quendril::testing
