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
//   NUL                the code-page-437 character 0 (a blank), as read, when
//                      what follows is ASCII or nothing; NUL NUL before a byte
//                      above 127 or another NUL, where a lone one would be misread.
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
// Command lines are never display texts: they stay the file's own bytes all
// the way into the batch file.
#pragma once

#include <string>
#include <string_view>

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

/// The reading of a text whose bytes are valid UTF-8 with a byte above 127
/// (`utf8`) or are not: UTF-8 or code page 437, unless the environment
/// variable kEncodingVariable forces one of them for every file.
TextEncoding ChooseEncoding(bool utf8);
/// Whether kEncodingVariable forces the reading, which is then `forced`:
/// a file's bytes need no check.
bool EncodingIsForced(TextEncoding& forced);
/// The reading of a short text such as a file name, by the same rule.
TextEncoding EncodingOf(std::string_view bytes);
/// "cp437" or "utf-8" (in any case, "utf8" too) reads every menu file so.
constexpr const char* kEncodingVariable = "QUENDRIL_ENCODING";

/// The display text of `bytes` read in `encoding`. Code page 437 bytes stay as
/// they are (only a NUL before a byte above 127 or a NUL becomes NUL NUL). From UTF-8: invalid bytes, controls
/// beyond ASCII, format and unassigned characters, separators of lines and
/// paragraphs, and combining marks with no letter before them become the
/// stand-in U+FFFD; joiners between emoji are dropped; the rest is NFC.
std::string ToDisplayText(std::string_view bytes, TextEncoding encoding);
/// A file name or other text of unknown encoding as a display text.
std::string NameToDisplay(std::string_view bytes);

/// Appends the display text `more` to `text`, keeping a code-page-437 NUL at
/// the seam from being read together with what follows it.
void AppendDisplayText(std::string& text, std::string_view more);

/// The bytes of the unit that starts at `at` (at < text.size()); inline, since
/// every walk over a display text takes its units one by one.
inline size_t UnitLength(std::string_view text, size_t at) {
  if (text[at] != '\0' || at + 1 >= text.size()) return 1;
  auto second = static_cast<unsigned char>(text[at + 1]);
  if (second == 0 || second == 0x80) return 2;
  if (second < 0x80) return 1;  // a NUL alone: the code-page-437 character 0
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

/// Orders display texts: unit by unit, code-page-437 characters by their byte
/// (0 to 255), then every Unicode character by its code points above them;
/// ASCII is the same in both, and a text that is a prefix of another sorts
/// first. For texts of code page 437 alone this is plain byte order. With
/// `collapse_separators` a run of "\" counts as one. Returns <0, 0 or >0.
int CompareDisplayTexts(std::string_view a, std::string_view b, bool collapse_separators = false);

/// The display text as UTF-8 characters with their case folded away (Unicode
/// case folding, NFC), for comparing passwords of UTF-8 files;
/// code-page-437 bytes count as the characters they show.
std::string FoldCaseForMatching(std::string_view display);

}  // namespace quendril
