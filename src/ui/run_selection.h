// Running the highlighted selection or a function key.
#pragma once

#include <string>

namespace quendril {

/// Runs the highlighted selection; false when its password was refused.
bool RunSelection();
/// Runs function key 1..10; false when the key is not defined.
bool RunFunctionKey(int key);
/// Asks for a selection's password on the note line; true when it matched.
bool AskSelectionPassword(const std::string& password);

}  // namespace quendril
