// The mouse: switching it on and turning its motion and buttons into keys.
#pragma once

#include <string>

namespace quendril {

/// Switches the mouse on (the mouse directive).
void MouseSetUp();
/// One poll of the mouse: sets `key` to empty, Up, Down, Enter or Escape.
void MouseToKey(std::string& key);

}  // namespace quendril
