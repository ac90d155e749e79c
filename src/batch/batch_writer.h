// WriteBatchFile: the prologue, the chosen block and the epilogue, copied
// from a menu file into its output batch file.
#pragma once

#include <string>

namespace quendril {

/// Writes the output batch file of menu file `file_index` for the block that
/// starts at `line`; ends the program when the line is not in the file.
void WriteBatchFile(int file_index, const std::string& line);

}  // namespace quendril
