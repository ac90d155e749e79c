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
#include "support/menu_model.h"

namespace quendril::testing {

/// Key texts used by the tests.
inline const std::string kUp = ExtendedKey(kScanUp);
inline const std::string kDown = ExtendedKey(kScanDown);
inline const std::string kPgUp = ExtendedKey(kScanPgUp);
inline const std::string kPgDn = ExtendedKey(kScanPgDn);
inline const std::string kHome = ExtendedKey(kScanHome);
inline const std::string kEnd = ExtendedKey(kScanEnd);
inline const std::string kLeft = ExtendedKey(kScanLeft);
inline const std::string kRight = ExtendedKey(kScanRight);
inline const std::string kEsc = "\x1b";
inline const std::string kEnter = "\r";

/// `count` copies of `key`.
std::vector<std::string> Times(const std::string& key, int count);
/// The keys of several lists, one after the other.
std::vector<std::string> Keys(std::initializer_list<std::vector<std::string>> parts);

/// What the loop does when it next waits: type keys and/or move the mouse;
/// `check` runs when the loop waits again after that input.
struct LoopStep {
  std::vector<std::string> keys;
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
