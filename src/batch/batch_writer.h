// WriteBatchFile: the prologue, the chosen block and the epilogue, copied
// from a menu file into its output batch file, and the report that tells a
// calling script which file this run wrote.
#pragma once

#include <string>

namespace quendril {

/// Writes the output batch file of menu file `file_index` for the block that
/// starts at `line`; ends the program when the line is not in the file.
void WriteBatchFile(int file_index, const std::string& line);

/// The environment variable a calling script sets to the name of a file in
/// which WriteBatchFile then reports what it wrote: the byte offset at which
/// this run's lines begin, a line end, the absolute path of the batch file
/// and a line end. Nothing is reported when no batch file was written.
inline constexpr const char* kReportVariable = "QUENDRIL_REPORT";

}  // namespace quendril
