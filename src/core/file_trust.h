// Whether a menu file may be trusted: by its owner and mode, and by the way
// to it, since another user's symbolic link in a shared directory (as /tmp)
// can point anywhere.
#pragma once

#include <string>

namespace quendril {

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

}  // namespace quendril
