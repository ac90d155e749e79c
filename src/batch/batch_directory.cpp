// PlaceBatchFiles: the output batch files that are scratch files for one
// round move into the directory a calling script names.
#include "batch/batch_directory.h"

#include <string>

#include "core/command_line.h"
#include "core/store.h"

namespace quendril {

namespace {

// A name of a file alone: no directory separator and no drive.
bool IsBareName(const std::string& name) {
  if (name.empty() || name.find_first_of("\\/") != std::string::npos) return false;
  return !(name.size() >= 2 && name[1] == ':');
}

}  // namespace

void PlaceBatchFiles() {
  std::string directory = LookUpEnvironment(kBatchDirectoryVariable);
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  if (directory.empty()) return;
  if (directory != "/") directory += '/';
  for (int i = 1; i <= gStore.fileCount && i <= kMaxMenuFiles; ++i) {
    MenuFileEntry& file = gStore.files[static_cast<size_t>(i)];
    if (!file.appendFlag && IsBareName(file.outputName)) file.outputName = directory + file.outputName;
  }
}

}  // namespace quendril
