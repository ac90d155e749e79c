// ProbeScreen and PutText: the one text output that keeps ScreenImage equal
// to the characters on screen, so windows can save and restore what they cover.
#include "screen/screen_image.h"

#include <algorithm>
#include <utility>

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
void Record(int row, int column, const std::string& text) {
  const int cols = gSettings.cols;
  if (row < 1 || row > gSettings.rows || column < 1 || column > cols) return;
  if (gStore.screenImage.size() <= static_cast<size_t>(row)) {
    gStore.screenImage.resize(static_cast<size_t>(gSettings.rows) + 1);
  }
  std::string& image = gStore.screenImage[static_cast<size_t>(row)];
  if (text.find('\0') == std::string::npos && image.find('\0') == std::string::npos) {
    const int fits = std::min(static_cast<int>(text.size()), cols - column + 1);
    const size_t end = static_cast<size_t>(column - 1 + fits);
    // A row not yet filled by the desktop is blank up to the new text.
    if (image.size() < end) image.resize(end, ' ');
    image.replace(static_cast<size_t>(column - 1), static_cast<size_t>(fits), text, 0,
                  static_cast<size_t>(fits));
    return;
  }
  // Units of Unicode characters: the same, counted in cells rather than bytes.
  const int fits = std::min(TextColumns(text), cols - column + 1);
  const int have = TextColumns(image);
  if (have < column - 1 + fits) image.append(static_cast<size_t>(column - 1 + fits - have), ' ');
  const size_t start = ColumnOffset(image, column - 1);
  const size_t end = ColumnOffset(image, column - 1 + fits);
  std::string joined = image.substr(0, start);
  AppendDisplayText(joined, std::string_view(text).substr(0, ColumnOffset(text, fits)));
  AppendDisplayText(joined, std::string_view(image).substr(end));
  image = std::move(joined);
}

}  // namespace

void PutText(const std::string& text) {
  if (text.empty()) return;
  Console& console = TheConsole();
  Record(console.CursorRow(), console.CursorColumn(), text);
  console.Write(text);
}

}  // namespace quendril
