// The UTF-8 decoder, the choice of a file's reading, display texts and their
// columns, cuts and order.
#include "core/display_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp437.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

std::string Display(const std::string& utf8) { return ToDisplayText(utf8, TextEncoding::kUtf8); }

TEST(DisplayTextTest, DecoderTakesValidCharactersAndNothingElse) {
  struct Case {
    std::string bytes;
    char32_t code;
    size_t length;
  } cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'é', 2},
      {"\xE2\x82\xAC", U'€', 3},
      {"\xF0\x9F\x8E\x89", U'🎉', 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\x80", kNotUtf8, 1},              // a stray continuation byte
      {"\xC0\x80", kNotUtf8, 1},          // overlong
      {"\xE0\x80\x80", kNotUtf8, 1},      // overlong
      {"\xED\xA0\x80", kNotUtf8, 1},      // a surrogate
      {"\xF4\x90\x80\x80", kNotUtf8, 1},  // beyond U+10FFFF
      {"\xFF", kNotUtf8, 1},
      {"\xC3(", kNotUtf8, 1},
      {"\xC3", kUtf8Incomplete, 1},
      {"\xE2\x82", kUtf8Incomplete, 2},
  };
  for (const Case& c : cases) {
    size_t length = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, 0, length), c.code) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(length, c.length) << ::testing::PrintToString(c.bytes);
  }
}

TEST(DisplayTextTest, AFileIsUtf8WhenValidWithAByteAbove127) {
  struct Case {
    std::vector<std::string> chunks;
    bool utf8;
  } cases[] = {
      {{"plain ASCII\r\n"}, false},
      {{"Caf\xC3\xA9"}, true},
      {{"Caf\xC3", "\xA9 au lait"}, true},  // a character split between two reads
      {{"\xE2", "\x82", "\xAC"}, true},
      {{"Caf\x82"}, false},                 // code page 437
      {{"ok \xC3\xA9", "then \xFF"}, false},
      {{"ends inside \xE2\x82"}, false},
      {{"\xEF\xBB\xBF*\\A"}, true},         // a byte-order mark is valid UTF-8
  };
  for (const Case& c : cases) {
    Utf8Check check;
    for (const std::string& chunk : c.chunks) check.Feed(chunk);
    EXPECT_EQ(check.IsUtf8(), c.utf8) << ::testing::PrintToString(c.chunks);
  }
}

TEST(DisplayTextTest, CodePage437TextStaysItsBytes) {
  const std::string all = [] {
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
  }();
  EXPECT_EQ(ToDisplayText(all, TextEncoding::kCp437), all);
  EXPECT_EQ(TextColumns(all), 255);
  EXPECT_EQ(ToDisplayText(std::string("A\0B", 3), TextEncoding::kCp437), std::string("A\0B", 3));
  // A NUL before a high byte takes its two-byte form and stays one column.
  const std::string nul_high = ToDisplayText(std::string("\0\x82", 2), TextEncoding::kCp437);
  EXPECT_EQ(TextColumns(nul_high), 2);
  EXPECT_EQ(DisplayTextToUtf8(nul_high), " é");
}

