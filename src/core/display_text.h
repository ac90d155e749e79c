// Display texts and the one UTF-8 decoder.
//
// A menu file is read in its own encoding, code page 437 or UTF-8, decided
// once for the whole file. Everything that is shown (labels, notes, titles,
// the exit message, key labels, typed passwords, the screen image) is kept as
// a display text from there on: a byte string of units, each filling exactly
// one screen cell.
//
//   byte 1..255        the code-page-437 character of that byte. The program's
//                      own frames, shades and arrows, and every text of a code
//                      page 437 file, are these bytes exactly as read, so such
//                      texts, their order and their cuts are what they always were.
//   NUL NUL            the code-page-437 character 0 (a blank). A NUL is
//                      never alone, so every unit tells its own length from its
//                      first two bytes, each character has one spelling, and
//                      two texts joined never merge a unit across the seam.
//   NUL, L, n bytes    one Unicode character in UTF-8 (NFC): a base code point
//                      with the combining marks that belong to it. L is 0x80 +
//                      n (n = 1..63), plus 0x40 when the character is wide.
//   NUL 0x80           the right half of the wide character in the unit before.
//
// A wide character (CJK, most emoji) is always followed by its right half, so
// a text's screen columns are its units, a cut between units never splits a
// character, and a cut that would leave a wide character without its right
// half drops it. Text from UTF-8 keeps its ASCII bytes as they are (ASCII
// reads the same either way); only characters beyond ASCII become units. No
// unit holds a byte below 128 after its second byte except an ASCII base
// letter of a combining sequence, and never "\", so the menu path separator
// is found bytewise as before.
//
// A display text is held in a DisplayText, which takes no std::string without
// saying what its bytes are. Command lines are never display texts: they stay
// the file's own bytes all the way into the batch file.
#pragma once

#include <compare>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace quendril {

enum class TextEncoding { kCp437, kUtf8 };

/// DecodeUtf8's answer for bytes that begin no valid character.
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
/// DecodeUtf8's answer when the bytes end inside a character that more bytes could complete.
constexpr char32_t kUtf8Incomplete = 0xFFFFFFFE;

/// The one UTF-8 decoder: the character that starts at `at`. Returns its code
/// point and sets `length` to its bytes. Returns kNotUtf8 with `length` 1 for
/// a stray continuation byte, an overlong form, a surrogate or a value beyond
/// U+10FFFF, and kUtf8Incomplete with `length` = the bytes present when the
/// text ends inside a character that is valid so far.
char32_t DecodeUtf8(std::string_view bytes, size_t at, size_t& length);
/// Appends the UTF-8 form of `code_point`.
void AppendUtf8(std::string& out, char32_t code_point);

/// Checks a file's bytes chunk by chunk: are they valid UTF-8, and do they
/// hold a byte above 127? A character may be split between two chunks.
class Utf8Check {
 public:
  void Feed(std::string_view chunk);
  /// True when everything fed is valid UTF-8 with at least one byte above 127.
  bool IsUtf8() const;
  /// True once a byte was fed that is not UTF-8: more cannot change the answer.
  bool Failed() const { return !valid_; }

 private:
  bool valid_ = true;
  bool high_ = false;
  std::string carry_;  // the start of a character that the next chunk completes
};

/// How texts are read: each by its own bytes, or every one in the reading
/// that the administrator forced (then a file's bytes need no check).
struct EncodingRule {
  bool forced = false;
  TextEncoding reading = TextEncoding::kCp437;  // every text's reading when forced
};
/// "cp437" or "utf-8" (in any case, "utf8" too) reads every menu file so.
constexpr const char* kEncodingVariable = "QUENDRIL_ENCODING";
/// The rule that `setting`, a value of kEncodingVariable, sets: a reading it
/// names is forced; any other value leaves each text to its bytes.
EncodingRule EncodingRuleOf(std::string_view setting);
/// The reading of a text whose bytes are valid UTF-8 with a byte above 127
/// (`utf8`) or are not: UTF-8 or code page 437, unless `rule` forces one.
TextEncoding ChooseEncoding(bool utf8, const EncodingRule& rule);
/// The reading of a short text such as a file name, by the same rule.
TextEncoding EncodingOf(std::string_view bytes, const EncodingRule& rule);

