// Stub: replaced by the real implementation.
#include "menufile/menu_line.h"

namespace quendril {
std::string ExpandLineReferences(const std::string& line) { return line; }
}  // namespace quendril
