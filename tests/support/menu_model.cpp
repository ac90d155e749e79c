// MenuModel over the store, checked by the tree's invariants at its end.
#include "support/menu_model.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/store.h"
#include "support/tree_invariants.h"

namespace quendril::testing {

// Writes a menu tree straight into the global store, where it outlives the model, and checks it on
// destruction. Selections take the entries from 1 to selectionCount and menu names the entries
// after them, so all selections must be added before the first menu name. Menus refer to both
// kinds by the entry numbers that Selection and MenuName return.
MenuModel::~MenuModel() {
  if (gStore.menuCount > 0 && unchecked_.empty()) ExpectTreeInvariants();
}

void MenuModel::Title(const std::string& title) {
  gSettings.title = DisplayText::FromCp437(title);
  gStore.selections[0].path = gSettings.title;
}

int MenuModel::Selection(const std::string& label, const std::string& note, const std::string& fullPath) {
  int entry = ++gStore.selectionCount;
  quendril::Selection& selection = gStore.selections[static_cast<size_t>(entry)];
  selection.path = DisplayText::FromCp437(label);
  selection.note = DisplayText::FromCp437(note);
  selection.fileIndex = 1;
  selection.fullPath = fullPath.empty() ? "\\" + label : fullPath;
  return entry;
}

int MenuModel::MenuName(const std::string& name) {
  // Menu names do not raise selectionCount, so the search runs past those already there. With 3
  // selections and one menu name, the next name gets entry 5.
  int entry = gStore.selectionCount + 1;
  while (!gStore.selections[static_cast<size_t>(entry)].path.empty()) ++entry;
  gStore.selections[static_cast<size_t>(entry)].path = "\x11" + DisplayText::FromCp437(name) + "\x10";
  return entry;
}

int MenuModel::AddMenu(int namingEntry, int parent, const std::vector<int>& items) {
  int number = ++gStore.menuCount;
  // Fills entry 0 only if Title has not done so; the tree check wants it equal to the settings'
  // title.
  if (number == 1 && gStore.selections[0].path.empty()) {
    gStore.selections[0].path = gSettings.title;  // the root's title
  }
  Menu& menu = gStore.menus[static_cast<size_t>(number)];
  menu.namingEntry = namingEntry;
  menu.parentMenu = parent;
  menu.itemCount = static_cast<int>(items.size());
  // The store counts items from 1, so items[0] goes to slot 1.
  for (size_t i = 0; i < items.size(); ++i) menu.items[i + 1] = items[i];
  return number;
}

void MenuModel::Flat(int count) {
  // This local model goes at the end of the function, so the tree is checked once the menu is in
  // place.
  MenuModel model;
  std::vector<int> items;
  for (int i = 1; i <= count; ++i) {
    char label[16];
    // Two digits keep "Item 02" ahead of "Item 10", as the check wants items in label order.
    std::snprintf(label, sizeof label, "Item %02d", i);
    items.push_back(model.Selection(label));
  }
  gStore.fileCount = 1;
  model.AddMenu(0, 0, items);
}

}  // namespace quendril::testing
