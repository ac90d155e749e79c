// The masked input field: keys, sideways scrolling, modes and drawing.
#include "menufile/input_field.h"

#include "core/store.h"
#include "screen/terminal_input.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

class InputFieldTest : public QuendrilTest {
 protected:
  // The field's cells at row 23, columns 36..55.
  std::string Cells() const { return console_->RowBytes(23, 36, 55); }
  std::string Edit(const std::vector<std::string>& keys, int width = 20) {
    console_->Type(keys);
    console_->Type({"\r"});
    return EditField("", 23, 36, width);
  }
};

// Types `keys`, runs `check` while the field waits after them, then Enter.
std::string EditAndCheck(MemoryConsole& console, const std::vector<std::string>& keys, int width,
                         const std::function<void()>& check) {
  console.Type(keys);
  bool checked = false;
  console.on_idle = [&] {
    if (checked) return false;
    checked = true;
    check();
    console.Type({"\r"});
    return true;
  };
  std::string text = EditField("", 23, 36, width);
  console.on_idle = nullptr;
  EXPECT_TRUE(checked);
  return text;
}

std::vector<std::string> Chars(const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) keys.push_back(std::string(1, c));
  return keys;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

const std::string kLeft = ExtendedKey(kScanLeft);
const std::string kRight = ExtendedKey(kScanRight);
const std::string kHome = ExtendedKey(kScanHome);
const std::string kEnd = ExtendedKey(kScanEnd);
const std::string kIns = ExtendedKey(kScanIns);
const std::string kDel = ExtendedKey(kScanDel);
// Ctrl-Left, Ctrl-Home and Shift-End as the terminal's decoder reads them.
const std::string kCtrlLeft = DecodeInput("\x1b[1;5D", true, true).key;
const std::string kCtrlHome = DecodeInput("\x1b[1;5H", true, true).key;
const std::string kShiftEnd = DecodeInput("\x1b[1;2F", true, true).key;

TEST_F(InputFieldTest, EditingKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::string text;
  } cases[] = {
      {"typing", Chars("abc"), "abc"},
      {"enter at once", {}, ""},
      {"insert in the middle", Join({Chars("ac"), {kLeft}, Chars("b")}), "abc"},
      {"overwrite in the middle", Join({Chars("abc"), {kHome, kIns}, Chars("X"), {kIns}}), "Xbc"},
      {"overwrite at the end appends", Join({{kIns}, Chars("ab"), {kIns}}), "ab"},
      {"right past the end pads with blanks", Join({Chars("a"), {kRight, kRight}, Chars("b")}), "a  b"},
      {"backspace", Join({Chars("abc"), {"\b"}}), "ab"},
      {"backspace at position 0", Join({Chars("ab"), {kHome, "\b"}}), "ab"},
      {"backspace behind the end moves only", Join({Chars("ab"), {kRight, "\b"}, Chars("c")}), "abc"},
      {"del under the cursor", Join({Chars("abc"), {kHome, kDel}}), "bc"},
      {"del at the end", Join({Chars("abc"), {kDel}}), "abc"},
      {"left at position 0", Join({{kLeft}, Chars("a")}), "a"},
      {"home then type inserts", Join({Chars("bc"), {kHome}, Chars("a")}), "abc"},
      {"end after home", Join({Chars("ab"), {kHome, kEnd}, Chars("c")}), "abc"},
      {"control characters ignored", Join({Chars("a"), {"\x01", "\x1f", "\n"}, Chars("b")}), "ab"},
      {"function and other keys ignored",
       Join({Chars("a"), {ExtendedKey(kScanF1), ExtendedKey(kScanF10), ExtendedKey(kScanUp)}, Chars("b")}), "ab"},
      {"high bytes are characters", Chars("\xE4\xFF"), "\xE4\xFF"},
      {"modified keys ignored", Join({Chars("ab"), {kCtrlLeft, kCtrlHome}, Chars("c"), {kHome, kShiftEnd}, Chars("d")}),
       "dabc"},
  };
  for (const Case& c : cases) {
    gSettings.insertMode = true;
    EXPECT_EQ(Edit(c.keys), c.text) << c.what;
    EXPECT_EQ(console_->keys_left(), 0u) << c.what;
  }
}

TEST_F(InputFieldTest, FinishingKeysReturnTheText) {
  for (const std::string& finish : {std::string("\x1b"), std::string("\r"), std::string("\t"),
                                    ExtendedKey(kScanShiftTab)}) {
    console_->Type(Join({Chars("pw"), {finish, "z"}}));
    EXPECT_EQ(EditField("", 23, 36, 20), "pw");
    EXPECT_EQ(console_->keys_left(), 1u);  // nothing read after the finishing key
    console_->PollKey();
  }
}

