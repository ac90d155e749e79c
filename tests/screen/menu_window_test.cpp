// Menu windows: placement, frame, title, shadow, item rows and restoration.
#include "screen/menu_window.h"

#include <cstdio>

#include "core/error_trap.h"
#include "core/random.h"
#include "core/text.h"
#include "screen/desktop.h"
#include "screen/screen_image.h"
#include "screen_fixture.h"
#include "support/menu_model.h"

namespace quendril::testing {
namespace {

// Opens and closes menu windows over a drawn desktop and checks where they go, how they look, in
// which order their rows appear and what is left after closing. A test builds a menu tree, sets
// the current menu and calls OpenMenuWindow, which raises gStore.depth and fills the window record
// of that level; ListMenuItems then writes the item rows, and CloseMenuWindow puts back what was
// covered and returns to the menu below. Places come from a random sequence, so tests that expect
// a fixed place restart it before opening a window.
class MenuWindowTest : public ScreenTest {
 protected:
  // The root "Main Menu" with the submenu Tools, which holds Gamma, then Alpha and Beta.
  static void SmallTree() {
    MenuModel m;
    int alpha = m.Selection("Alpha");
    int beta = m.Selection("Beta");
    int gamma = m.Selection("Gamma");
    int tools = m.MenuName("Tools");
    // The root has to be added first: OpenRoot opens menu 1, and the tests reach the submenu added
    // after it as menu 2.
    m.AddMenu(0, 0, {tools, alpha, beta});
    m.AddMenu(tools, 1, {gamma});
  }
  static void OpenRoot() {
    gStore.depth = 0;
    gStore.currentMenu = 1;
    // Opening comes first because it raises the depth to 1, the level whose rows are then listed.
    OpenMenuWindow();
    ListMenuItems();
  }
  // Returns a reference into the store, so a caller that keeps it sees later changes, such as
  // saved rows emptied by closing. Level 0 is read too, when the first window is compared with the
  // level below.
  static const MenuWindow& Window(int level) { return gStore.windows[static_cast<size_t>(level)]; }

