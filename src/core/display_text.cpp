// Display texts: the UTF-8 decoder, the choice of a file's reading, the
// conversion into units, columns and cuts, ordering and case folding. Widths,
// character classes, normalisation and folding come from utf8proc, which does
// not depend on the locale's tables.
#include "core/display_text.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cp437.h"
#include "core/text.h"

namespace quendril {

namespace {

constexpr char32_t kStandIn = 0xFFFD;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kEmojiPresentation = 0xFE0F;  // variation selector 16
constexpr unsigned char kWideFlag = 0x40;
constexpr size_t kMaxUnitCharacter = 63;  // bytes of one character's UTF-8 in a unit

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool IsMark(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_MN: case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ME: return true;
    default: return false;
  }
}

// A mark that joins the character before it and takes no column of its own.
bool JoinsBase(char32_t cp) { return cp >= 0x80 && IsMark(cp) && utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)) == 0; }

// A skin-tone modifier: after an emoji, terminals that join the two show
// them in the emoji's two columns, others in four.
bool IsEmojiModifier(char32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }

bool IsPictograph(char32_t cp) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass ==
         UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

// True for what has no cell of its own to show in: controls, format and
// unassigned characters, surrogates, line and paragraph separators, and
// everything else utf8proc gives no width.
bool Unshowable(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_CC: case UTF8PROC_CATEGORY_CF: case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_CS: case UTF8PROC_CATEGORY_ZL: case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)) == 0;
  }
}

// True when NFC could change a text holding `cp`: a mark (combining or a
// vowel sign), or a Hangul vowel or final consonant that joins the syllable
// before it.
bool MayCompose(char32_t cp) {
  return (cp >= 0x1160 && cp <= 0x11FF) || IsMark(cp) ||
         utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->combining_class != 0;
}

// The code points of UTF-8 bytes, each invalid byte the stand-in; NFC.
std::vector<char32_t> NormalisedCodePoints(std::string_view bytes) {
  std::vector<char32_t> points;
  points.reserve(bytes.size());
  bool compose = false;
  for (size_t at = 0; at < bytes.size();) {
    size_t length = 0;
    char32_t cp = DecodeUtf8(bytes, at, length);
    if (cp == kNotUtf8 || cp == kUtf8Incomplete) cp = kStandIn;
    compose = compose || (cp >= 0x300 && MayCompose(cp));
    points.push_back(cp);
    at += length;
  }
  if (!compose) return points;
  std::string valid;
  for (char32_t cp : points) AppendUtf8(valid, cp);
  utf8proc_uint8_t* composed = nullptr;
  utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()), static_cast<utf8proc_ssize_t>(valid.size()),
                   &composed, static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE));
  if (length >= 0 && composed != nullptr) {
    std::string_view text(reinterpret_cast<char*>(composed), static_cast<size_t>(length));
    points.clear();
    for (size_t at = 0; at < text.size();) {
      size_t n = 0;
      points.push_back(DecodeUtf8(text, at, n));
      at += n;
    }
  }
  std::free(composed);
  return points;
}

void AppendUnit(std::string& out, const std::string& character, bool wide) {
  out += '\0';
  out += static_cast<char>(0x80 | (wide ? kWideFlag : 0) | character.size());
  out += character;
  if (wide) out.append("\0\x80", 2);
}

