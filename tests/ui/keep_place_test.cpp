// Keeping the place between rounds: the walk that a kept place opens in a
// freshly started round, and whole rounds whose report's place opens the next.
#include "ui/keep_place.h"

#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_writer.h"
#include "core/store.h"
#include "core/text.h"
#include "program.h"
#include "screen/menu_window.h"
#include "support/tree_invariants.h"
#include "tree/menu_tree.h"
#include "ui/menu_scenario.h"

namespace quendril::testing {
namespace {

// The submenus \Deep\D02\...\D<last>, each closed by a "\".
std::string DeepPath(int last) {
  std::string path = "\\Deep\\";
  for (int d = 2; d <= last; ++d) path += (d < 10 ? "D0" : "D") + std::to_string(d) + "\\";
  return path;
}

// Root: <Deep>, <Lab>, <Today>, <Tools>, Today. <Tools>: <Disk>, <Network>,
// Editor, Zebra; <Lab>: twelve items, more than a window shows. Fits stands
// in the 20th window, as deep as windows go; Past would need a 21st.
std::string LabMenu() {
  std::string menu =
      "*TIT=Lab menus\r\n"
      "*\\Tools\\Disk\\Check disk\r\necho check\r\n"
      "*\\Tools\\Disk\\Free space\r\necho free\r\n"
      "*\\Tools\\Editor\r\necho edit\r\n"
      "*\\Tools\\\\Network\\Ping\r\necho ping\r\n"
      "*\\Tools\\Network\\Trace\r\necho trace\r\n"
      "*\\Tools\\Zebra\r\necho zebra\r\n"
      "*\\Today\r\ndate\r\n"
      "*\\Today\\Week\r\necho week\r\n"
      "*FKE 3=Three\r\necho three\r\n";
  for (int i = 1; i <= 12; ++i)
    menu += "*\\Lab\\Item " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\nx\r\n";
  menu += "*" + DeepPath(19) + "Fits\r\necho fits\r\n";
  menu += "*" + DeepPath(19) + "D20\\Past\r\necho past\r\n";
  return menu;
}

// What a kept place opened: the menus of the open windows from the root,
// "|", the highlighted label, and when the top window scrolled, the first
// item its rows show on the screen.
class KeepPlaceTest : public MenuLoopTest {
 protected:
  void SetUp() override {
    MenuLoopTest::SetUp();
    dir_.Write("WORK.MNU", LabMenu());
  }
  // Starts a round as RunProgram does, up to the root window, with `place`
  // in the environment.
  void StartRound(const std::string& place) {
    SetEnvironment({std::string(kPlaceVariable) + "=" + place});
    LoadFromCommandLine({"WORK"});
    BuildMenuTree();
    ExpectTreeInvariants();
    StartScreen();
  }
  std::string Where() {
    std::vector<int> menus;
    for (int m = gStore.currentMenu; m != 0; m = gStore.menus[static_cast<size_t>(m)].parentMenu) {
      menus.insert(menus.begin(), m);
    }
    EXPECT_EQ(gStore.depth, static_cast<int>(menus.size())) << "one window for each menu";
    std::string where;
    for (int m : menus) where += (where.empty() ? "" : " > ") + MenuLabel(m).ToUtf8();
    const MenuWindow& top = Top();
    const Menu& menu = gStore.menus[static_cast<size_t>(gStore.currentMenu)];
    where +=
        " | " + gStore.selections[static_cast<size_t>(menu.items[static_cast<size_t>(top.cursorItem)])].path.ToUtf8();
    if (top.topItem != 1) where += " | from " + TrimRight(ItemRow(0));
    return where;
  }
  std::string DeepWhere(int last) {
    std::string where = "Lab menus > ◄Deep►";
    for (int d = 2; d <= last; ++d) where += " > ◄" + std::string(d < 10 ? "D0" : "D") + std::to_string(d) + "►";
    return where;
  }

