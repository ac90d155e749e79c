// The masked input field: keys, sideways scrolling, modes and drawing.
#include "menufile/input_field.h"

#include "core/store.h"
#include "screen/terminal_input.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// Drives EditField with scripted keys on an in-memory console and checks both the text it returns
// and the cells, colours and cursor it leaves. Edit queues the whole script with its closing Enter
// beforehand, for tests that need only the result. EditAndCheck holds the Enter back until the
// field runs out of keys, so that a check can see the screen in the middle of an edit, and
// ViewAfter builds on it. Insert mode lives in gSettings and outlasts a call, so the order of
// edits within a test matters.
class InputFieldTest : public QuendrilTest {
 protected:
  // The field's cells at row 23, columns 36..55.
  std::string Cells() const { return console_->RowBytes(23, 36, 55); }
  DisplayText Edit(const std::vector<Key>& keys, int width = 20) {
    console_->Type(keys);
    console_->Type({"\r"});
    return EditField("", 23, 36, width);
  }
};

// Types `keys`, runs `check` while the field waits after them, then Enter.
DisplayText EditAndCheck(MemoryConsole& console, const std::vector<Key>& keys, int width,
                         const std::function<void()>& check) {
  console.Type(keys);
  bool checked = false;
  // Called when the script is used up and the field still waits. The first call runs the check and
  // supplies the Enter that lets EditField return; a later one types nothing and returns false.
  console.on_idle = [&] {
    if (checked) return false;
    checked = true;
    check();
    console.Type({"\r"});
    return true;
  };
  DisplayText text = EditField("", 23, 36, width);
  // The handler captures this function's locals by reference, so it must be gone before they are.
  console.on_idle = nullptr;
  // Fails if the field finished before it ever waited, as a finishing key within the script would
  // cause; the expectations in the check would otherwise be skipped silently.
  EXPECT_TRUE(checked);
  return text;
}

// Ctrl-Left, Ctrl-Home and Shift-End as the terminal's decoder reads them.
const Key kCtrlLeft = DecodeInput("\x1b[1;5D", true, true).key;
const Key kCtrlHome = DecodeInput("\x1b[1;5H", true, true).key;
const Key kShiftEnd = DecodeInput("\x1b[1;2F", true, true).key;

TEST_F(InputFieldTest, EditingKeys) {
  // Positions count from 0. In "backspace behind the end moves only", Right goes from 2 to 3,
  // Backspace returns to 2 without deleting, and "c" lands there. In "modified keys ignored", "c"
  // is appended and only the plain Home moves, so "d" goes in front.
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string text;
  } cases[] = {
      {"typing", Keys({"abc"}), "abc"},
      {"enter at once", {}, ""},
      {"insert in the middle", Keys({"ac", kLeft, "b"}), "abc"},
      {"overwrite in the middle", Keys({"abc", kHome, kIns, "X", kIns}), "Xbc"},
      {"overwrite at the end appends", Keys({kIns, "ab", kIns}), "ab"},
      {"right past the end pads with blanks", Keys({"a", kRight, kRight, "b"}), "a  b"},
      {"backspace", Keys({"abc", "\b"}), "ab"},
      {"backspace at position 0", Keys({"ab", kHome, "\b"}), "ab"},
      {"backspace behind the end moves only", Keys({"ab", kRight, "\b", "c"}), "abc"},
      {"del under the cursor", Keys({"abc", kHome, kDel}), "bc"},
      {"del at the end", Keys({"abc", kDel}), "abc"},
      {"left at position 0", Keys({kLeft, "a"}), "a"},
      {"home then type inserts", Keys({"bc", kHome, "a"}), "abc"},
      {"end after home", Keys({"ab", kHome, kEnd, "c"}), "abc"},
      {"control characters ignored", Keys({"a", "\x01", "\x1f", "\n", "b"}), "ab"},
      {"function and other keys ignored", Keys({"a", FKey(1), FKey(10), kUp, "b"}), "ab"},
      {"high bytes are characters", Keys({"\xE4\xFF"}), "\xE4\xFF"},
      {"modified keys ignored", Keys({"ab", kCtrlLeft, kCtrlHome, "c", kHome, kShiftEnd, "d"}), "dabc"},
  };
  for (const Case& c : cases) {
    // Ins toggles this shared setting, so each case sets it afresh rather than inherit the mode
    // from the case before.
    gSettings.insertMode = true;
    EXPECT_EQ(Edit(c.keys).Units(), c.text) << c.what;
    EXPECT_EQ(console_->keys_left(), 0u) << c.what;
  }
}

