// BuildMenuTree: collects the submenu names into menu-name entries, numbers
// the menus breadth-first with their items, turns paths into labels and puts
// each menu's items in label order.
#include "tree/menu_tree.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/store.h"
#include "core/text.h"
#include "tree/selection_sort.h"

namespace quendril {

namespace {

constexpr char kSeparator = '\\';
constexpr char kMenuMarkLeft = 17;
constexpr char kMenuMarkRight = 16;

Selection& Entry(int number) { return gStore.selections[static_cast<size_t>(number)]; }
Menu& MenuAt(int number) { return gStore.menus[static_cast<size_t>(number)]; }

// Each menu-name entry's text with its entry number, filled as the entries are
// stored; it answers the searches by name without walking the entries.
using NameIndex = std::unordered_map<std::string, int>;

// A run of side-by-side separators counts as one, so an empty component never
// names a menu. The sort orders paths the same way, so the selections below one
// menu still stand together.
void CollapseEmptyComponents() {
  for (int i = 1; i <= gStore.selectionCount; ++i) {
    Selection& selection = Entry(i);
    if (selection.fullPath.empty()) selection.fullPath = selection.path;
    if (selection.path.find("\\\\") != std::string::npos) selection.path = CollapseSeparators(selection.path);
  }
}

// Stores each distinct intermediate component after the selections, in the
// order of first appearance; returns the number of the last menu-name entry.
int CollectMenuNames(NameIndex& names) {
  int last = gStore.selectionCount;
  for (int i = 1; i <= gStore.selectionCount; ++i) {
    const std::string& path = Entry(i).path;
    size_t start = 1;  // after the leading separator
    for (size_t end = path.find(kSeparator, start); end != std::string::npos;
         start = end + 1, end = path.find(kSeparator, start)) {
      std::string name = path.substr(start, end - start);
      if (names.count(name) != 0) continue;
      EnsureRoom(last, kMaxSelections);
      ++last;
      Entry(last) = Selection{};
      Entry(last).path = name;
      names.emplace(std::move(name), last);
    }
  }
  return last;
}

// "\" followed by each menu's name from the root down to `menu`, each closed by "\".
std::string MenuPrefix(int menu) {
  std::string prefix = "\\";
  for (int m = menu; MenuAt(m).parentMenu != 0; m = MenuAt(m).parentMenu) {
    prefix.insert(0, "\\" + Entry(MenuAt(m).namingEntry).path);
  }
  return prefix;
}

void AppendItem(Menu& menu, int entry) {
  EnsureRoom(menu.itemCount, kMaxItems);
  ++menu.itemCount;
  menu.items[static_cast<size_t>(menu.itemCount)] = entry;
}

// Gives every menu its items, creating the submenus in breadth-first order.
void BuildMenus(const NameIndex& names) {
  gStore.menuCount = 1;
  MenuAt(1) = Menu{};
  for (int cur = 1; cur <= gStore.menuCount; ++cur) {
    const std::string prefix = MenuPrefix(cur);
    for (int j = 1; j <= gStore.selectionCount; ++j) {
      std::string_view path = Entry(j).path;
      if (!StartsWith(path, prefix)) continue;
      std::string_view rest = path.substr(prefix.size());
      size_t end = rest.find(kSeparator);
      if (end == std::string_view::npos) {
        AppendItem(MenuAt(cur), j);
        continue;
      }
      int naming = names.at(std::string(rest.substr(0, end)));
      // Selections below one submenu stand together, so a submenu met again
      // right after itself is a repeat of the menu made just before.
      const Menu& before = MenuAt(gStore.menuCount);
      if (before.namingEntry == naming && before.parentMenu == cur) continue;
      EnsureRoom(gStore.menuCount, kMaxMenus);
      AppendItem(MenuAt(cur), naming);
      ++gStore.menuCount;
      Menu& made = MenuAt(gStore.menuCount);
      made = Menu{};
      made.namingEntry = naming;
      made.parentMenu = cur;
    }
  }
}

void MakeLabels(int lastName) {
  for (int i = 1; i <= gStore.selectionCount; ++i) {
    std::string& path = Entry(i).path;
    path = path.substr(path.rfind(kSeparator) + 1).substr(0, kLabelLimit);
  }
  Entry(0).path = gSettings.title;
  for (int n = gStore.selectionCount + 1; n <= lastName; ++n) {
    std::string& name = Entry(n).path;
    name = kMenuMarkLeft + name.substr(0, kMenuNameLimit) + kMenuMarkRight;
  }
}

// Exchanges the first pair out of order and starts again from the first pair,
// until a whole pass finds none; equal labels keep their places.
void OrderItems(Menu& menu) {
  int k = 1;
  while (k < menu.itemCount) {
    int& here = menu.items[static_cast<size_t>(k)];
    int& next = menu.items[static_cast<size_t>(k + 1)];
    if (CompareTexts(Entry(here).path, Entry(next).path) > 0) {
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
  int lastName = CollectMenuNames(names);
  BuildMenus(names);
  MakeLabels(lastName);
  for (int m = 1; m <= gStore.menuCount; ++m) OrderItems(MenuAt(m));
}

}  // namespace quendril
