// The console's shared line input, built on its key reads.
#include "core/console.h"

namespace quendril {

std::string Console::InputLine() {
  std::string line;
  ShowCursor(true);
  for (;;) {
    Flush();
    std::string key = WaitKey();
    if (IsExtendedKey(key) || key.empty()) continue;
    auto c = static_cast<unsigned char>(key[0]);
    if (c == 13) break;
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        int column = CursorColumn();
        if (column > 1) {
          MoveCursor(CursorRow(), column - 1);
          Write(" ");
          MoveCursor(CursorRow(), column - 1);
        }
      }
      continue;
    }
    if (c < 32) continue;
    line.push_back(static_cast<char>(c));
    Write(key);
  }
  LineEnd();
  return line;
}

}  // namespace quendril
