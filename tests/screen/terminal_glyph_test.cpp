// What the terminal is sent for a cell, in a UTF-8 locale and without one,
// and typed characters beyond code page 437 in text entry.
#include <gtest/gtest.h>

#include <string>

#include "core/display_text.h"
#include "screen/terminal_console.h"
#include "screen/terminal_input.h"
#include "support/keys.h"

namespace quendril {
namespace {

std::string Unit(const std::string& utf8) { return ToDisplayText(utf8, TextEncoding::kUtf8).Units(); }
const std::string kRightHalf("\0\x80", 2);

std::string Describe(const TerminalGlyph& glyph) {
  return glyph.text + "/" + std::to_string(glyph.width) + (glyph.acs ? "/acs" : "");
}

TEST(TerminalGlyphTest, EveryCellShowsAsTextThatKeepsTheColumns) {
  const std::string wide = Unit("漢").substr(0, 5);  // the character without its right half
  struct Case {
    const char* what;
    std::string unit, left, right;
    std::string utf8, narrow;
  } cases[] = {
      {"a code-page-437 shade", "\xB1", "", "", "▒/1", "a/1/acs"},
      {"a control byte's glyph", "\x01", "", "", "☺/1", "?/1"},
      {"an accented letter", Unit("é"), "", "", "é/1", "e/1"},
      {"a letter code page 437 lacks", Unit("ą"), "", "", "ą/1", "a/1"},
      {"box drawing from UTF-8", Unit("─"), "", "", "─/1", "q/1/acs"},
      {"Cyrillic", Unit("Ж"), "", "", "Ж/1", "?/1"},
      {"a combining sequence", Unit("q\xCC\x83"), "", "", "q\xCC\x83/1", "q/1"},
      {"a wide character with its right half", wide, "", kRightHalf, "漢/2", "?/1"},
      {"its right half", kRightHalf, wide, "", "/0", " /1"},
      {"a wide character whose right half was overwritten", wide, "", "x", " /1", " /1"},
      {"a right half whose character was overwritten", kRightHalf, "x", "", " /1", " /1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(TerminalGlyphOf(c.unit, c.left, c.right, true)), c.utf8) << c.what;
    EXPECT_EQ(Describe(TerminalGlyphOf(c.unit, c.left, c.right, false)), c.narrow) << c.what;
  }
}

TEST(TerminalGlyphTest, TextEntryTakesCharactersBeyondCodePage437) {
  struct Case {
    std::string bytes;
    bool any_character;
    Key key;  // no key: ignored
  } cases[] = {
      {"\xc3\xa9", true, Key::Character(0x82)},  // é keeps its code-page-437 byte
      {"\xe2\x82\xac", true, Key::Unicode(U'€')},
      {"\xe2\x82\xac", false, Key()},
      {"\xd0\x96", true, Key::Unicode(U'Ж')},
      {"\xe6\xbc\xa2", true, Key::Unicode(U'漢')},  // wide: the code point alone
      {"\xf0\x9f\x98\x80", true, Key::Unicode(U'\U0001F600')},
      {"\xc2\x85", true, Key()},      // a control is nothing to type
      {"\xcc\x81", true, Key()},      // nor a mark alone
      {"\xe2\x80\x8d", true, Key()},  // nor a joiner, which fills no cell
  };
  for (const Case& c : cases) {
    InputEvent event = DecodeInput(c.bytes, true, false, c.any_character);
    EXPECT_EQ(event.length, c.bytes.size()) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(event.kind == InputEvent::kKey ? event.key : Key(), c.key) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace quendril
