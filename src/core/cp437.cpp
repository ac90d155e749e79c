// The code-page-437 glyph table.
#include "core/cp437.h"

#include <unordered_map>

#include "core/display_text.h"

namespace quendril {

namespace {

// One table, indexed by code-page-437 byte, serves both directions: bytes index it directly for
// output, and the reverse lookup is a hash map built from it on first use. The order of its
// entries is therefore the encoding itself, and moving one changes output and lookup together.
// Display texts are walked unit by unit, so their multi-byte units never reach the table as single
// bytes.
const char* const kGlyphs[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

}  // namespace

const char* Cp437Glyph(unsigned char code) { return kGlyphs[code]; }

int Cp437FromCodePoint(char32_t code_point) {
  static const std::unordered_map<char32_t, int> table = [] {
    std::unordered_map<char32_t, int> map;
    // Stopping at 32 keeps the control codes out: U+00A7 stands at index 21 and so gives -1, while
    // U+00E9 gives 130. Going on to 0 would also map the blank to 0 instead of 32, as both entries
    // hold it.
    for (int code = 255; code >= 32; --code) {
      size_t length = 0;
      map[DecodeUtf8(kGlyphs[code], 0, length)] = code;
    }
    map[0x00A0] = 255;
    return map;
  }();
  auto it = table.find(code_point);
  return it == table.end() ? -1 : it->second;
}

std::string DisplayTextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t at = 0; at < text.size();) {
    size_t length = UnitLength(text, at);
    std::string_view unit = text.substr(at, length);
    if (length == 1) {
      // Without the cast, bytes from 128 up would be negative indexes where char is signed.
      out += kGlyphs[static_cast<unsigned char>(unit[0])];
    } else if (IsUnicodeUnit(unit)) {
      out += UnitCharacter(unit);
    } else if (!IsRightHalf(unit)) {
      // What remains is the pair of NULs that stands for byte 0; it becomes a blank, which keeps
      // its column. A right half adds nothing.
      out += kGlyphs[0];
    }
    at += length;
  }
  return out;
}

}  // namespace quendril
