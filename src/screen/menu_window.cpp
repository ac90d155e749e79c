// Stub: replaced by the real implementation.
#include "screen/menu_window.h"

namespace quendril {
void OpenMenuWindow() {}
void ListMenuItems() {}
void CloseMenuWindow() {}
}  // namespace quendril
