// EditField: the masked single-line input field.
#pragma once

#include <functional>
#include <string>

#include "core/display_text.h"

namespace quendril {

/// Lets the user edit `text` in a field of `width` cells at (row, column),
/// shown as asterisks, one for each character; returns the text (a display
/// text) when Esc, Enter, Tab or Shift-Tab ends it. With `any_character` the
/// console also passes on typed characters that code page 437 lacks.
DisplayText EditField(const DisplayText& text, int row, int column, int width, bool any_character = false);
/// The same, on the row that `row` gives at each drawing: the field is drawn
/// again, with its text and cursor, when the screen is laid out anew.
DisplayText EditField(const DisplayText& text, const std::function<int()>& row, int column, int width,
                      bool any_character = false);

/// True when a typed password matches the one written in a file read in
/// `encoding`: code page 437 compares with the letters a to z in capitals;
/// UTF-8 compares the characters with their case folded (Unicode case
/// folding, so Café matches CAFÉ and Пароль matches ПАРОЛЬ).
bool PasswordMatches(const DisplayText& typed, const DisplayText& password, TextEncoding encoding);

}  // namespace quendril