std::string Utf8ToDisplay(std::string_view bytes) {
  std::vector<char32_t> points = NormalisedCodePoints(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  bool after_pictograph = false;  // the unit before is an emoji of two columns
  for (size_t i = 0; i < points.size();) {
    char32_t base = points[i++];
    // What terminals disagree about the columns of goes: the joiners, a skin
    // tone on an emoji, and (below) the emoji form of a one-column character.
    if (after_pictograph && IsEmojiModifier(base)) continue;
    after_pictograph = false;
    if (base == 0) {
      out.append("\0\0", 2);
      continue;
    }
    if (base == kZeroWidthJoiner || base == kZeroWidthNonJoiner) continue;
    const bool ascii = base < 0x80;
    // ASCII stays a plain byte unless marks follow it; controls below 32 and
    // DEL stay bytes too, and show as their code-page-437 glyphs.
    if (ascii && (base < 0x20 || base == 0x7F || base == '\\' || i == points.size() || !JoinsBase(points[i]))) {
      out += static_cast<char>(base);
      continue;
    }
    if (!ascii && Unshowable(base)) base = kStandIn;
    std::string character;
    AppendUtf8(character, base);
    const bool wide = utf8proc_charwidth(static_cast<utf8proc_int32_t>(base)) >= 2;
    after_pictograph = wide && IsPictograph(base);
    while (i < points.size() && JoinsBase(points[i])) {
      if (base != kStandIn && (wide || points[i] != kEmojiPresentation)) {
        std::string mark;
        AppendUtf8(mark, points[i]);
        if (character.size() + mark.size() <= kMaxUnitCharacter) character += mark;
      }
      ++i;
    }
    AppendUnit(out, character, wide);
  }
  return out;
}

// Walks the keys by which CompareDisplayTexts orders a text: bytes 0..255
// for code page 437, 256 + the code point for Unicode beyond ASCII.
class OrderKeys {
 public:
  // Starts at `at`, a unit's start, after a separator when `after_separator`.
  OrderKeys(std::string_view text, bool collapse, size_t at, bool after_separator)
      : text_(text), collapse_(collapse), at_(at), last_(after_separator ? U'\\' : 0x110000) {}
  // The next key; false at the end of the text.
  bool Next(char32_t& key) {
    for (;;) {
      if (in_unit_ < unit_end_) {
        size_t n = 0;
        char32_t cp = DecodeUtf8(text_.substr(0, unit_end_), in_unit_, n);
        in_unit_ += n;
        key = cp < 0x80 ? cp : 0x100 + cp;
        last_ = key;
        return true;
      }
      if (at_ >= text_.size()) return false;
      size_t length = UnitLength(text_, at_);
      std::string_view unit = text_.substr(at_, length);
      at_ += length;
      if (length == 1) {
        key = static_cast<unsigned char>(unit[0]);
        if (collapse_ && key == '\\' && last_ == '\\') continue;
        last_ = key;
        return true;
      }
      if (IsUnicodeUnit(unit)) {
        in_unit_ = at_ - length + 2;
        unit_end_ = at_;
      } else if (!IsRightHalf(unit)) {
        key = last_ = 0;
        return true;
      }
    }
  }

 private:
  std::string_view text_;
  bool collapse_;
  size_t at_ = 0, in_unit_ = 0, unit_end_ = 0;
  char32_t last_;
};

}  // namespace

