// DrawDesktop: the curtain of shade over the whole screen, the header box in
// rows 1 to 4 and the function-key bar on the last row.
#include "screen/desktop.h"

#include <string>

#include "core/machine.h"
#include "core/store.h"
#include "core/text.h"
#include "screen/screen_image.h"

namespace quendril {

namespace {

constexpr unsigned char kCurtain = 240;  // ≡, the closing fronts, never recorded
constexpr unsigned char kShade = 177;    // ▒
constexpr int kHeaderWidth = 80;         // the header box keeps 80 columns on any screen

// One curtain row: ≡ while the fronts are still closing in, else the shade for good.
void DrawCurtainRow(int row, bool closing) {
  Console& console = TheConsole();
  console.MoveCursor(row, 1);
  if (closing) {
    console.Write(Repeat(kCurtain, gSettings.cols));
  } else {
    PutText(Repeat(kShade, gSettings.cols));
  }
  console.Flush();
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
std::string BoxRow(unsigned char left, const std::string& middle, unsigned char right) {
  std::string row(1, static_cast<char>(left));
  row += middle;
  row += static_cast<char>(right);
  return row;
}

void PutAt(int row, int column, const std::string& text) {
  if (row > gSettings.rows || column > gSettings.cols) return;
  TheConsole().MoveCursor(row, column);
  PutText(text);
}

void DrawHeaderBox() {
  TheConsole().SetColours(13, 1);
  const std::string blanks(kHeaderWidth - 2, ' ');
  PutAt(1, 1, BoxRow(214, Repeat(196, kHeaderWidth - 2), 183));  // ╓──╖
  PutAt(2, 1, BoxRow(186, blanks, 186));                         // ║  ║
  PutAt(2, 4, kProductLine);
  PutAt(3, 1, BoxRow(186, blanks, 186));
  PutAt(3, 4, kTagLine);
  PutAt(3, 59, kCopyrightLine);
  PutAt(4, 1, BoxRow(211, Repeat(196, kHeaderWidth - 2), 189));  // ╙──╜
}

// The keys 1 to 10 that have a label, as name and label, on the last row;
// when the labels do not all fit, each is cut to an equal share of the row.
void DrawKeyBar() {
  if (gStore.keys[0].label != "ON") return;
  int shown = 0, total = 0;
  for (int k = 1; k <= kFunctionKeys; ++k) {
    const std::string& label = gStore.keys[static_cast<size_t>(k)].label;
    if (label.empty()) continue;
    ++shown;
    total += static_cast<int>(label.size());
  }
  if (shown == 0) return;
  const int cols = gSettings.cols;
  size_t width = std::string::npos;
  if (3 * shown + total > cols) width = cols > 3 * shown ? static_cast<size_t>((cols - 3 * shown) / shown) : 0;

  Console& console = TheConsole();
  console.MoveCursor(gSettings.rows, 1);
  for (int k = 1; k <= kFunctionKeys; ++k) {
    const std::string& label = gStore.keys[static_cast<size_t>(k)].label;
    if (label.empty()) continue;
    console.SetColours(0, 7);
    std::string name(1, 'F');
    name += std::to_string(k);
    console.Write(name);
    console.SetColours(7, 0);
    console.Write(label.substr(0, width));
    if (k != 10) console.Write(" ");
  }
}

}  // namespace

void DrawDesktop() {
  Console& console = TheConsole();
  console.Clear();
  console.Tone(5000, 0.1);
  console.SetColours(11, 0);
  console.Locate(gSettings.rows, 1, false);
  DrawCurtain();
  DrawHeaderBox();
  console.SetColours(7, 0);
  DrawKeyBar();
  console.Flush();
}

}  // namespace quendril
