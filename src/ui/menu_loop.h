// RunMenuLoop: the main loop, its key table and navigation.
#pragma once

namespace quendril {

/// Runs the menus until a selection or function key ran, the user left, or
/// (with QUENDRIL_IDLE_TIMEOUT set to N > 0, core/idle_timeout.h) no key came
/// for N seconds.
void RunMenuLoop();
/// The main loop's error signal: 300 Hz for 0.4 ticks.
void Beep();
/// Opens the submenu under the highlight of the top window.
void OpenSubmenu();

}  // namespace quendril
