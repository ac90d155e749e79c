// The menu windows: placing, drawing and listing the top window of the
// stack, and writing back the screen text it covered when it closes.
#include "screen/menu_window.h"

#include <algorithm>
#include <cmath>

#include "core/display_text.h"
#include "core/machine.h"
#include "core/random.h"
#include "core/store.h"
#include "core/text.h"
#include "screen/screen_image.h"
#include "screen/screen_layout.h"

namespace quendril {

namespace {

MenuWindow& TopWindow() { return gStore.windows[static_cast<size_t>(gStore.depth)]; }
const Menu& CurrentMenu() { return gStore.menus[static_cast<size_t>(gStore.currentMenu)]; }
// After the tree build an entry's path is its label, in display-text units.
const DisplayText& EntryLabel(int entry) { return gStore.selections[static_cast<size_t>(entry)].path; }

bool OnScreen(int row, int column) {
  return row >= 1 && row <= gSettings.rows && column >= 1 && column <= gSettings.cols;
}

bool IsBackground(char c) { return IsBackgroundGlyph(static_cast<unsigned char>(c)); }

// floor(NextRandom() * range), drawn even when the range leaves no choice so
// that the sequence stays the same; a range below 1 gives 0.
int RandomOffset(int range) {
  double r = NextRandom();
  return range > 0 ? static_cast<int>(std::floor(r * range)) : 0;
}

// Row first, then column; a window never shares its top row with the one below.
// It moves down only where its shadow row still stays above the note line
// (on 25 rows or more that is every row below 9), otherwise up.
void PlaceWindow(MenuWindow& window) {
  int t = kWindowFirstTopRow + RandomOffset(gSettings.rows - kWindowRowsTaken);
  if (t == gStore.windows[static_cast<size_t>(gStore.depth - 1)].topRow) {
    const bool shadowAboveNote = t + 1 + kShadowRow < NoteRow();
    t += t < kWindowMoveDownBelow && shadowAboveNote ? 1 : -1;
  }
  window.topRow = t;
  window.leftColumn = kWindowFirstLeftColumn + RandomOffset(gSettings.cols - window.width - kWindowColumnsTaken);
}

// A frame row: its left corner or edge, w + 2 fill characters and its right one.
DisplayText Edged(unsigned char left, unsigned char fill, int w, unsigned char right) {
  std::string row(1, static_cast<char>(left));
  row += Repeat(fill, w + 2);
  row += static_cast<char>(right);
  return DisplayText::FromCp437(row);
}

// The text of frame row r of a window of inner width w (the shadow's row holds none).
DisplayText FrameRow(int r, int w) {
  const BoxGlyphs& box = kWindowBox;
  switch (r) {
    case 0: return Edged(box.topLeft, box.horizontal, w, box.topRight);
    case kWindowDividerRow: return Edged(box.teeLeft, box.horizontal, w, box.teeRight);
    case kWindowBottomRow: return Edged(box.bottomLeft, box.horizontal, w, box.bottomRight);
    case kShadowRow: return {};
    default: return Edged(box.vertical, ' ', w, box.vertical);
  }
}

// Saves the image text under row r of the top window, then draws that row.
void OpenRow(int r, const DisplayText& title) {
  MenuWindow& window = TopWindow();
  const int row = window.topRow + r;
  const int l = window.leftColumn, w = window.width;
  if (!OnScreen(row, l)) return;
  window.savedRows[static_cast<size_t>(r)] = gStore.screenImage[static_cast<size_t>(row)].Slice(l - 1, w + 6);
  const DisplayText frame = FrameRow(r, w);
  if (frame.empty()) return;
  Console& console = TheConsole();
  console.MoveCursor(row, l);
  PutText(frame);
  if (r == kWindowTitleRow) {
    const auto len = static_cast<double>(title.Columns());
    const long c = RoundHalfEven(w / 2.0 - len / 2.0 + 2);
    console.MoveCursor(row, l + static_cast<int>(c));
    PutText(title);
  }
  console.EndFrame();
}

// The shadow turns shade cells right of and below the window into shadow; it
// reads the console, so other windows' frames and text stay as they are.
void DrawShadow() {
  const MenuWindow& window = TopWindow();
  const int t = window.topRow, l = window.leftColumn, w = window.width;
  Console& console = TheConsole();
  auto shade = [&](int y, int x) {
    if (!OnScreen(y, x) || console.ReadCell(y, x) != kShade) return;
    SetColours(console, kShadeColours);
    console.MoveCursor(y, x);
    PutText(DisplayText::FromCp437(std::string(1, static_cast<char>(kShadow))));
  };
  const int right = l + w + kShadowColumn;
  for (int y = t + 1; y <= t + kWindowBottomRow; ++y) {
    shade(y, right);
    shade(y, right + 1);
  }
  for (int x = l + 2; x <= right + 1; ++x) shade(t + kShadowRow, x);
  console.EndFrame();
}

// Writes a saved row back in runs: background characters in the shade's colours, all else in normal ones.
void RestoreRow(int row, int column, const DisplayText& saved) {
  if (saved.empty() || !OnScreen(row, column)) return;
  Console& console = TheConsole();
  console.MoveCursor(row, column);
  int start = 0, column_at = 0;
  bool background = false;
  for (std::string_view unit : saved) {
    const bool here = unit.size() == 1 && IsBackground(unit[0]);
    if (column_at > start && here != background) {
      SetColours(console, background ? kShadeColours : kNormalColours);
      PutText(saved.Slice(start, column_at - start));
      start = column_at;
    }
    background = here;
    ++column_at;
  }
  SetColours(console, background ? kShadeColours : kNormalColours);
  PutText(saved.Slice(start, column_at - start));
  console.EndFrame();
}

}  // namespace

DisplayText MenuLabel(int menu) { return EntryLabel(gStore.menus[static_cast<size_t>(menu)].namingEntry); }

int MaxWindowWidth() { return std::max(gSettings.cols - 8, 0); }

void OpenMenuWindow() {
  EnsureRoom(gStore.depth, kMaxWindows, [] {
    return DecimalText(kMaxWindows) + " open windows, passed at the menu " + MenuLabel(gStore.currentMenu);
  });
  ++gStore.depth;
  MenuWindow& window = TopWindow();
  window.cursorItem = 1;
  window.topItem = 1;

  // A title wider than the screen allows is cut, like any label, to the widest window.
  const int limit = MaxWindowWidth();
  const DisplayText title = MenuLabel(gStore.currentMenu).FirstColumns(limit);
  int w = title.Columns();
  const Menu& menu = CurrentMenu();
  for (int i = 1; i <= menu.itemCount; ++i) {
    w = std::max(w, EntryLabel(menu.items[static_cast<size_t>(i)]).Columns());
  }
  window.width = std::min(w, limit);
  PlaceWindow(window);

  SetColours(TheConsole(), kNormalColours);
  // From the middle row out, alternately downwards and upwards.
  const int middle = kShadowRow / 2;
  for (int i = 0; i < kSavedRows; ++i) OpenRow(i % 2 == 0 ? middle + i / 2 : middle - 1 - i / 2, title);
  DrawShadow();
}

void ListMenuItems() {
  const MenuWindow& window = TopWindow();
  const Menu& menu = CurrentMenu();
  const auto w = static_cast<size_t>(window.width);
  Console& console = TheConsole();
  SetColours(console, kNormalColours);
  const int column = window.leftColumn + kItemColumn;
  for (int a = 0; a < kItemRows; ++a) {
    const int row = window.topRow + kFirstItemRow + a;
    if (!OnScreen(row, column)) continue;
    console.MoveCursor(row, column);
    const int k = window.topItem + a;
    if (k >= 1 && k <= menu.itemCount) {
      const DisplayText label = EntryLabel(menu.items[static_cast<size_t>(k)]).FirstColumns(static_cast<int>(w));
      PutText(label);
      PutText(DisplayText::FromCp437(std::string(w - static_cast<size_t>(label.Columns()), ' ')));
    } else {
      PutText(DisplayText::FromCp437(std::string(w, ' ')));
    }
  }
}

void CloseMenuWindow() {
  if (gStore.depth < 1) return;
  MenuWindow& window = TopWindow();
  for (int i = 0; i < kSavedRows; ++i) {
    const int r = i % 2 == 0 ? i / 2 : kShadowRow - i / 2;
    DisplayText saved;
    std::swap(saved, window.savedRows[static_cast<size_t>(r)]);
    RestoreRow(window.topRow + r, window.leftColumn, saved);
  }
  --gStore.depth;
  gStore.currentMenu = CurrentMenu().parentMenu;
}

}  // namespace quendril
