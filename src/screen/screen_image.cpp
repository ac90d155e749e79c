// ProbeScreen and PutText: the one text output that keeps ScreenImage equal
// to the characters on screen, so windows can save and restore what they cover.
#include "screen/screen_image.h"

#include <algorithm>

#include "core/machine.h"
#include "core/store.h"

namespace quendril {

void ProbeScreen(int& rows, int& cols) {
  Console& console = TheConsole();
  rows = console.Rows();
  cols = console.Columns();
}

namespace {

// Records `text`, written at (row, column), in the image row: the part that
// fits up to the last column replaces the characters there; the row keeps its length.
void Record(int row, int column, const std::string& text) {
  const int cols = gSettings.cols;
  if (row < 1 || row > gSettings.rows || column < 1 || column > cols) return;
  if (gStore.screenImage.size() <= static_cast<size_t>(row)) {
    gStore.screenImage.resize(static_cast<size_t>(gSettings.rows) + 1);
  }
  const int fits = std::min(static_cast<int>(text.size()), cols - column + 1);
  std::string& image = gStore.screenImage[static_cast<size_t>(row)];
  const size_t end = static_cast<size_t>(column - 1 + fits);
  // A row not yet filled by the desktop is blank up to the new text.
  if (image.size() < end) image.resize(end, ' ');
  image.replace(static_cast<size_t>(column - 1), static_cast<size_t>(fits), text, 0,
                static_cast<size_t>(fits));
}

}  // namespace

void PutText(const std::string& text) {
  if (text.empty()) return;
  Console& console = TheConsole();
  Record(console.CursorRow(), console.CursorColumn(), text);
  console.Write(text);
}

}  // namespace quendril
