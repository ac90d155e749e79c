// The mouse: switching it on and turning its motion and buttons into keys.
#pragma once

#include "core/key.h"

namespace quendril {

/// Switches the mouse on (the mouse directive).
void MouseSetUp();
/// One poll of the mouse: sets `key` to no key, Up, Down, Enter or Escape.
void MouseToKey(Key& key);

}  // namespace quendril
