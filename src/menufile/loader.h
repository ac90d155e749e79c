// LoadMenuFiles: finds, reads and sorts every listed menu file.
#pragma once

#include <string>

namespace quendril {

/// Reads every listed menu file into the model and sorts the selections;
/// ends the program (with its message) when nothing could be loaded.
void LoadMenuFiles();
/// True when the named file can be opened for reading.
bool MenuFileExists(const std::string& name);
/// The 1-based position of the last `separator` in `text`; 0 when none.
int LastSeparator(const std::string& text, char separator);

}  // namespace quendril
