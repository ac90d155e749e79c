// What the terminal is shown for a cell of the grid: a code-page-437 byte as
// its glyph, a Unicode character as itself, each in UTF-8; without UTF-8 an
// ASCII stand-in or a line-drawing letter of the alternate character set. A
// wide character and its right half are drawn together or not at all.
#pragma once

#include <string>
#include <string_view>

namespace quendril {

/// What the terminal is sent for one cell of the record.
struct TerminalGlyph {
  std::string text;  // UTF-8 in a UTF-8 locale; otherwise one ASCII byte, a line-drawing letter with `acs`
  int width = 1;     // 2 for a wide character with its right half; 0 for a right half drawn from its left
  bool acs = false;
};

/// How a code-page-437 byte is shown where the terminal has no UTF-8: an
/// ASCII character, or (with `acs` set) the letter of a line-drawing character.
char NarrowFormOf(unsigned char code, bool& acs);

/// The one conversion from cell content to what the terminal shows: `unit`
/// is the cell's display-text unit, `left` and `right` its neighbours' (empty
/// at the screen's edge). In a UTF-8 locale every character shows as itself
/// (code-page-437 bytes as their glyphs); elsewhere as an ASCII stand-in or a
/// line-drawing letter. A wide character shows only beside its right half,
/// and a half without its other half is a blank, so nothing straddles a cell
/// that something else was written to.
TerminalGlyph TerminalGlyphOf(std::string_view unit, std::string_view left, std::string_view right, bool utf8);

}  // namespace quendril
