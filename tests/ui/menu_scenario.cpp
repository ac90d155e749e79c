// Helpers for the interaction tests.
#include "ui/menu_scenario.h"

#include <cstdio>

#include "core/random.h"
#include "screen/desktop.h"
#include "screen/menu_window.h"
#include "ui/menu_loop.h"
#include "ui/status_panel.h"

namespace quendril::testing {

std::vector<std::string> Times(const std::string& key, int count) {
  return std::vector<std::string>(static_cast<size_t>(count), key);
}

std::vector<std::string> Keys(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

int MenuModel::Selection(const std::string& label, const std::string& note) {
  int entry = ++gStore.selectionCount;
  gStore.selections[static_cast<size_t>(entry)].path = label;
  gStore.selections[static_cast<size_t>(entry)].note = note;
  gStore.selections[static_cast<size_t>(entry)].fileIndex = 1;
  return entry;
}

int MenuModel::MenuName(const std::string& name) {
  int entry = gStore.selectionCount + 1;
  while (!gStore.selections[static_cast<size_t>(entry)].path.empty()) ++entry;
  gStore.selections[static_cast<size_t>(entry)].path = "\x11" + name + "\x10";
  return entry;
}

int MenuModel::AddMenu(int namingEntry, int parent, const std::vector<int>& items) {
  int number = ++gStore.menuCount;
  Menu& menu = gStore.menus[static_cast<size_t>(number)];
  menu.namingEntry = namingEntry;
  menu.parentMenu = parent;
  menu.itemCount = static_cast<int>(items.size());
  for (size_t i = 0; i < items.size(); ++i) menu.items[i + 1] = items[i];
  return number;
}

void MenuModel::Flat(int count) {
  MenuModel model;
  std::vector<int> items;
  for (int i = 1; i <= count; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "Item %02d", i);
    items.push_back(model.Selection(label));
  }
  gStore.fileCount = 1;
  gStore.selections[0].path = "Main Menu";
  model.AddMenu(0, 0, items);
}

void MenuLoopTest::TearDown() {
  SetFreeMemoryMeasure(nullptr);
  QuendrilTest::TearDown();
}

void MenuLoopTest::StartScreen() {
  gStore.screenImage.assign(static_cast<size_t>(gSettings.rows) + 1, std::string());
  if (gStore.selections[0].path.empty()) gStore.selections[0].path = "Main Menu";
  DrawDesktop();
  gStore.depth = 0;
  gStore.currentMenu = 1;
  OpenMenuWindow();
  ListMenuItems();
}

bool MenuLoopTest::RunLoop(const std::vector<LoopStep>& steps) {
  size_t next = 0;
  bool leaving = false;
  auto feed = [&](size_t i) {
    console_->Type(steps[i].keys);
    if (steps[i].mouse) steps[i].mouse();
  };
  if (!steps.empty()) feed(0);
  console_->on_idle = [&]() -> bool {
    if (leaving) return false;
    if (next < steps.size()) {
      if (steps[next].check) steps[next].check();
      ++next;
      if (next < steps.size()) {
        feed(next);
        return true;
      }
    }
    leaving = true;
    gSettings.noEscape = false;
    console_->Type(Times(kEsc, gStore.depth));
    return true;
  };
  RunMenuLoop();
  console_->on_idle = nullptr;
  return leaving;
}

std::string MenuLoopTest::Padded(const std::string& label) {
  std::string text = label;
  text.resize(static_cast<size_t>(Top().width), ' ');
  return text;
}

std::string MenuLoopTest::ItemRow(int a) {
  const MenuWindow& w = Top();
  return console_->RowBytes(w.topRow + 3 + a, w.leftColumn + 2, w.leftColumn + 1 + w.width);
}

void MenuLoopTest::ExpectBarOnCursor() {
  const MenuWindow& w = Top();
  const std::string bar = "0/7x" + std::to_string(w.width);
  const std::string normal = "7/0x" + std::to_string(w.width);
  for (int a = 0; a < 10; ++a) {
    const bool on = a == w.cursorItem - w.topItem;
    EXPECT_EQ(console_->ColourRuns(w.topRow + 3 + a, w.leftColumn + 2, w.leftColumn + 1 + w.width),
              on ? bar : normal)
        << "item row " << a;
  }
}

}  // namespace quendril::testing
