// Stub: replaced by the real implementation.
#include "menufile/input_field.h"

namespace quendril {
std::string EditField(const std::string& text, int, int, int) { return text; }
}  // namespace quendril
