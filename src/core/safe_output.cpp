// Outputs that never stay half-written: each is pending from its open until
// it is committed, and what undoes it (cut an appended file back, remove a
// file made) is kept where a signal handler can run it. The output batch
// file is replaced in one step by a new file made beside it.
#include "core/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>

#include "core/error_trap.h"
#include "core/open_files.h"
#include "core/signal_mask.h"

namespace quendril {

namespace {

// A failure in the words that messages show: the trap's number of a name
// that could not be resolved, or the system's errno.
std::string ReasonForResolveError(int number) {
  switch (number) {
    case kErrPathNotFound: return "the directory does not exist";
    case kErrFileNotFound: return "the file does not exist";
    case kErrBadFileName:
    case kErrBadFileNumber: return "the name is not valid";
    case kErrAccess: return "access is denied";
    case kErrFileAlreadyOpen: return "the file is already open";
    case kErrDiskNotReady: return "the disk is not ready";
    default: return "error " + std::to_string(number);
  }
}

std::string ReasonForErrno(int error_number) {
  switch (error_number) {
    case 0: return "it cannot be opened";
    case ENOENT:
    case ENOTDIR: return "the directory does not exist";
    case EACCES:
    case EPERM: return "permission denied";
    case EROFS: return "the file system is read-only";
    case EISDIR: return "it is a directory";
    case ENAMETOOLONG: return "the name is too long";
    default: return std::strerror(error_number);
  }
}

// What undoes a pending output, kept where a signal handler can reach it:
// plain data only, each slot's `active` set last and cleared first.
struct PendingUndo {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  bool truncate = false;  // cut the file back to `length`
  off_t length = 0;
  char remove[PATH_MAX] = {};  // a file this program made, removed while it is still the same file
  dev_t device = 0;
  ino_t inode = 0;
};
PendingUndo pending_undo[4];

// Undoes what `undo` describes; async-signal-safe.
void RunUndo(PendingUndo& undo) {
  if (!undo.active) return;
  undo.active = 0;
  if (undo.truncate) {
    while (ftruncate(undo.fd, undo.length) != 0 && errno == EINTR) {
    }
  }
  struct stat info;
  if (undo.remove[0] != '\0' && lstat(undo.remove, &info) == 0 && info.st_dev == undo.device &&
      info.st_ino == undo.inode) {
    unlink(undo.remove);
  }
}

// Makes `file` pending: until it is committed, every end undoes it by
// cutting it back to `length` (when `truncate`) and removing `remove`.
bool MarkPending(OpenFile& file, bool truncate, off_t length, const std::string& remove) {
  struct stat info;
  if (fstat(file.fd, &info) != 0 || remove.size() >= PATH_MAX) return false;
  for (size_t slot = 0; slot < std::size(pending_undo); ++slot) {
    PendingUndo& undo = pending_undo[slot];
    if (undo.active) continue;
    undo.fd = file.fd;
    undo.truncate = truncate;
    undo.length = length;
    std::memcpy(undo.remove, remove.c_str(), remove.size() + 1);
    undo.device = info.st_dev;
    undo.inode = info.st_ino;
    undo.active = 1;
    file.pending = static_cast<int>(slot);
    return true;
  }
  return false;
}

// A pending output is complete: nothing undoes it any more.
void KeepPending(OpenFile& file) {
  if (file.pending < 0) return;
  pending_undo[static_cast<size_t>(file.pending)].active = 0;
  file.pending = -1;
}

// The number of an open output file that is undone unless committed.
int AddPendingOutput(int fd, const std::string& name, bool truncate, off_t length, const std::string& remove,
                     const std::string& temp_path, const std::string& final_path) {
  int number = AddOpenFile(fd, FileMode::kOutput, name);
  OpenFile& file = *FindOpenFile(number);
  file.temp_path = temp_path;
  file.final_path = final_path;
  if (!MarkPending(file, truncate, length, remove)) {
    // Without a way to undo it, it is not written at all.
    if (!remove.empty()) unlink(remove.c_str());
    close(fd);
    EraseOpenFile(number);
    errno = EMFILE;
    return 0;
  }
  return number;
}

// Opens `path` with `flags`, never through a symbolic link and never waiting
// (a pipe that no program reads fails with ENXIO); -1 with errno otherwise.
int OpenNoFollow(const std::string& path, int flags, mode_t mode = 0666) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A new file beside `path`, made only if no file has its name, with the
// mode that the umask leaves of `mode`. Returns the descriptor, or -1.
int CreateBeside(const std::string& path, mode_t mode, std::string& made) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.size() > kComponentLimit - 10) base.resize(kComponentLimit - 10);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    if (getentropy(random, sizeof random) != 0) return -1;
    std::string suffix;
    for (unsigned char c : random) suffix += kLetters[c % (sizeof kLetters - 1)];
    made = directory + "." + base + "." + suffix;
    int fd = OpenNoFollow(made, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Why this user must not write into the existing regular file: one of
// another user, or one that every user can write, may be someone's trap.
std::string RefusalFor(const struct stat& info) {
  if (info.st_uid != geteuid()) return "it belongs to another user";
  if ((info.st_mode & S_IWOTH) != 0) return "every user can write it";
  return {};
}

// A pipe that another user made: anyone can make one in a shared directory
// and read what is written into it.
std::string PipeRefusalFor(const struct stat& info) {
  if (S_ISFIFO(info.st_mode) && info.st_uid != geteuid() && info.st_uid != 0) return "it belongs to another user";
  return {};
}

// The new file that replaces `old` (when it exists) takes its permissions,
// so that a private batch file stays private, and its group where this
// user may give it; in another group it keeps no group permissions.
void KeepPermissions(int fd, const struct stat& old) {
  struct stat info;
  if (fstat(fd, &info) != 0) return;
  mode_t mode = old.st_mode & 0777;
  if (info.st_gid != old.st_gid && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) mode &= ~S_IRWXG;
  fchmod(fd, mode);
}

}  // namespace

void UndoPending(OpenFile& file) {
  if (file.pending < 0) return;
  const auto held = SignalsHeldBack::All();  // a handler never finds it half undone
  RunUndo(pending_undo[static_cast<size_t>(file.pending)]);
  file.pending = -1;
}

int OpenPrivateOutput(const std::string& path, std::string& reason) {
  int fd = OpenNoFollow(path, O_WRONLY);
  if (fd < 0) {
    reason = errno == ELOOP    ? "it is a symbolic link"
             : errno == EISDIR ? "it is not a regular file"
                               : std::strerror(errno);
    return 0;
  }
  struct stat info;
  reason.clear();
  if (fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    reason = "it is not a regular file";
  } else if (info.st_uid != geteuid()) {
    reason = "it is owned by another user";
  } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    reason = "other users can write it";
  } else if (ftruncate(fd, 0) != 0) {
    reason = std::strerror(errno);
  }
  if (!reason.empty()) {
    close(fd);
    return 0;
  }
  return AddPendingOutput(fd, path, true, 0, {}, {}, {});
}