char32_t DecodeUtf8(std::string_view bytes, size_t at, size_t& length) {
  length = 1;
  auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return lead;
  size_t need;
  char32_t cp;
  char32_t lowest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2, cp = lead & 0x1Fu, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3, cp = lead & 0x0Fu, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4, cp = lead & 0x07u, lowest = 0x10000;
  } else {
    return kNotUtf8;
  }
  for (size_t i = 1; i < need; ++i) {
    if (at + i >= bytes.size()) {
      length = i;
      return kUtf8Incomplete;
    }
    auto next = static_cast<unsigned char>(bytes[at + i]);
    if (!IsContinuation(next)) return kNotUtf8;
    cp = (cp << 6) | (next & 0x3Fu);
    // The second byte already tells an overlong form, a surrogate or a value past U+10FFFF.
    if (i == 1 && need > 2) {
      char32_t shift = 6 * static_cast<char32_t>(need - 2);
      char32_t low = cp << shift, high = low | ((1u << shift) - 1);
      if (high < lowest || (low >= 0xD800 && high <= 0xDFFF) || low > 0x10FFFF) return kNotUtf8;
    }
  }
  if (cp < lowest || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return kNotUtf8;
  length = need;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  size_t size = 0;
  if (cp < 0x80) {
    bytes[size++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    bytes[size++] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[size++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    bytes[size++] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[size++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[size++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    bytes[size++] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[size++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[size++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[size++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  out.append(bytes, size);
}

void Utf8Check::Feed(std::string_view chunk) {
  if (!valid_) return;
  if (!carry_.empty()) {
    // Complete the character that the last chunk began, a byte at a time.
    size_t taken = 0;
    for (;;) {
      size_t length = 0;
      char32_t cp = DecodeUtf8(carry_, 0, length);
      if (cp == kNotUtf8) {
        valid_ = false;
        return;
      }
      if (cp != kUtf8Incomplete) break;
      if (taken == chunk.size()) return;
      carry_ += chunk[taken++];
    }
    carry_.clear();
    chunk.remove_prefix(taken);
  }
  size_t at = 0;
  while (at < chunk.size()) {
    at += AsciiRunLength(chunk.substr(at));
    if (at >= chunk.size()) break;
    high_ = true;
    size_t length = 0;
    char32_t cp = DecodeUtf8(chunk, at, length);
    if (cp == kUtf8Incomplete) {
      carry_ = std::string(chunk.substr(at));
      return;
    }
    if (cp == kNotUtf8) {
      valid_ = false;
      return;
    }
    at += length;
  }
}

bool Utf8Check::IsUtf8() const { return valid_ && high_ && carry_.empty(); }

EncodingRule EncodingRuleOf(std::string_view setting) {
  const std::string value = UpperCase(setting);
  if (value == "CP437") return EncodingRule{true, TextEncoding::kCp437};
  if (value == "UTF-8" || value == "UTF8") return EncodingRule{true, TextEncoding::kUtf8};
  return EncodingRule{};
}

TextEncoding ChooseEncoding(bool utf8, const EncodingRule& rule) {
  if (rule.forced) return rule.reading;
  return utf8 ? TextEncoding::kUtf8 : TextEncoding::kCp437;
}

TextEncoding EncodingOf(std::string_view bytes, const EncodingRule& rule) {
  if (rule.forced) return rule.reading;
  Utf8Check check;
  check.Feed(bytes);
  return ChooseEncoding(check.IsUtf8(), rule);
}

DisplayText ToDisplayText(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) {
    bool plain = true;
    for (char c : bytes) plain = plain && c != '\0' && static_cast<unsigned char>(c) < 0x80;
    if (!plain) return DisplayText(Utf8ToDisplay(bytes));  // whole units by construction
  }
  return DisplayText::FromCp437(bytes);
}

DisplayText DecimalText(long long value) { return DisplayText::FromCp437(std::to_string(value)); }

DisplayText NameToDisplay(std::string_view bytes, const EncodingRule& rule) {
  return ToDisplayText(bytes, EncodingOf(bytes, rule));
}

DisplayText DisplayText::FromCp437(std::string_view bytes) {
  if (bytes.find('\0') == std::string_view::npos) return DisplayText(std::string(bytes));
  std::string units;
  for (char c : bytes) {
    units += c;
    if (c == '\0') units += '\0';
  }
  return DisplayText(std::move(units));
}

std::string DisplayText::ToUtf8() const { return DisplayTextToUtf8(units_); }

void DisplayText::ReplaceColumns(int from, const DisplayText& text, int count) {
  // Where neither holds a unit of more than one byte (a NUL starts each), a
  // column is a byte: the bytes are replaced where they stand.
  if (units_.find('\0') == std::string::npos && text.units_.find('\0') == std::string::npos) {
    units_.replace(static_cast<size_t>(from), static_cast<size_t>(count), text.units_, 0, static_cast<size_t>(count));
    return;
  }
  const int after = Columns() - (from + count);
  *this = Slice(0, from) + text.Slice(0, count) + Slice(from + count, after);
}

DisplayText DisplayText::UpperCaseLetters() const {
  std::string upper = units_;
  for (size_t at = 0; at < upper.size(); at += UnitLength(upper, at)) {
    upper[at] = UpperCaseLetter(upper[at]);
  }
  return DisplayText(std::move(upper));
}

int TextColumns(std::string_view text) {
  if (text.find('\0') == std::string_view::npos) return static_cast<int>(text.size());
  int count = 0;
  for (size_t at = 0; at < text.size(); at += UnitLength(text, at)) ++count;
  return count;
}

size_t ColumnOffset(std::string_view text, int column) {
  if (column <= 0) return 0;
  size_t first_nul = text.find('\0');
  if (first_nul == std::string_view::npos || static_cast<size_t>(column) <= first_nul) {
    return std::min(static_cast<size_t>(column), text.size());
  }
  size_t at = first_nul;
  for (int c = static_cast<int>(first_nul); c < column && at < text.size(); ++c) at += UnitLength(text, at);
  return at;
}

std::string CutToColumns(std::string_view text, int width) {
  size_t end = ColumnOffset(text, width);
  std::string_view kept = text.substr(0, end);
  if (end < text.size() && IsRightHalf(text.substr(end, UnitLength(text, end)))) {
    // The wide character before the cut loses its right half: drop it.
    size_t start = 0, last = 0;
    while (start < kept.size()) {
      last = start;
      start += UnitLength(kept, start);
    }
    kept = kept.substr(0, last);
  }
  return std::string(kept);
}

std::string LastColumns(std::string_view text, int width) {
  int total = TextColumns(text);
  if (total <= width) return std::string(text);
  size_t start = ColumnOffset(text, total - width);
  if (start < text.size() && IsRightHalf(text.substr(start, UnitLength(text, start)))) start += 2;
  return std::string(text.substr(start));
}

std::string SliceColumns(std::string_view text, int from, int count) {
  size_t start = ColumnOffset(text, from);
  size_t end = ColumnOffset(text, from + count);
  return std::string(text.substr(start, end - start));
}

namespace {

// The menu order of CompareDisplayTexts, key by key.
int CompareUnits(std::string_view a, std::string_view b, bool collapse_separators) {
  // The units both texts share byte for byte give the same keys: start after
  // them. A unit counts as shared when every byte that decides its length is.
  const size_t n = std::min(a.size(), b.size());
  size_t m = 0;
  while (m < n && a[m] == b[m]) ++m;
  size_t start = 0;
  for (size_t at = 0; at < m;) {
    const size_t length = UnitLength(a, at);
    const bool decided = at + length < m || (at + length == m && m < n && !(length == 1 && a[at] == '\0'));
    if (!decided) break;
    at += length;
    start = at;
  }
  const bool after_separator = start > 0 && a[start - 1] == '\\';
  OrderKeys x(a, collapse_separators, start, after_separator), y(b, collapse_separators, start, after_separator);
  for (;;) {
    char32_t p = 0, q = 0;
    bool more_a = x.Next(p), more_b = y.Next(q);
    if (!more_a || !more_b) return more_a ? 1 : more_b ? -1 : 0;
    if (p != q) return p < q ? -1 : 1;
  }
}

}  // namespace

int CompareDisplayTexts(const DisplayText& a, const DisplayText& b, bool collapse_separators) {
  const std::string_view x = a.Units(), y = b.Units();
  if (!collapse_separators) {
    // Up to the first difference or NUL every unit is one byte: when the
    // texts differ there in one-byte units, or one ends, their bytes decide.
    const size_t n = std::min(x.size(), y.size());
    size_t m = 0;
    while (m < n && x[m] == y[m] && x[m] != '\0') ++m;
    if (m == n) return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
    const auto p = static_cast<unsigned char>(x[m]), q = static_cast<unsigned char>(y[m]);
    if (p != q && p != 0 && q != 0) return p < q ? -1 : 1;
  }
  return CompareUnits(x, y, collapse_separators);
}

std::string FoldCaseForMatching(const DisplayText& display) {
  std::string utf8 = display.ToUtf8();
  utf8proc_uint8_t* folded = nullptr;
  utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), static_cast<utf8proc_ssize_t>(utf8.size()),
                   &folded, static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE | UTF8PROC_CASEFOLD));
  std::string result = length >= 0 && folded != nullptr ? std::string(reinterpret_cast<char*>(folded), static_cast<size_t>(length)) : utf8;
  std::free(folded);
  return result;
}

}  // namespace quendril
