// The menu tree built from sorted paths: menus, items, labels and limits.
#include "tree/menu_tree.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/error_trap.h"
#include "core/store.h"
#include "menufile/loader.h"
#include "support/fixture.h"
#include "support/tree_invariants.h"
#include "tree/selection_sort.h"

namespace quendril::testing {
namespace {

// Builds menu trees from short lists of paths and compares them with a text picture of the
// finished tables. Load fills and sorts the selection table, BuildAndCheck builds the tree in
// gStore and checks the shared invariants, and Tree prints the result. Load has to come first,
// since the build takes the selections in the order it finds them. Later tests look at what the
// picture leaves out, such as name entries, notes and full paths, and at builds that pass a limit
// and end in ProgramEnd.
class MenuTreeTest : public QuendrilTest {
 protected:
  // Puts the paths into the selection table as the loader leaves them, sorted.
  void Load(const std::vector<std::string>& paths) {
    ResetModel();
    gStore.selectionCount = static_cast<int>(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      Selection& s = gStore.selections[i + 1];
      s.path = DisplayText::FromCp437(paths[i]);
      s.fullPath = paths[i];
      s.fileIndex = 1;
      s.note = "n" + DecimalText(static_cast<long long>(i) + 1);
    }
    // From here an entry number means the sorted position: a test that touches selections[2] gets
    // the second path in sort order.
    SortSelections(1, gStore.selectionCount);
  }
  void BuildAndCheck() {
    BuildMenuTree();
    ExpectTreeInvariants();
  }
};

// A submenu's name is stored between the bytes 0x11 and 0x10. Showing them as arrows tells the
// submenu Games from a selection Games beside it.
std::string Shown(const DisplayText& label) {
  std::string shown;
  for (char c : label.Units()) {
    if (c == '\x11') shown += "\u25c4";
    else if (c == '\x10') shown += "\u25ba";
    else shown += c;
  }
  return shown;
}

// One line per menu: number, "<parent" for submenus, the menu's label, then its items' labels.
std::string Tree() {
  std::string text;
  for (int m = 1; m <= gStore.menuCount; ++m) {
    const Menu& menu = gStore.menus[static_cast<size_t>(m)];
    text += std::to_string(m);
    if (menu.parentMenu != 0) text += "<" + std::to_string(menu.parentMenu);
    text += " " + Shown(gStore.selections[static_cast<size_t>(menu.namingEntry)].path) + ":";
    for (int k = 1; k <= menu.itemCount; ++k) {
      // The build leaves just the label in a selection's path, so \Games\Chess prints as [Chess].
      text += " [" + Shown(gStore.selections[static_cast<size_t>(menu.items[static_cast<size_t>(k)])].path) + "]";
    }
    text += "\n";
  }
  return text;
}

struct ShapeCase {
  const char* what;
  std::vector<std::string> paths;
  const char* tree;
};

void ExpectShapes(MenuTreeTest& test, const std::vector<ShapeCase>& cases,
                  void (MenuTreeTest::*load)(const std::vector<std::string>&),
                  void (MenuTreeTest::*build)()) {
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    (test.*load)(c.paths);
    (test.*build)();
    EXPECT_EQ(Tree(), c.tree);
  }
}

class MenuTreeShapes : public MenuTreeTest {
 public:
  // The helper is a free function and cannot reach protected members, so they go in as pointers.
  // C++ lets a derived class form these only through its own name, hence MenuTreeShapes::Load.
  void Run(const std::vector<ShapeCase>& cases) { ExpectShapes(*this, cases, &MenuTreeShapes::Load, &MenuTreeShapes::BuildAndCheck); }
};

// Menus are numbered level by level: A and C become 2 and 3 before A's submenu B becomes 4 and B's
// submenu D becomes 5. Within a menu submenus stand before selections, both in byte order, so Zip
// precedes a.
TEST_F(MenuTreeShapes, MenusItemsAndLabelsFromPaths) {
  // Where label and path order differ, "\A \x" sorts before "\A\y" because a space (0x20) is below
  // the separator (0x5C), so "A " becomes menu 2. The root's items go by stored label, where the
  // closing 0x10 is below the space, so A is listed first.
  Run({
      {"two submenus", {"\\Office\\Word", "\\Games\\Go", "\\Games\\Chess"},
       "1 Main Menu: [◄Games►] [◄Office►]\n2<1 ◄Games►: [Chess] [Go]\n3<1 ◄Office►: [Word]\n"},
      {"selection beside a submenu of the same name", {"\\Games\\Chess", "\\Games"},
       "1 Main Menu: [◄Games►] [Games]\n2<1 ◄Games►: [Chess]\n"},
      {"one name in two places", {"\\B\\Tools\\y", "\\A\\Tools\\x"},
       "1 Main Menu: [◄A►] [◄B►]\n2<1 ◄A►: [◄Tools►]\n3<1 ◄B►: [◄Tools►]\n4<2 ◄Tools►: [x]\n5<3 ◄Tools►: [y]\n"},
      {"equal paths", {"\\Dup", "\\A", "\\Dup"}, "1 Main Menu: [A] [Dup] [Dup]\n"},
      {"selection below the root", {"\\Exit"}, "1 Main Menu: [Exit]\n"},
      {"path ending in a separator", {"\\Games\\Chess", "\\Games\\"}, "1 Main Menu: [◄Games►]\n2<1 ◄Games►: [] [Chess]\n"},
      {"the separator alone", {"\\", "\\Exit"}, "1 Main Menu: [] [Exit]\n"},
      {"breadth-first numbers", {"\\A\\B\\c", "\\A\\d", "\\C\\e", "\\A\\B\\D\\f"},
       "1 Main Menu: [◄A►] [◄C►]\n2<1 ◄A►: [◄B►] [d]\n3<1 ◄C►: [e]\n4<2 ◄B►: [◄D►] [c]\n5<4 ◄D►: [f]\n"},
      {"submenus first, then labels by byte", {"\\b", "\\a\\x", "\\C", "\\a", "\\Zip\\q", "\\apps"},
       "1 Main Menu: [◄Zip►] [◄a►] [C] [a] [apps] [b]\n2<1 ◄Zip►: [q]\n3<1 ◄a►: [x]\n"},
      {"label order differs from path order", {"\\A\\y", "\\A \\x"},
       "1 Main Menu: [◄A►] [◄A ►]\n2<1 ◄A ►: [x]\n3<1 ◄A►: [y]\n"},
      {"case makes different menus", {"\\games\\b", "\\Games\\a"},
       "1 Main Menu: [◄Games►] [◄games►]\n2<1 ◄Games►: [a]\n3<1 ◄games►: [b]\n"},
      {"a name only deeper down", {"\\A\\A\\A"}, "1 Main Menu: [◄A►]\n2<1 ◄A►: [◄A►]\n3<2 ◄A►: [A]\n"},
      {"no selections", {}, "1 Main Menu:\n"},
  });
}

// A run of side-by-side separators reads as one separator: an empty component
// names no menu and the path lands where its collapsed form would.
TEST_F(MenuTreeShapes, EmptyComponentsAreSkipped) {
  // The case that joins the plain path's menu needs a sort that collapses runs too. By raw bytes
  // \A\\B\x would follow \A\C\z, since the separator is above "C", and the name B would come back
  // and make a second menu.
  Run({
      {"inside", {"\\A\\\\B"}, "1 Main Menu: [◄A►]\n2<1 ◄A►: [B]\n"},
      {"leading", {"\\\\B"}, "1 Main Menu: [B]\n"},
      {"two separators alone", {"\\\\"}, "1 Main Menu: []\n"},
      {"long runs", {"\\A\\\\\\B\\\\C"}, "1 Main Menu: [◄A►]\n2<1 ◄A►: [◄B►]\n3<2 ◄B►: [C]\n"},
      {"trailing", {"\\A\\\\", "\\A\\"}, "1 Main Menu: [◄A►]\n2<1 ◄A►: [] []\n"},
      {"joins the plain path's menu", {"\\A\\B\\y", "\\A\\C\\z", "\\A\\\\B\\x"},
       "1 Main Menu: [◄A►]\n2<1 ◄A►: [◄B►] [◄C►]\n3<2 ◄B►: [x] [y]\n4<2 ◄C►: [z]\n"},
      {"same key as the plain path", {"\\\\A\\\\b", "\\A\\b"}, "1 Main Menu: [◄A►]\n2<1 ◄A►: [b] [b]\n"},
  });
}

// The build takes the table as it stands. Unsorted, a submenu's name can come
// back after another one: it makes a second menu of that name, and both list
// every selection below the name, wherever it stands. (Sorted, no name comes
// back, and the tree invariants say so: they are not checked here.)
TEST_F(MenuTreeTest, SubmenuNameComingBackAfterAnother) {
  ResetModel();
  const std::vector<std::string> paths = {"\\A\\x", "\\B\\y", "\\A\\z", "\\B\\w"};
  gStore.selectionCount = static_cast<int>(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) gStore.selections[i + 1].path = DisplayText::FromCp437(paths[i]);
  BuildMenuTree();
  // Menus 2 and 4 both list x from entry 1 and z from entry 3. Items still go in label order, so w
  // stands before y though it was stored later.
  EXPECT_EQ(Tree(),
            "1 Main Menu: [◄A►] [◄A►] [◄B►] [◄B►]\n2<1 ◄A►: [x] [z]\n3<1 ◄B►: [w] [y]\n4<1 ◄A►: [x] [z]\n"
            "5<1 ◄B►: [w] [y]\n");
}

TEST_F(MenuTreeTest, FullPathsStayAsLoaded) {
  const std::vector<std::string> paths = {"\\A\\\\B", "\\Games\\Chess", "\\\\", "\\" + std::string(70, 'x')};
  Load(paths);
  gStore.selections[2].fullPath.clear();  // an entry whose full path was never set gets its path
  // Read before the build, which cuts the path to its label. Entry 2 is \A\\B here, because the
  // two separators alone count as one and sort first.
  const std::string unset = gStore.selections[2].path.Units();
  BuildAndCheck();
  std::vector<std::string> kept;
  for (int i = 1; i <= gStore.selectionCount; ++i) kept.push_back(gStore.selections[static_cast<size_t>(i)].fullPath);
  std::vector<std::string> expected = paths;
  std::sort(kept.begin(), kept.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(gStore.selections[2].fullPath, unset);
}

TEST_F(MenuTreeTest, TreeFromLoadedMenuFiles) {
  TempDir dir;
  dir.Write("WORK.MNU", "*TIT=Work menus\r\n*\\Utilities\\Disk\\Check disk\r\nCHKDSK C:\r\n"
                        "*\\Utilities\\Editor\r\nEDIT\r\n*\\Utilities\\\\Disk\\Format\r\n*LIN=MORE\r\n");
  dir.Write("MORE.MNU", "*\\Utilities\\Disk\\Backup\r\n*\\Exit\r\n");
  AddMenuFiles("WORK");
  LoadMenuFiles();
  // Three selections come from WORK.MNU and two from MORE.MNU, which the *LIN line brings in; the
  // loop below reads entries 1 to 5.
  ASSERT_EQ(gStore.selectionCount, 5);
  BuildAndCheck();
  EXPECT_EQ(Tree(),
            "1 Work menus: [◄Utilities►] [Exit]\n"
            "2<1 ◄Utilities►: [◄Disk►] [Editor]\n"
            "3<2 ◄Disk►: [Backup] [Check disk] [Format]\n");
  std::vector<std::string> kept;
  for (int i = 1; i <= 5; ++i) kept.push_back(gStore.selections[static_cast<size_t>(i)].fullPath);
  EXPECT_NE(std::find(kept.begin(), kept.end(), "\\Utilities\\\\Disk\\Format"), kept.end());
}

TEST_F(MenuTreeTest, NameEntriesAfterTheSelections) {
  Load({"\\B\\Tools\\y", "\\A\\Tools\\x", "\\A\\Go"});
  gStore.selections[2].note = "kept";
  BuildAndCheck();
  // Sorted: \A\Go, \A\Tools\x, \B\Tools\y; names in order of first appearance.
  ASSERT_EQ(LastMenuNameEntry(), 6);
  // The literal is split because a hex escape swallows the hex digits that follow it, and A is
  // one. The T of Tools is not, so that literal stays whole.
  EXPECT_EQ(gStore.selections[4].path, "\x11" "A\x10");
  EXPECT_EQ(gStore.selections[5].path, "\x11Tools\x10");
  EXPECT_EQ(gStore.selections[6].path, "\x11" "B\x10");
  for (int n = 4; n <= 6; ++n) {
    EXPECT_EQ(gStore.selections[static_cast<size_t>(n)].note, "");
    EXPECT_EQ(gStore.selections[static_cast<size_t>(n)].password, "");
    EXPECT_EQ(gStore.selections[static_cast<size_t>(n)].fileIndex, 0);
  }
  EXPECT_EQ(gStore.selections[7].path, "");
  EXPECT_EQ(gStore.selections[2].note, "kept") << "selections keep their notes";
  // Menus 4 and 5 are the Tools below A and the Tools below B. The name is stored once, so both
  // point to entry 5.
  EXPECT_EQ(gStore.menus[4].namingEntry, 5);
  EXPECT_EQ(gStore.menus[5].namingEntry, 5);
}

TEST_F(MenuTreeTest, TitleNamesTheRoot) {
  Load({"\\x"});
  gSettings.title = DisplayText::FromCp437(std::string(90, 'T'));
  // The build puts the title into the path of entry 0 but must leave its note alone.
  gStore.selections[0].note = "note before any selection";
  BuildAndCheck();
  EXPECT_EQ(gStore.selections[0].path.Units(), std::string(90, 'T')) << "the title is not cut";
  EXPECT_EQ(gStore.selections[0].note, "note before any selection");
}

TEST_F(MenuTreeTest, LongLabelsAreCut) {
  const std::string s59(59, 's'), s60(60, 's'), s61 = std::string(60, 's') + "!";
  const std::string m58(58, 'm'), m59 = std::string(58, 'm') + "?";
  // A selection's label keeps 60 units; a submenu's name keeps 58, which with its two markers also
  // makes 60. The two menus stay apart although their cut labels match. The one whose name ended
  // in "?" (0x3F) sorts before the one followed by a separator (0x5C), so it becomes menu 2.
  Load({"\\" + s61, "\\" + s60 + "x", "\\" + m59 + "\\" + s59, "\\" + m58 + "\\a"});
  BuildAndCheck();
  const std::string m58label = "◄" + m58 + "►";
  EXPECT_EQ(Tree(), "1 Main Menu: [" + m58label + "] [" + m58label + "] [" + s60 + "] [" + s60 + "]\n" +
                        "2<1 " + m58label + ": [" + s59 + "]\n3<1 " + m58label + ": [a]\n");
}

// Builds the paths \Snn\Item nnn for `selections` selections spread over `menus` submenus.
std::vector<std::string> SpreadOver(int menus, int selections) {
  std::vector<std::string> paths;
  for (int i = 0; i < selections; ++i) {
    // Starting at 10 and 1000 keeps the numbers equally wide, so byte order is number order. Dealt
    // out in turn, 686 selections over 14 menus give 49 each.
    paths.push_back("\\S" + std::to_string(10 + i % menus) + "\\Item " + std::to_string(1000 + i));
  }
  return paths;
}

// \Tt\Snn\x: three top menus with 49, 49 and `third` submenus below them.
std::vector<std::string> MenusBelow(int third) {
  // With the root and the three top menus this makes 4 + 49 + 49 + third menus: 150 when third is
  // 48, 151 when it is 49.
  std::vector<std::string> paths;
  for (int t = 1; t <= 3; ++t) {
    for (int s = 0; s < (t == 3 ? third : 49); ++s) paths.push_back("\\T" + std::to_string(t) + "\\S" + std::to_string(10 + s) + "\\x");
  }
  return paths;
}

// An empty menu name puts the items in the root. A submenu exists through a path below it, hence
// the x.
std::vector<std::string> ItemsIn(const std::string& menu, int selections, int submenus) {
  std::vector<std::string> paths;
  for (int i = 0; i < selections; ++i) paths.push_back(menu + "\\s" + std::to_string(100 + i));
  for (int i = 0; i < submenus; ++i) paths.push_back(menu + "\\M" + std::to_string(100 + i) + "\\x");
  return paths;
}

// The cases stand on a limit or one past it, such as 686 + 14 = 700 entries against 686 + 15 or
// 687 + 14. Even 687 selections fit the table by themselves, so it is a menu name that passes the
// limit.
TEST_F(MenuTreeTest, LimitsAtCapacityAndOnePast) {
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    bool fits;
    const char* limit;  // the line that names the limit passed
  } cases[] = {
      {"700 entries: 686 selections, 14 names", SpreadOver(14, 686), true, ""},
      {"701st entry: a 15th name", SpreadOver(15, 686), false, "Limit: 700 selections and menu names, passed at the menu name"},
      {"701st entry: a 687th selection", SpreadOver(14, 687), false, "Limit: 700 selections and menu names, passed at the menu name"},
      {"150 menus", MenusBelow(48), true, ""},
      {"151st menu", MenusBelow(49), false, "Limit: 150 menus, passed at the menu "},
      {"50 selections in the root", ItemsIn("", 50, 0), true, ""},
      {"51st selection in the root", ItemsIn("", 51, 0), false, "Limit: 50 items in a menu, passed in the root menu."},
      {"50 items, the last a submenu", ItemsIn("", 49, 1), true, ""},
      {"51st item a submenu", ItemsIn("", 50, 1), false, "Limit: 50 items in a menu, passed in the root menu."},
      {"50 items in a submenu", ItemsIn("\\Sub", 20, 30), true, ""},
      {"51 items in a submenu", ItemsIn("\\Sub", 21, 30), false, "Limit: 50 items in a menu, passed in the menu \\Sub."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseConsole(25, 80);
    Load(c.paths);
    if (c.fits) {
      BuildAndCheck();
      continue;
    }
    EXPECT_THROW(BuildMenuTree(), ProgramEnd);
    EXPECT_NE(console_->Screen().find("Error - You have exceeded Quendril limits!"), std::string::npos);
    EXPECT_NE(console_->Screen().find("You must use less selections or Menufiles."), std::string::npos);
    EXPECT_NE(console_->Screen().find(c.limit), std::string::npos) << console_->Screen();
    // A refused menu or item must not have been counted, so a build that breaks off still leaves
    // counts within capacity.
    EXPECT_LE(gStore.menuCount, kMaxMenus);
    for (int m = 1; m <= gStore.menuCount; ++m) EXPECT_LE(gStore.menus[static_cast<size_t>(m)].itemCount, kMaxItems);
  }
}

TEST_F(MenuTreeTest, FullTablesHoldWhatTheyShould) {
  Load(SpreadOver(14, 686));
  BuildAndCheck();
  EXPECT_EQ(LastMenuNameEntry(), kMaxSelections);
  EXPECT_EQ(gStore.menuCount, 15);
  for (int m = 2; m <= 15; ++m) EXPECT_EQ(gStore.menus[static_cast<size_t>(m)].itemCount, 49);

  Load(MenusBelow(48));
  BuildAndCheck();
  EXPECT_EQ(gStore.menuCount, kMaxMenus);
  EXPECT_EQ(gStore.menus[2].itemCount, 49);

  Load(ItemsIn("\\Sub", 20, 30));
  BuildAndCheck();
  EXPECT_EQ(gStore.menus[2].itemCount, kMaxItems);
}

// 686 selections leave room for 14 names, so the 15th fails. The menu count of 0 shows that names
// are stored before the first menu is made.
TEST_F(MenuTreeTest, NoNameIsStoredPastTheTable) {
  Load(SpreadOver(15, 686));
  EXPECT_THROW(BuildMenuTree(), ProgramEnd);
  EXPECT_EQ(LastMenuNameEntry(), kMaxSelections) << "names up to entry 700 were stored, the 15th not";
  EXPECT_EQ(gStore.menuCount, 0) << "no menu was built";
}

}  // namespace
}  // namespace quendril::testing
