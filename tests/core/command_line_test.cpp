// The command line, its expansion and AddMenuFiles.
#include "core/command_line.h"

#include "core/environment.h"
#include "core/error_trap.h"
#include "core/store.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// Checks the path from program arguments to menu files: the arguments become one line, %NAME%
// references in it are replaced from the environment, and the names and the /S switch end up in
// gStore and gSettings. A last test covers the file chosen when no name is given. The tests run on
// shared global state, so they set the environment first, and a table of cases that fills the
// store resets it before each row.
class CommandLineTest : public QuendrilTest {};

TEST_F(CommandLineTest, ArgumentsJoinedTrimmedAndInCapitals) {
  EXPECT_EQ(ReadCommandLine({}), "");
  EXPECT_EQ(ReadCommandLine({"work", "/s"}), "WORK /S");
  // The joined text is "  a b ": the empty first argument still brings its separating space.
  // Leading blanks go, the trailing one stays.
  EXPECT_EQ(ReadCommandLine({"", " a", "b "}), "A B ");
  // The byte 0x84 is a lower-case letter in code page 437 and stays as it is, while the x after it
  // is raised.
  EXPECT_EQ(ReadCommandLine({"\x84x"}), "\x84X");
}

TEST_F(CommandLineTest, ExpansionFollowsItsRules) {
  // MENU and menu differ only in case, and %MENU% must take the first. The blanks around SPACED
  // and its value test trimming on both sides of the "=".
  SetEnvironment({"MENU=c:\\menus\\main", "P=50%", "EMPTY=", "SPACED  =  v  ", "menu=low"});
  // An unset or empty name expands to nothing, and a "%" without a partner stays. Inserted text is
  // not scanned again: %P%%MENU% gives 50% and then the path, where a second pass would meet
  // "50%%MENU%" and pair the wrong signs.
  struct Case { const char* line; const char* expanded; } cases[] = {
      {"%MENU% %MENU%", "C:\\MENUS\\MAIN C:\\MENUS\\MAIN"},
      {"%MENU% WORK", "C:\\MENUS\\MAIN WORK"},
      {"%UNSET% WORK", " WORK"},
      {"%MENU", "%MENU"},
      {"50% OF %MENU%", "50% OF C:\\MENUS\\MAIN"},
      {"%P%%MENU%", "50%C:\\MENUS\\MAIN"},
      {"%UNSET%%MENU%", "C:\\MENUS\\MAIN"},
      {"A%%B", "AB"},
      {"%EMPTY%X", "X"},
      {"%SPACED%", "V"},
      {"%", "%"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandCommandLine(c.line), c.expanded) << c.line;
}

TEST_F(CommandLineTest, LookUpStopsAtFirstEmptyEntry) {
  SetEnvironment({"A=1", "", "B=2"});
  EXPECT_EQ(LookUpEnvironment("A"), "1");
  // B stands behind the empty entry, so it reads like a name that was never set.
  EXPECT_EQ(LookUpEnvironment("B"), "");
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  // Entries are numbered from 1, so the loop includes fileCount itself.
  for (int i = 1; i <= gStore.fileCount; ++i) names.push_back(gStore.files[static_cast<size_t>(i)].name);
  return names;
}

TEST_F(CommandLineTest, AddMenuFilesNamesAndSwitch) {
  // The last path part is cut to eight characters before its extension, and a drive prefix counts:
  // A:VERYLONGNAME.X becomes A:VERYLO.X. Without an extension .MNU is added, and a dot in a
  // directory name does not count as one. Only a capital /S is the switch, and names after it are
  // not taken. Blanks separate names, tabs do not.
  struct Case {
    const char* list;
    std::vector<std::string> names;
    bool search;
  } cases[] = {
      {"MENU", {"MENU.MNU"}, false},
      {"C:\\MENUS\\ACCOUNTING", {"C:\\MENUS\\ACCOUNTI.MNU"}, false},
      {"C:\\MY.DIR\\WORK", {"C:\\MY.DIR\\WORK.MNU"}, false},
      {"A:VERYLONGNAME.X", {"A:VERYLO.X"}, false},
      {"TOOLS.MENU", {"TOOLS.MENU"}, false},
      {"WORK /S", {"WORK.MNU"}, true},
      {"/S WORK", {}, true},
      {"A B.MNU  C", {"A.MNU", "B.MNU", "C.MNU"}, false},
      {"work /s", {"work.MNU", "/s.MNU"}, false},
      {"/SRV/MENUS/WORK", {"/SRV/MENUS/WORK.MNU"}, false},
      {"/srv/menus/longername", {"/srv/menus/longerna.MNU"}, false},
      {"X\tY", {"X\tY.MNU"}, false},
      {"", {}, false},
  };
  for (const Case& c : cases) {
    // AddMenuFiles appends, so without the reset the names and the switch of earlier rows would
    // show up in this one.
    ResetModel();
    AddMenuFiles(c.list);
    EXPECT_EQ(Names(), c.names) << c.list;
    EXPECT_EQ(gSettings.searchPath, c.search) << c.list;
  }
}

TEST_F(CommandLineTest, TwentyFirstNameRaisesTheLimitError) {
  std::string twenty;
  // The list runs from F0 to F19 and ends in a blank, which must not count as another name.
  for (int i = 0; i < 20; ++i) twenty.append("F").append(std::to_string(i)).append(" ");
  AddMenuFiles(twenty);
  EXPECT_EQ(gStore.fileCount, 20);
  // The limit holds across calls: the twenty names already stored leave no room for a single new
  // one, and the refused name leaves the count at 20.
  EXPECT_THROW(AddMenuFiles("ONE.MORE"), ProgramEnd);
  EXPECT_EQ(gStore.fileCount, 20);
  EXPECT_NE(console_->Screen().find("Error - You have exceeded Quendril limits!"), std::string::npos);
}

// Where a run that names no menu file finds it: the current directory, then
// the user's configuration directory, then the system-wide directory; the
// bare name (which makes the loader ask) when none holds one.
TEST_F(CommandLineTest, DefaultMenuFileLookupOrder) {
  // An "@" stands for the temporary directory. The result is spelled Quendril.mnu even where the
  // file present is QUENDRIL.MNU, and an empty QUENDRIL_LOGIN counts as not set.
  struct Case {
    std::vector<std::string> present;  // files made below the temporary directory
    std::vector<std::string> environment;
    const char* found;                 // relative to the temporary directory, or the bare name
  } cases[] = {
      {{}, {"HOME=@/home"}, "Quendril.mnu"},
      {{"Quendril.mnu", "home/.config/quendril/Quendril.mnu", "etc/quendril/Quendril.mnu"},
       {"HOME=@/home"}, "Quendril.mnu"},
      {{"QUENDRIL.MNU"}, {"HOME=@/home"}, "Quendril.mnu"},
      {{"home/.config/quendril/Quendril.mnu", "etc/quendril/Quendril.mnu"},
       {"HOME=@/home"}, "@/home/.config/quendril/Quendril.mnu"},
      {{"home/.config/quendril/QUENDRIL.MNU"}, {"HOME=@/home"}, "@/home/.config/quendril/Quendril.mnu"},
      {{"xdg/quendril/Quendril.mnu", "home/.config/quendril/Quendril.mnu"},
       {"HOME=@/home", "XDG_CONFIG_HOME=@/xdg"}, "@/xdg/quendril/Quendril.mnu"},
      // An XDG_CONFIG_HOME that holds no menu does not fall back to HOME's.
      {{"home/.config/quendril/Quendril.mnu", "etc/quendril/Quendril.mnu"},
       {"HOME=@/home", "XDG_CONFIG_HOME=@/xdg"}, "@/etc/quendril/Quendril.mnu"},
      // A relative XDG_CONFIG_HOME is ignored.
      {{"home/.config/quendril/Quendril.mnu"}, {"HOME=@/home", "XDG_CONFIG_HOME=xdg"},
       "@/home/.config/quendril/Quendril.mnu"},
      {{"etc/quendril/Quendril.mnu"}, {"HOME=@/home"}, "@/etc/quendril/Quendril.mnu"},
      {{"etc/quendril/Quendril.mnu"}, {}, "@/etc/quendril/Quendril.mnu"},
      // The login menu: the system-wide one alone, reported by its name when missing.
      {{"Quendril.mnu", "home/.config/quendril/Quendril.mnu", "etc/quendril/Quendril.mnu"},
       {"HOME=@/home", "QUENDRIL_LOGIN=1"}, "@/etc/quendril/Quendril.mnu"},
      {{"Quendril.mnu", "home/.config/quendril/Quendril.mnu"},
       {"HOME=@/home", "QUENDRIL_LOGIN=1"}, "@/etc/quendril/Quendril.mnu"},
      {{"Quendril.mnu"}, {"QUENDRIL_LOGIN="}, "Quendril.mnu"},
      // A directory of that name is no menu file.
      {{"home/.config/quendril/Quendril.mnu/x", "etc/quendril/Quendril.mnu"},
       {"HOME=@/home"}, "@/etc/quendril/Quendril.mnu"},
  };
  for (const Case& c : cases) {
    // A fresh directory for each row keeps the files of one row out of the next lookup.
    TempDir dir;
    // Works on its own copy of the text and replaces the first "@" only; text without one, such as
    // XDG_CONFIG_HOME=xdg, passes unchanged and so stays relative.
    auto here = [&dir](std::string text) {
      if (size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, dir.path());
      return text;
    };
    // A name may contain directories: "Quendril.mnu/x" makes Quendril.mnu itself a directory.
    for (const std::string& name : c.present) dir.Write(name, "*\\Hello\r\n");
    std::vector<std::string> environment;
    for (const std::string& entry : c.environment) environment.push_back(here(entry));
    SetEnvironment(environment);
    // Points the system-wide step into the temporary directory, so a menu installed on the machine
    // cannot change the result.
    TheMachine().systemMenuDirectory = dir.path() + "/etc/quendril";
    EXPECT_EQ(FindDefaultMenuFile(), here(c.found)) << ::testing::PrintToString(c.present);
  }
}

}  // namespace
}  // namespace quendril::testing