/// The bytes of the unit that starts at `at` (at < text.size()); inline, since
/// every walk over a display text takes its units one by one. A NUL that no
/// valid text holds alone counts as one byte, so a walk always ends.
inline size_t UnitLength(std::string_view text, size_t at) {
  if (text[at] != '\0' || at + 1 >= text.size()) return 1;
  auto second = static_cast<unsigned char>(text[at + 1]);
  if (second == 0 || second == 0x80) return 2;
  if (second < 0x80) return 1;
  size_t length = 2 + (second & 0x3F);
  return length < text.size() - at ? length : text.size() - at;
}
/// True when a unit is the right half of a wide character.
inline bool IsRightHalf(std::string_view unit) {
  return unit.size() == 2 && unit[0] == '\0' && static_cast<unsigned char>(unit[1]) == 0x80;
}
/// True when a unit is a Unicode character that takes two columns.
inline bool IsWideUnit(std::string_view unit) {
  return unit.size() > 2 && unit[0] == '\0' && (static_cast<unsigned char>(unit[1]) & 0x40) != 0;
}
/// True when a unit holds a Unicode character (not a code-page-437 byte).
inline bool IsUnicodeUnit(std::string_view unit) {
  return unit.size() > 2 && unit[0] == '\0';
}
/// The UTF-8 bytes of a Unicode unit's character.
inline std::string_view UnitCharacter(std::string_view unit) { return unit.substr(2); }

/// The screen columns a display text fills.
int TextColumns(std::string_view text);
/// The byte offset of 0-based column `column` (text.size() at or past the end).
size_t ColumnOffset(std::string_view text, int column);
/// The first `width` columns of a text; a wide character cut in half is dropped.
std::string CutToColumns(std::string_view text, int width);
/// The last `width` columns of a text; a right half cut from its character is dropped.
std::string LastColumns(std::string_view text, int width);
/// Columns `from` (0-based) to `from + count - 1` as they stand, unit by unit.
std::string SliceColumns(std::string_view text, int from, int count);

class DisplayText;

/// Orders display texts: unit by unit, code-page-437 characters by their byte
/// (0 to 255), then every Unicode character by its code points above them;
/// ASCII is the same in both, and a text that is a prefix of another sorts
/// first. For texts of code page 437 alone this is plain byte order. With
/// `collapse_separators` a run of "\" counts as one. Returns <0, 0 or >0.
int CompareDisplayTexts(const DisplayText& a, const DisplayText& b, bool collapse_separators = false);

/// The display text as UTF-8 characters with their case folded away (Unicode
/// case folding, NFC), for comparing passwords of UTF-8 files;
/// code-page-437 bytes count as the characters they show.
std::string FoldCaseForMatching(const DisplayText& display);

/// A display text: the units above, each one screen cell, held so that no
/// byte string becomes one unawares. It is made from code-page-437 bytes
/// (FromCp437, or a string literal for the program's own texts), from a
/// file's text (ToDisplayText), from a name (NameToDisplay) or from the units
/// of another between two places (UnitsBetween); joining two never merges a
/// unit, and `==` agrees with the menu order of `<=>`.
class DisplayText {
 public:
  /// Walks a text unit by unit; each unit is its bytes.
  class UnitIterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    UnitIterator() = default;
    UnitIterator(std::string_view units, size_t at) : units_(units), at_(at) {}
    std::string_view operator*() const { return units_.substr(at_, UnitLength(units_, at_)); }
    UnitIterator& operator++() {
      at_ += UnitLength(units_, at_);
      return *this;
    }
    UnitIterator operator++(int) {
      UnitIterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const UnitIterator& other) const { return at_ == other.at_; }

