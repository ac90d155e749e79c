// ShowStatusPanel: the three status pages in the header box.
#pragma once

#include <string>

namespace quendril {

/// Shows free memory, menu files, and selections and menus, one page per key.
void ShowStatusPanel();
/// Formats numbers into a format string of "#" fields ("###,###" groups digits).
std::string FormatNumbers(const std::string& format, const double* values, int count);

}  // namespace quendril
