// The text-file layer: DOS names resolved on the Unix file system, sequential
// reading of DOS text files (CR LF or LF, Ctrl-Z at the end, no line past
// kLineLimit), and writing lines with CR LF so that every failure shows at
// the write that caused it. Every failure goes to the error trap.
#include "core/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "core/environment.h"
#include "core/error_trap.h"

namespace quendril {

namespace {

// A longer line keeps its first kLineLimit bytes; the rest of it is dropped.
constexpr size_t kLineLimit = kTextLineLimit;
constexpr size_t kReadChunk = 65536;
constexpr char kCtrlZ = 26;
constexpr size_t kComponentLimit = NAME_MAX;
constexpr size_t kUnknown = static_cast<size_t>(-1);

// A failure in the words that messages show: the trap's number of a name
// that could not be resolved, or the system's errno.
std::string ReasonForResolveError(int number) {
  switch (number) {
    case kErrPathNotFound: return "the directory does not exist";
    case kErrFileNotFound: return "the file does not exist";
    case kErrBadFileName: case kErrBadFileNumber: return "the name is not valid";
    case kErrAccess: return "access is denied";
    case kErrFileAlreadyOpen: return "the file is already open";
    case kErrDiskNotReady: return "the disk is not ready";
    default: return "error " + std::to_string(number);
  }
}

std::string ReasonForErrno(int error_number) {
  switch (error_number) {
    case 0: return "it cannot be opened";
    case ENOENT: case ENOTDIR: return "the directory does not exist";
    case EACCES: case EPERM: return "permission denied";
    case EROFS: return "the file system is read-only";
    case EISDIR: return "it is a directory";
    case ENAMETOOLONG: return "the name is too long";
    default: return std::strerror(error_number);
  }
}

struct OpenFile {
  int fd = -1;
  FileMode mode = FileMode::kInput;
  std::string name;          // as the program named it, for messages
  std::string distrust;      // an input: why the way to it at the open may not be trusted
  int pending = -1;          // the slot of an output whose changes are undone unless committed
  std::string temp_path;     // a replacing output: the new file, renamed over final_path
  std::string final_path;
  std::unique_ptr<char[]> buffer;  // read-ahead of an input file, kReadChunk bytes
  size_t start = 0;          // next unread byte in buffer
  size_t end = 0;            // bytes held in buffer
  bool ended = false;        // end of data, a Ctrl-Z, or a failed read
  // Where in buffer the next LF, CR and Ctrl-Z stand (kUnknown after a refill).
  size_t next_lf = kUnknown, next_cr = kUnknown, next_ctrl_z = kUnknown;
};

std::map<int, OpenFile> open_files;
int next_number = 1;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return b[i] == '\0';
}

std::string Join(const std::string& directory, const std::string& component) {
  if (directory.empty()) return component;
  if (directory.back() == '/') return directory + component;
  return directory + "/" + component;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry of `directory` that `component` names: the exact name when it
// exists (and is a directory where one is wanted), otherwise the first case
// variant in byte order. Empty when nothing matches. A directory that cannot
// be listed yields the component as given, so that the open reports why;
// when no descriptor was free for the listing, `cause` says so (EMFILE or
// ENFILE), since then nothing can be said about the name.
std::string FindComponent(const std::string& directory, const std::string& component, bool directory_wanted,
                          int& cause) {
  std::string exact = Join(directory, component);
  struct stat info;
  if (stat(exact.c_str(), &info) == 0 && (!directory_wanted || S_ISDIR(info.st_mode))) {
    return component;
  }
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr && (errno == EMFILE || errno == ENFILE)) cause = errno;
  if (listing == nullptr) return component;
  std::vector<std::string> variants;
  while (const dirent* entry = readdir(listing)) {
    if (!EqualIgnoringCase(component, entry->d_name)) continue;
    if (directory_wanted && !IsDirectory(Join(directory, entry->d_name))) continue;
    variants.emplace_back(entry->d_name);
  }
  closedir(listing);
  if (variants.empty()) return {};
  return *std::min_element(variants.begin(), variants.end());
}

// Refills the read-ahead when it is used up; false at the end of the data.
bool FillBuffer(OpenFile& file) {
  if (file.start < file.end) return true;
  if (file.ended) return false;
  if (!file.buffer) file.buffer.reset(new char[kReadChunk]);  // not zero-filled: read() fills it
  for (;;) {
    ssize_t got = read(file.fd, file.buffer.get(), kReadChunk);
    if (got > 0) {
      file.start = 0;
      file.end = static_cast<size_t>(got);
      file.next_lf = file.next_cr = file.next_ctrl_z = kUnknown;
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    file.ended = true;
    if (got < 0) OnRuntimeError(ErrorFromErrno(errno));
    return false;
  }
}

// Opens `path`; returns the descriptor or -1 with errno set, and `irregular`
// set when input was refused for not being a regular file. Non-blocking
// during the open so that a FIFO cannot hang the program.
int OpenDescriptor(const std::string& path, FileMode mode, bool& irregular) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case FileMode::kInput: flags |= O_RDONLY; break;
    case FileMode::kOutput: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case FileMode::kAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  // Menu files are read only from regular files (a directory, FIFO or device
  // would give no lines or never end); output may also go to a character
  // device or a FIFO, never to a directory or block device.
  bool usable = mode == FileMode::kInput
                    ? S_ISREG(info.st_mode)
                    : S_ISREG(info.st_mode) || S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
  if (!usable) {
    close(fd);
    irregular = !S_ISDIR(info.st_mode);
    errno = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
    return -1;
  }
  // O_NONBLOCK means nothing for regular files; devices and FIFOs get
  // ordinary blocking writes back.
  if (!S_ISREG(info.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// What undoes a pending output, kept where a signal handler can reach it:
// plain data only, each slot's `active` set last and cleared first.
struct PendingUndo {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  bool truncate = false;   // cut the file back to `length`
  off_t length = 0;
  char remove[PATH_MAX] = {};  // a file this program made, removed while it is still the same file
  dev_t device = 0;
  ino_t inode = 0;
};
PendingUndo pending_undo[4];

// Holds every signal back while a file is made and entered for its undo, or
// undone: a signal handler then finds the file either not made yet, or known
// to the undo, never made and unknown or half undone.
class SignalsHeldBack {
 public:
  SignalsHeldBack() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeldBack() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t old_;
};

// Undoes what slot `slot` describes; async-signal-safe.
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

// Undoes a pending output's changes; the descriptor stays open.
void UndoPending(OpenFile& file) {
  if (file.pending < 0) return;
  SignalsHeldBack held;
  RunUndo(pending_undo[static_cast<size_t>(file.pending)]);
  file.pending = -1;
}

// A pending output is complete: nothing undoes it any more.
void KeepPending(OpenFile& file) {
  if (file.pending < 0) return;
  pending_undo[static_cast<size_t>(file.pending)].active = 0;
  file.pending = -1;
}

// Closes an open file, undoing a pending output first.
void CloseOpenFile(OpenFile& file) {
  UndoPending(file);
  close(file.fd);
}

// The file looked up last: a file is read a line at a time, and each line
// asks for it more than once. Entries of the map keep their place until
// erased, which forgets it.
int g_found_number = -1;
OpenFile* g_found = nullptr;

void ForgetFound() {
  g_found_number = -1;
  g_found = nullptr;
}

OpenFile* FindOpenFile(int file, bool for_input) {
  OpenFile* found = g_found;
  if (file != g_found_number || found == nullptr) {
    auto it = open_files.find(file);
    if (it == open_files.end()) return nullptr;
    found = &it->second;
    g_found_number = file;
    g_found = found;
  }
  if ((found->mode == FileMode::kInput) != for_input) return nullptr;
  return found;
}

// ResolveDosName; for error 67 (no descriptor free to list a directory)
// `cause` holds the system's error number.
std::string ResolveName(const std::string& name, bool creating, int& error, int& cause) {
  error = 0;
  cause = 0;
  if (name.empty() || name.find('\0') != std::string::npos) {
    error = kErrBadFileName;
    return {};
  }
  bool drive = name.size() >= 2 && name[1] == ':' &&
               ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  size_t at = drive ? 2 : 0;
  std::vector<std::string> components;
  std::string component;
  for (size_t i = at; i < name.size(); ++i) {
    if (IsSeparator(name[i])) {
      if (!component.empty()) components.push_back(component);
      component.clear();
    } else {
      component.push_back(name[i]);
    }
  }
  // A name that ends in a separator, or a drive or root alone, names no file.
  if (component.empty()) {
    error = kErrBadFileName;
    return {};
  }
  components.push_back(component);

  std::string path;  // what is resolved so far; empty for the current directory
  if (drive) {
    path = LookUpEnvironment(std::string(kDriveVariablePrefix) + FoldCase(name[0]));
    if (path.empty() || !IsDirectory(path)) {
      error = kErrPathNotFound;
      return {};
    }
  } else if (IsSeparator(name[0])) {
    path = "/";
  }

  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& part = components[i];
    bool last = i + 1 == components.size();
    if (part.size() > kComponentLimit) {
      error = kErrBadFileName;
      return {};
    }
    if (part == "." || part == "..") {
      path = Join(path, part);
      continue;
    }
    std::string found = FindComponent(path, part, !last, cause);
    if (cause != 0) {
      error = kErrTooManyFiles;
      return {};
    }
    if (found.empty()) {
      if (!last) {
        error = kErrPathNotFound;
        return {};
      }
      if (!creating) {
        error = kErrFileNotFound;
        return {};
      }
      found = part;
    }
    path = Join(path, found);
  }
  return path;
}

// Why the way to `path` may not be trusted: one of its components is a
// symbolic link of another user (neither this user nor root) in a directory
// that every user can write and that has the sticky bit, as /tmp. Anyone can
// put a link there, pointing at any file, one of this user's own too. Empty
// when no component is such a link.
std::string PathDistrust(const std::string& path) {
  const uid_t user = geteuid();
  for (size_t start = path.find_first_not_of('/'); start != std::string::npos;
       start = path.find_first_not_of('/', start)) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string prefix = path.substr(0, end);
    struct stat link;
    if (lstat(prefix.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid != user && link.st_uid != 0) {
      const size_t slash = path.rfind('/', start);
      const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
      struct stat directory;
      constexpr mode_t kShared = S_ISVTX | S_IWOTH;
      if (stat(parent.c_str(), &directory) == 0 && S_ISDIR(directory.st_mode) &&
          (directory.st_mode & kShared) == kShared) {
        return "it is reached through another user's symbolic link in a shared directory";
      }
    }
    start = end;
  }
  return {};
}

// Why the input just opened as `fd` from `path` may not be trusted for the
// way to it: a link as PathDistrust says, or a name that no longer leads to
// it, as when a link was swapped for a file during the open.
std::string WayDistrust(const std::string& path, int fd) {
  std::string reason = PathDistrust(path);
  struct stat named, opened;
  if (reason.empty() && (stat(path.c_str(), &named) != 0 || fstat(fd, &opened) != 0 || named.st_dev != opened.st_dev ||
                         named.st_ino != opened.st_ino)) {
    reason = "it was replaced while it was being opened";
  }
  return reason;
}

}  // namespace

std::string ResolveDosName(const std::string& name, bool creating, int& error) {
  int cause = 0;
  return ResolveName(name, creating, error, cause);
}

int OpenTextFile(const std::string& name, FileMode mode) {
  OpenFailure ignored;
  return OpenTextFile(name, mode, ignored);
}

int OpenTextFile(const std::string& name, FileMode mode, OpenFailure& failure) {
  failure = OpenFailure{};
  int error = 0, cause = 0;
  std::string path = ResolveName(name, mode != FileMode::kInput, error, cause);
  if (error == kErrTooManyFiles) OnFileErrno(cause, name);
  if (error != 0) {
    OnRuntimeError(error);
    failure.missing = true;
    failure.error = error == kErrBadFileName ? EINVAL : error == kErrPathNotFound ? ENOTDIR : ENOENT;
    failure.reason = std::strerror(failure.error);
    errno = failure.error;
    return 0;
  }
  bool irregular = false;
  int fd = OpenDescriptor(path, mode, irregular);
  if (fd < 0) {
    cause = errno;
    // Without a descriptor nothing can be said about the file: it may well exist.
    if (cause == EMFILE || cause == ENFILE) OnFileErrno(cause, name);
    OnRuntimeError(ErrorFromErrno(cause));
    failure.missing = cause == ENOENT || cause == ENOTDIR;
    failure.irregular = irregular;
    failure.error = cause;
    failure.reason = irregular ? "Not a regular file" : std::strerror(cause);
    errno = cause;
    return 0;
  }
  int number = next_number++;
  OpenFile& file = open_files[number];
  file.fd = fd;
  file.mode = mode;
  file.name = name;
  if (mode == FileMode::kInput) file.distrust = WayDistrust(path, fd);
  return number;
}

std::string DistrustReason(unsigned owner, unsigned mode, unsigned user) {
  if (owner != user && owner != 0) return "it is owned by neither you nor root";
  if ((mode & S_IWOTH) != 0) return "every user can write it";
  return {};
}

std::string MenuFileDistrust(const std::string& name) {
  int error = 0;
  std::string path = ResolveDosName(name, false, error);
  struct stat info;
  if (error != 0 || stat(path.c_str(), &info) != 0) return {};
  if (std::string reason = PathDistrust(path); !reason.empty()) return reason;
  return DistrustReason(info.st_uid, info.st_mode, geteuid());
}

std::string TextFileDistrust(int file) {
  auto it = open_files.find(file);
  struct stat info;
  if (it == open_files.end() || fstat(it->second.fd, &info) != 0) return "it cannot be examined";
  if (!it->second.distrust.empty()) return it->second.distrust;
  return DistrustReason(info.st_uid, info.st_mode, geteuid());
}

namespace {
int AddPendingOutput(int fd, const std::string& name, bool truncate, off_t length,
                     const std::string& remove, const std::string& temp_path,
                     const std::string& final_path);
}  // namespace

int OpenPrivateOutput(const std::string& path, std::string& reason) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    reason = errno == ELOOP   ? "it is a symbolic link"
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

bool CommitTextFile(int file, std::string& why) {
  why.clear();
  auto it = open_files.find(file);
  if (it == open_files.end()) {
    why = ReasonForErrno(EBADF);
    errno = EBADF;
    return false;
  }
  OpenFile& open = it->second;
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
  ForgetFound();
  open_files.erase(it);
  if (!ok) why = ReasonForErrno(saved);
  errno = saved;
  return ok;
}

void UndoOutputsOnSignal() {
  for (PendingUndo& undo : pending_undo) RunUndo(undo);
}

namespace {

// The number of an open output file that is undone unless committed.
int AddPendingOutput(int fd, const std::string& name, bool truncate, off_t length,
                     const std::string& remove, const std::string& temp_path,
                     const std::string& final_path) {
  int number = next_number++;
  OpenFile& file = open_files[number];
  file.fd = fd;
  file.mode = FileMode::kOutput;
  file.name = name;
  file.temp_path = temp_path;
  file.final_path = final_path;
  if (!MarkPending(file, truncate, length, remove)) {
    // Without a way to undo it, it is not written at all.
    if (!remove.empty()) unlink(remove.c_str());
    close(fd);
    ForgetFound();
    open_files.erase(number);
    errno = EMFILE;
    return 0;
  }
  return number;
}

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
      int number = next_number++;
      OpenFile& file = open_files[number];
      file.fd = fd;
      file.mode = FileMode::kOutput;
      file.name = name;
      return number;
    }
    if (!S_ISREG(before.st_mode)) return fail(EACCES);
    refusal = RefusalFor(before);
    if (!refusal.empty()) return 0;
  }

