// Keeping the place between rounds: spelling the highlighted item's path for
// the report, finding a kept path again in the menu tree, and opening the
// windows along it as Enter and Down would have opened and scrolled them.
#include "ui/keep_place.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/environment.h"
#include "core/store.h"
#include "core/text_file.h"
#include "screen/menu_window.h"
#include "screen/screen_layout.h"
#include "ui/menu_loop.h"
#include "ui/run_selection.h"

namespace quendril {

namespace {

constexpr char kSeparator = '\\';

const Menu& MenuAt(int menu) { return gStore.menus[static_cast<size_t>(menu)]; }
bool IsSubmenuEntry(int entry) { return entry > gStore.selectionCount; }

// The path with every run of separators made one. The tree builder's
// CollapseSeparators does the same to display texts; a place is the file's
// own bytes, in which a "\" is always a character of its own as well.
std::string CollapseRuns(std::string_view path) {
  std::string collapsed;
  collapsed.reserve(path.size());
  for (char c : path) {
    if (c != kSeparator || collapsed.empty() || collapsed.back() != kSeparator) collapsed += c;
  }
  return collapsed;
}

// How a path, its runs of separators read as one, stands to a collapsed
// place: the same, below it (the place is a proper prefix), or neither.
enum class Relation { kOther, kSame, kBelow };

Relation RelatePath(std::string_view path, std::string_view place) {
  size_t at = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == kSeparator && i > 0 && path[i - 1] == kSeparator) continue;
    if (at == place.size()) return Relation::kBelow;
    if (path[i] != place[at]) return Relation::kOther;
    ++at;
  }
  return at == place.size() ? Relation::kSame : Relation::kOther;
}

const std::string& FullPath(int selection) { return gStore.selections[static_cast<size_t>(selection)].fullPath; }

// The first selection below `menu`, through the first item of each submenu on the way.
int FirstSelectionBelow(int menu) {
  for (int steps = 0; menu != 0 && steps < kMaxMenus; ++steps) {
    const Menu& m = MenuAt(menu);
    if (m.itemCount < 1) return 0;
    const int first = m.items[1];
    if (!IsSubmenuEntry(first)) return first;
    menu = SubmenuOf(menu, first);
  }
  return 0;
}

// The item of `menu` that is entry `entry`; 0 when it lists no such item.
int ItemIndex(int menu, int entry) {
  const Menu& m = MenuAt(menu);
  for (int i = 1; i <= m.itemCount; ++i) {
    if (m.items[static_cast<size_t>(i)] == entry) return i;
  }
  return 0;
}

