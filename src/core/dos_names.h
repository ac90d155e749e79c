// DOS names on the Unix file system, the one place where the two meet: "\"
// and "/" both separate directories, each component is matched without
// regard to the case of a..z (an exact match wins; among several case
// variants the first in byte order), a drive letter X: maps to the directory
// in QUENDRIL_DRIVE_X, and a created file keeps its given name unless a case
// variant already exists.
#pragma once

#include <string>

namespace quendril {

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
