// The menu tree's invariants as GoogleTest expectations.
#include "support/tree_invariants.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "core/store.h"

namespace quendril::testing {

namespace {

// Checks the finished menu tree in the global store and reports what breaks its rules as test
// failures. Labels come first, then the menus, which are gathered in a map by naming entry and
// parent. The items of each menu are held against that map, and the last loops check the other way
// round, from the menus and selections back to the lists. An ASSERT leaves the function at once,
// as for counts and item numbers used as indices later; an EXPECT lets the rest go on.
const DisplayText& LabelText(int entry) { return gStore.selections[static_cast<size_t>(entry)].path; }
const std::string& Label(int entry) { return LabelText(entry).Units(); }

bool IsMenuLabel(const std::string& label) {
  // The size test comes first because front and back must not be called on an empty string.
  return label.size() >= 2 && label.front() == '\x11' && label.back() == '\x10';
}

}  // namespace

// Menu names follow the selections without a gap, so the first empty label ends them. With no menu
// names the result is selectionCount, and the loops over names do nothing.
int LastMenuNameEntry() {
  int last = gStore.selectionCount;
  while (last < kMaxSelections && !Label(last + 1).empty()) ++last;
  return last;
}

void ExpectTreeInvariants() {
  const int selections = gStore.selectionCount;
  const int lastName = LastMenuNameEntry();
  const int menus = gStore.menuCount;

  ASSERT_GE(menus, 1);
  ASSERT_LE(menus, kMaxMenus);
  EXPECT_EQ(gStore.menus[1].namingEntry, 0) << "the root is named by entry 0";
  EXPECT_EQ(gStore.menus[1].parentMenu, 0);
  EXPECT_EQ(Label(0), gSettings.title.Units());

  for (int i = 1; i <= selections; ++i) {
    EXPECT_LE(Label(i).size(), static_cast<size_t>(kLabelLimit)) << "selection " << i;
    EXPECT_EQ(Label(i).find('\\'), std::string::npos) << "selection " << i << " label " << Label(i);
  }
  for (int n = selections + 1; n <= lastName; ++n) {
    EXPECT_TRUE(IsMenuLabel(Label(n))) << "menu-name entry " << n;
    // The 2 makes room for the arrow marks around the name.
    EXPECT_LE(Label(n).size(), static_cast<size_t>(kMenuNameLimit + 2)) << "menu-name entry " << n;
    EXPECT_EQ(gStore.selections[static_cast<size_t>(n)].fileIndex, 0) << "menu-name entry " << n;
  }

  // (naming entry, parent) identifies a menu: exactly one menu per pair.
  std::map<std::pair<int, int>, int> menuOf;
  // One slot more than kMaxSelections, so that entry numbers index it directly.
  std::vector<int> namedMenus(static_cast<size_t>(kMaxSelections) + 1, 0);
  for (int m = 2; m <= menus; ++m) {
    const Menu& menu = gStore.menus[static_cast<size_t>(m)];
    EXPECT_GT(menu.namingEntry, selections) << "menu " << m;
    EXPECT_LE(menu.namingEntry, lastName) << "menu " << m;
    EXPECT_GE(menu.parentMenu, 1) << "menu " << m;
    // As each parent has a lower number than its menu, a tree that passes has no cycles and leads
    // back to menu 1.
    EXPECT_LT(menu.parentMenu, m) << "menus are numbered breadth-first; menu " << m;
    // emplace leaves an existing pair alone and reports false. Entry 12 may name one menu under
    // menu 1 and another under menu 3, but not two under menu 1.
    bool fresh = menuOf.emplace(std::pair(menu.namingEntry, menu.parentMenu), m).second;
    EXPECT_TRUE(fresh) << "menu " << m << " repeats another menu";
    // The EXPECTs above do not stop the loop, so a number out of range can still get here and must
    // not be used as an index.
    if (menu.namingEntry > 0 && menu.namingEntry <= kMaxSelections) ++namedMenus[static_cast<size_t>(menu.namingEntry)];
  }
  for (int n = selections + 1; n <= lastName; ++n) {
    EXPECT_GE(namedMenus[static_cast<size_t>(n)], 1) << "menu-name entry " << n << " names no menu";
  }

  std::vector<int> listed(static_cast<size_t>(kMaxSelections) + 1, 0);
  for (int m = 1; m <= menus; ++m) {
    const Menu& menu = gStore.menus[static_cast<size_t>(m)];
    ASSERT_GE(menu.itemCount, 0) << "menu " << m;
    ASSERT_LE(menu.itemCount, kMaxItems) << "menu " << m;
    for (int k = 1; k <= menu.itemCount; ++k) {
      int item = menu.items[static_cast<size_t>(k)];
      ASSERT_GE(item, 1) << "menu " << m << " item " << k;
      ASSERT_LE(item, lastName) << "menu " << m << " item " << k;
      // Numbers up to selectionCount are selections, higher ones menu names. With 3 selections,
      // item 5 of menu 2 needs a menu under the pair (5, 2).
      if (item <= selections) {
        ++listed[static_cast<size_t>(item)];
      } else {
        auto found = menuOf.find({item, m});
        EXPECT_NE(found, menuOf.end()) << "menu " << m << " item " << k << " opens no menu";
      }
      if (k > 1) {
        // Equal labels may stand side by side. Item k - 1 passed its range check in the round
        // before.
        EXPECT_LE(CompareDisplayTexts(LabelText(menu.items[static_cast<size_t>(k - 1)]), LabelText(item)), 0)
            << "menu " << m << " items " << k - 1 << " and " << k << " out of label order";
      }
    }
  }
  for (auto& [key, m] : menuOf) {
    const Menu& parent = gStore.menus[static_cast<size_t>(key.second)];
    int times = 0;
    // Adds 1 for each match. The item loop finds names that open no menu; this one finds menus
    // their parent leaves out or lists twice.
    for (int k = 1; k <= parent.itemCount; ++k) times += parent.items[static_cast<size_t>(k)] == key.first;
    EXPECT_EQ(times, 1) << "menu " << m << " is listed " << times << " times by its parent";
  }
  for (int i = 1; i <= selections; ++i) {
    // 0 means that no menu offers the selection, 2 or more that it appears in several places.
    EXPECT_EQ(listed[static_cast<size_t>(i)], 1) << "selection " << i << " is listed " << listed[static_cast<size_t>(i)] << " times";
  }
}

}  // namespace quendril::testing
