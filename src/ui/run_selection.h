// Running the highlighted selection or a function key.
#pragma once

#include <string>

#include "core/display_text.h"

namespace quendril {

/// Runs the highlighted selection; false when its password was refused.
bool RunSelection();
/// Runs function key 1..10; false when the key is not defined.
bool RunFunctionKey(int key);
/// Asks for a selection's password on the note line; true when it matched
/// by the rule of the file it was read from (PasswordMatches).
bool AskSelectionPassword(const DisplayText& password, TextEncoding encoding = TextEncoding::kCp437);

/// The selection line of the highlighted item, rebuilt from the labels of the
/// cursor items of the open windows (submenu labels without their triangles).
std::string RebuildSelectionLine();
/// The line that starts `selection`'s block in its menu file: "*" and the full
/// path as loaded; the rebuilt line when no full path was kept.
std::string SelectionLine(int selection);

}  // namespace quendril
