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

DisplayText Display(const std::string& utf8) { return ToDisplayText(utf8, TextEncoding::kUtf8); }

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
  EXPECT_EQ(ToDisplayText(all, TextEncoding::kCp437).Units(), all);
  EXPECT_EQ(ToDisplayText(all, TextEncoding::kCp437).Columns(), 255);
  // A NUL takes its two-byte form, whatever follows it, and stays one column.
  EXPECT_EQ(ToDisplayText(std::string("A\0B", 3), TextEncoding::kCp437).Units(), std::string("A\0\0B", 4));
  const DisplayText nul_high = ToDisplayText(std::string("\0\x82", 2), TextEncoding::kCp437);
  EXPECT_EQ(nul_high.Columns(), 2);
  EXPECT_EQ(nul_high.ToUtf8(), " é");
}

TEST(DisplayTextTest, CutsCountColumnsAndNeverSplitACharacter) {
  const DisplayText text = Display("a漢é\xCC\x81z");  // é with a second accent: one character
  EXPECT_EQ(text.Columns(), 5);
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
    EXPECT_EQ(text.FirstColumns(c.width).ToUtf8(), c.first) << c.width;
    EXPECT_EQ(text.LastColumns(c.width).ToUtf8(), c.last) << c.width;
  }
  EXPECT_EQ(text.Slice(2, 2).Units(), Display("漢é\xCC\x81").Units().substr(5));  // from the right half on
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
    const DisplayText text = Display(c.written);
    EXPECT_EQ(text.ToUtf8(), c.shown) << c.written;
    EXPECT_EQ(text.Columns(), c.columns) << c.written;
  }
}

