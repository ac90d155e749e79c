// ProbeScreen and PutText: the one text output that keeps ScreenImage equal
// to the characters on screen, so windows can save and restore what they cover.
#include "screen/screen_image.h"

#include <algorithm>

#include "core/display_text.h"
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
// fits up to the last column replaces the cells there; the row keeps its
// length in cells, each a display-text unit as the console holds it.
void Record(int row, int column, const DisplayText& text) {
  const int cols = gSettings.cols;
  if (row < 1 || row > gSettings.rows || column < 1 || column > cols) return;
  if (gStore.screenImage.size() <= static_cast<size_t>(row)) {
    gStore.screenImage.resize(static_cast<size_t>(gSettings.rows) + 1);
  }
  DisplayText& image = gStore.screenImage[static_cast<size_t>(row)];
  const int fits = std::min(text.Columns(), cols - column + 1);
  const int have = image.Columns();
  // A row not yet filled by the desktop is blank up to the new text.
  if (have < column - 1 + fits) {
    image += DisplayText::FromCp437(std::string(static_cast<size_t>(column - 1 + fits - have), ' '));
  }
  image.ReplaceColumns(column - 1, text, fits);
}

}  // namespace

void PutText(const DisplayText& text) {
  if (text.empty()) return;
  Console& console = TheConsole();
  Record(console.CursorRow(), console.CursorColumn(), text);
  console.Write(text);
}

}  // namespace quendril
