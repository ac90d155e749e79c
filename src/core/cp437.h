// Code page 437: the glyph of every byte, as UTF-8, and the way back; and a
// display text (core/display_text.h) written out as UTF-8 characters.
#pragma once

#include <string>
#include <string_view>

namespace quendril {

/// The UTF-8 text of the glyph that byte `code` shows (bytes 0..31 and 127
/// have their glyphs too, so no control byte is ever sent to a terminal).
const char* Cp437Glyph(unsigned char code);
/// The code-page-437 byte for a Unicode code point, or -1 when it has none.
int Cp437FromCodePoint(char32_t code_point);
/// The UTF-8 characters of a display text: code-page-437 bytes as their
/// glyphs, Unicode characters as they are, right halves of wide characters as
/// nothing (the wide character before them fills both columns).
std::string DisplayTextToUtf8(std::string_view text);

}  // namespace quendril