int OpenBatchOutput(const std::string& name, bool append, std::uintmax_t& offset, std::string& why) {
  offset = 0;
  why.clear();
  std::string& refusal = why;
  int error = 0, listing_cause = 0;
  std::string path = ResolveName(name, true, error, listing_cause);
  auto fail = [&why, &name, &path](int cause) {
    why = ReasonForErrno(cause);
    // Nothing named so in a directory that exists: the directory takes no
    // new file (as /proc), or it went away just now.
    const size_t slash = path.rfind('/');
    if ((cause == ENOENT || cause == ENOTDIR) &&
        IsDirectory(slash == std::string::npos ? "" : path.substr(0, slash + 1))) {
      why = "no new file can be made in its directory";
    }
    OnFileError(ErrorFromErrno(cause), name);
    errno = cause;
    return 0;
  };
  if (error != 0) {
    why = error == kErrTooManyFiles ? std::strerror(listing_cause) : ReasonForResolveError(error);
    OnRuntimeError(error);
    errno = error == kErrTooManyFiles   ? listing_cause
            : error == kErrBadFileName  ? EINVAL
            : error == kErrPathNotFound ? ENOTDIR
                                        : ENOENT;
    return 0;
  }
  struct stat before;
  bool exists = lstat(path.c_str(), &before) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists) {
    if (S_ISLNK(before.st_mode)) {
      refusal = "it is a symbolic link";
      return 0;
    }
    if (S_ISDIR(before.st_mode)) return fail(EISDIR);
    if (S_ISCHR(before.st_mode) || S_ISFIFO(before.st_mode)) {
      // A device or a pipe is written as it is, never replaced or cut back.
      refusal = PipeRefusalFor(before);
      if (!refusal.empty()) return 0;
      int fd = OpenNoFollow(path, O_WRONLY | (append ? O_APPEND : 0));
      if (fd < 0 && errno == ENXIO && S_ISFIFO(before.st_mode)) {
        refusal = "it is a pipe that no program reads";  // the open does not wait for one
        return 0;
      }
      if (fd < 0) return fail(errno);
      struct stat info;
      if (fstat(fd, &info) != 0 || (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode))) {
        close(fd);
        return fail(EACCES);
      }
      refusal = PipeRefusalFor(info);
      if (!refusal.empty()) {
        close(fd);
        return 0;
      }
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return AddOpenFile(fd, FileMode::kOutput, name);
    }
    if (!S_ISREG(before.st_mode)) return fail(EACCES);
    refusal = RefusalFor(before);
    if (!refusal.empty()) return 0;
  }

  if (!append) {
    std::string temp;
    // Made with no permission the old file lacks, before a byte is in it.
    const auto held = SignalsHeldBack::All();  // a handler finds the file not made yet or known to its undo
    int fd = CreateBeside(path, exists ? before.st_mode & 0777 : 0666, temp);
    if (fd < 0) return fail(errno);
    if (exists) KeepPermissions(fd, before);
    int number = AddPendingOutput(fd, name, false, 0, temp, temp, path);
    return number != 0 ? number : fail(errno);
  }
  if (!exists) {
    const auto held = SignalsHeldBack::All();  // a handler finds the file not made yet or known to its undo
    int fd = OpenNoFollow(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST) {
      refusal = "another file took its name while it was being made";
      return 0;
    }
    if (fd < 0) return fail(errno);
    int number = AddPendingOutput(fd, name, true, 0, path, {}, {});
    return number != 0 ? number : fail(errno);
  }
  int fd = OpenNoFollow(path, O_WRONLY | O_APPEND);
  if (fd < 0) return fail(errno == ELOOP ? EACCES : errno);
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_dev != before.st_dev || info.st_ino != before.st_ino || !S_ISREG(info.st_mode)) {
    close(fd);
    refusal = "another file took its name while it was being opened";
    return 0;
  }
  refusal = RefusalFor(info);
  // Lines appended through a second name would go into that other file.
  if (refusal.empty() && info.st_nlink > 1) refusal = "it has another name, a hard link";
  if (!refusal.empty()) {
    close(fd);
    return 0;
  }
  offset = static_cast<std::uintmax_t>(info.st_size);
  int number = AddPendingOutput(fd, name, true, info.st_size, {}, {}, {});
  return number != 0 ? number : fail(errno);
}

bool CommitTextFile(int file, std::string& why) {
  why.clear();
  OpenFile* found = FindOpenFile(file);
  if (found == nullptr) {
    why = ReasonForErrno(EBADF);
    errno = EBADF;
    return false;
  }
  OpenFile& open = *found;
  // A write that did not fit may show only now, at the flush or the close.
  bool ok = fsync(open.fd) == 0 || errno == EINVAL || errno == EROFS;
  if (ok && !open.temp_path.empty()) {
    ok = close(open.fd) == 0;
    open.fd = -1;
    // The complete new file takes the old one's name in one step.
    ok = ok && rename(open.temp_path.c_str(), open.final_path.c_str()) == 0;
  }
  int saved = errno;
  if (ok) KeepPending(open);
  UndoPending(open);
  if (open.fd >= 0) close(open.fd);
  EraseOpenFile(file);
  if (!ok) why = ReasonForErrno(saved);
  errno = saved;
  return ok;
}

void UndoOutputsOnSignal() {
  for (PendingUndo& undo : pending_undo) RunUndo(undo);
}

}  // namespace quendril
