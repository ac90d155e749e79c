// Byte-string helpers: blanks, case, ordering and rounding.
#include "core/text.h"

#include <cstdint>
#include <cstring>

namespace quendril {

std::string TrimLeft(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  // An empty or all-blank text gives npos, for which substr would throw, so that case is answered
  // first.
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string Trim(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::string();
  // With two blanks before "a b" and one after, start is 2 and the last non-blank 4, giving length
  // 3.
  return std::string(text.substr(start, text.find_last_not_of(' ') - start + 1));
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperCaseLetter(c);
  return result;
}

size_t AsciiRunLength(std::string_view text) {
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  size_t at = 0;
  while (at + 32 <= text.size()) {
    std::uint64_t words[4];
    // Copied by memcpy because the text may start at any alignment.
    std::memcpy(words, text.data() + at, sizeof words);
    // A high bit somewhere in the block stops this loop without moving `at`; the narrower loops
    // then find the exact byte. With 45 bytes and the first high one at 43, `at` goes 32, 40, 43.
    if (((words[0] | words[1] | words[2] | words[3]) & kHighs) != 0) break;
    at += 32;
  }
  while (at + 8 <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & kHighs) != 0) break;
    at += 8;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

bool HoldsControlByte(std::string_view text) {
  for (char c : text) {
    if (IsControlByte(c)) return true;
  }
  return false;
}

int CompareTexts(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Where plain char is signed, bytes from 128 up would otherwise sort before ASCII.
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Worked out here rather than by lrint, which alone would load the maths
// library at every start. Exact for every value a long holds.
long RoundHalfEven(double value) {
  // The value must fit a long, since the cast is undefined beyond its range.
  const long whole = static_cast<long>(value);  // toward zero
  const double rest = value - static_cast<double>(whole);
  // 2.5 stays 2, as 2 is even; 3.5 becomes 4.
  if (rest > 0.5 || (rest == 0.5 && (whole & 1) != 0)) return whole + 1;
  if (rest < -0.5 || (rest == -0.5 && (whole & 1) != 0)) return whole - 1;
  return whole;
}

std::string Repeat(unsigned char code, int count) {
  // A negative count cast to size_t would ask for an enormous string.
  return count > 0 ? std::string(static_cast<size_t>(count), static_cast<char>(code)) : std::string();
}

}  // namespace quendril
