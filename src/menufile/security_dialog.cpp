// Stub: replaced by the real implementation.
#include "menufile/security_dialog.h"

namespace quendril {
bool AskFilePassword(const std::string&) { return false; }
}  // namespace quendril