TEST_F(InputFieldTest, DrawsMaskedInHighlightThenPlain) {
  std::string text = EditAndCheck(*console_, Chars("abc"), 20, [&] {
    // While the field waits: three asterisks and blanks in 0 on 7, cursor behind them.
    EXPECT_EQ(Cells(), "***" + std::string(17, ' '));
    EXPECT_EQ(console_->ColourRuns(23, 35, 56), "7/0x1 0/7x20 7/0x1");
    EXPECT_EQ(console_->CursorColumn(), 39);
    EXPECT_TRUE(console_->cursor_visible());
    EXPECT_EQ(console_->foreground(), 7);
  });
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(Cells(), "***" + std::string(17, ' '));
  EXPECT_EQ(console_->ColourRuns(23, 36, 55), "7/0x20");
  EXPECT_FALSE(console_->cursor_visible());
}

// The field's state while it waits for the key after `keys`.
struct View {
  std::string cells;
  int cursor_column;
};

View ViewAfter(MemoryConsole& console, const std::vector<std::string>& keys, int width) {
  View view;
  EditAndCheck(console, keys, width, [&] {
    view.cells = console.RowBytes(23, 36, 35 + width);
    view.cursor_column = console.CursorColumn() - 36;
  });
  return view;
}

TEST_F(InputFieldTest, SidewaysScrolling) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    const char* cells;  // width 5
    int cursor;
  } cases[] = {
      {"fits", Chars("abcd"), "**** ", 4},
      {"longer than the field: the view moves", Chars("abcdefg"), "**** ", 4},
      {"backspace in the first cell scrolls back", Join({Chars("abcdefg"), {kLeft, kLeft, kLeft, kLeft, "\b"}}),
       "**** ", 0},
      {"home", Join({Chars("abcdefg"), {kHome}}), "*****", 0},
      {"left in the first cell scrolls", Join({Chars("abcdefg"), {kLeft, kLeft, kLeft, kLeft, kLeft}}), "*****", 0},
      {"end on empty text", {kEnd}, "     ", 0},
      {"end after moving past the end", Join({Chars("ab"), {kRight, kRight, kRight, kRight, kRight, kRight, kEnd}}),
       "**   ", 2},
      {"end on long text", Join({Chars("abcdefgh"), {kHome, kEnd}}), "**** ", 4},
      {"right past the end scrolls over blanks", Join({Chars("ab"), {kRight, kRight, kRight, kRight, kRight}}),
       "     ", 4},
  };
  for (const Case& c : cases) {
    View view = ViewAfter(*console_, c.keys, 5);
    EXPECT_EQ(view.cells, c.cells) << c.what;
    EXPECT_EQ(view.cursor_column, c.cursor) << c.what;
  }
}

TEST_F(InputFieldTest, BackspaceInFirstCellRemovesTheHiddenCharacter) {
  // "abcdefg" in width 5 shows "defg"; four Lefts bring the cursor to the
  // first cell, before "d", with "c" hidden just left of it.
  console_->Type(Join({Chars("abcdefg"), {kLeft, kLeft, kLeft, kLeft, "\b", "\r"}}));
  EXPECT_EQ(EditField("", 23, 36, 5), "abdefg");
}

TEST_F(InputFieldTest, InsertKeySetsTheShapeAtOnceAndTheModeForLaterCalls) {
  console_->SetCursorShape(6, 7);
  EXPECT_EQ(Edit({}), "");
  EXPECT_EQ(console_->cursor_start(), 6) << "the shape is untouched without Ins";
  EditAndCheck(*console_, {kIns}, 20, [&] {
    EXPECT_EQ(console_->cursor_start(), 4);
    EXPECT_EQ(console_->cursor_stop(), 9);
  });
  EXPECT_FALSE(gSettings.insertMode);
  EXPECT_EQ(Edit(Join({Chars("abc"), {kHome}, Chars("X")})), "Xbc");  // still overwriting
  EXPECT_EQ(console_->cursor_start(), 4);
  EXPECT_EQ(Edit({kIns}), "");
  EXPECT_EQ(console_->cursor_start(), 12);
  EXPECT_EQ(console_->cursor_stop(), 13);
  EXPECT_TRUE(gSettings.insertMode);
}

TEST_F(InputFieldTest, TypingPastTheWidthShowsTheLastWidthMinusOne) {
  View view = ViewAfter(*console_, Chars(std::string(30, 'x')), 20);
  EXPECT_EQ(view.cells, std::string(19, '*') + " ");
  EXPECT_EQ(view.cursor_column, 19);
}

}  // namespace
}  // namespace quendril::testing
