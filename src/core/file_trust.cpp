// Whether a menu file may be trusted: by its owner and mode, and by the way
// to it, judged at the open for a file that is read.
#include "core/file_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/dos_names.h"
#include "core/open_files.h"

namespace quendril {

namespace {

// The effective user, asked once: the program never changes it.
uid_t EffectiveUser() {
  static const uid_t user = geteuid();
  return user;
}

// Why the way to `path` may not be trusted: one of its components is a
// symbolic link of another user (neither this user nor root) in a directory
// that every user can write and that has the sticky bit, as /tmp. Anyone can
// put a link there, pointing at any file, one of this user's own too. Empty
// when no component is such a link. `last` gets what the whole path names,
// not followed, when it could be examined; its st_mode stays 0 otherwise.
std::string PathDistrust(const std::string& path, struct stat& last) {
  const uid_t user = EffectiveUser();
  last.st_mode = 0;
  for (size_t start = path.find_first_not_of('/'); start != std::string::npos;
       start = path.find_first_not_of('/', start)) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string prefix = path.substr(0, end);
    struct stat link;
    const bool examined = lstat(prefix.c_str(), &link) == 0;
    if (examined && end == path.size()) last = link;
    if (examined && S_ISLNK(link.st_mode) && link.st_uid != user && link.st_uid != 0) {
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

}  // namespace

std::string WayDistrust(const std::string& path, const struct stat& opened) {
  struct stat named;
  std::string reason = PathDistrust(path, named);
  // What the name leads to now; a name that is no link leads to what it names.
  const bool examined = named.st_mode != 0 && !S_ISLNK(named.st_mode);
  if (reason.empty() && ((!examined && stat(path.c_str(), &named) != 0) || named.st_dev != opened.st_dev ||
                         named.st_ino != opened.st_ino)) {
    reason = "it was replaced while it was being opened";
  }
  return reason;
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
  struct stat last;
  if (std::string reason = PathDistrust(path, last); !reason.empty()) return reason;
  return DistrustReason(info.st_uid, info.st_mode, EffectiveUser());
}

std::string TextFileDistrust(int file) {
  const OpenFile* open = FindOpenFile(file);
  if (open == nullptr || open->mode != FileMode::kInput) return "it cannot be examined";
  if (!open->distrust.empty()) return open->distrust;
  // The owner and mode of the file that was opened, as the open found them.
  return DistrustReason(open->info.st_uid, open->info.st_mode, EffectiveUser());
}

}  // namespace quendril
