// EditField: the masked single-line input field with insert and overwrite
// modes and sideways scrolling.
#include "menufile/input_field.h"

#include <vector>

#include "core/idle_timeout.h"
#include "core/machine.h"
#include "core/screen_layers.h"
#include "core/store.h"
#include "core/text.h"
#include "screen/screen_layout.h"

namespace quendril {

namespace {

// The text is kept as its characters, each a display text of its own: one
// code-page-437 byte, or a Unicode character (with its right half when wide).
struct FieldState {
  std::vector<DisplayText> text;
  size_t view = 0;    // characters left of the field's first cell
  size_t cursor = 0;  // cell of the cursor, 0..width-1
  size_t width = 1;

  size_t Position() const { return view + cursor; }
  void StepRight() {
    if (cursor + 1 < width) {
      ++cursor;
    } else {
      ++view;
    }
  }
};

// One asterisk per visible character, then blanks up to the field's width.
void DrawField(const FieldState& field, int row, int column) {
  Console& console = TheConsole();
  console.Locate(row, column, false);
  size_t shown = field.view < field.text.size() ? field.text.size() - field.view : 0;
  if (shown > field.width) shown = field.width;
  std::string cells(shown, '*');
  cells.append(field.width - shown, ' ');
  console.Write(DisplayText::FromCp437(cells));
}

std::vector<DisplayText> CharactersOf(const DisplayText& text) {
  std::vector<DisplayText> characters;
  int column = 0;
  for (std::string_view unit : text) {
    if (IsRightHalf(unit) && !characters.empty()) {
      characters.back() = text.Slice(column - 1, 2);
    } else {
      characters.push_back(text.Slice(column, 1));
    }
    ++column;
  }
  return characters;
}

DisplayText Joined(const std::vector<DisplayText>& characters) {
  DisplayText text;
  for (const DisplayText& c : characters) text += c;
  return text;
}

void TypeCharacter(FieldState& field, const DisplayText& c) {
  size_t position = field.Position();
  size_t length = field.text.size();
  field.StepRight();
  if (position < length) {
    if (gSettings.insertMode) {
      field.text.insert(field.text.begin() + static_cast<std::ptrdiff_t>(position), c);
    } else {
      field.text[position] = c;
    }
  } else {
    field.text.insert(field.text.end(), position - length, DisplayText(" "));
    field.text.push_back(c);
  }
}

void Backspace(FieldState& field) {
  size_t position = field.Position();
  if (position == 0) return;
  if (position <= field.text.size()) field.text.erase(field.text.begin() + static_cast<std::ptrdiff_t>(position - 1));
  if (field.cursor > 0) {
    --field.cursor;
  } else {
    --field.view;
  }
}

void MoveToEnd(FieldState& field) {
  size_t length = field.text.size();
  auto last_view = [&] { return length + 1 > field.width ? length + 1 - field.width : 0; };
  if (field.view > length) field.view = last_view();
  if (field.view + field.width - 1 < length) field.view = last_view();
  field.cursor = length - field.view;
}

// Acts on one extended key; true when it finishes the field.
bool ExtendedKeyEffect(FieldState& field, int scan, bool& shape_pending) {
  switch (scan) {
    case kScanShiftTab:
      return true;
    case kScanRight:
      field.StepRight();
      break;
    case kScanLeft:
      if (field.cursor > 0) {
        --field.cursor;
      } else if (field.view > 0) {
        --field.view;
      }
      break;
    case kScanHome:
      field.view = 0;
      field.cursor = 0;
      break;
    case kScanEnd:
      MoveToEnd(field);
      break;
    case kScanIns:
      gSettings.insertMode = !gSettings.insertMode;
      shape_pending = true;
      break;
    case kScanDel:
      if (field.Position() < field.text.size()) {
        field.text.erase(field.text.begin() + static_cast<std::ptrdiff_t>(field.Position()));
      }
      break;
    default:
      break;  // F1 to F10 and every other extended key
  }
  return false;
}

}  // namespace

DisplayText EditField(const DisplayText& text, int row, int column, int width, bool any_character) {
  return EditField(text, [row] { return row; }, column, width, any_character);
}

DisplayText EditField(const DisplayText& text, const std::function<int()>& row, int column, int width,
                      bool any_character) {
  Console& console = TheConsole();
  FieldState field;
  field.text = CharactersOf(text);
  field.width = width > 0 ? static_cast<size_t>(width) : 1;
  bool shape_pending = false;
  // The field in its colours, the cursor shown at its insertion point.
  auto draw = [&] {
    SetColours(console, kHighlightColours);
    DrawField(field, row(), column);
    SetColours(console, kNormalColours);
    console.Locate(row(), column + static_cast<int>(field.cursor), true);
  };
  const ScreenLayer shown(draw);
  for (;;) {
    draw();
    if (shape_pending) {
      const CursorShape shape = gSettings.insertMode ? kInsertCursor : kOverwriteCursor;
      console.SetCursorShape(shape.start, shape.stop);
      shape_pending = false;
    }
    console.AcceptAnyCharacter(any_character);
    const Key key = WaitForKey(console);  // shows the field first
    console.AcceptAnyCharacter(false);
    bool finished = false;
    if (key.IsExtended()) {
      finished = ExtendedKeyEffect(field, key.scan(), shape_pending);
    } else if (key.IsCharacter()) {
      const unsigned char c = key.character();
      if (c == kKeyEscape || c == kKeyEnter || c == kKeyTab) {
        finished = true;
      } else if (c == kKeyBackspace) {
        Backspace(field);
      } else if (c >= kKeySpace) {
        TypeCharacter(field, DisplayText::FromCp437(std::string(1, static_cast<char>(c))));
      }  // other control characters are ignored
    } else if (key.IsUnicode()) {
      // A character beyond code page 437, as the display text it shows.
      const DisplayText character = ToDisplayText(key.Utf8(), TextEncoding::kUtf8);
      if (character.Columns() >= 1) TypeCharacter(field, character);
    }
    if (finished) break;
  }
  DrawField(field, row(), column);
  console.Flush();
  return Joined(field.text);
}

bool PasswordMatches(const DisplayText& typed, const DisplayText& password, TextEncoding encoding) {
  if (encoding == TextEncoding::kCp437) return typed.UpperCaseLetters() == password.UpperCaseLetters();
  return FoldCaseForMatching(typed) == FoldCaseForMatching(password);
}

}  // namespace quendril