TEST_F(InputFieldTest, FinishingKeysReturnTheText) {
  for (const Key finish : {kEsc, kEnter, kTab, kShiftTab}) {
    console_->Type(Keys({"pw", finish, "z"}));
    EXPECT_EQ(EditField("", 23, 36, 20), "pw");
    EXPECT_EQ(console_->keys_left(), 1u);  // nothing read after the finishing key
    // Takes the left-over "z", which the next pass would otherwise read as the start of its text.
    console_->PollKey();
  }
}

TEST_F(InputFieldTest, DrawsMaskedInHighlightThenPlain) {
  DisplayText text = EditAndCheck(*console_, Keys({"abc"}), 20, [&] {
    // While the field waits: three asterisks and blanks in 0 on 7, cursor behind them.
    EXPECT_EQ(Cells(), "***" + std::string(17, ' '));
    // Includes one column on either side of the field, 35 and 56, to show that the highlight does
    // not spill over.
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
  // The asterisks hide which characters are in view, so only their number and place can be
  // compared.
  std::string cells;
  int cursor_column;
};

View ViewAfter(MemoryConsole& console, const std::vector<Key>& keys, int width) {
  View view;
  EditAndCheck(console, keys, width, [&] {
    view.cells = console.RowBytes(23, 36, 35 + width);
    // Counted from the field's first cell, so 0 is screen column 36.
    view.cursor_column = console.CursorColumn() - 36;
  });
  return view;
}

TEST_F(InputFieldTest, SidewaysScrolling) {
  // The view follows the cursor. "abcdefg" puts it at position 7, so width 5 shows positions 3 to
  // 7: four asterisks and a blank, cursor in cell 4. A fifth Left from there reaches position 2,
  // and the view then starts at "c".
  struct Case {
    const char* what;
    std::vector<Key> keys;
    const char* cells;  // width 5
    int cursor;
  } cases[] = {
      {"fits", Keys({"abcd"}), "**** ", 4},
      {"longer than the field: the view moves", Keys({"abcdefg"}), "**** ", 4},
      {"backspace in the first cell scrolls back", Keys({"abcdefg", kLeft, kLeft, kLeft, kLeft, "\b"}), "**** ", 0},
      {"home", Keys({"abcdefg", kHome}), "*****", 0},
      {"left in the first cell scrolls", Keys({"abcdefg", kLeft, kLeft, kLeft, kLeft, kLeft}), "*****", 0},
      {"end on empty text", {kEnd}, "     ", 0},
      {"end after moving past the end", Keys({"ab", kRight, kRight, kRight, kRight, kRight, kRight, kEnd}), "**   ", 2},
      {"end on long text", Keys({"abcdefgh", kHome, kEnd}), "**** ", 4},
      {"right past the end scrolls over blanks", Keys({"ab", kRight, kRight, kRight, kRight, kRight}), "     ", 4},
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
  console_->Type(Keys({"abcdefg", kLeft, kLeft, kLeft, kLeft, "\b", "\r"}));
  // Checked on the text because the masked cells would look alike whichever character had gone.
  EXPECT_EQ(EditField("", 23, 36, 5), "abdefg");
}

TEST_F(InputFieldTest, InsertKeySetsTheShapeAtOnceAndTheModeForLaterCalls) {
  // A shape that differs from both that Ins sets, 4 to 9 for overwriting and 12 to 13 for
  // inserting, so any change shows.
  console_->SetCursorShape(6, 7);
  EXPECT_EQ(Edit({}), "");
  EXPECT_EQ(console_->cursor_start(), 6) << "the shape is untouched without Ins";
  EditAndCheck(*console_, {kIns}, 20, [&] {
    EXPECT_EQ(console_->cursor_start(), 4);
    EXPECT_EQ(console_->cursor_stop(), 9);
  });
  EXPECT_FALSE(gSettings.insertMode);
  EXPECT_EQ(Edit(Keys({"abc", kHome, "X"})), "Xbc");  // still overwriting
  EXPECT_EQ(console_->cursor_start(), 4);
  EXPECT_EQ(Edit({kIns}), "");
  EXPECT_EQ(console_->cursor_start(), 12);
  EXPECT_EQ(console_->cursor_stop(), 13);
  EXPECT_TRUE(gSettings.insertMode);
}

TEST_F(InputFieldTest, TypingPastTheWidthShowsTheLastWidthMinusOne) {
  // With 30 characters the cursor is at position 30, so the view covers 11 to 30: 19 characters
  // and the blank under the cursor.
  View view = ViewAfter(*console_, Keys({std::string(30, 'x')}), 20);
  EXPECT_EQ(view.cells, std::string(19, '*') + " ");
  EXPECT_EQ(view.cursor_column, 19);
}

}  // namespace
}  // namespace quendril::testing
