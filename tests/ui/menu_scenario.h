// Helpers for the interaction tests: a menu model built by hand as the tree
// builder leaves it, a drawn screen with the root window, and runs of the
// main loop driven step by step from the console's idle hook.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/store.h"
#include "core/console.h"
#include "support/fixture.h"
#include "support/keys.h"
#include "support/menu_model.h"

namespace quendril::testing {

/// What the loop does when it next waits: type keys and/or move the mouse;
/// `check` runs when the loop waits again after that input.
struct LoopStep {
  std::vector<Key> keys;
  std::function<void()> check;
  std::function<void()> mouse;
};

class MenuLoopTest : public QuendrilTest {
 protected:
  void TearDown() override;
  /// Sizes the screen image, draws the desktop and opens and lists the root window.
  void StartScreen();
  /// Runs the main loop through `steps`, then leaves it with Escapes.
  /// Returns false when the loop ended before every step had run.
  bool RunLoop(const std::vector<LoopStep>& steps);
  MenuWindow& Top() { return gStore.windows[static_cast<size_t>(gStore.depth)]; }
  /// Checks that the top window's highlight bar stands on its cursor item
  /// and that every other item row of the window is in normal colours.
  void ExpectBarOnCursor();
  /// The padded text of item row `a` (0..9) of the top window.
  std::string ItemRow(int a);
  std::string Padded(const std::string& label);
};

}  // namespace quendril::testing
