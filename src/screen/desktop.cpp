// Stub: replaced by the real implementation.
#include "screen/desktop.h"

namespace quendril {
void DrawDesktop() {}
}  // namespace quendril
