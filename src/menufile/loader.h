// LoadMenuFiles: finds, reads and sorts every listed menu file.
#pragma once

#include <string>
#include <vector>

namespace quendril {

/// Reads every listed menu file into the model and sorts the selections;
/// ends the program (with its message) when nothing could be loaded.
void LoadMenuFiles();
/// True when the named file can be opened for reading.
bool MenuFileExists(const std::string& name);
/// The search list when loading starts: the PATH separator followed by the
/// value of PATH, so that field t lies after the t-th separator; empty without PATH.
std::string CollectSearchList();
/// The names tried for a listed menu file along `search_list`, in order: the
/// name as listed, then each field's directory with the base name; the last
/// element is the bare base name that a failed search leaves.
std::vector<std::string> SearchCandidates(const std::string& name, const std::string& search_list);
/// The 1-based position of the last `separator` in `text`; 0 when none.
int LastSeparator(const std::string& text, char separator);

}  // namespace quendril