// The menus from the root down to the one that lists `selection`; empty
// when no menu lists it.
std::vector<int> MenusDownTo(int selection) {
  int holder = 0;
  for (int m = 1; m <= gStore.menuCount && holder == 0; ++m) {
    if (ItemIndex(m, selection) != 0) holder = m;
  }
  std::vector<int> chain;
  for (int m = holder; m != 0 && chain.size() <= static_cast<size_t>(kMaxMenus); m = MenuAt(m).parentMenu) {
    chain.push_back(m);
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Where a place leads: the menus whose windows are open, the root first, and
// the entry highlighted in the last of them (0: its first item).
struct Walk {
  std::vector<int> menus;
  int entry = 0;
};

// The menus from the root down to the submenu that `menu_path` ("\A\B\")
// names, found through a selection below it; empty when there is none.
std::vector<int> MenusDownToSubmenu(std::string_view menu_path) {
  const auto levels = static_cast<size_t>(std::count(menu_path.begin(), menu_path.end(), kSeparator));
  for (int s = 1; s <= gStore.selectionCount; ++s) {
    if (RelatePath(FullPath(s), menu_path) != Relation::kBelow) continue;
    std::vector<int> chain = MenusDownTo(s);
    if (chain.size() < levels) return {};
    chain.resize(levels);  // the root and one menu for each name of the path
    return chain;
  }
  return {};
}

// The path of the menu that lists the item at `path`: "\A\" for "\A\B\" and
// for "\A\B"; empty for an item of the root.
std::string_view MenuPathAbove(std::string_view path) {
  const size_t end = path.size() >= 2 && path.back() == kSeparator ? path.size() - 2 : path.size() - 1;
  const size_t last = path.rfind(kSeparator, end);
  return last == 0 || last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1);
}

// Finds where a collapsed place leads: a selection; else a submenu (a place
// closed by "\"), highlighted in its parent; else the deepest submenu on its
// path that is still there, opened. False when nothing of it is left.
bool FindWalk(std::string_view place, Walk& walk) {
  for (int s = 1; s <= gStore.selectionCount; ++s) {
    if (RelatePath(FullPath(s), place) != Relation::kSame) continue;
    walk.menus = MenusDownTo(s);
    walk.entry = s;
    return !walk.menus.empty();
  }
  if (place.size() >= 2 && place.back() == kSeparator) {
    std::vector<int> menus = MenusDownToSubmenu(place);
    if (menus.size() >= 2) {
      walk.entry = MenuAt(menus.back()).namingEntry;
      menus.pop_back();
      walk.menus = std::move(menus);
      return true;
    }
  }
  for (std::string_view menu = MenuPathAbove(place); !menu.empty(); menu = MenuPathAbove(menu)) {
    walk.menus = MenusDownToSubmenu(menu);
    walk.entry = 0;
    if (!walk.menus.empty()) return true;
  }
  return false;
}

// Puts the top window's highlight on `item`, scrolled as Down from the first
// item would have scrolled it, and lists the window again when it scrolled.
void HighlightItem(int item) {
  MenuWindow& window = gStore.windows[static_cast<size_t>(gStore.depth)];
  window.cursorItem = item;
  window.topItem = std::max(1, item - kPage);
  if (window.topItem != 1) ListMenuItems();
}

}  // namespace

std::string HighlightedPlace() {
  const Menu& menu = MenuAt(gStore.currentMenu);
  const int cursor = gStore.windows[static_cast<size_t>(gStore.depth)].cursorItem;
  if (gStore.depth < 1 || cursor < 1 || cursor > menu.itemCount) return "\\";
  const int entry = menu.items[static_cast<size_t>(cursor)];
  if (!IsSubmenuEntry(entry)) return SelectionLine(entry).substr(1);
  // A submenu has no line of its own: the path down to it as the first
  // selection below it spells it, one "\" for each name and one to close it.
  const int below = FirstSelectionBelow(SubmenuOf(gStore.currentMenu, entry));
  const std::string path = below == 0 ? std::string() : CollapseRuns(FullPath(below));
  size_t end = 0;
  for (int names = 0; names < gStore.depth && end != std::string::npos; ++names) end = path.find(kSeparator, end + 1);
  return end == std::string::npos || path.empty() ? "\\" : path.substr(0, end + 1);
}

std::optional<std::string> PlaceToReport() {
  if (LookUpEnvironment(kKeepPlaceVariable) != "1") return std::nullopt;
  return HighlightedPlace();
}

void OpenKeptPlace() {
  const std::string given = LookUpEnvironment(kPlaceVariable, EnvironmentRules::kVerbatim);
  if (given.empty() || given.size() > kTextLineLimit || given[0] != kSeparator) return;
  if (gStore.depth != 1 || gStore.currentMenu != 1) return;
  Walk walk;
  if (!FindWalk(CollapseRuns(given), walk)) return;
  if (walk.menus.empty() || walk.menus.front() != 1 || walk.menus.size() > static_cast<size_t>(kMaxWindows)) return;

  // Every item on the way is found before the first window opens, so that a
  // walk either reaches its place or leaves the root as it was.
  std::vector<int> items;
  for (size_t level = 1; level < walk.menus.size(); ++level) {
    items.push_back(ItemIndex(walk.menus[level - 1], MenuAt(walk.menus[level]).namingEntry));
  }
  items.push_back(walk.entry == 0 ? 1 : ItemIndex(walk.menus.back(), walk.entry));
  if (std::find(items.begin(), items.end(), 0) != items.end()) return;

  for (size_t level = 0; level + 1 < items.size(); ++level) {
    HighlightItem(items[level]);
    OpenSubmenu();
  }
  HighlightItem(items.back());
}

}  // namespace quendril
