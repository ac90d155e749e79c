// BuildMenuTree: collects the submenu names into menu-name entries, numbers
// the menus breadth-first with their items, turns paths into labels and puts
// each menu's items in label order.
#include "tree/menu_tree.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/display_text.h"
#include "core/findings.h"
#include "core/store.h"
#include "tree/selection_sort.h"

namespace quendril {

namespace {

constexpr char kSeparator = '\\';
constexpr char kMenuMarkLeft[] = "\x11";
constexpr char kMenuMarkRight[] = "\x10";

Selection& Entry(int number) { return gStore.selections[static_cast<size_t>(number)]; }
Menu& MenuAt(int number) { return gStore.menus[static_cast<size_t>(number)]; }

// Each menu-name entry's text with its entry number, filled as the entries are
// stored; it answers the searches by name without walking the entries.
using NameIndex = std::unordered_map<std::string, int>;

// A run of side-by-side separators counts as one, so an empty component never
// names a menu. The sort orders paths the same way, so the selections below one
// menu still stand together. The full path keeps the text as loaded (and gets
// the path when nothing set it), since the path becomes the label.
void CollapseEmptyComponents() {
  for (int i = 1; i <= gStore.selectionCount; ++i) {
    Selection& selection = Entry(i);
    if (selection.fullPath.empty()) selection.fullPath = selection.path.Units();
    if (selection.path.Units().find("\\\\") != std::string::npos) selection.path = CollapseSeparators(selection.path);
  }
}

// Findings and the limit error name the menu-file line of selection `entry`.
void PlaceAt(int entry) {
  const Selection& selection = Entry(entry);
  SetReadingPlace(gStore.files[static_cast<size_t>(selection.fileIndex)].name, selection.line);
}

// The path of menu `menu` as the user reads it: a backslash before each name, from the root down.
DisplayText MenuPath(int menu) {
  DisplayText path;
  for (int m = menu; MenuAt(m).parentMenu != 0; m = MenuAt(m).parentMenu) {
    path = "\\" + Entry(MenuAt(m).namingEntry).path + path;
  }
  return path.empty() ? "the root menu" : "the menu " + path;
}

// Stores each distinct intermediate component after the selections, in the
// order of first appearance; returns the number of the last menu-name entry.
// `first` receives, for each menu-name entry, the first selection below it.
int CollectMenuNames(NameIndex& names, std::vector<int>& first) {
  int last = gStore.selectionCount;
  for (int i = 1; i <= gStore.selectionCount; ++i) {
    const DisplayText& path = Entry(i).path;
    const std::string_view units = path.Units();
    size_t start = 1;  // after the leading separator
    for (size_t end = units.find(kSeparator, start); end != std::string_view::npos;
         start = end + 1, end = units.find(kSeparator, start)) {
      std::string name(units.substr(start, end - start));
      if (names.count(name) != 0) continue;
      EnsureRoom(last, kMaxSelections, [&] {
        PlaceAt(i);
        return DecimalText(kMaxSelections) + " selections and menu names, passed at the menu name " +
               path.UnitsBetween(start, end);
      });
      ++last;
      first.push_back(i);
      Entry(last) = Selection{};
      Entry(last).path = path.UnitsBetween(start, end);
      names.emplace(std::move(name), last);
    }
  }
  return last;
}

// "\" followed by each menu's name from the root down to `menu`, each closed by "\".
std::string MenuPrefix(int menu) {
  std::string prefix = "\\";
  for (int m = menu; MenuAt(m).parentMenu != 0; m = MenuAt(m).parentMenu) {
    prefix.insert(0, "\\" + Entry(MenuAt(m).namingEntry).path.Units());
  }
  return prefix;
}

// The prefix test of every selection against every menu; inline, since it runs
// up to 150 x 700 times.
inline bool HasPrefix(std::string_view path, std::string_view prefix) {
  return path.size() >= prefix.size() && std::memcmp(path.data(), prefix.data(), prefix.size()) == 0;
}

void AppendItem(int menu_number, int entry, int selection) {
  Menu& menu = MenuAt(menu_number);
  EnsureRoom(menu.itemCount, kMaxItems, [&] {
    PlaceAt(selection);
    return DecimalText(kMaxItems) + " items in a menu, passed in " + MenuPath(menu_number);
  });
  ++menu.itemCount;
  menu.items[static_cast<size_t>(menu.itemCount)] = entry;
}

// The selections a menu's scan looks at, by menu number: every selection
// whose path starts with the menu's prefix, in table order, and maybe more
// (the scan tests each). The root's are all; a submenu's are those that its
// parent's scan met below it.
using ScanLists = std::vector<std::vector<int>>;

// True when a submenu made by the scan of `parent` (from menu `first_made`
// on) already has the naming entry `naming`: its name came back after another.
bool NameMadeBefore(int parent, int first_made, int naming) {
  for (int m = first_made; m <= gStore.menuCount; ++m) {
    if (MenuAt(m).parentMenu == parent && MenuAt(m).namingEntry == naming) return true;
  }
  return false;
}

// Gives every menu its items, creating the submenus in breadth-first order.
void BuildMenus(const NameIndex& names) {
  gStore.menuCount = 1;
  MenuAt(1) = Menu{};
  ScanLists lists(static_cast<size_t>(kMaxMenus) + 1);
  for (int j = 1; j <= gStore.selectionCount; ++j) lists[1].push_back(j);
  for (int cur = 1; cur <= gStore.menuCount; ++cur) {
    const std::string prefix = MenuPrefix(cur);
    const int first_made = gStore.menuCount + 1;
    bool name_came_back = false;
    for (int j : lists[static_cast<size_t>(cur)]) {
      std::string_view path = Entry(j).path.Units();
      if (!HasPrefix(path, prefix)) continue;
      std::string_view rest = path.substr(prefix.size());
      size_t end = rest.find(kSeparator);
      if (end == std::string_view::npos) {
        AppendItem(cur, j, j);
        continue;
      }
      std::string_view name = rest.substr(0, end);
      // Selections below one submenu stand together, so a submenu met again
      // right after itself is a repeat of the menu made just before. Names are
      // unique, so the same text means the same menu-name entry.
      const Menu& before = MenuAt(gStore.menuCount);
      if (before.parentMenu == cur && Entry(before.namingEntry).path.Units() == name) {
        lists[static_cast<size_t>(gStore.menuCount)].push_back(j);
        continue;
      }
      int naming = names.at(std::string(name));
      if (!name_came_back) name_came_back = NameMadeBefore(cur, first_made, naming);
      EnsureRoom(gStore.menuCount, kMaxMenus, [&] {
        PlaceAt(j);
        const size_t at = prefix.size();
        return DecimalText(kMaxMenus) + " menus, passed at the menu " + Entry(j).path.UnitsBetween(at, at + end) +
               " in " + MenuPath(cur);
      });
      AppendItem(cur, naming, j);
      ++gStore.menuCount;
      Menu& made = MenuAt(gStore.menuCount);
      made = Menu{};
      made.namingEntry = naming;
      made.parentMenu = cur;
      lists[static_cast<size_t>(gStore.menuCount)].push_back(j);
    }
    // A name that came back after another makes menus that share all of its
    // selections: each of the scan's submenus looks at the parent's list then.
    for (int m = first_made; name_came_back && m <= gStore.menuCount; ++m) {
      lists[static_cast<size_t>(m)] = lists[static_cast<size_t>(cur)];
    }
    lists[static_cast<size_t>(cur)] = std::vector<int>();  // scanned: no longer needed
  }
}

void NoteCut(int selection, const DisplayText& what, const DisplayText& kept) {
  PlaceAt(selection);
  NoteFinding(Severity::kWarning,
              what + " cut to its first " + DecimalText(kept.Columns()) + " characters: \"" + kept + "\"");
}

void MakeLabels(int lastName, const std::vector<int>& first) {
  for (int i = 1; i <= gStore.selectionCount; ++i) {
    DisplayText& path = Entry(i).path;
    const size_t size = path.Units().size();
    size_t last = path.Units().rfind(kSeparator);
    if (last != std::string::npos) path = std::move(path).UnitsBetween(last + 1, size);
    if (path.Columns() > kLabelLimit) {
      path = path.FirstColumns(kLabelLimit);
      NoteCut(i, "label", path);
    }
  }
  Entry(0).path = gSettings.title;
  for (int n = gStore.selectionCount + 1; n <= lastName; ++n) {
    DisplayText& name = Entry(n).path;
    if (name.Columns() > kMenuNameLimit) {
      name = name.FirstColumns(kMenuNameLimit);
      NoteCut(first[static_cast<size_t>(n - gStore.selectionCount - 1)], "menu name", name);
    }
    name = kMenuMarkLeft + name + kMenuMarkRight;
  }
}

// Exchanges the first pair out of order and starts again from the first pair,
// until a whole pass finds none; equal labels keep their places.
void OrderItems(Menu& menu) {
  int k = 1;
  while (k < menu.itemCount) {
    int& here = menu.items[static_cast<size_t>(k)];
    int& next = menu.items[static_cast<size_t>(k + 1)];
    if (Entry(here).path > Entry(next).path) {
      std::swap(here, next);
      k = 1;
    } else {
      ++k;
    }
  }
}

}  // namespace

void BuildMenuTree() {
  CollapseEmptyComponents();
  NameIndex names;
  std::vector<int> first;
  int lastName = CollectMenuNames(names, first);
  BuildMenus(names);
  MakeLabels(lastName, first);
  SetReadingPlace("", 0);
  for (int m = 1; m <= gStore.menuCount; ++m) OrderItems(MenuAt(m));
}

}  // namespace quendril
