// The command line and lists of menu-file names: reading the arguments,
// expanding %NAME% references, and AddMenuFiles, the one parser of
// menu-file lists.
#pragma once

#include <string>
#include <vector>

#include "core/environment.h"  // the references' lookup, LookUpEnvironment

namespace quendril {

/// The arguments joined by single blanks, leading blanks removed, a..z in capitals.
std::string ReadCommandLine(const std::vector<std::string>& arguments);
/// Replaces %NAME% references in a command line; inserted text is never searched again.
std::string ExpandCommandLine(const std::string& command_line);
/// The name of the default menu file, used when no menu file is named.
constexpr const char* kDefaultMenuFile = "Quendril.mnu";
/// The environment variable that the calling script sets when it is an
/// account's login shell: the default menu is then the system-wide one only.
constexpr const char* kLoginVariable = "QUENDRIL_LOGIN";
/// The places a run that names no menu file looks for the default menu file,
/// in order: the current directory (the bare name), the user's configuration
/// directory ($XDG_CONFIG_HOME/quendril, by default $HOME/.config/quendril),
/// and the machine's system-wide menu directory; with QUENDRIL_LOGIN set, the
/// system-wide one alone.
std::vector<std::string> DefaultMenuCandidates();
/// The first of DefaultMenuCandidates() that can be opened for reading; when
/// none can, the bare default name, so that the loader asks for names, or
/// with QUENDRIL_LOGIN set the system-wide name, so that it reports it missing.
std::string FindDefaultMenuFile();
/// Appends the names of a blank-separated list to the menu-file table, with
/// ".MNU" added and base names cut to 8; "/S" as a word sets the search-path
/// flag and ends the list. Raises the limit error at the 21st name.
void AddMenuFiles(const std::string& list);

}  // namespace quendril
