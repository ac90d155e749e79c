// The fixture of the file layer's tests (text files, DOS names, safe
// outputs): the first line a name opens, the listing of a directory, and
// whether anything reached the screen.
#pragma once

#include <string>
#include <vector>

#include "support/fixture.h"

namespace quendril::testing {

class FileLayerTest : public QuendrilTest {
 protected:
  /// The first line of the file that `name` opens, or "(none)".
  std::string FirstLine(const std::string& name);
  /// True when the program printed nothing on the first row.
  bool NothingPrinted();
};

/// The entries of a directory, sorted.
std::vector<std::string> Listing(const std::string& directory);

}  // namespace quendril::testing
