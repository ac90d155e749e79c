// DOS names resolved on the Unix file system: each component matched
// without regard to case against what exists, drive letters mapped through
// the environment, and the base name and last separator of a file name.
#include "core/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/environment.h"
#include "core/error_trap.h"
#include "core/open_files.h"
#include "core/text.h"

namespace quendril {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool EqualIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || UpperCaseLetter(a[i]) != UpperCaseLetter(b[i])) return false;
  }
  return b[i] == '\0';
}

std::string Join(const std::string& directory, const std::string& component) {
  if (directory.empty()) return component;
  if (directory.back() == '/') return directory + component;
  return directory + "/" + component;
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

}  // namespace

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ResolveName(const std::string& name, bool creating, int& error, int& cause) {
  error = 0;
  cause = 0;
  if (name.empty() || name.find('\0') != std::string::npos) {
    error = kErrBadFileName;
    return {};
  }
  bool drive =
      name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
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
    path = LookUpEnvironment(std::string(kDriveVariablePrefix) + UpperCaseLetter(name[0]));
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

std::string ResolveDosName(const std::string& name, bool creating, int& error) {
  int cause = 0;
  return ResolveName(name, creating, error, cause);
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
