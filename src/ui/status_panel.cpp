// Stub: replaced by the real implementation.
#include "ui/status_panel.h"

namespace quendril {
void ShowStatusPanel() {}
std::string FormatNumbers(const std::string& format, const double*, int) { return format; }
}  // namespace quendril
