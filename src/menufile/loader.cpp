// Stub: replaced by the real implementation.
#include "menufile/loader.h"

namespace quendril {
void LoadMenuFiles() {}
bool MenuFileExists(const std::string&) { return false; }
int LastSeparator(const std::string& text, char separator) {
  auto p = text.rfind(separator);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}
}  // namespace quendril
