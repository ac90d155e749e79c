// Menu-file lines: classification, arguments, references, function keys,
// output names and the effect of each directive on the model.
#include "menufile/menu_line.h"

#include "core/command_line.h"
#include "core/error_trap.h"
#include "core/store.h"
#include "core/text.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// Feeds single menu-file lines to the line functions and compares the results with tables of
// expected values. The pure functions are checked by what they return; ApplyDirectiveLine and
// ApplySelectionLine are checked by what they leave in gStore and gSettings. The lines of one test
// share that state, so their order matters: a key bound by one line is taken for the next.
class MenuLineTest : public QuendrilTest {
 protected:
  void SetUp() override {
    QuendrilTest::SetUp();
    // Files count from 1, so count and current index agree and a directive that writes to the
    // current file lands in files[1].
    gStore.fileCount = 1;
    gStore.currentFile = 1;
    gStore.files[1].name = "WORK.MNU";
  }
};

// The first characters decide the kind: "*\" is a selection, another asterisk line is a directive,
// and the rest are commands. A tab before the asterisk is enough to make a command. The keyword is
// at most three characters after the asterisk, in capitals, so "*tItle=Work" gives "TIT" and a
// lone "*" gives an empty keyword.
TEST_F(MenuLineTest, ClassificationAndKeyword) {
  struct Case {
    const char* line;
    LineKind kind;
    const char* keyword;
  } cases[] = {
      {"", LineKind::kCommand, ""},
      {"ECHO *", LineKind::kCommand, ""},
      {"\t*TIT=x", LineKind::kCommand, ""},
      {"*\\Utilities\\Disk", LineKind::kSelection, ""},
      {"*\\", LineKind::kSelection, ""},
      {"*", LineKind::kDirective, ""},
      {"*ti", LineKind::kDirective, "TI"},
      {"*tItle=Work", LineKind::kDirective, "TIT"},
      {"*BEGIN", LineKind::kDirective, "BEG"},
      {"*/\\x", LineKind::kDirective, "/\\X"},
      {"*f\xE4k", LineKind::kDirective, "F\xE4K"},  // only a..z change case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyLine(c.line), c.kind) << c.line;
    if (c.kind == LineKind::kDirective) {
      EXPECT_EQ(DirectiveKeyword(c.line), c.keyword) << c.line;
    }
  }
}

// Blanks go from both ends first, and the test for an asterisk comes after that, so "   *TIT=%x%
// " is expanded. A tab is not trimmed, which leaves "\t*TIT=%X%" a command with its reference
// intact. Variable names match in either case.
TEST_F(MenuLineTest, PreparedLineIsTrimmedAndExpandedOnlyForAsteriskLines) {
  SetEnvironment({"X=ex"});
  EXPECT_EQ(PrepareMenuLine("   *TIT=%x%  "), "*TIT=ex");
  EXPECT_EQ(PrepareMenuLine("  ECHO %X%  "), "ECHO %X%");
  EXPECT_EQ(PrepareMenuLine("\t*TIT=%X%"), "\t*TIT=%X%");
}

// The first "=" in the line separates, and a blank does so when there is no "=". Blanks after the
// separator are dropped: "*TIT=  =x" splits at the first "=" and gives "=x". Callers must expect
// the whole line back when there is no separator, not an empty argument.
TEST_F(MenuLineTest, ArgumentBySeparatorRule) {
  struct Case {
    const char* line;
    const char* argument;
    bool has_separator;
  } cases[] = {
      {"*TIT=Work menus", "Work menus", true},
      {"*TIT Work menus", "Work menus", true},
      {"*TIT = Work menus", "Work menus", true},
      {"*TITLE   Work", "Work", true},
      {"*TIT a b=c d", "c d", true},  // "=" wins over an earlier blank
      {"*TIT=", "", true},
      {"*TIT=  =x", "=x", true},
      {"*NOTE", "*NOTE", false},  // neither: the whole line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectiveArgument(c.line), c.argument) << c.line;
    EXPECT_EQ(DirectiveSeparator(c.line) != std::string::npos, c.has_separator) << c.line;
  }
}

