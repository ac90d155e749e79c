// The code-page-437 glyph table.
#include "screen/cp437.h"

#include <unordered_map>

namespace quendril {

namespace {

// Indexed by the code-page byte. Both directions rest on this one table: bytes to UTF-8 by index,
// code points to bytes through a map decoded from its entries. Each entry must therefore hold
// exactly one code point, because the decoder reads no further than the first.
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

// The lead byte's high bits choose the length, and nothing is validated, so `text` must be
// well-formed UTF-8. "é" is C3 A9: (0x03 << 6) | 0x29 gives 0xE9.
char32_t DecodeUtf8(const char* text) {
  auto b = reinterpret_cast<const unsigned char*>(text);
  if (b[0] < 0x80) return b[0];
  if ((b[0] & 0xE0) == 0xC0) return ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
  if ((b[0] & 0xF0) == 0xE0) return ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
  return ((b[0] & 0x07u) << 18) | ((b[1] & 0x3Fu) << 12) | ((b[2] & 0x3Fu) << 6) | (b[3] & 0x3Fu);
}

}  // namespace

const char* Cp437Glyph(unsigned char code) { return kGlyphs[code]; }

std::string Cp437ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2);
  // Where char is signed, bytes from 128 up would index before the table without the cast.
  for (char c : text) out += kGlyphs[static_cast<unsigned char>(c)];
  return out;
}

int Cp437FromCodePoint(char32_t code_point) {
  static const std::unordered_map<char32_t, int> table = [] {
    std::unordered_map<char32_t, int> map;
    // Stopping at 32 leaves the control-code glyphs unmapped, so ☺ yields -1. It also keeps entry
    // 0, a blank too, from replacing 32 as the code for a space.
    for (int code = 255; code >= 32; --code) map[DecodeUtf8(kGlyphs[code])] = code;
    map[0x00A0] = 255;
    return map;
  }();
  auto it = table.find(code_point);
  return it == table.end() ? -1 : it->second;
}

}  // namespace quendril