  struct Placement {
    int top, left;
  };
  // Where the windows of width 9 go on 80 x 25, level by level, from a fresh
  // sequence: fixed places, so that a wrong constant in the placement shows.
  // Levels 7 and 12 drew the row of the level below and moved up from 9,
  // levels 13 and 16 down from 8 and 7.
  static constexpr Placement kPlacements[kMaxWindows] = {
      {6, 55}, {8, 60}, {9, 8},  {6, 7},  {8, 2},  {9, 11}, {8, 26}, {7, 24}, {8, 41}, {7, 50},
      {9, 14}, {8, 65}, {9, 43}, {6, 56}, {7, 51}, {8, 57}, {6, 4},  {9, 28}, {6, 65}, {7, 16}};
  // The place of the first window of a fresh sequence, which starts over.
  static Placement PeekFirstPlacement() {
    // Nothing may draw a random number between this call and the opening of the window, or the
    // window lands elsewhere.
    ResetRandom();
    return kPlacements[0];
  }
};

TEST_F(MenuWindowTest, RootWindowFrameTitleItemsAndShadow) {
  SmallTree();
  DrawDesktop();
  const int flushes = console_->flushes;
  const Placement p = PeekFirstPlacement();
  OpenRoot();

  const MenuWindow& w = Window(1);
  EXPECT_EQ(gStore.depth, 1);
  EXPECT_EQ(w.width, 9);
  EXPECT_EQ(w.topRow, p.top);
  EXPECT_EQ(w.leftColumn, p.left);
  EXPECT_EQ(w.cursorItem, 1);
  EXPECT_EQ(w.topItem, 1);
  // The picture takes in one column of shade on the left and on the right and one row below. The
  // frame is 13 columns wide, the inner width 9 plus a border and a blank on each side, and the
  // shadow lies two columns to the right and one row down.
  EXPECT_EQ(console_->Picture(p.top, p.left - 1, p.top + 15, p.left + 15),
            "▒╒═══════════╕▒▒▒\n"
            "▒│ Main Menu │░░▒\n"
            "▒╞═══════════╡░░▒\n"
            "▒│ ◄Tools►   │░░▒\n"
            "▒│ Alpha     │░░▒\n"
            "▒│ Beta      │░░▒\n"
            "▒│           │░░▒\n"
            "▒│           │░░▒\n"
            "▒│           │░░▒\n"
            "▒│           │░░▒\n"
            "▒│           │░░▒\n"
            "▒│           │░░▒\n"
            "▒│           │░░▒\n"
            "▒╘═══════════╛░░▒\n"
            "▒▒▒░░░░░░░░░░░░░▒\n"
            "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒");
  // Shade and shadow have the same colours, so the two columns right of the frame form the same
  // run on the top row, where no shadow falls.
  for (int r = 0; r <= 13; ++r) EXPECT_EQ(console_->ColourRuns(p.top + r, p.left, p.left + 14), "7/0x13 11/0x2") << r;
  EXPECT_EQ(console_->ColourRuns(p.top + 14, p.left, p.left + 14), "11/0x15");
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(gStore.screenImage[static_cast<size_t>(row)].Units(), console_->RowBytes(row)) << row;
  }
  EXPECT_EQ(console_->flushes - flushes, 15);  // fourteen frame rows and the shadow
  EXPECT_FALSE(console_->cursor_visible());
}

// The title column is 2 + (width - title length) / 2, where the width is that of the longer of
// title and label. For 9 letters in a width of 12 this is 3.5 and goes up to 4, while in a width
// of 10 it is 2.5 and goes down to 2.
TEST_F(MenuWindowTest, TitleIsCentredWithTiesToEven) {
  struct Case {
    std::string title;
    int widest;  // length of the longest item label
    int column;  // title column relative to the left border
  } cases[] = {
      {"ABCDEFGHI", 12, 4},   // 3.5
      {"ABCDEFGHI", 10, 2},   // 2.5
      {"ABCDEFGHIJ", 1, 2},   // as wide as the window
      {"ABCDEFGH", 13, 4},    // 4.5
      {"ABCDEFG", 14, 6},     // 5.5
      {"ABCDEFGH", 12, 4},    // 4
  };
  for (const Case& c : cases) {
    ResetModel();
    ResetRandom();
    UseScreen(25, 80);
    {
      MenuModel m;
      m.Title(c.title);
      m.AddMenu(0, 0, {m.Selection(std::string(static_cast<size_t>(c.widest), 'x'))});
    }
    DrawDesktop();
    OpenRoot();
    const MenuWindow& w = Window(1);
    const int at = w.leftColumn + c.column;
    // One column more is read on each side, so a title that is off by one place or overwrites its
    // neighbouring blanks fails the comparison.
    EXPECT_EQ(console_->RowBytes(w.topRow + 1, at - 1, at + static_cast<int>(c.title.size())), " " + c.title + " ")
        << c.title << " in " << c.widest;
  }
}

TEST_F(MenuWindowTest, PlacementFollowsTheSequenceAndAvoidsTheRowBelow) {
  SmallTree();
  ResetRandom();
  gStore.depth = 0;
  // No window is closed in the loop, so each call opens one level higher and takes up the random
  // sequence where the last one left it.
  for (int level = 1; level <= kMaxWindows; ++level) {
    OpenMenuWindow();
    const Placement& expected = kPlacements[level - 1];
    EXPECT_EQ(Window(level).topRow, expected.top) << level;
    EXPECT_EQ(Window(level).leftColumn, expected.left) << level;
    EXPECT_NE(Window(level).topRow, Window(level - 1).topRow) << level;
  }
}

// On every screen height the program accepts, a stack of windows keeps each
// shadow row above the note line and each top row off the window below's.
TEST_F(MenuWindowTest, ShadowsStayAboveTheNoteLineOnEveryHeight) {
  for (int rows : {22, 23, 24, 25, 26, 43, 50}) {
    SCOPED_TRACE(rows);
    ResetModel();
    ResetRandom();
    UseScreen(rows, 80);
    SmallTree();
    gStore.depth = 0;
    gStore.currentMenu = 1;
    for (int level = 1; level <= kMaxWindows; ++level) {
      OpenMenuWindow();
      const MenuWindow& w = Window(level);
      EXPECT_GE(w.topRow, 5) << level;
      // The shadow is 14 rows below the top row. On 22 rows the two bounds leave only rows 5 and 6
      // for the top, just enough for neighbouring windows to differ.
      EXPECT_LE(w.topRow + 14, rows - 2) << level;
      EXPECT_NE(w.topRow, Window(level - 1).topRow) << level;
    }
  }
}

TEST_F(MenuWindowTest, TwentyFirstWindowRaisesTheLimitErrorBeforeDrawing) {
  SmallTree();
  DrawDesktop();
  for (int level = 1; level <= kMaxWindows; ++level) OpenMenuWindow();
  const auto image = gStore.screenImage;
  // A copy, not a reference, so that the record from before the failed call can be compared with
  // the one after it.
  const MenuWindow top = Window(kMaxWindows);

  // Twenty windows draw two numbers each. The first pass reads the number that comes after those
  // 40, and the second puts the sequence back just before it, so one extra draw in the failed call
  // would change the value read at the end.
  ResetRandom();
  for (int i = 0; i < 2 * kMaxWindows; ++i) NextRandom();
  const double next = NextRandom();
  ResetRandom();
  for (int i = 0; i < 2 * kMaxWindows; ++i) NextRandom();

  EXPECT_THROW(OpenMenuWindow(), ProgramEnd);
  EXPECT_NE(console_->Screen().find("Limit: 20 open windows, passed at the menu "), std::string::npos)
      << console_->Screen();
  EXPECT_EQ(gStore.depth, kMaxWindows);
  // The error text appears on the console but not in the image, which keeps the twenty windows as
  // they were.
  EXPECT_EQ(gStore.screenImage, image);
  EXPECT_EQ(Window(kMaxWindows).topRow, top.topRow);
  EXPECT_EQ(Window(kMaxWindows).savedRows, top.savedRows);
  EXPECT_EQ(NextRandom(), next);  // no placement was drawn
  bool shown = false;
  for (int row = 1; row <= 25; ++row) {
    shown = shown || console_->RowBytes(row).find("Error - You have exceeded Quendril limits!") != std::string::npos;
  }
  EXPECT_TRUE(shown);
}

TEST_F(MenuWindowTest, ShadowFallsOnlyOnShade) {
  SmallTree();
  DrawDesktop();
  const Placement p = PeekFirstPlacement();
  // The frame covers the inner width of 9 plus 4 columns, from p.left to p.left + 12.
  const int right = p.left + 9 + 4;  // first shadow column
  struct Mark {
    int row, column;
    unsigned char ch;
    int fg, bg;
  } marks[] = {
      {p.top + 5, right, 'X', 7, 0},
      {p.top + 8, right + 1, 196, 7, 0},
      {p.top + 14, p.left + 5, 176, 2, 0},  // shade that is already the shadow's
      {p.top + 14, p.left + 2, 'Y', 7, 0},
  };
  for (const Mark& m : marks) {
    console_->SetColours(m.fg, m.bg);
    console_->MoveCursor(m.row, m.column);
    // PutText is used here and not console_->Write, which would go past the image. The marks have
    // to be in place before the window opens, because the shadow is laid at that moment.
    PutText(DisplayText::FromCp437(std::string(1, static_cast<char>(m.ch))));
  }
  console_->SetColours(7, 0);
  OpenRoot();

  auto marked = [&](int row, int column) {
    for (const Mark& m : marks) {
      if (m.row == row && m.column == column) return &m;
    }
    // The cast gives both returns the same pointer type, which a lambda without a declared return
    // type needs.
    return static_cast<const Mark*>(nullptr);
  };
  auto check = [&](int row, int column) {
    const Cell& cell = console_->At(row, column);
    if (const Mark* m = marked(row, column)) {
      EXPECT_EQ(cell.ch, m->ch) << row << "," << column;
      // The colour is checked as well as the character: the mark with character 176 would look
      // like shadow, and only its colour 2 shows that it was left alone.
      EXPECT_EQ(cell.fg, m->fg) << row << "," << column;
    } else {
      EXPECT_EQ(cell.ch, 176) << row << "," << column;
      EXPECT_EQ(cell.fg, 11) << row << "," << column;
      EXPECT_EQ(cell.bg, 0) << row << "," << column;
    }
  };
  for (int y = p.top + 1; y <= p.top + 13; ++y) {
    check(y, right);
    check(y, right + 1);
  }
  // The bottom shadow starts two columns in from the left border and runs to the second shadow
  // column, 13 cells for this window.
  for (int x = p.left + 2; x <= right + 1; ++x) check(p.top + 14, x);
  // Outside the shadow the shade stays.
  for (int column : {right, right + 1, right + 2}) EXPECT_EQ(console_->At(p.top, column).ch, 177) << column;
  for (int column : {p.left, p.left + 1}) EXPECT_EQ(console_->At(p.top + 14, column).ch, 177) << column;
  EXPECT_EQ(console_->At(p.top + 15, p.left + 5).ch, 177);
}

TEST_F(MenuWindowTest, RowsOpenFromTheMiddleAndCloseFromTheOutside) {
  SmallTree();
  FlushRecordingConsole& console = UseRecordingScreen(25, 80);
  DrawDesktop();
  OpenRoot();
  gStore.currentMenu = 2;
  console.steps.clear();
  OpenMenuWindow();
  // The row is copied now because the closing steps are measured against it after the window is
  // gone.
  const int t = Window(2).topRow;
  std::vector<int> opened;
  for (const auto& step : console.steps) opened.push_back(step.row - t);
  ASSERT_EQ(opened.size(), 15u);
  opened.pop_back();  // the shadow's step
  // The frame has 14 rows, so going outward from row 7 leaves row 0 as the last one without a
  // partner.
  EXPECT_EQ(opened, (std::vector<int>{7, 6, 8, 5, 9, 4, 10, 3, 11, 2, 12, 1, 13, 0}));

  console.steps.clear();
  CloseMenuWindow();
  std::vector<int> closed;
  for (const auto& step : console.steps) closed.push_back(step.row - t);
  // Closing handles 15 rows, as the shadow row is put back along with the frame. The number is
  // odd, so row 7 comes last and alone.
  EXPECT_EQ(closed, (std::vector<int>{0, 14, 1, 13, 2, 12, 3, 11, 4, 10, 5, 9, 6, 8, 7}));
  EXPECT_EQ(gStore.depth, 1);
  EXPECT_EQ(gStore.currentMenu, 1);
}

TEST_F(MenuWindowTest, ClosingRestoresShadeShadowAndTheWindowBelow) {
  // Labels of 40 letters make both windows 46 columns wide with their shadows. Two of these cannot
  // lie side by side on 80 columns, so the second always covers part of the first.
  const std::string a(40, 'A'), b(40, 'B');
  {
    MenuModel m;
    int first = m.Selection(a);
    int second = m.Selection(b);
    int sub = m.MenuName("Sub");
    m.AddMenu(0, 0, {sub, first});
    m.AddMenu(sub, 1, {second});
  }
  DrawDesktop();
  OpenRoot();
  const MenuWindow& root = Window(1);
  // The main loop's highlight bar on the root's first item, written past the image.
  console_->SetColours(0, 7);
  console_->MoveCursor(root.topRow + 3, root.leftColumn + 2);
  // Marker, name and marker take 5 columns and the blanks fill the rest of the inner width, so the
  // bar covers the whole item row.
  console_->Write("\x11Sub\x10" + DisplayText::FromCp437(std::string(static_cast<size_t>(root.width) - 5, ' ')));
  console_->SetColours(7, 0);

  const auto before = Cells();
  const auto image = gStore.screenImage;
  gStore.currentMenu = 2;
  OpenMenuWindow();
  ListMenuItems();
  const MenuWindow& sub = Window(2);

  // The new window covers shade, the root's shadow and the root's frame and text.
  int shade = 0, shadow = 0, text = 0, highlight = 0;
  for (int row = sub.topRow; row <= sub.topRow + 14; ++row) {
    // The frame ends at leftColumn + width + 3 and the shadow two columns further, which makes the
    // last column touched leftColumn + width + 5.
    for (int column = sub.leftColumn; column <= sub.leftColumn + sub.width + 5; ++column) {
      // A cell is written as character/foreground/background, and the list runs row by row from 0,
      // so row 2, column 1 is entry 80.
      const std::string& cell = before[static_cast<size_t>((row - 1) * 80 + column - 1)];
      if (cell == "177/11/0") ++shade;
      else if (cell == "176/11/0") ++shadow;
      else if (cell.ends_with("/0/7")) ++highlight;
      else ++text;
    }
  }
  // These counts make sure that the window really covers each kind of cell; otherwise the
  // comparison after closing could pass without testing them.
  ASSERT_GT(shade, 0);
  ASSERT_GT(shadow, 0);
  ASSERT_GT(text, 0);
  ASSERT_GT(highlight, 0);

  CloseMenuWindow();
  auto expected = before;
  for (int row = sub.topRow; row <= sub.topRow + 14; ++row) {
    for (int column = sub.leftColumn; column <= sub.leftColumn + sub.width + 5; ++column) {
      std::string& cell = expected[static_cast<size_t>((row - 1) * 80 + column - 1)];
      // Only the last three characters change, so 83/0/7 becomes 83/7/0. Highlighted cells outside
      // the new window were not covered and keep their colours.
      if (cell.ends_with("/0/7")) cell.replace(cell.size() - 3, 3, "7/0");  // comes back unhighlighted
    }
  }
  EXPECT_EQ(Cells(), expected);
  EXPECT_EQ(gStore.screenImage, image);
  EXPECT_EQ(gStore.depth, 1);
  EXPECT_EQ(gStore.currentMenu, 1);
  for (const DisplayText& saved : sub.savedRows) EXPECT_TRUE(saved.empty());
}

TEST_F(MenuWindowTest, ItemRowsShowTenItemsFromTheTopItem) {
  {
    MenuModel m;
    m.Title("Many");
    std::vector<int> items;
    for (int i = 1; i <= 12; ++i) {
      char label[16];
      std::snprintf(label, sizeof label, "Item %02d", i);
      // The third label is 17 characters long, which sets the window's width and leaves a long
      // tail for shorter labels to clear.
      items.push_back(m.Selection(i == 3 ? "Item 03 and more!" : label));
    }
    m.AddMenu(0, 0, items);
  }
  DrawDesktop();
  OpenRoot();
  MenuWindow& w = gStore.windows[1];
  // With item 3 on top, the long label stands in the first row and items 11 and 12 in the last
  // two. Moving the top to item 5 then has to clear the tail of the first and blank both others,
  // since only eight items remain.
  w.topItem = 3;
  ListMenuItems();
  w.topItem = 5;
  ListMenuItems();
  EXPECT_EQ(console_->Picture(w.topRow + 3, w.leftColumn, w.topRow + 12, w.leftColumn + 20),
            "│ Item 05           │\n"
            "│ Item 06           │\n"
            "│ Item 07           │\n"
            "│ Item 08           │\n"
            "│ Item 09           │\n"
            "│ Item 10           │\n"
            "│ Item 11           │\n"
            "│ Item 12           │\n"
            "│                   │\n"
            "│                   │");
  // The item text covers the inner width of 17, starting two columns right of the border.
  EXPECT_EQ(console_->ColourRuns(w.topRow + 3, w.leftColumn + 2, w.leftColumn + 18), "7/0x17");
  EXPECT_EQ(gStore.screenImage[static_cast<size_t>(w.topRow + 3)].Units(), console_->RowBytes(w.topRow + 3));
}

// Titles wider than the screen allows are cut to the widest window, and
// screens too small for the placement keep every write on the screen.
TEST_F(MenuWindowTest, WideTitlesAndSmallScreensStayOnScreen) {
  struct Case {
    int rows, cols;
    int titleLength, itemLength;
    // The widest window is 8 columns narrower than the screen: 72 on 80, 52 on 60, 32 on 40 and 0
    // on 8. A title of 73 is cut by one letter and one of 72 just fits.
    int width;  // the window's inner width
  } cases[] = {
      {25, 80, 100, 5, 72}, {25, 80, 73, 5, 72}, {25, 80, 72, 5, 72},
      {25, 60, 4, 60, 52},  {20, 80, 9, 5, 9},   {15, 40, 50, 5, 32}, {25, 8, 9, 5, 0},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.rows) + "x" + std::to_string(c.cols) + " title " +
                             std::to_string(c.titleLength);
    ResetModel();
    ResetRandom();
    UseScreen(c.rows, c.cols);
    std::string title;
    // Letters in running order make a cut in the wrong place visible, which a row of equal letters
    // would not.
    for (int i = 0; i < c.titleLength; ++i) title.push_back(static_cast<char>('a' + i % 26));
    {
      MenuModel m;
      m.Unchecked("labels past the builder's limit, to test the window's own bounds");
      m.Title(title);
      int item = m.Selection(std::string(static_cast<size_t>(c.itemLength), 'I'));
      int sub = m.MenuName("S");
      m.AddMenu(0, 0, {item, sub});
      m.AddMenu(sub, 1, {item});
    }
    DrawDesktop();
    OpenRoot();
    const MenuWindow& root = Window(1);
    EXPECT_EQ(root.width, c.width) << name;
    if (c.cols >= 9) {
      EXPECT_LE(root.leftColumn + root.width + 5, c.cols - 1) << name;
    }
    // A title row below the screen or a width of 0 leaves no title to look for.
    if (root.topRow + 1 <= c.rows && c.width > 0) {
      const auto shown = static_cast<size_t>(std::min(c.titleLength, c.width));
      const std::string row = console_->RowBytes(root.topRow + 1);
      // The title is searched for along the row because its column depends on the window's place
      // and on the centring.
      const size_t at = row.find(title.substr(0, shown));
      ASSERT_NE(at, std::string::npos) << name;
      EXPECT_EQ(row[at + shown], ' ') << name;  // the rest of a long title is cut
    }
    const auto before = Cells();
    gStore.currentMenu = 2;
    OpenMenuWindow();
    ListMenuItems();
    CloseMenuWindow();
    // No highlight bar is drawn in this test, so the cells must come back exactly as they were,
    // colours included.
    EXPECT_EQ(Cells(), before) << name;
    for (int row = 1; row <= c.rows; ++row) {
      EXPECT_EQ(gStore.screenImage[static_cast<size_t>(row)].Units(), console_->RowBytes(row))
          << name << " row " << row;
    }
  }
}

}  // namespace
}  // namespace quendril::testing

