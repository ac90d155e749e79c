// Internal to the file layer (text_file, dos_names, file_trust, safe_output
// in src/core): the table of open files and the few helpers that those files
// share. Nothing outside them includes this; callers use their headers.
#pragma once

#include <sys/stat.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <string>

#include "core/text_file.h"

namespace quendril {

/// The longest component of a Unix path.
constexpr size_t kComponentLimit = NAME_MAX;
/// A position in a read-ahead not searched for yet.
constexpr size_t kUnknown = static_cast<size_t>(-1);

struct OpenFile {
  int fd = -1;
  FileMode mode = FileMode::kInput;
  std::string name;       // as the program named it, for messages
  struct stat info {};    // the file as it was opened
  std::string distrust;   // an input: why the way to it at the open may not be trusted
  int pending = -1;       // the slot of an output whose changes are undone unless committed
  std::string temp_path;  // a replacing output: the new file, renamed over final_path
  std::string final_path;
  std::unique_ptr<char[]> buffer;  // read-ahead of an input file
  size_t start = 0;                // next unread byte in buffer
  size_t end = 0;                  // bytes held in buffer
  bool ended = false;              // end of data, a Ctrl-Z, or a failed read
  bool whole = false;              // buffer holds the whole file: no read is left to make
  // Where in buffer the next LF, CR and Ctrl-Z stand (kUnknown after a refill).
  size_t next_lf = kUnknown, next_cr = kUnknown, next_ctrl_z = kUnknown;
};

/// Enters the descriptor `fd`, opened in `mode` for the file the program
/// calls `name` and found at the open as `info` (an input's; an output
/// needs none), in the table; returns its new file number.
int AddOpenFile(int fd, FileMode mode, const std::string& name, const struct stat& info = {});
/// The open file numbered `file` when it is open for input (`for_input`) or
/// for output (otherwise); nullptr when not.
OpenFile* FindOpenFile(int file, bool for_input);
/// The open file numbered `file`, whatever its mode; nullptr when not open.
OpenFile* FindOpenFile(int file);
/// Takes the file numbered `file` out of the table, closing nothing.
void EraseOpenFile(int file);

/// ResolveDosName; for error 67 (no descriptor free to list a directory)
/// `cause` holds the system's error number.
std::string ResolveName(const std::string& name, bool creating, int& error, int& cause);
/// True when `path` names a directory (the current one when empty).
bool IsDirectory(const std::string& path);

/// Why the input just opened from `path`, found at the open as `opened`, may
/// not be trusted for the way to it: another user's symbolic link in a shared
/// directory on the way (core/file_trust.h), or a name that no longer leads
/// to it, as when a link was swapped for a file during the open. Empty when
/// it may be trusted.
std::string WayDistrust(const std::string& path, const struct stat& opened);

/// Undoes a pending output's changes (core/safe_output.h); the descriptor
/// stays open. Does nothing for a file that is not pending.
void UndoPending(OpenFile& file);

}  // namespace quendril
