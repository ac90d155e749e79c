// The menu windows: placing, drawing and listing the top window of the
// stack, and writing back the screen text it covered when it closes.
#include "screen/menu_window.h"

#include <algorithm>
#include <array>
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

// Saves the image text under row r of `window`, then draws that row; an
// opening ends a frame with each row.
void OpenRow(MenuWindow& window, int r, const DisplayText& title, bool animate) {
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
  if (animate) console.EndFrame();
}

// The shadow turns shade cells right of and below the window into shadow; it
// reads the console, so other windows' frames and text stay as they are.
void DrawShadow(const MenuWindow& window, bool animate) {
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
  if (animate) console.EndFrame();
}

// The inner width of a window for `menu` on this screen: its widest label
// or title, cut to the widest window.
int WindowWidth(int menu) {
  const int limit = MaxWindowWidth();
  int w = MenuLabel(menu).FirstColumns(limit).Columns();
  const Menu& items = gStore.menus[static_cast<size_t>(menu)];
  for (int i = 1; i <= items.itemCount; ++i) {
    w = std::max(w, EntryLabel(items.items[static_cast<size_t>(i)]).Columns());
  }
  return std::min(w, limit);
}

// Draws `window` for `menu` whole: frame rows from the middle out, its
// shadow, and its items.
void DrawWindow(MenuWindow& window, int menu, bool animate) {
  const DisplayText title = MenuLabel(menu).FirstColumns(MaxWindowWidth());
  SetColours(TheConsole(), kNormalColours);
  // From the middle row out, alternately downwards and upwards.
  const int middle = kShadowRow / 2;
  for (int i = 0; i < kSavedRows; ++i) {
    OpenRow(window, i % 2 == 0 ? middle + i / 2 : middle - 1 - i / 2, title, animate);
  }
  DrawShadow(window, animate);
}

void ListItems(const MenuWindow& window, int menu_number) {
  const Menu& menu = gStore.menus[static_cast<size_t>(menu_number)];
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

WindowPlace FitWindowPlace(WindowPlace place, int width, int rows, int cols) {
  const int lowest = rows - 2 - kShadowRow;                // the shadow's row above the note line
  const int rightmost = cols - width - kShadowColumn - 1;  // the shadow's last column on the screen
  place.topRow = std::max(kHeaderLastRow + 1, std::min(place.topRow, lowest));
  place.leftColumn = std::max(1, std::min(place.leftColumn, rightmost));
  return place;
}

void OpenMenuWindow() {
  EnsureRoom(gStore.depth, kMaxWindows, [] {
    return DecimalText(kMaxWindows) + " open windows, passed at the menu " + MenuLabel(gStore.currentMenu);
  });
  ++gStore.depth;
  MenuWindow& window = TopWindow();
  window.cursorItem = 1;
  window.topItem = 1;
  // A title wider than the screen allows is cut, like any label, to the widest window.
  window.width = WindowWidth(gStore.currentMenu);
  PlaceWindow(window);
  DrawWindow(window, gStore.currentMenu, true);
}

void ListMenuItems() { ListItems(TopWindow(), gStore.currentMenu); }

void RedrawMenuWindows() {
  // The menus of the open windows, from the top window's down to the root.
  std::array<int, kMaxWindows + 1> menus{};
  for (int level = gStore.depth, menu = gStore.currentMenu; level >= 1; --level) {
    menus[static_cast<size_t>(level)] = menu;
    menu = gStore.menus[static_cast<size_t>(menu)].parentMenu;
  }
  for (int level = 1; level <= gStore.depth; ++level) {
    MenuWindow& window = gStore.windows[static_cast<size_t>(level)];
    const int menu = menus[static_cast<size_t>(level)];
    window.width = WindowWidth(menu);
    const WindowPlace place =
        FitWindowPlace({window.topRow, window.leftColumn}, window.width, gSettings.rows, gSettings.cols);
    window.topRow = place.topRow;
    window.leftColumn = place.leftColumn;
    DrawWindow(window, menu, false);
    ListItems(window, menu);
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
