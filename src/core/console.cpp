// The console's shared line input, built on its key reads.
#include "core/console.h"

#include <vector>

#include "core/display_text.h"
#include "core/idle_timeout.h"

namespace quendril {

std::string Console::InputLine() {
  std::vector<std::string> typed;  // one display text per character
  ShowCursor(true);
  AcceptAnyCharacter(true);
  for (;;) {
    std::string key = WaitForKey(*this);  // shows the echo so far
    if (IsExtendedKey(key) || key.empty()) continue;
    auto c = static_cast<unsigned char>(key[0]);
    if (c == 13 && key.size() == 1) break;
    if (c == 8 && key.size() == 1) {
      if (!typed.empty()) {
        const int width = TextColumns(typed.back());
        typed.pop_back();
        int column = CursorColumn();
        if (column > width) {
          MoveCursor(CursorRow(), column - width);
          Write(std::string(static_cast<size_t>(width), ' '));
          MoveCursor(CursorRow(), column - width);
        }
      }
      continue;
    }
    if (c < 32 && key.size() == 1) continue;
    typed.push_back(key);
    Write(key);
  }
  AcceptAnyCharacter(false);
  LineEnd();
  std::string line;
  for (const std::string& character : typed) line += character;
  return line;
}

}  // namespace quendril
