// Byte-string helpers shared by every subsystem: trimming blanks, ASCII case
// folding, byte ordering and the rounding rule for reals stored in integers.
#pragma once

#include <string>
#include <string_view>

namespace quendril {

/// Removes leading blanks (code 32 only; tabs stay).
std::string TrimLeft(std::string_view text);
/// Removes trailing blanks (code 32 only).
std::string TrimRight(std::string_view text);
/// Removes leading and trailing blanks (code 32 only).
std::string Trim(std::string_view text);
/// The capital of a letter a to z; every other byte as it is.
inline char UpperCaseLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
/// Turns the letters a to z into capitals; every other byte stays.
std::string UpperCase(std::string_view text);
/// How many bytes at the start of `text` are ASCII (below 128); 32 and then
/// eight bytes a step, for the long runs of it in menu files.
size_t AsciiRunLength(std::string_view text);
/// True when `text` begins with `prefix`, bytewise. Inline: the loader asks it
/// of every asterisk line, mostly with a short constant prefix.
inline bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
/// True for a control byte: one below 32, or 127.
inline bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }
/// True when `text` holds a control byte.
bool HoldsControlByte(std::string_view text);
/// Orders byte strings byte by byte as unsigned values; a prefix sorts first.
/// Display texts go by their menu order instead (DisplayText's <=>).
/// Returns <0, 0 or >0.
int CompareTexts(std::string_view a, std::string_view b);
/// Takes a real to the nearest integer, a half going to the even neighbour.
long RoundHalfEven(double value);
/// A text of `count` copies of the byte `code`.
std::string Repeat(unsigned char code, int count);

}  // namespace quendril
