// Helpers for the interaction tests.
#include "ui/menu_scenario.h"

#include <cstdio>

#include "core/random.h"
#include "screen/desktop.h"
#include "screen/menu_window.h"
#include "ui/menu_loop.h"
#include "ui/status_panel.h"

namespace quendril::testing {

void MenuLoopTest::TearDown() {
  // A measure installed by one test must not carry over into the next.
  SetFreeMemoryMeasure(nullptr);
  QuendrilTest::TearDown();
}

// Depth and current menu are reset before the window opens, so that it is the root's. With 25 rows
// the image gets 26 entries, and rows 1 to 25 index it directly.
void MenuLoopTest::StartScreen() {
  gStore.screenImage.assign(static_cast<size_t>(gSettings.rows) + 1, DisplayText());
  if (gStore.selections[0].path.empty()) gStore.selections[0].path = "Main Menu";
  DrawDesktop();
  gStore.depth = 0;
  gStore.currentMenu = 1;
  OpenMenuWindow();
  ListMenuItems();
}

// Step 0 is fed before the loop starts. With two steps, the first wait checks step 0 and feeds
// step 1; the second checks step 1 and goes on to the Escapes.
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
    // A test may have forbidden Escape, which would keep the loop from ending. One Escape is typed
    // per open window, two at depth 2.
    gSettings.noEscape = false;
    console_->Type(Times(kEsc, gStore.depth));
    return true;
  };
  RunMenuLoop();
  // The hook refers to this function's locals, so it must not outlive the call.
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
    // With topItem 3 and cursorItem 5 the bar belongs on row 2.
    const bool on = a == w.cursorItem - w.topItem;
    EXPECT_EQ(console_->ColourRuns(w.topRow + 3 + a, w.leftColumn + 2, w.leftColumn + 1 + w.width),
              on ? bar : normal)
        << "item row " << a;
  }
}

}  // namespace quendril::testing
