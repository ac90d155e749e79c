// Stub: replaced by the real implementation.
#include "tree/menu_tree.h"

namespace quendril {
void BuildMenuTree() {}
}  // namespace quendril
