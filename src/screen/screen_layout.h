// What the screen is made of: the fixed rows and the window geometry, the
// colour pairs and the code-page-437 glyphs that every drawing routine uses.
// Positions are 1-based; window rows and columns count from its top-left corner.
#pragma once

#include "core/console.h"
#include "core/store.h"

namespace quendril {

// A foreground colour (0..15) on a background colour (0..7) of the PC text mode.
struct ColourPair {
  int foreground;
  int background;
};

inline constexpr ColourPair kNormalColours{7, 0};     // frames, titles, items, key labels, the note line
inline constexpr ColourPair kHighlightColours{0, 7};  // the highlight bar, key names, the input field
inline constexpr ColourPair kShadeColours{11, 0};     // desktop shade, shadows, blanked bottom rows
inline constexpr ColourPair kHeaderColours{13, 1};    // the header box, clock and status panel
inline constexpr ColourPair kAlertColours{12, 0};     // the invalid-password message

inline void SetColours(Console& console, ColourPair pair) { console.SetColours(pair.foreground, pair.background); }

// Glyphs. Any cell holding the shade or the shadow counts as background.
inline constexpr unsigned char kShade = 177;    // ▒ the desktop
inline constexpr unsigned char kShadow = 176;   // ░ a window's shadow
inline constexpr unsigned char kCurtain = 240;  // ≡ the desktop's closing fronts, never recorded

inline constexpr bool IsBackgroundGlyph(unsigned char code) { return code == kShade || code == kShadow; }

// The characters of a box: corners, the tees where a dividing row meets the
// sides, and the two lines.
struct BoxGlyphs {
  unsigned char topLeft, topRight;
  unsigned char teeLeft, teeRight;
  unsigned char bottomLeft, bottomRight;
  unsigned char horizontal, vertical;
};

// Menu windows: double lines across, single lines down (╒═╕ ╞═╡ ╘═╛ │).
inline constexpr BoxGlyphs kWindowBox{213, 184, 198, 181, 212, 190, 205, 179};
// The header box and the security dialog: single lines across, double lines down (╓─╖ ╟─╢ ╙─╜ ║).
inline constexpr BoxGlyphs kPanelBox{214, 183, 199, 182, 211, 189, 196, 186};

// The header box fills rows 1 to 4 and keeps 80 columns on any screen.
inline constexpr int kHeaderFirstRow = 1;
inline constexpr int kHeaderLastRow = 4;
inline constexpr int kHeaderWidth = 80;
inline constexpr int kClockRow = 2;
inline constexpr int kClockEndColumn = 78;  // the clock's text ends just left of this column
inline constexpr int kStatusPanelRow = 3;
inline constexpr int kStatusPanelColumn = 51;
inline constexpr int kStatusPanelLastColumn = 77;
// The header's texts: the product line on the clock's row, the tag line and
// the copyright line on the status panel's row.
inline constexpr int kHeaderTextColumn = 4;
inline constexpr int kProductRow = kClockRow;
inline constexpr int kTagRow = kStatusPanelRow;
inline constexpr int kCopyrightColumn = 59;

// The cursor's shapes by start and stop scan line: insert and overwrite.
struct CursorShape {
  int start, stop;
};
inline constexpr CursorShape kInsertCursor{12, 13};
inline constexpr CursorShape kOverwriteCursor{4, 9};

// The two bottom rows: the highlighted item's note above the function-key bar.
inline int NoteRow() { return gSettings.rows - 1; }
inline int KeyBarRow() { return gSettings.rows; }

// A window of inner width w: frame rows 0 to 13 (title in row 1, the dividing
// row 2, the item rows 3 to 12), then its shadow's row 14; frame columns 0 to
// w + 3, items from column 2, the shadow in columns w + 4 and w + 5.
inline constexpr int kWindowTitleRow = 1;
inline constexpr int kWindowDividerRow = 2;
inline constexpr int kFirstItemRow = 3;
inline constexpr int kItemRows = 10;
inline constexpr int kWindowBottomRow = kFirstItemRow + kItemRows;
inline constexpr int kShadowRow = kWindowBottomRow + 1;
inline constexpr int kItemColumn = 2;
inline constexpr int kShadowColumn = 4;  // right of the inner width
static_assert(kShadowRow + 1 == kSavedRows, "a window saves the rows under its frame and its shadow");

// Where a window goes: its top row from kWindowFirstTopRow on, in a range of
// rows - kWindowRowsTaken rows (the header box above, its frame, shadow and
// the two bottom rows below); its left column from kWindowFirstLeftColumn on,
// in a range of cols - w - kWindowColumnsTaken columns. A window that drew the
// row of the window below moves down when it is above kWindowMoveDownBelow.
inline constexpr int kWindowFirstTopRow = 6;
inline constexpr int kWindowRowsTaken = 21;
inline constexpr int kWindowFirstLeftColumn = 2;
inline constexpr int kWindowColumnsTaken = 7;
inline constexpr int kWindowMoveDownBelow = 9;

// Page Up and Page Down move by one row less than a window shows, so that a
// page keeps one item of the previous page in view.
inline constexpr int kPage = kItemRows - 1;

}  // namespace quendril
