// DrawDesktop: the curtain of shade over the whole screen, the header box in
// rows 1 to 4 and the function-key bar on the last row.
#include "screen/desktop.h"

#include <string>

#include "core/display_text.h"
#include "core/machine.h"
#include "core/store.h"
#include "core/text.h"
#include "screen/screen_image.h"
#include "screen/screen_layout.h"

namespace quendril {

namespace {

// One curtain row: ≡ while the fronts are still closing in, else the shade for good.
void DrawCurtainRow(int row, bool closing) {
  Console& console = TheConsole();
  console.MoveCursor(row, 1);
  if (closing) {
    console.Write(DisplayText::FromCp437(Repeat(kCurtain, gSettings.cols)));
  } else {
    PutText(DisplayText::FromCp437(Repeat(kShade, gSettings.cols)));
  }
  console.EndFrame();
}

// The ≡ rows close in from both edges until they meet; then the shade rows
// spread from the middle back out, so every row ends shaded.
void DrawCurtain() {
  const int rows = gSettings.rows;
  for (int top = 1, bottom = rows; top <= rows; ++top, --bottom) {
    DrawCurtainRow(top, top < bottom);
    DrawCurtainRow(bottom, top < bottom);
  }
}

// A row of the box: its left edge, a middle part and its right edge.
DisplayText BoxRow(unsigned char left, const std::string& middle, unsigned char right) {
  std::string row(1, static_cast<char>(left));
  row += middle;
  row += static_cast<char>(right);
  return DisplayText::FromCp437(row);
}

void PutAt(int row, int column, const DisplayText& text) {
  if (row > gSettings.rows || column > gSettings.cols) return;
  TheConsole().MoveCursor(row, column);
  PutText(text);
}

void DrawHeaderBox() {
  SetColours(TheConsole(), kHeaderColours);
  const BoxGlyphs& box = kPanelBox;
  const std::string line = Repeat(box.horizontal, kHeaderWidth - 2);
  const std::string blanks(kHeaderWidth - 2, ' ');
  PutAt(kHeaderFirstRow, 1, BoxRow(box.topLeft, line, box.topRight));
  for (int row = kHeaderFirstRow + 1; row < kHeaderLastRow; ++row) {
    PutAt(row, 1, BoxRow(box.vertical, blanks, box.vertical));
  }
  PutAt(kProductRow, kHeaderTextColumn, kProductLine);
  PutAt(kTagRow, kHeaderTextColumn, kTagLine);
  PutAt(kTagRow, kCopyrightColumn, kCopyrightLine);
  PutAt(kHeaderLastRow, 1, BoxRow(box.bottomLeft, line, box.bottomRight));
}

// The keys 1 to 10 that have a label, as name and label, on the last row;
// when the labels do not all fit, each is cut to an equal share of the row.
void DrawKeyBar() {
  if (gStore.keys[0].label != "ON") return;
  bool any = false;
  for (int k = 1; k <= kFunctionKeys; ++k) any = any || !gStore.keys[static_cast<size_t>(k)].label.empty();
  if (!any) return;
  const size_t width = KeyBarLabelWidth();

  Console& console = TheConsole();
  console.MoveCursor(KeyBarRow(), 1);
  for (int k = 1; k <= kFunctionKeys; ++k) {
    const DisplayText& label = gStore.keys[static_cast<size_t>(k)].label;
    if (label.empty()) continue;
    SetColours(console, kHighlightColours);
    console.Write("F" + DecimalText(k));
    SetColours(console, kNormalColours);
    console.Write(width == std::string::npos ? label : label.FirstColumns(static_cast<int>(width)));
    if (k != kFunctionKeys) console.Write(" ");
  }
}

}  // namespace

size_t KeyBarLabelWidth() {
  int shown = 0, total = 0;
  for (int k = 1; k <= kFunctionKeys; ++k) {
    const DisplayText& label = gStore.keys[static_cast<size_t>(k)].label;
    if (label.empty()) continue;
    ++shown;
    total += label.Columns();
  }
  const int cols = gSettings.cols;
  if (shown == 0 || 3 * shown + total <= cols) return std::string::npos;
  return cols > 3 * shown ? static_cast<size_t>((cols - 3 * shown) / shown) : 0;
}

void RedrawDesktop() {
  Console& console = TheConsole();
  SetColours(console, kNormalColours);
  console.Clear();
  SetColours(console, kShadeColours);
  const DisplayText shade = DisplayText::FromCp437(Repeat(kShade, gSettings.cols));
  for (int row = 1; row <= gSettings.rows; ++row) {
    console.MoveCursor(row, 1);
    PutText(shade);
  }
  DrawHeaderBox();
  SetColours(console, kNormalColours);
  DrawKeyBar();
}

void DrawDesktop() {
  Console& console = TheConsole();
  console.Clear();
  console.Tone(5000, 0.1);
  SetColours(console, kShadeColours);
  console.Locate(gSettings.rows, 1, false);
  DrawCurtain();
  DrawHeaderBox();
  SetColours(console, kNormalColours);
  DrawKeyBar();
  console.Flush();
}

}  // namespace quendril
