// The window stack's three operations: open, list and close a menu window.
#pragma once

#include "core/display_text.h"

namespace quendril {

/// Pushes and draws a window for the current menu (raises 9 at the 21st),
/// one frame per frame row and one for the shadow; the item rows stay blank.
void OpenMenuWindow();
/// Writes the ten item rows of the top window from its top item on, in 7 on 0.
/// The caller flushes, together with the highlight bar it draws next.
void ListMenuItems();
/// Restores the screen under the top window row by row, pops it, and returns to the parent menu.
void CloseMenuWindow();

/// Draws every open window again, at once and bottom first, each where it
/// was when it still fits on the screen and otherwise moved in just far
/// enough (FitWindowPlace), with its items from its top item on: the screen
/// laid out again after a resize, over a desktop just drawn.
void RedrawMenuWindows();

/// A window's top row and left column.
struct WindowPlace {
  int topRow = 0;
  int leftColumn = 0;
  bool operator==(const WindowPlace&) const = default;
};
/// Where a window of inner width `width` at `place` goes on a screen of
/// `rows` by `cols`: where it is when its frame and shadow fit between the
/// header box and the note line and inside the columns; otherwise moved in
/// just far enough to fit (to the right edge's last column, and up to the
/// row below the header box).
WindowPlace FitWindowPlace(WindowPlace place, int width, int rows, int cols);

/// The label of menu `menu` (the title for the root), as its window shows it.
DisplayText MenuLabel(int menu);
/// The widest label a window can show on this screen; longer ones are cut to it.
int MaxWindowWidth();

}  // namespace quendril
