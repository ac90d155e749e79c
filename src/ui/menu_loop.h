// RunMenuLoop: the main loop, its key table and navigation.
#pragma once

namespace quendril {

/// Runs the menus until a selection or function key ran or the user left.
void RunMenuLoop();
/// The main loop's error signal: 300 Hz for 0.4 ticks.
void Beep();
/// Opens the submenu under the highlight of the top window.
void OpenSubmenu();

}  // namespace quendril