  if (!append) {
    std::string temp;
    // Made with no permission the old file lacks, before a byte is in it.
    SignalsHeldBack held;
    int fd = CreateBeside(path, exists ? before.st_mode & 0777 : 0666, temp);
    if (fd < 0) return fail(errno);
    if (exists) KeepPermissions(fd, before);
    int number = AddPendingOutput(fd, name, false, 0, temp, temp, path);
    return number != 0 ? number : fail(errno);
  }
  if (!exists) {
    SignalsHeldBack held;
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
  if (fstat(fd, &info) != 0 || info.st_dev != before.st_dev || info.st_ino != before.st_ino ||
      !S_ISREG(info.st_mode)) {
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

namespace {

// The position of the next `c` at or after the read position, or the end of
// the buffered bytes; `cached` keeps the last answer, since CR and Ctrl-Z are
// rare in a file of LF lines and each buffer is then searched only once.
size_t NextOf(const OpenFile& file, char c, size_t& cached) {
  if (cached != kUnknown && cached >= file.start && cached <= file.end) return cached;
  const char* from = file.buffer.get() + file.start;
  const void* found = std::memchr(from, c, file.end - file.start);
  cached = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - file.buffer.get()) : file.end;
  return cached;
}

// The first LF, CR or Ctrl-Z from the read position on, or the end of the
// buffered bytes.
const char* FirstLineStop(OpenFile& file) {
  size_t stop = NextOf(file, '\n', file.next_lf);
  stop = std::min(stop, NextOf(file, '\r', file.next_cr));
  stop = std::min(stop, NextOf(file, kCtrlZ, file.next_ctrl_z));
  return file.buffer.get() + stop;
}

// True at the end of the file's data or at its Ctrl-Z.
bool Ended(OpenFile& open) {
  if (open.ended || !FillBuffer(open)) return true;
  if (open.buffer[open.start] == kCtrlZ) open.ended = true;
  return open.ended;
}

// Appends bytes to a line, keeping at most kLineLimit of them.
void AppendCapped(std::string& text, const char* begin, const char* end) {
  size_t room = text.size() < kLineLimit ? kLineLimit - text.size() : 0;
  size_t count = static_cast<size_t>(end - begin);
  text.append(begin, count < room ? count : room);
}

// The number of LF bytes in [begin, end), sixteen at a time: a file of a
// million lines is counted in about the time it takes to read it.
size_t CountLineFeeds(const char* begin, const char* end) {
  typedef unsigned char Bytes16 __attribute__((vector_size(16)));
  const Bytes16 lf = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  size_t count = 0;
  while (end - begin >= 16) {
    // Each lane counts up to 255 before the lanes are added up.
    Bytes16 lanes = {};
    for (int round = 0; round < 255 && end - begin >= 16; ++round, begin += 16) {
      Bytes16 bytes;
      std::memcpy(&bytes, begin, sizeof bytes);
      lanes -= reinterpret_cast<Bytes16>(bytes == lf);  // a match is all ones: minus -1
    }
    for (int lane = 0; lane < 16; ++lane) count += lanes[lane];
  }
  for (; begin < end; ++begin) count += *begin == '\n';
  return count;
}

}  // namespace

size_t SkipLinesWithout(int file, char mark) {
  OpenFile* open = FindOpenFile(file, true);
  size_t skipped = 0;
  if (open == nullptr) return skipped;
  // The read position is always at the start of a line.
  while (!open->ended && FillBuffer(*open)) {
    const char* base = open->buffer.get();
    const char* from = base + open->start;
    const char* stop = base + NextOf(*open, kCtrlZ, open->next_ctrl_z);
    if (const void* marked = std::memchr(from, mark, static_cast<size_t>(stop - from))) {
      stop = static_cast<const char*>(marked);
    }
    // Whole lines end at the last LF before the stop. A CR only ever ends a
    // line before an LF, a Ctrl-Z or the end of the file, so in between the
    // lines are exactly the LFs.
    const void* last_lf = memrchr(from, '\n', static_cast<size_t>(stop - from));
    if (last_lf == nullptr) break;
    const char* after = static_cast<const char*>(last_lf) + 1;
    skipped += CountLineFeeds(from, after);
    open->start = static_cast<size_t>(after - base);
    if (open->start < open->end) break;  // a line for ReadTextLine comes next
  }
  return skipped;
}

bool ReadTextLine(int file, std::string& line) {
  bool cut = false;
  return ReadTextLine(file, line, cut);
}

bool ReadTextLine(int file, std::string& line, bool& cut) {
  cut = false;
  OpenFile* open = FindOpenFile(file, true);
  if (open == nullptr) {
    OnRuntimeError(kErrBadFileNumber);
    return false;
  }
  if (Ended(*open)) return false;
  std::string& text = line;  // its storage is reused from line to line
  text.clear();
  while (FillBuffer(*open)) {
    // Take the run of plain bytes at once, up to a line end or a Ctrl-Z.
    const char* begin = open->buffer.get() + open->start;
    const char* end = open->buffer.get() + open->end;
    const char* stop = FirstLineStop(*open);
    if (text.size() + static_cast<size_t>(stop - begin) > kLineLimit) cut = true;
    AppendCapped(text, begin, stop);
    open->start += static_cast<size_t>(stop - begin);
    if (stop == end) continue;
    char c = *stop;
    if (c == kCtrlZ) {
      open->ended = true;
      break;
    }
    ++open->start;
    if (c == '\n') break;
    // A CR ends the line before LF, Ctrl-Z or the end of the file; elsewhere it is data.
    if (!FillBuffer(*open)) break;
    char next = open->buffer[open->start];
    if (next == kCtrlZ) continue;
    if (next == '\n') {
      ++open->start;
      break;
    }
    // The CR itself, not *stop: the refill may have overwritten the buffer.
    static constexpr char kCarriageReturn = '\r';
    if (text.size() >= kLineLimit) cut = true;
    AppendCapped(text, &kCarriageReturn, &kCarriageReturn + 1);
  }
  return true;
}

bool TextFileIsUtf8(int file) {
  OpenFile* open = FindOpenFile(file, true);
  if (open == nullptr || open->ended || open->start != 0 || open->end != 0) return false;
  Utf8Check check;
  size_t chunks = 0, first_size = 0;
  while (FillBuffer(*open)) {
    std::string_view chunk(open->buffer.get() + open->start, open->end - open->start);
    if (++chunks == 1) first_size = chunk.size();
    size_t ctrl_z = chunk.find(kCtrlZ);
    check.Feed(chunk.substr(0, ctrl_z));
    open->start = open->end;
    if (ctrl_z != std::string_view::npos || check.Failed()) break;
  }
  if (chunks == 1) {
    // The whole file is in the read-ahead (most menu files are): the lines
    // are read from it without reading the file again; the end of the data
    // shows when they are used up.
    open->start = 0;
    open->end = first_size;
    open->ended = false;
  } else {
    // Back to the start for the lines; a file that cannot seek reads as ended.
    open->start = open->end = 0;
    open->ended = lseek(open->fd, 0, SEEK_SET) != 0;
  }
  open->next_lf = open->next_cr = open->next_ctrl_z = kUnknown;
  return check.IsUtf8();
}

void DropByteOrderMark(std::string& first_line, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8 && first_line.compare(0, 3, "\xEF\xBB\xBF") == 0) first_line.erase(0, 3);
}

bool TextFileEnded(int file) {
  OpenFile* open = FindOpenFile(file, true);
  return open == nullptr || Ended(*open);
}

void WriteTextLine(int file, const std::string& line) { WriteTextBytes(file, line + "\r\n"); }

void WriteTextBytes(int file, const std::string& text) {
  OpenFile* open = FindOpenFile(file, false);
  if (open == nullptr) {
    OnRuntimeError(kErrBadFileNumber);
    return;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(open->fd, text.data() + done, text.size() - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EFBIG) OnFileErrno(EFBIG, open->name);  // past the file-size limit, not a full disk
    OnFileError(put == 0 ? kErrDiskFull : ErrorFromErrno(errno), open->name);
    return;
  }
}

void CloseTextFile(int file) {
  auto it = open_files.find(file);
  if (it == open_files.end()) return;
  CloseOpenFile(it->second);
  ForgetFound();
  open_files.erase(it);
}

void CloseAllTextFiles() {
  for (auto& [number, file] : open_files) CloseOpenFile(file);
  ForgetFound();
  open_files.clear();
}

std::string BaseNameOf(const std::string& name) {
  int p = LastPathSeparator(name);
  return name.substr(static_cast<size_t>(p));
}

int LastPathSeparator(const std::string& name) {
  auto p = name.find_last_of("\\/");
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

}  // namespace quendril
