// Keys: their kinds apart from one another, and the console's line input
// taking typed characters of every kind and nothing else.
#include "core/key.h"

#include <gtest/gtest.h>

#include "core/console.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

TEST(KeyTest, KindsNeverMeetWhateverTheirNumber) {
  // 0x8D is Ctrl-Up's scan code, code page 437's ì and a Unicode control: three keys.
  struct Case {
    const char* what;
    Key key;
    Key::Kind kind;
    unsigned char character;
    int scan;
    char32_t code_point;
    std::string utf8;
  } cases[] = {
      {"no key", Key(), Key::Kind::kNone, 0, 0, 0, ""},
      {"Enter", Key::Character(13), Key::Kind::kCharacter, 13, 0, 0, ""},
      {"code page 437's 0x8D", Key::Character(0x8D), Key::Kind::kCharacter, 0x8D, 0, 0, ""},
      {"Ctrl-Up", Key::Extended(0x8D), Key::Kind::kExtended, 0, 0x8D, 0, ""},
      {"the scan code 255", Key::Extended(kScanOtherModified), Key::Kind::kExtended, 0, 255, 0, ""},
      {"U+008D", Key::Unicode(0x8D), Key::Kind::kUnicode, 0, 0, 0x8D, "\xC2\x8D"},
      {"a wide character", Key::Unicode(U'漢'), Key::Kind::kUnicode, 0, 0, U'漢', "漢"},
      {"beyond the basic plane", Key::Unicode(U'\U0001F600'), Key::Kind::kUnicode, 0, 0, U'\U0001F600', "😀"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.key.kind(), c.kind);
    EXPECT_EQ(c.key.IsNone(), c.kind == Key::Kind::kNone);
    EXPECT_EQ(c.key.IsCharacter(), c.kind == Key::Kind::kCharacter);
    EXPECT_EQ(c.key.IsExtended(), c.kind == Key::Kind::kExtended);
    EXPECT_EQ(c.key.IsUnicode(), c.kind == Key::Kind::kUnicode);
    EXPECT_EQ(c.key.character(), c.character);
    EXPECT_EQ(c.key.scan(), c.scan);
    EXPECT_EQ(c.key.code_point(), c.code_point);
    EXPECT_EQ(c.key.Utf8(), c.utf8);
    EXPECT_EQ(c.key.Is(13), c.kind == Key::Kind::kCharacter && c.character == 13);
    for (const Case& other : cases) {
      EXPECT_EQ(c.key == other.key, &c == &other) << "against " << other.what;
    }
  }
}

class InputLineTest : public QuendrilTest {};

TEST_F(InputLineTest, TakesTypedCharactersOfEveryKindAndSkipsTheRest) {
  // Ctrl-Up, F1 and Ctrl-A are no characters; a Unicode key is its
  // character, Backspace takes back the last one whatever its width.
  console_->Type(Keys({"a", Key::Extended(0x8D), FKey(1), "\x01", Key::Unicode(U'€'), Key::Unicode(U'漢'),
                       Key::Unicode(U'字'), kBackspace, Key::Character(0x82), kEnter}));
  console_->MoveCursor(3, 1);
  const std::string line = console_->InputLine().ToUtf8();
  EXPECT_EQ(line, "a€漢é");
  EXPECT_EQ(console_->Picture(3, 1, 3, 8), "a€漢é   ");
  EXPECT_EQ(console_->CursorRow(), 4);
  EXPECT_EQ(console_->keys_left(), 0u);
}

}  // namespace
}  // namespace quendril::testing