TEST(DisplayTextTest, UnicodeSortsByCodePointAfterCodePage437) {
  // In order: ASCII, code page 437's characters by byte, Unicode by code point.
  const std::vector<DisplayText> sorted = {
      "Zebra",       "apple",           "\x8Epfel",    "\x94l", Display("Äpfel"), Display("Ångström"),
      Display("Øl"), Display("Яблоко"), Display("漢"),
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
  EXPECT_TRUE((Display("\\A\\\\ä") <=> Display("\\A\\ä")) != 0);
}

TEST(DisplayTextTest, CaseFoldingMatchesLettersOfEveryScript) {
  struct Case {
    DisplayText a, b;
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
    EXPECT_EQ(FoldCaseForMatching(c.a) == FoldCaseForMatching(c.b), c.same) << c.a.ToUtf8();
  }
}

// Every character the tests meet: each code-page-437 byte, and Unicode ones
// narrow, wide and with a mark.
std::vector<DisplayText> EveryKindOfCharacter() {
  std::vector<DisplayText> characters;
  for (int b = 0; b < 256; ++b) characters.push_back(DisplayText::FromCp437(std::string(1, static_cast<char>(b))));
  for (const char* utf8 : {"é", "q\xCC\x81", "漢", "Я", "\U0001F600"}) {
    characters.push_back(ToDisplayText(utf8, TextEncoding::kUtf8));
  }
  return characters;
}

TEST(DisplayTextTest, AJoinKeepsEveryUnitOfBothSides) {
  // A label ending in the code-page-437 NUL, then a frame: four columns.
  const DisplayText label = DisplayText::FromCp437(std::string("AB\0", 3));
  EXPECT_EQ((label + DisplayText("\xB3")).Columns(), 4);
  const std::vector<DisplayText> characters = EveryKindOfCharacter();
  for (const DisplayText& a : characters) {
    for (const DisplayText& b : characters) {
      DisplayText joined = a;
      joined += b;
      ASSERT_EQ(joined.Columns(), a.Columns() + b.Columns()) << ::testing::PrintToString(joined.Units());
      ASSERT_EQ(joined.ToUtf8(), a.ToUtf8() + b.ToUtf8());
    }
  }
}

TEST(DisplayTextTest, EqualityAndTheMenuOrderAgreeOnEveryCharacter) {
  const std::vector<DisplayText> characters = EveryKindOfCharacter();
  const DisplayText tail = DisplayText::FromCp437("\x82");
  for (size_t i = 0; i < characters.size(); ++i) {
    for (size_t j = 0; j < characters.size(); ++j) {
      const DisplayText a = characters[i] + tail, b = characters[j] + tail;
      ASSERT_EQ(a == b, i == j) << i << " " << j;
      ASSERT_EQ((a <=> b) == 0, i == j) << i << " " << j;
    }
  }
  // The same characters joined or read at once are one text.
  const DisplayText read = DisplayText::FromCp437(std::string("\0\x82\0A", 4));
  const DisplayText joined =
      DisplayText::FromCp437(std::string(1, '\0')) + "\x82" + DisplayText::FromCp437(std::string(1, '\0')) + "A";
  EXPECT_EQ(read, joined);
  EXPECT_EQ(read <=> joined, std::strong_ordering::equal);
}

TEST(DisplayTextTest, UpperCaseTouchesCodePage437LettersOnly) {
  struct Case {
    DisplayText text;
    std::string upper;  // as UTF-8
  } cases[] = {
      {DisplayText("abc xyz"), "ABC XYZ"},
      {DisplayText("\x82t\x82"), "éTé"},    // code page 437's é has no capital here
      {Display("q\xCC\x81"), "q\xCC\x81"},  // q with an acute accent stays itself
      {Display("aq\xCC\x81z"), "Aq\xCC\x81Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.UpperCaseLetters().ToUtf8(), c.upper) << c.text.ToUtf8();
}

TEST(DisplayTextTest, UnitsWalkOneCellAtATime) {
  const DisplayText text = Display("a漢q\xCC\x81") + DisplayText::FromCp437(std::string(1, '\0'));
  std::vector<std::string> units;
  for (std::string_view unit : text) units.emplace_back(unit);
  ASSERT_EQ(units.size(), 5u);
  EXPECT_EQ(units[0], "a");
  EXPECT_TRUE(IsWideUnit(units[1]));
  EXPECT_TRUE(IsRightHalf(units[2]));
  EXPECT_EQ(UnitCharacter(units[3]), "q\xCC\x81");
  EXPECT_EQ(units[4], std::string(2, '\0'));
  EXPECT_EQ(text.FirstColumns(2).ToUtf8(), "a");
  EXPECT_EQ(text.LastColumns(3).ToUtf8(), "q\xCC\x81 ");
  EXPECT_EQ(text.Slice(1, 2).ToUtf8(), "漢");
}

// A row of the screen image changes column by column: bytes in place where
// every unit is one byte, units otherwise, a wide character's two columns
// taken or left as the slices take them.
TEST(DisplayTextTest, ReplacedColumnsAreTheSlicesAroundTheNewText) {
  struct Case {
    DisplayText row;
    int from;
    DisplayText text;
    int count;
    std::string shown;
  } cases[] = {
      {DisplayText("\xB1\xB1\xB1\xB1\xB1"), 1, DisplayText("AB"), 2, "\u2592AB\u2592\u2592"},
      {DisplayText("abcde"), 0, DisplayText("XYZ"), 2, "XYcde"},
      {DisplayText("abcde"), 3, DisplayText("XY"), 2, "abcXY"},
      {Display("a\u00E9cde"), 2, DisplayText("XY"), 2, "a\u00E9XYe"},
      {DisplayText("abcde"), 1, Display("\u00E9\u00E8"), 2, "a\u00E9\u00E8de"},
      {Display("ab\u6F22d"), 1, DisplayText("X"), 1, "aX\u6F22d"},
  };
  for (Case& c : cases) {
    const DisplayText expected =
        c.row.Slice(0, c.from) + c.text.Slice(0, c.count) + c.row.Slice(c.from + c.count, c.row.Columns() - c.from - c.count);
    DisplayText row = c.row;
    row.ReplaceColumns(c.from, c.text, c.count);
    EXPECT_EQ(row, expected) << c.shown;
    EXPECT_EQ(row.ToUtf8(), c.shown);
    EXPECT_EQ(row.Columns(), c.row.Columns());
  }
}

TEST(DisplayTextTest, UnitsBetweenSeparatorsAreTextsOfTheirOwn) {
  // A wide character, a letter with a mark and the code-page-437 NUL, each
  // after a "\": the parts between the separators, found bytewise.
  const DisplayText path = Display("\\漢\\q\xCC\x81") + DisplayText::FromCp437(std::string("\\A\0", 3));
  const std::string& units = path.Units();
  struct Part {
    std::string utf8;
    int columns;
  };
  const std::vector<Part> expected = {{"漢", 2}, {"q\xCC\x81", 1}, {"A ", 2}};
  std::vector<size_t> separators;
  for (size_t at = units.find('\\'); at != std::string::npos; at = units.find('\\', at + 1)) separators.push_back(at);
  ASSERT_EQ(separators.size(), expected.size());
  for (size_t i = 0; i < separators.size(); ++i) {
    const size_t from = separators[i] + 1, to = i + 1 < separators.size() ? separators[i + 1] : units.size();
    const DisplayText part = path.UnitsBetween(from, to);
    EXPECT_EQ(part.ToUtf8(), expected[i].utf8) << i;
    EXPECT_EQ(part.Columns(), expected[i].columns) << i;
    EXPECT_EQ(DisplayText(path).UnitsBetween(from, to), part) << "cut in place, part " << i;
  }
  EXPECT_EQ(path.UnitsBetween(0, units.size()), path);
  EXPECT_EQ(DisplayText(path).UnitsBetween(0, 0), DisplayText());
}

TEST(DisplayTextTest, TheEncodingSettingForcesEitherReading) {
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
    const EncodingRule rule = EncodingRuleOf(c.setting);
    EXPECT_EQ(ChooseEncoding(true, rule), c.utf8_file) << c.setting;
    EXPECT_EQ(ChooseEncoding(false, rule), c.other_file) << c.setting;
    EXPECT_EQ(EncodingOf("K\xC3\xA4se", rule), c.utf8_file) << c.setting;
    EXPECT_EQ(EncodingOf("K\x84se", rule), c.other_file) << c.setting;
  }
}

}  // namespace
}  // namespace quendril::testing