   private:
    std::string_view units_;
    size_t at_ = 0;
  };

  DisplayText() = default;
  /// The program's own texts, written as literals of code-page-437 bytes
  /// (ASCII, frames, shades, arrows).
  template <size_t N>
  DisplayText(const char (&literal)[N]) : DisplayText(FromCp437(std::string_view(literal, std::strlen(literal)))) {}
  /// The display text of code-page-437 bytes, each its own character.
  static DisplayText FromCp437(std::string_view bytes);

  /// The units' bytes, for the console layer that puts them into cells.
  const std::string& Units() const& { return units_; }
  std::string Units() && { return std::move(units_); }
  /// The UTF-8 characters shown, for the terminal and for reports.
  std::string ToUtf8() const;
  bool empty() const { return units_.empty(); }
  /// The screen columns the text fills: its units.
  int Columns() const { return TextColumns(units_); }
  UnitIterator begin() const { return UnitIterator(units_, 0); }
  UnitIterator end() const { return UnitIterator(units_, units_.size()); }

  /// The first `width` columns; a wide character cut in half is dropped.
  DisplayText FirstColumns(int width) const { return DisplayText(CutToColumns(units_, width)); }
  /// The last `width` columns; a right half cut from its character is dropped.
  DisplayText LastColumns(int width) const { return DisplayText(quendril::LastColumns(units_, width)); }
  /// Columns `from` (0-based) to `from + count - 1`, unit by unit as they stand.
  DisplayText Slice(int from, int count) const { return DisplayText(SliceColumns(units_, from, count)); }
  /// The units from byte `from` up to byte `to` of Units(). Both must stand
  /// between units, as the place of a "\" found in Units() and the place
  /// after it do: a "\" is always a unit of its own.
  DisplayText UnitsBetween(size_t from, size_t to) const& { return DisplayText(units_.substr(from, to - from)); }
  /// UnitsBetween, cutting this text's own bytes instead of copying them.
  DisplayText UnitsBetween(size_t from, size_t to) && {
    units_.erase(to);
    units_.erase(0, from);
    return std::move(*this);
  }
  /// Puts the first `count` columns of `text` in place of this text's
  /// columns `from` (0-based) to `from + count - 1`, which it holds; as the
  /// Slice of what stands before them, then `text.Slice(0, count)`, then the
  /// Slice of the rest. A row of the screen image changes by it at each write.
  void ReplaceColumns(int from, const DisplayText& text, int count);
  /// The text with its code-page-437 letters a to z in capitals; a letter
  /// inside a Unicode character stays as it is.
  DisplayText UpperCaseLetters() const;

  DisplayText& operator+=(const DisplayText& more) {
    units_ += more.units_;
    return *this;
  }
  friend DisplayText operator+(DisplayText text, const DisplayText& more) { return text += more; }
  /// Equal texts hold the same characters: one spelling each makes it bytewise.
  friend bool operator==(const DisplayText& a, const DisplayText& b) { return a.units_ == b.units_; }
  /// The menu order of CompareDisplayTexts.
  friend std::strong_ordering operator<=>(const DisplayText& a, const DisplayText& b) {
    return CompareDisplayTexts(a, b) <=> 0;
  }

 private:
  friend DisplayText ToDisplayText(std::string_view bytes, TextEncoding encoding);
  explicit DisplayText(std::string units) : units_(std::move(units)) {}
  std::string units_;
};

/// The display text of `bytes` read in `encoding`. Code page 437 bytes stay as
/// they are, but for a NUL, which becomes NUL NUL. From UTF-8: invalid bytes, controls
/// beyond ASCII, format and unassigned characters, separators of lines and
/// paragraphs, and combining marks with no letter before them become the
/// stand-in U+FFFD; joiners between emoji are dropped; the rest is NFC.
DisplayText ToDisplayText(std::string_view bytes, TextEncoding encoding);
/// The decimal digits of `value` (a minus first when negative) as a display text.
DisplayText DecimalText(long long value);
/// A file name or other text of unknown encoding as a display text, read by `rule`.
DisplayText NameToDisplay(std::string_view bytes, const EncodingRule& rule);

}  // namespace quendril
