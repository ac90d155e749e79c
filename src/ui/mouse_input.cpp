// Stub: replaced by the real implementation.
#include "ui/mouse_input.h"

namespace quendril {
void MouseSetUp() {}
void MouseToKey(std::string& key) { key.clear(); }
}  // namespace quendril
