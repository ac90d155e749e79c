// The window stack's three operations: open, list and close a menu window.
#pragma once

namespace quendril {

/// Pushes and draws a window for the current menu (raises 9 at the 21st).
void OpenMenuWindow();
/// Writes the ten item rows of the top window from its top item on.
void ListMenuItems();
/// Restores the screen under the top window, pops it, and returns to the parent menu.
void CloseMenuWindow();

}  // namespace quendril
