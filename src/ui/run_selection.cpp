// Stub: replaced by the real implementation.
#include "ui/run_selection.h"

namespace quendril {
bool RunSelection() { return false; }
bool RunFunctionKey(int) { return false; }
bool AskSelectionPassword(const std::string&) { return false; }
}  // namespace quendril
