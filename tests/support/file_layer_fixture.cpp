// The fixture of the file layer's tests.
#include "support/file_layer_fixture.h"

#include <algorithm>
#include <filesystem>

#include "core/text_file.h"

namespace quendril::testing {

// Looks at the file layer's results from outside: a name is opened through the program's own
// text-file calls, where handle 0 means it did not open, while the console's first row and the
// directory are read directly.
std::string FileLayerTest::FirstLine(const std::string& name) {
  int file = OpenTextFile(name, FileMode::kInput);
  if (file == 0) return "(none)";
  std::string line = "(empty file)";
  ReadTextLine(file, line);
  CloseTextFile(file);
  return line;
}

bool FileLayerTest::NothingPrinted() { return console_->RowBytes(1).find_first_not_of(' ') == std::string::npos; }

std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives the entries in no fixed order; sorted, they can be compared as a
  // whole list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quendril::testing
