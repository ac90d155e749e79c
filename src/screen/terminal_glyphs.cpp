// The glyph of every cell: code page 437 and Unicode in UTF-8, and the
// narrow forms (ASCII stand-ins and line-drawing letters) without it.
#include "screen/terminal_glyphs.h"

#include <utf8proc.h>

#include <cstdlib>

#include "core/cp437.h"
#include "core/display_text.h"

namespace quendril {

namespace {

// The ASCII stand-in of a Unicode character where the terminal has no
// UTF-8: its code-page-437 byte's form, else its base letter, else "?".
char NarrowFormOfCharacter(std::string_view character, bool& acs) {
  acs = false;
  size_t length = 0;
  char32_t cp = DecodeUtf8(character, 0, length);
  int cp437 = cp < 0x80 ? -1 : Cp437FromCodePoint(cp);
  if (cp437 >= 0) return NarrowFormOf(static_cast<unsigned char>(cp437), acs);
  utf8proc_uint8_t* base = nullptr;
  utf8proc_ssize_t n = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(character.data()), static_cast<utf8proc_ssize_t>(character.size()),
      &base, static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_STRIPMARK));
  char form = n > 0 && base[0] > 32 && base[0] < 127 ? static_cast<char>(base[0]) : '?';
  std::free(base);
  return form;
}

}  // namespace

// One line per form, as the table reads best.
// clang-format off
char NarrowFormOf(unsigned char code, bool& acs) {
  acs = true;
  switch (code) {
    case 179: case 186: return 'x';                      // │ ║
    case 196: case 205: return 'q';                      // ─ ═
    case 218: case 201: case 213: case 214: return 'l';  // ┌ ╔ ╒ ╓
    case 191: case 187: case 184: case 183: return 'k';  // ┐ ╗ ╕ ╖
    case 192: case 200: case 212: case 211: return 'm';  // └ ╚ ╘ ╙
    case 217: case 188: case 190: case 189: return 'j';  // ┘ ╝ ╛ ╜
    case 195: case 204: case 198: case 199: return 't';  // ├ ╠ ╞ ╟
    case 180: case 185: case 181: case 182: return 'u';  // ┤ ╣ ╡ ╢
    case 194: case 203: case 209: case 210: return 'w';  // ┬ ╦ ╤ ╥
    case 193: case 202: case 207: case 208: return 'v';  // ┴ ╩ ╧ ╨
    case 197: case 206: case 215: case 216: return 'n';  // ┼ ╬ ╫ ╪
    case 176: return 'h';                                // ░ board
    case 177: case 178: return 'a';                      // ▒ ▓ checker board
    case 219: case 220: case 221: case 222: case 223: return '0';  // blocks
    case 4: return '`';                                  // ♦
    case 7: case 249: case 250: case 254: return '~';    // bullets, ■
    case 248: return 'f';                                // °
    case 241: return 'g';                                // ±
    case 242: return 'z';                                // ≥
    case 243: return 'y';                                // ≤
    case 227: return '{';                                // π
    case 156: return '}';                                // £
    case 24: case 30: return '-';                        // ↑ ▲
    case 25: case 31: return '.';                        // ↓ ▼
    case 26: case 16: return '+';                        // → ►
    case 27: case 17: return ',';                        // ← ◄
    default: break;
  }
  acs = false;
  if (code >= 32 && code < 127) return static_cast<char>(code);
  if (code == 0 || code == 255) return ' ';
  // Letters with accents keep their base letter where it is plain.
  static const char kLatin[] = "CueaaaaceeeiiiAAEaAooouuyOUc$Y?faiounNao?";  // 128..168
  if (code >= 128 && code <= 168) return kLatin[code - 128];
  return '?';
}
// clang-format on

TerminalGlyph TerminalGlyphOf(std::string_view unit, std::string_view left, std::string_view right, bool utf8) {
  TerminalGlyph glyph;
  if (!IsUnicodeUnit(unit) && !IsRightHalf(unit)) {
    auto code = static_cast<unsigned char>(unit.empty() ? ' ' : unit[0]);
    if (utf8) {
      glyph.text = Cp437Glyph(code);
    } else {
      glyph.text.assign(1, NarrowFormOf(code, glyph.acs));
    }
    return glyph;
  }
  if (IsRightHalf(unit)) {
    if (IsWideUnit(left)) {
      glyph.width = utf8 ? 0 : 1;  // without UTF-8 the stand-in takes one column, a blank the other
    }
    glyph.text = glyph.width == 0 ? "" : " ";
    return glyph;
  }
  const bool whole = !IsWideUnit(unit) || IsRightHalf(right);
  if (!whole) {
    glyph.text = " ";
  } else if (utf8) {
    glyph.text = UnitCharacter(unit);
    glyph.width = IsWideUnit(unit) ? 2 : 1;
  } else {
    glyph.text.assign(1, NarrowFormOfCharacter(UnitCharacter(unit), glyph.acs));
  }
  return glyph;
}

}  // namespace quendril