TEST(DisplayTextTest, CutsCountColumnsAndNeverSplitACharacter) {
  const std::string text = Display("a漢é\xCC\x81z");  // é with a second accent: one character
  EXPECT_EQ(TextColumns(text), 5);
  struct Case {
    int width;
    std::string first, last;
  } cases[] = {
      {0, "", ""},
      {1, "a", "z"},
      {2, "a", "é\xCC\x81z"},  // the wide character would be cut in half
      {3, "a漢", "é\xCC\x81z"},  // a right half alone is dropped
      {4, "a漢é\xCC\x81", "漢é\xCC\x81z"},
      {5, "a漢é\xCC\x81z", "a漢é\xCC\x81z"},
      {9, "a漢é\xCC\x81z", "a漢é\xCC\x81z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayTextToUtf8(CutToColumns(text, c.width)), c.first) << c.width;
    EXPECT_EQ(DisplayTextToUtf8(LastColumns(text, c.width)), c.last) << c.width;
  }
  EXPECT_EQ(SliceColumns(text, 2, 2), Display("漢é\xCC\x81").substr(5));  // from the right half on
}

// Terminals disagree about the columns of an emoji with a skin tone (two
// when they join them, four when not) and of a one-column character in its
// emoji form (one or two): those go, so every terminal shows the columns
// counted here.
TEST(DisplayTextTest, WhatTerminalsWouldShowInOtherColumnsGoes) {
  struct Case {
    std::string written, shown;
    int columns;
  } cases[] = {
      {"\U0001F44D\U0001F3FD!", "\U0001F44D!", 3},  // thumbs up, medium skin tone
      {"\U0001F468\U0001F3FB\u200D\U0001F4BB", "\U0001F468\U0001F4BB", 4},
      {"\u2764\uFE0F ok", "\u2764 ok", 4},          // the heart's emoji form
      {"\U0001F600\uFE0F", "\U0001F600\uFE0F", 2},  // an emoji already: kept
      {"a\U0001F3FD", "a\U0001F3FD", 3},            // a skin tone alone is a character
      {"\u6F22\U0001F3FD", "\u6F22\U0001F3FD", 4},  // and after a wide letter too
  };
  for (const Case& c : cases) {
    const std::string text = Display(c.written);
    EXPECT_EQ(DisplayTextToUtf8(text), c.shown) << c.written;
    EXPECT_EQ(TextColumns(text), c.columns) << c.written;
  }
}

TEST(DisplayTextTest, UnicodeSortsByCodePointAfterCodePage437) {
  // In order: ASCII, code page 437's characters by byte, Unicode by code point.
  const std::vector<std::string> sorted = {
      "Zebra", "apple", "\x8Epfel", "\x94l", Display("Äpfel"), Display("Ångström"), Display("Øl"), Display("Яблоко"),
      Display("漢"),
  };
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      int expected = i < j ? -1 : i > j ? 1 : 0;
      int got = CompareDisplayTexts(sorted[i], sorted[j]);
      EXPECT_EQ((got > 0) - (got < 0), expected) << i << " " << j;
    }
  }
  // A run of "\" counts as one separator where paths are compared.
  EXPECT_EQ(CompareDisplayTexts(Display("\\A\\\\ä"), Display("\\A\\ä"), true), 0);
  EXPECT_NE(CompareDisplayTexts(Display("\\A\\\\ä"), Display("\\A\\ä")), 0);
}

TEST(DisplayTextTest, CaseFoldingMatchesLettersOfEveryScript) {
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {Display("Café"), Display("CAFÉ"), true},
      {"CAF\x90", Display("café"), true},  // a code-page-437 É typed, a UTF-8 é written
      {Display("пароль"), Display("ПАРОЛЬ"), true},
      {Display("Straße"), Display("STRASSE"), true},
      {Display("Cafe\xCC\x81"), Display("CAFÉ"), true},
      {Display("Café"), Display("Cafe"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FoldCaseForMatching(c.a) == FoldCaseForMatching(c.b), c.same) << DisplayTextToUtf8(c.a);
  }
}

class EncodingChoiceTest : public QuendrilTest {};

TEST_F(EncodingChoiceTest, TheEnvironmentForcesEitherReading) {
  struct Case {
    const char* setting;
    TextEncoding utf8_file, other_file;
  } cases[] = {
      {"", TextEncoding::kUtf8, TextEncoding::kCp437},
      {"cp437", TextEncoding::kCp437, TextEncoding::kCp437},
      {"UTF-8", TextEncoding::kUtf8, TextEncoding::kUtf8},
      {"utf8", TextEncoding::kUtf8, TextEncoding::kUtf8},
      {"latin-9", TextEncoding::kUtf8, TextEncoding::kCp437},  // not a reading: the rule decides
  };
  for (const Case& c : cases) {
    SetEnvironment({std::string(kEncodingVariable) + "=" + c.setting});
    EXPECT_EQ(ChooseEncoding(true), c.utf8_file) << c.setting;
    EXPECT_EQ(ChooseEncoding(false), c.other_file) << c.setting;
  }
}

}  // namespace
}  // namespace quendril::testing
