// WriteBatchFile: the prologue, the chosen block and the epilogue, copied
// from a menu file into its output batch file, and the report that tells a
// calling script which file this run wrote.
#pragma once

#include <optional>
#include <string>

namespace quendril {

/// Writes the output batch file of menu file `file_index` for the block that
/// starts at `line`; ends the program when the line is not in the file.
/// `choice` names the choice in the report (`line` when empty); `place`, when
/// given, goes into the report's head as its place line.
void WriteBatchFile(int file_index, const std::string& line, const std::string& choice = {},
                    const std::optional<std::string>& place = std::nullopt);

/// The environment variable a calling script sets to the name of a private
/// file (its own, mode 0600) in which WriteBatchFile then reports what it
/// wrote, in lines ended by LF:
///     offset=<byte offset in the batch file where this run's lines begin>
///     batch=<absolute path of the batch file>
///     menufile=<absolute path of the menu file the choice came from>
///     choice=<the selection line, or F<n> for a function key>
///     names=<the names typed at the prompt for menu files>, only when asked
///     place=<the path of the highlighted item (ui/keep_place.h)>, only when given
///     <an empty line>
///     <exactly the bytes this run wrote into the batch file>
/// Each value is escaped so that it stays on its line: a backslash as "\\",
/// a control byte (below 32, and 127) as "\0" and three octal digits, the
/// form printf's %b reads back. So the first empty line always ends the head.
/// The report is left empty unless the whole batch file was written.
inline constexpr const char* kReportVariable = "QUENDRIL_REPORT";

}  // namespace quendril