// For %A% the menu line first becomes "*TIT=%B%" and then "*TIT=bee", while the command line stops
// after the first step. An unset name or an empty pair "%%" vanishes, a lone "%" stays, and "% OF
// %" is no reference, so the search goes on to %B% behind it.
TEST_F(MenuLineTest, ReferencesInsertedTextIsSearchedAgainUnlikeTheCommandLine) {
  SetEnvironment({"A=%B%", "B=bee", "P=50%", "Q=%", "MENU=c:\\menus\\main", "SP=x y"});
  struct Case {
    const char* line;
    const char* menu_line;     // asterisk-line expansion
    const char* command_line;  // the command line's, for contrast (input upper-cased)
  } cases[] = {
      {"*TIT=%A%", "*TIT=bee", "*TIT=%B%"},
      {"*TIT=%menu%", "*TIT=c:\\menus\\main", "*TIT=C:\\MENUS\\MAIN"},
      {"*TIT=%P%X%", "*TIT=50", "*TIT=50%X%"},  // the inserted "%" opens "%X%"
      {"*TIT=%Q%B%", "*TIT=bee", "*TIT=%B%"},
      {"*TIT=50% OF %B%", "*TIT=50% OF bee", "*TIT=50% OF BEE"},
      {"*TIT=%UNSET%%B%", "*TIT=bee", "*TIT=BEE"},
      {"*TIT=a%%b", "*TIT=ab", "*TIT=AB"},
      {"*TIT=%B", "*TIT=%B", "*TIT=%B"},
      {"*TIT=%SP%", "*TIT=x y", "*TIT=X Y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandLineReferences(c.line), c.menu_line) << c.line;
    // The input is in capitals already, but BEE for the value "bee" shows that the command line's
    // expansion also upper-cases what it inserts.
    EXPECT_EQ(ExpandCommandLine(UpperCase(c.line)), c.command_line) << c.line;
  }
}

// Searching inserted text again would loop for ever on a variable that names itself, so both the
// number of replacements and the length of the line are bounded. Which bound stops a row depends
// on how fast its value grows. For "X=a%X%" the 12 characters of the line gain one per replacement
// and must stay within 300.
TEST_F(MenuLineTest, SelfReferenceStopsAtTheBound) {
  struct Case {
    std::vector<std::string> environment;
    size_t max_size;
  } cases[] = {
      {{"X=%X%"}, 20},                   // same length forever: the count bound
      {{"X=a%X%"}, 300},                 // grows by one per step
      {{"X=%Y%", "Y=%X%"}, 20},          // through another variable
      {{"X=%X%%X%"}, kMaxExpandedLine},  // doubles: the length bound
      {{"X=" + std::string(20000, 'v') + "%X%"}, kMaxExpandedLine},
  };
  for (const Case& c : cases) {
    SetEnvironment(c.environment);
    std::string expanded = ExpandLineReferences("*TIT=%X% end");
    // The label is cut to 12 characters because the last row's value is over 20000 long.
    EXPECT_LE(expanded.size(), c.max_size) << c.environment[0].substr(0, 12);
    EXPECT_NE(expanded.find('%'), std::string::npos) << "a reference is left at the bound";
    // Text behind the reference survives, so reaching a bound stops the replacing and does not cut
    // the line.
    EXPECT_EQ(expanded.substr(expanded.size() - 4), " end");
  }
  // One "a" is added per replacement, so the number of them shows the exact count at which the
  // expansion stops.
  SetEnvironment({"X=a%X%"});
  EXPECT_EQ(ExpandLineReferences("*TIT=%X%"),
            "*TIT=" + std::string(kMaxLineReplacements, 'a') + "%X%");
}

// The bound counts replacements in the whole line, not depth of nesting: references side by side
// use it up as well, and the first one past it stays as typed.
TEST_F(MenuLineTest, ManyHonestReferencesExpandUpToTheBound) {
  SetEnvironment({"V=v"});
  std::string line = "*TIT=";
  for (int i = 0; i < kMaxLineReplacements; ++i) line += "%V%";
  EXPECT_EQ(ExpandLineReferences(line), "*TIT=" + std::string(kMaxLineReplacements, 'v'));
  EXPECT_EQ(ExpandLineReferences(line + "%V%"),
            "*TIT=" + std::string(kMaxLineReplacements, 'v') + "%V%");
}

// Zero means that no number was given. In "*FKE5=x" the digit touches the keyword and is not read;
// in "*FKE 5 Dir" the blank is the separator, so the 5 belongs to the label. Halves go to the even
// number: 2.5 gives 2 and 3.5 gives 4. Reading stops at the first character that does not fit, so
// 1.5e3 counts as 1.5 and gives 2. A number too large gives -1, while 11 comes back unchanged
// although there are ten keys.
TEST_F(MenuLineTest, FunctionKeyNumbers) {
  struct Case {
    const char* line;
    int number;
  } cases[] = {
      {"*FKE 5=Edit", 5},   {"*FKE=Edit", 0},      {"*FKE 0=Edit", 0},   {"*FKE 11=x", 11},
      {"*FKE 2.5=x", 2},    {"*FKE 3.5=x", 4},     {"*FKE 2.51=x", 3},   {"*FKE  7 =x", 7},
      {"*FKEY3", 3},        {"*FKE5=x", 0},        {"*FKE 5 Dir", 0},    {"*FKE x=y", 0},
      {"*FKE 4x=y", 4},     {"*FKE -1=y", -1},     {"*FKE 007=y", 7},    {"*FKE .5=y", 0},
      {"*FKE 99999999999=y", -1},                  {"*FKE", 0},          {"*FKE 1.5e3=x", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(FunctionKeyNumber(c.line), c.number) << c.line;
}

// A line without a number, or with 0, takes the lowest free key: First gets key 1 and Second key
// 2, with key 5 already bound.
TEST_F(MenuLineTest, FunctionKeyBinding) {
  ApplyDirectiveLine("*FKE 5=Five");
  ApplyDirectiveLine("*FKE=First");
  ApplyDirectiveLine("*FKE 0=Second");
  ApplyDirectiveLine("*FKE 11=Eleven");
  ApplyDirectiveLine("*FKE 3.5=Four");
  ApplyDirectiveLine("*FKE 2.5=Two again");
  EXPECT_EQ(gStore.keys[5].label, "Five");
  EXPECT_EQ(gStore.keys[5].definingLine, "*FKE 5=Five");
  EXPECT_EQ(gStore.keys[5].fileIndex, 1);
  EXPECT_EQ(gStore.keys[1].label, "First");
  EXPECT_EQ(gStore.keys[2].label, "Two again");  // bound twice: the later wins
  EXPECT_EQ(gStore.keys[4].label, "Four");
  // Key 3 was the lowest free key when the line for 11 came. That it is still empty shows that a
  // number out of range is dropped and not treated like 0, and that neither 2.5 nor 3.5 was
  // rounded to 3.
  EXPECT_EQ(gStore.keys[3].label, "");
  EXPECT_EQ(gStore.keys[3].fileIndex, 0);
  // Slot 0 is no key: its label holds the state of the key bar, which a key with a label turns on.
  EXPECT_EQ(gStore.keys[0].label, "ON");
}

// An empty label does not mark a free key, since the next unnumbered line passes over key 1. The
// label is also an exception to the rule for arguments: without a separator it is empty, not the
// whole line.
TEST_F(MenuLineTest, FunctionKeyWithoutLabelIsBoundButLeavesTheBarOff) {
  gStore.currentFile = 1;
  ApplyDirectiveLine("*FKEY1");
  EXPECT_EQ(gStore.keys[1].definingLine, "*FKEY1");
  EXPECT_EQ(gStore.keys[1].label, "");
  EXPECT_EQ(gStore.keys[0].label, "OFF");
  ApplyDirectiveLine("*FKE=Next");  // the lowest free key is now F2
  EXPECT_EQ(gStore.keys[2].label, "Next");
  EXPECT_EQ(gStore.keys[0].label, "ON");
}

TEST_F(MenuLineTest, FunctionKeyLineIgnoredWhenAllKeysAreBound) {
  for (int key = 1; key <= 10; ++key) ApplyDirectiveLine("*FKE " + std::to_string(key) + "=K");
  // With another current file, a key taken by the extra line would show up as fileIndex 2.
  gStore.currentFile = 2;
  ApplyDirectiveLine("*FKE=Extra");
  for (int key = 1; key <= 10; ++key) EXPECT_EQ(gStore.keys[static_cast<size_t>(key)].fileIndex, 1);
}

TEST_F(MenuLineTest, OutputNameCutting) {
  struct Case {
    const char* argument;
    const char* name;
    bool append;
  } cases[] = {
      {"C:\\BATCH\\NIGHTLYRUN.BAT /APP", "C:\\BATCH\\NIGHTLYR.BAT", true},
      {"D:\\VERYLONGNAME.BATCH", "D:\\VERYLONG.BAT", false},
      {"RUN /APP", "RUN", true},
      {"/APP", "", true},
      {"RUN/APP", "RUN", true},
      {"  GO.BAT  ", "GO.BAT", false},
      {"GO.BAT EXTRA", "GO.BAT", false},
      {"C:\\MY.DIR\\RUN", "C:\\MY.DIR\\RUN", false},
      {"/TMP/VERYLONGNAME.SH", "/TMP/VERYLONG.SH", false},
      {"/APPS/RUN.BAT", "/APPS/RUN.BAT", false},  // a directory, not the switch
      {"", "", false},
  };
  for (const Case& c : cases) {
    // Reset for each row, so that a true value can only come from this row's argument.
    bool append = false;
    EXPECT_EQ(CutOutputName(c.argument, append), c.name) << c.argument;
    EXPECT_EQ(append, c.append) << c.argument;
  }
}

TEST_F(MenuLineTest, OutputNameDirectiveUsesTheUpperCasedLine) {
  ApplyDirectiveLine("*OUT=c:\\batch\\nightlyrun.bat /app");
  EXPECT_EQ(gStore.files[1].outputName, "C:\\BATCH\\NIGHTLYR.BAT");
  EXPECT_TRUE(gStore.files[1].appendFlag);
  ApplyDirectiveLine("*OUTPUT go");
  EXPECT_EQ(gStore.files[1].outputName, "GO");
  EXPECT_TRUE(gStore.files[1].appendFlag) << "a later line without /APP does not clear it";
}

// Slot 0 takes notes that come before the first selection, as selections count from 1. Without a
// separator the note is the whole line, as for other arguments.
TEST_F(MenuLineTest, NotesGoToTheLatestSelectionCutAt79) {
  ApplyDirectiveLine("*NOT=before any selection");
  EXPECT_EQ(gStore.selections[0].note, "before any selection");
  ApplySelectionLine("*\\A\\B");
  gStore.currentFile = 2;  // a note in a later file still reaches it
  ApplyDirectiveLine("*COMMENT " + std::string(100, 'n'));
  EXPECT_EQ(gStore.selections[1].note, DisplayText::FromCp437(std::string(79, 'n')));
  ApplyDirectiveLine("*NOTE");
  EXPECT_EQ(gStore.selections[1].note, "*NOTE");
}

// Only the asterisk is dropped; the path keeps its leading backslash. The selection also remembers
// the file that was current when its line was read.
TEST_F(MenuLineTest, SelectionLineStoresPathFileAndFullPath) {
  gStore.currentFile = 1;
  ApplySelectionLine("*\\Utilities\\Disk\\Check disk");
  const Selection& s = gStore.selections[1];
  EXPECT_EQ(gStore.selectionCount, 1);
  EXPECT_EQ(s.path, "\\Utilities\\Disk\\Check disk");
  EXPECT_EQ(s.fullPath, s.path.Units());
  EXPECT_EQ(s.fileIndex, 1);
}

// The check comes before the count is raised, so the table is unchanged when ProgramEnd is thrown,
// and the message is already on the screen by then.
TEST_F(MenuLineTest, SelectionTableFullRaisesTheLimitError) {
  gStore.selectionCount = kMaxSelections;
  EXPECT_THROW(ApplySelectionLine("*\\One too many"), ProgramEnd);
  EXPECT_EQ(gStore.selectionCount, kMaxSelections);
  EXPECT_EQ(console_->RowBytes(1, 1, 42), "Error - You have exceeded Quendril limits!");
}

// Without an argument the two texts differ: *TITLE keeps the whole line as the title, but *EXIT
// empties the exit message. The member pointer lets one loop check both fields.
TEST_F(MenuLineTest, SettingsDirectives) {
  struct Case {
    const char* line;
    DisplayText Settings::*field;
    const char* value;
  } cases[] = {
      {"*TIT=Work menus", &Settings::title, "Work menus"},
      {"*TITLE", &Settings::title, "*TITLE"},
      {"*EXI=Menus closed.", &Settings::exitMessage, "Menus closed."},
      {"*EXIT", &Settings::exitMessage, ""},
  };
  for (const Case& c : cases) {
    ApplyDirectiveLine(c.line);
    EXPECT_EQ(gSettings.*c.field, DisplayText::FromCp437(c.value)) << c.line;
  }
  ApplyDirectiveLine("*NOESCAPE");
  EXPECT_TRUE(gSettings.noEscape);
  // These two flags belong to the current file, not to the settings of the whole run.
  ApplyDirectiveLine("*beg");
  ApplyDirectiveLine("*End");
  EXPECT_TRUE(gStore.files[1].beginFlag);
  EXPECT_TRUE(gStore.files[1].endFlag);
}

// The unset name leaves "*TIT  Word" with two blanks. The first is the separator, and the second
// is dropped with the argument's leading blanks.
TEST_F(MenuLineTest, TitleFromUnsetReferenceLosesTheLeftoverBlank) {
  EXPECT_EQ(DirectiveArgument(PrepareMenuLine("*TIT %NOPE% Word")), "Word");
}

// One line may name several files, separated by blanks. A name without an extension gets .MNU,
// "OTHER.X" keeps its own, and /s turns on the path search instead of adding a file.
TEST_F(MenuLineTest, LinkDirectivesAddUpperCasedNames) {
  ApplyDirectiveLine("*LINK tools other.x");
  ApplyDirectiveLine("*join=more /s");
  ASSERT_EQ(gStore.fileCount, 4);
  EXPECT_EQ(gStore.files[2].name, "TOOLS.MNU");
  EXPECT_EQ(gStore.files[3].name, "OTHER.X");
  EXPECT_EQ(gStore.files[4].name, "MORE.MNU");
  EXPECT_TRUE(gSettings.searchPath);
}

// Starting on the bottom row makes each line end scroll the screen. Two reports of four line ends
// move the loading text up eight rows, from 25 to 17. The second report ends a line that is
// already empty, hence the blank row between them.
TEST_F(MenuLineTest, BadDirectiveReportScrollsLikeConsoleOutput) {
  console_->MoveCursor(25, 1);
  console_->Write("Loading information...WORK.MNU...");
  ApplyDirectiveLine("*XYZ oops");
  ApplyDirectiveLine("*");
  // Each report ends the current line first, then prints three lines.
  EXPECT_EQ(console_->line_ends, 8);
  EXPECT_EQ(console_->Picture(17, 1, 25, 30),
            "Loading information...WORK.MNU\n"
            "Bad command in file - WORK.MNU\n"
            "*XYZ oops                     \n"
            "Command ignored!              \n"
            "                              \n"
            "Bad command in file - WORK.MNU\n"
            "*                             \n"
            "Command ignored!              \n"
            "                              ");
  EXPECT_EQ(gSettings.title, "Main Menu");
}

}  // namespace
}  // namespace quendril::testing
