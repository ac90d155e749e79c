// Outputs that never stay half-written: the output batch file and the
// calling script's private report are pending from their open until they are
// committed, and every other end, a signal's included, undoes them.
#pragma once

#include <cstdint>
#include <string>

namespace quendril {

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
/// Completes and closes a pending output file; false, with `why` saying the
/// cause in words and the file's changes undone, when the last step fails.
bool CommitTextFile(int file, std::string& why);

}  // namespace quendril
