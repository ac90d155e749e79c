// The screen as layers that can be drawn again: the menu screen at the
// bottom, then each prompt over it (the status panel, a password box, the
// loader's prompts). When the console changes size, the waits for a key lay
// the screen out again by drawing every layer at the new size, bottom first;
// while the console is too small for the menu, they show what size it needs
// and wait. Also the colours and the screen an end message is written on.
#pragma once

#include <functional>

#include "core/console.h"

namespace quendril {

/// The smallest console the menu fits in: 80 columns; the header box, a full
/// menu window with its shadow, and the note and key rows need 22 rows.
constexpr int kMinRows = 22;
constexpr int kMinColumns = 80;

/// One layer of the screen while it lives: `draw` draws it again, whole, at
/// the size in gSettings, and leaves the cursor where its focus is. Layers
/// stack in the order they are made; the menu screen's layer (`menu_screen`)
/// draws the whole screen, desktop and windows, from nothing.
class ScreenLayer {
 public:
  explicit ScreenLayer(std::function<void()> draw, bool menu_screen = false);
  ~ScreenLayer();
  ScreenLayer(const ScreenLayer&) = delete;
  ScreenLayer& operator=(const ScreenLayer&) = delete;

 private:
  friend void DrawScreenLayers();
  friend bool MenuScreenUp();
  std::function<void()> draw_;
  bool menu_screen_;
  ScreenLayer* below_;
};

/// Draws every layer again, bottom first.
void DrawScreenLayers();
/// Whether the menu screen (the desktop) is up.
bool MenuScreenUp();

/// Called by a wait for a key when the console said its size changed
/// (TakeResize): takes the new size into gSettings and draws the layers at
/// it. While the console is smaller than kMinRows by kMinColumns, it shows
/// the size needed and the size now, drops every key and mouse click, and
/// waits for the next resize without using the processor; past
/// `deadline_ms` (IdleDeadline; 0 for none) the wait ends the run (IdleEnd).
void FollowConsoleSize(Console& console, long long deadline_ms);

/// When the console said its size changed (TakeResize), lays the screen out
/// again (FollowConsoleSize) and shows it; true then.
bool FollowAnyResize(Console& console, long long deadline_ms);

/// Readies the console for a message that ends the program, as for the exit
/// message: a screen cleared in the terminal's own colours, the cursor at
/// the top.
void PrepareEndMessage(Console& console);

}  // namespace quendril
