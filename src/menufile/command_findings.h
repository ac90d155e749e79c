// What `quendril --check` says about a menu file's command lines: a
// directive or selection line that a tab before it makes a command line, and
// programs that let the user of a kiosk start a shell.
#pragma once

#include <string>
#include <string_view>

#include "core/display_text.h"

namespace quendril {

/// Notes the findings of one command line of the file being read, as it
/// stands in the file (`raw`, shown in `encoding`); `runs` tells whether it
/// lies in a block that a choice copies into the batch file.
void CheckCommandLine(const std::string& raw, TextEncoding encoding, bool runs);

/// The first program of a shell command line that lets its user start a
/// shell, as written (its base name); empty when there is none.
std::string ShellOpeningProgram(std::string_view command);

}  // namespace quendril
