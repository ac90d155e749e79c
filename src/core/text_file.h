// Sequential text files by the DOS names the system thinks in: open (the
// names resolved as core/dos_names.h says), read a line (CR LF or LF, a
// Ctrl-Z ends the file, no line past kTextLineLimit), write a line with CR LF
// so that every failure shows at the write that caused it, close one, close
// all. Failures go to the error trap with the system's error numbers.
#pragma once

#include <cstddef>
#include <string>

#include "core/display_text.h"

namespace quendril {

enum class FileMode { kInput, kOutput, kAppend };

/// The longest line that ReadTextLine keeps whole, in bytes.
inline constexpr size_t kTextLineLimit = 32767;

/// Why an open failed, as a value that later calls cannot change.
struct OpenFailure {
  bool missing = false;    // nothing has the name (or the name names no file)
  bool irregular = false;  // input refused for being no regular file (a FIFO, a device)
  int error = 0;           // the system's error number (errno)
  std::string reason;      // the cause in the system's words, as "Permission denied"
};

/// Opens the file `name` in `mode`. Returns a file number above 0, or 0 when
/// the open failed with an ignorable error (already handed to the trap).
/// Input comes only from regular files; anything else is an access error (75).
/// After a failed open errno holds the cause (EISDIR for a directory; ENOENT,
/// ENOTDIR or EINVAL when the name could not be resolved). Running out of
/// descriptors (EMFILE, ENFILE), also while the name is resolved, ends the
/// program with the system's reason and the name ("Too many open files:
/// M.MNU"): a file that could not be opened then is not a missing file.
int OpenTextFile(const std::string& name, FileMode mode);
/// The same, with the cause of a failed open in `failure` ("Not a regular
/// file" for input from a FIFO or a device).
int OpenTextFile(const std::string& name, FileMode mode, OpenFailure& failure);
/// Reads the next line (CR LF or LF ends it; a Ctrl-Z ends the file) into
/// `line`; a line longer than kTextLineLimit bytes keeps its first
/// kTextLineLimit. Returns false, leaving `line` unchanged, at the end of the
/// file or when the file is not open for input (error 52 to the trap).
bool ReadTextLine(int file, std::string& line);
/// The same; `cut` tells whether the line read was longer than kTextLineLimit.
bool ReadTextLine(int file, std::string& line, bool& cut);
/// Passes over the lines ahead that do not hold `mark`, as ReadTextLine would
/// read them one by one, and returns how many. It stops before a line that
/// holds `mark` or a Ctrl-Z, before the file's last line when no LF ends it,
/// and wherever a line runs past the read-ahead: ReadTextLine reads those.
size_t SkipLinesWithout(int file, char mark);
/// Reads a file just opened for input to its end (its Ctrl-Z, or its first
/// byte that is not UTF-8) and goes
/// back to its start: true when its bytes are valid UTF-8 and hold a byte
/// above 127 (core/display_text.h decides what that means for its reading).
bool TextFileIsUtf8(int file);
/// Removes a UTF-8 byte-order mark from the start of a file's first line
/// when the file is read as UTF-8 (a code page 437 file keeps its bytes).
void DropByteOrderMark(std::string& first_line, TextEncoding encoding);
/// True at the end of the file, and for a file that is not open.
bool TextFileEnded(int file);
/// Writes `line` followed by CR LF straight through to the file, so a failure
/// shows here: error 52 when the file is not open for output, 61 when the
/// disk is full, and the errno's number otherwise.
void WriteTextLine(int file, const std::string& line);
/// Writes `bytes` as they are; failures as WriteTextLine.
void WriteTextBytes(int file, const std::string& bytes);
/// Closes the file `file`, undoing a pending output (core/safe_output.h)
/// first; a number that is not open is ignored.
void CloseTextFile(int file);
/// Closes every open file (every end of the program calls this).
void CloseAllTextFiles();

}  // namespace quendril
