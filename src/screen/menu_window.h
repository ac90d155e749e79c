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

/// The label of menu `menu` (the title for the root), as its window shows it.
DisplayText MenuLabel(int menu);
/// The widest label a window can show on this screen; longer ones are cut to it.
int MaxWindowWidth();

}  // namespace quendril
