// Stub: replaced by the real implementation.
#include "ui/menu_loop.h"

namespace quendril {
void RunMenuLoop() {}
void Beep() {}
void OpenSubmenu() {}
}  // namespace quendril