  TempDir dir_;
};

TEST_F(KeepPlaceTest, PlaceOpensItsSubmenusWithTheHighlightOnItsItem) {
  const std::string root = "Lab menus | ◄Deep►";
  struct Case {
    std::string place;
    std::string where;
  } cases[] = {
      {"", root},
      {"\\Tools\\Disk\\Free space", "Lab menus > ◄Tools► > ◄Disk► | Free space"},
      {"\\Tools\\Editor", "Lab menus > ◄Tools► | Editor"},
      {"\\Today", "Lab menus | Today"},
      // Scrolled as Down would have scrolled it: the item on the last row.
      {"\\Lab\\Item 10", "Lab menus > ◄Lab► | Item 10"},
      {"\\Lab\\Item 11", "Lab menus > ◄Lab► | Item 11 | from Item 02"},
      {"\\Lab\\Item 12", "Lab menus > ◄Lab► | Item 12 | from Item 03"},
      // Runs of separators count as one, in the file and in the place.
      {"\\Tools\\Network\\Ping", "Lab menus > ◄Tools► > ◄Network► | Ping"},
      {"\\\\Tools\\\\\\Network\\Trace", "Lab menus > ◄Tools► > ◄Network► | Trace"},
      // A submenu's place, closed by a "\": highlighted in its parent, not opened.
      {"\\Today\\", "Lab menus | ◄Today►"},
      {"\\Tools\\Disk\\", "Lab menus > ◄Tools► | ◄Disk►"},
      // As deep as windows go, and one past.
      {DeepPath(19) + "Fits", DeepWhere(19) + " | Fits"},
      {DeepPath(19) + "D20\\Past", root},
      {DeepPath(19) + "D20\\", DeepWhere(19) + " | ◄D20►"},
      // What is left of a place whose item or submenu is gone opens.
      {"\\Tools\\Disk\\Gone", "Lab menus > ◄Tools► > ◄Disk► | Check disk"},
      {"\\Tools\\Gone\\Free space", "Lab menus > ◄Tools► | ◄Disk►"},
      {"\\Tools\\Gone\\", "Lab menus > ◄Tools► | ◄Disk►"},
      {"\\Tools\\Editor ", "Lab menus > ◄Tools► | ◄Disk►"},
      {"\\Tools\\Editor\\", "Lab menus > ◄Tools► | ◄Disk►"},  // no submenu Editor
      {"\\Tools\\" + std::string(32767 - 7, 'x'), "Lab menus > ◄Tools► | ◄Disk►"},
      {"\\Gone\\Disk\\Free space", root},
      {"\\Gone", root},
      // Malformed or unknown: the root, as without a place.
      {"Tools\\Editor", root},
      {"\\", root},
      {"\\tools\\editor", root},                          // the files' bytes, compared exactly
      {"\\Tools\\" + std::string(32767 - 6, 'x'), root},  // longer than any selection line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place.substr(0, 60));
    StartRound(c.place);
    OpenKeptPlace();
    EXPECT_EQ(Where(), c.where);
    EXPECT_TRUE(RunLoop({{{}, [&] { ExpectBarOnCursor(); }}})) << "the loop goes on from the place";
    EXPECT_FALSE(dir_.Exists("QDTEMP.BAT")) << "a place never chooses";
  }
}

// The escaped value of the report's place line; "<none>" without one.
std::string ReportedPlace(const std::string& report) {
  const std::string head = report.substr(0, report.find("\n\n") + 1);
  const size_t at = head.find("\nplace=");
  if (at == std::string::npos) return "<none>";
  const size_t from = at + 7;
  return head.substr(from, head.find('\n', from) - from);
}

// A head value read back as the calling script reads it (printf '%b').
std::string UnescapeHeadValue(const std::string& value) {
  std::string bytes;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (value[i] == '\\' && i + 4 < value.size() && value[i + 1] == '0') {
      bytes += static_cast<char>(std::stoi(value.substr(i + 2, 3), nullptr, 8));
      i += 4;
    } else {
      bytes += value[i];
    }
  }
  return bytes;
}

// A whole round chooses (Enter, or a function key with the highlight on an
// item); the next round, given the place its report named, opens there, and
// chooses nothing by itself.
TEST_F(KeepPlaceTest, TheNextRoundOpensWhereTheReportedRoundChose) {
  struct Case {
    const char* what;
    bool asked;
    KeyScript keys;
    std::string place;  // as the report writes it
    std::string where;  // in the next round
  } cases[] = {
      {"Enter in a submenu",
       true,
       {kDown, kDown, kDown, kEnter, kEnter, kDown, kEnter},
       "\\\\Tools\\\\Disk\\\\Free space",
       "Lab menus > ◄Tools► > ◄Disk► | Free space"},
      {"Enter on a scrolled item",
       true,
       {kDown, kEnter, kEnd, kEnter},
       "\\\\Lab\\\\Item 12",
       "Lab menus > ◄Lab► | Item 12 | from Item 03"},
      {"a function key on a submenu",
       true,
       {kDown, kDown, kDown, kEnter, kDown, FKey(3)},
       "\\\\Tools\\\\Network\\\\",
       "Lab menus > ◄Tools► | ◄Network►"},
      {"a function key on a selection",
       true,
       {kDown, kEnter, kDown, FKey(3)},
       "\\\\Lab\\\\Item 02",
       "Lab menus > ◄Lab► | Item 02"},
      {"a function key on a submenu of the root",
       true,
       {kDown, kDown, FKey(3)},
       "\\\\Today\\\\",
       "Lab menus | ◄Today►"},
      {"not asked", false, {kDown, kDown, kDown, kEnter, kEnter, kDown, kEnter}, "<none>", "Lab menus | ◄Deep►"},
  };
  const std::string report = dir_.path() + "/report";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("report", "");
    std::vector<std::string> environment = {std::string(kReportVariable) + "=" + report};
    if (c.asked) environment.push_back(std::string(kKeepPlaceVariable) + "=1");
    SetEnvironment(environment);
    console_->Type(c.keys);
    ASSERT_EQ(RunProgram({"WORK"}), 0);
    ASSERT_TRUE(dir_.Exists("QDTEMP.BAT")) << "the first round chose";
    const std::string place = ReportedPlace(dir_.Read("report"));
    EXPECT_EQ(place, c.place);

    std::filesystem::remove(dir_.path() + "/QDTEMP.BAT");
    SetEnvironment({std::string(kPlaceVariable) + "=" + (c.asked ? UnescapeHeadValue(place) : "")});
    std::string where;
    console_->on_idle = [&]() {
      if (!where.empty()) return false;
      where = Where();
      ExpectBarOnCursor();
      console_->Type(Times(kEsc, gStore.depth));
      return true;
    };
    EXPECT_EQ(RunProgram({"WORK"}), 0);
    console_->on_idle = nullptr;
    EXPECT_EQ(where, c.where);
    EXPECT_FALSE(dir_.Exists("QDTEMP.BAT")) << "the next round chose nothing by itself";
  }
}

}  // namespace
}  // namespace quendril::testing
