// EditField: the masked single-line input field.
#pragma once

#include <string>

namespace quendril {

/// Lets the user edit `text` in a field of `width` cells at (row, column),
/// shown as asterisks; returns the text when Esc, Enter, Tab or Shift-Tab ends it.
std::string EditField(const std::string& text, int row, int column, int width);

}  // namespace quendril
