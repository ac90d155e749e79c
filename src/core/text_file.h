// Sequential text files by the DOS names the system thinks in. This layer is
// the one place where DOS names meet the Unix file system: "\" and "/" both
// separate directories, each component is matched without regard to the case
// of a..z (an exact match wins; among several case variants the first in byte
// order), a drive letter X: maps to the directory in QUENDRIL_DRIVE_X, and a
// created file keeps its given name unless a case variant already exists.
// Failures go to the error trap with the system's error numbers.
#pragma once

#include <cstddef>
#include <cstdint>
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
void CloseTextFile(int file);
/// Closes every open file (every end of the program calls this).
void CloseAllTextFiles();

/// Why a file with this owner and mode may not be trusted as a menu file of
/// the user `user`: one owned by neither that user nor root, or one that
/// every user can write, could have been written by anyone. Empty when the
/// file may be trusted.
std::string DistrustReason(unsigned owner, unsigned mode, unsigned user);
/// The same for the file that the DOS name `name` opens, as this process's
/// user; empty when it may be trusted or does not exist (the open reports that).
/// A file reached through a symbolic link of another user (neither this user
/// nor root) that lies in a directory every user can write with the sticky
/// bit (as /tmp) is not trusted either, whatever the link points at.
std::string MenuFileDistrust(const std::string& name);
/// The same for an open input file, judged by what was opened, so that a
/// file swapped after the check cannot pass it, and by the way to it at the
/// open, as MenuFileDistrust.
std::string TextFileDistrust(int file);

/// Opens the private file at the Unix path `path` (the report that a calling
/// script made for this run) for output and empties it. Only a regular file
/// of this user that no other user can write is opened, never through a
/// symbolic link; otherwise returns 0 and sets `reason`. The file stays
/// pending until CommitTextFile: every other end of it (CloseTextFile,
/// CloseAllTextFiles) empties it again, so that nothing half-written remains.
int OpenPrivateOutput(const std::string& path, std::string& reason);
/// Opens the output batch file `name` for writing it whole (`append` false)
/// or adding to its end. A replaced file is written as a new file beside it
/// (made only where no file has that name, with the old file's permissions,
/// or the mode the umask gives where there was none) and takes the old one's
/// name at CommitTextFile, in one step; an appended file is cut back to its
/// old length, or removed when this made it, unless it is committed. So every
/// other end leaves the old file as it was, or none, never a partial one. A
/// character device or a pipe is written as it is. Refused: a symbolic link
/// (never followed), a regular file that belongs to another user or that
/// every user can write, a pipe of neither this user nor root, and appending
/// to a file with a second name (a hard link). On every failure, refused or
/// not (the trap has the system's error number of the latter, with `name`), returns 0 with
/// `why` saying it in words, as "the directory does not exist". `offset` is
/// set to where the new lines begin (the old length when appending).
int OpenBatchOutput(const std::string& name, bool append, std::uintmax_t& offset, std::string& why);
/// Undoes every pending output's changes at once; safe inside a signal
/// handler, for a signal that ends the program.
void UndoOutputsOnSignal();
/// Writes `bytes` as they are; failures as WriteTextLine.
void WriteTextBytes(int file, const std::string& bytes);
/// Completes and closes a pending output file; false, with `why` saying the
/// cause in words and the file's changes undone, when the last step fails.
bool CommitTextFile(int file, std::string& why);

/// The Unix path that a DOS name opens; `creating` allows the last component
/// not to exist yet. Returns an empty path and sets `error` when it cannot
/// be resolved (53 file not found, 76 path not found or unmapped drive, 64 bad name).
std::string ResolveDosName(const std::string& name, bool creating, int& error);

/// The base name of a file name: the text after its last "\" or "/".
std::string BaseNameOf(const std::string& name);
/// The 1-based position of the last directory separator ("\" or "/"); 0 when none.
int LastPathSeparator(const std::string& name);

/// A drive letter X maps to the directory named by the environment variable
/// kDriveVariablePrefix + X (capital X); an unmapped drive is path not found.
constexpr const char* kDriveVariablePrefix = "QUENDRIL_DRIVE_";

/// The platform's separator between the fields of PATH.
constexpr char kPathListSeparator = ':';

}  // namespace quendril