namespace quendril::testing {
namespace {

// After a resize a window stays where it is when its frame and shadow still
// fit between the header box and the note line, and otherwise moves in just
// far enough: (place, width, new size) -> new place.
TEST(FitWindowPlaceTest, KeepsWhatFitsAndMovesInJustFarEnough) {
  struct Case {
    const char* name;
    // Top row first, then left column; the same holds for the expected place.
    WindowPlace place;
    int width, rows, cols;
    WindowPlace fitted;
  };
  // On a screen of 25 rows the lowest top row is 25 - 16 = 9, and the highest is 5 on every
  // height. The shadow may reach the last column: width 20 on 80 columns allows left column 55,
  // since 55 + 20 + 5 = 80. This is one column further than a newly opened window goes.
  const Case cases[] = {
      {"grown: stays", {9, 30}, 20, 30, 100, {9, 30}},
      {"the same size: stays", {9, 30}, 20, 25, 80, {9, 30}},
      {"the lowest row that fits on 25 rows", {9, 2}, 20, 25, 80, {9, 2}},
      {"one row too low on 24 rows moves up one", {9, 2}, 20, 24, 80, {8, 2}},
      {"the shortest screen: up to row 6", {40, 2}, 20, 22, 80, {6, 2}},
      {"the rightmost column that fits", {6, 55}, 20, 25, 80, {6, 55}},
      {"past the right edge moves left just enough", {6, 150}, 20, 25, 80, {6, 55}},
      {"both at once", {60, 150}, 60, 25, 80, {9, 15}},
      {"the widest window on 80 columns", {6, 40}, 72, 25, 80, {6, 3}},
      {"row 5 under the header box stays", {5, 10}, 20, 22, 80, {5, 10}},
      {"never into the header box", {2, 10}, 20, 25, 80, {5, 10}},
      {"never left of column 1", {6, -3}, 20, 25, 80, {6, 1}},
  };
  for (const Case& c : cases) {
    // The function gets everything it needs as arguments, so these cases run without the fixture
    // or a drawn screen.
    EXPECT_EQ(FitWindowPlace(c.place, c.width, c.rows, c.cols), c.fitted) << c.name;
  }
}

}  // namespace
}  // namespace quendril::testing
