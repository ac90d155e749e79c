// The console's shared line input, built on its key reads.
#include "core/console.h"

#include <algorithm>
#include <vector>

#include "core/display_text.h"
#include "core/idle_timeout.h"
#include "core/screen_layers.h"

namespace quendril {

DisplayText Console::InputLine() {
  std::vector<DisplayText> typed;  // one display text per character
  // After a resize the echo is written again where it started, counted
  // from the bottom row as the console keeps its cells, the cursor after it.
  const int from_bottom = Rows() - CursorRow(), start = CursorColumn();
  const ScreenLayer echo([&] {
    MoveCursor(std::max(1, Rows() - from_bottom), start);
    for (const DisplayText& character : typed) Write(character);
  });
  ShowCursor(true);
  AcceptAnyCharacter(true);
  for (;;) {
    const Key key = WaitForKey(*this);  // shows the echo so far
    if (!key.IsCharacter() && !key.IsUnicode()) continue;
    if (key.Is(13)) break;
    if (key.Is(8)) {
      if (!typed.empty()) {
        const int width = typed.back().Columns();
        typed.pop_back();
        int column = CursorColumn();
        if (column > width) {
          MoveCursor(CursorRow(), column - width);
          Write(DisplayText::FromCp437(std::string(static_cast<size_t>(width), ' ')));
          MoveCursor(CursorRow(), column - width);
        }
      }
      continue;
    }
    if (key.IsCharacter() && key.character() < 32) continue;
    const DisplayText character = key.IsUnicode()
                                      ? ToDisplayText(key.Utf8(), TextEncoding::kUtf8)
                                      : DisplayText::FromCp437(std::string(1, static_cast<char>(key.character())));
    typed.push_back(character);
    Write(character);
  }
  AcceptAnyCharacter(false);
  LineEnd();
  DisplayText line;
  for (const DisplayText& character : typed) line += character;
  return line;
}

}  // namespace quendril
