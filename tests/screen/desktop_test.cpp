// The desktop: curtain, header box and function-key bar, on several screen sizes.
#include "screen/desktop.h"

#include "core/text.h"
#include "core/cp437.h"
#include "screen_fixture.h"

namespace quendril::testing {
namespace {

// Draws the desktop on screens of several sizes and checks both the finished picture and the way
// it is built up. Drawing first closes a curtain of plain rows from the edges to the middle, then
// spreads shade back out, and ends with the header box and the key bar. Two records are compared
// throughout: the console's cells and gStore.screenImage, which agree except in the last row when
// the key bar is shown. Labels have to be in gStore.keys before DrawDesktop runs.
class DesktopTest : public ScreenTest {
 protected:
  // Slot 0 holds the bar's indicator and slot k the label of key k. Without ON in slot 0 no bar
  // appears, even when labels are set.
  void SetKeys(const std::vector<std::pair<int, std::string>>& labels) {
    gStore.keys[0].label = "ON";
    for (const auto& [key, label] : labels) gStore.keys[static_cast<size_t>(key)].label = DisplayText::FromCp437(label);
  }
  std::string Shade(int count) { return Repeat(177, count); }
};

const char* const kHeaderPicture =
    "╓──────────────────────────────────────────────────────────────────────────────╖\n"
    "║  Quendrilvantage  v2.2                                                       ║\n"
    "║  Cascading menus for the text console                   (c) 2026 its makers  ║\n"
    "╙──────────────────────────────────────────────────────────────────────────────╜";

TEST_F(DesktopTest, EndStateOnTheStandardScreen) {
  DrawDesktop();

  EXPECT_EQ(console_->Picture(1, 1, 4, 80), kHeaderPicture);
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(console_->ColourRuns(row, 1, 80), "13/1x80") << row;
  for (int row = 5; row <= 25; ++row) {
    EXPECT_EQ(console_->RowBytes(row), Shade(80)) << row;
    EXPECT_EQ(console_->ColourRuns(row, 1, 80), "11/0x80") << row;
  }
  for (int row = 1; row <= 25; ++row) {
    // No key has a label here, so no bar is drawn and even the last row of the image matches the
    // screen.
    EXPECT_EQ(gStore.screenImage[static_cast<size_t>(row)].Units(), console_->RowBytes(row)) << row;
  }

  ASSERT_EQ(console_->tones.size(), 1u);
  EXPECT_EQ(console_->tones[0].hertz, 5000);
  EXPECT_EQ(console_->tones[0].ticks, 0.1);
  EXPECT_EQ(console_->foreground(), 7);
  EXPECT_EQ(console_->background(), 0);
  EXPECT_FALSE(console_->cursor_visible());
  EXPECT_EQ(console_->line_ends, 0);
}

TEST_F(DesktopTest, AttributionLinesEndBeforeTheRightBorder) {
  EXPECT_LE(4 + std::string(kTagLine).size() - 1, 50u);  // clear of the status panel from column 51
  // Ends where the status panel ends (column 77), so the panel covers it whole.
  EXPECT_LE(59 + std::string(kCopyrightLine).size() - 1, 77u);
}

TEST_F(DesktopTest, CurtainClosesInWithPlainRowsAndSpreadsOutWithShade) {
  struct Case {
    int rows;
    // An odd height has a middle row that the closing half skips: with 7 rows, row 4 never gets
    // the plain character 240 but is written twice with shade 177. Both heights therefore take two
    // steps per row.
    std::vector<std::pair<int, int>> steps;  // row written and its character, flush by flush
  } cases[] = {
      {6, {{1, 240}, {6, 240}, {2, 240}, {5, 240}, {3, 240}, {4, 240},
           {4, 177}, {3, 177}, {5, 177}, {2, 177}, {6, 177}, {1, 177}}},
      {7, {{1, 240}, {7, 240}, {2, 240}, {6, 240}, {3, 240}, {5, 240},
           {4, 177}, {4, 177}, {5, 177}, {3, 177}, {6, 177}, {2, 177}, {7, 177}, {1, 177}}},
  };
  for (const Case& c : cases) {
    FlushRecordingConsole& console = UseRecordingScreen(c.rows, 80);
    DrawDesktop();
    ASSERT_EQ(console.steps.size(), c.steps.size() + 1) << c.rows;  // and one for header and key bar
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(console.steps[i].row, c.steps[i].first) << c.rows << " step " << i;
      EXPECT_EQ(console.steps[i].first, c.steps[i].second) << c.rows << " step " << i;
    }
    for (const auto& image : console.images) {
      // Byte F0 is the plain character 240, which may pass over the screen but must not turn up in
      // an image.
      for (const DisplayText& row : image) EXPECT_EQ(row.Units().find('\xF0'), std::string::npos) << c.rows;
    }
  }
}

TEST_F(DesktopTest, EveryRowIsFlushedOnTallAndWideScreens) {
  struct Case {
    int rows, cols;
  } cases[] = {{25, 80}, {43, 80}, {50, 80}, {25, 132}};
  for (const Case& c : cases) {
    UseScreen(c.rows, c.cols);
    DrawDesktop();
    // The curtain flushes twice per row, and the header and key bar share one more flush: 51 in
    // all on 25 rows.
    EXPECT_EQ(console_->flushes, 2 * c.rows + 1) << c.rows << "x" << c.cols;
    EXPECT_EQ(console_->Picture(1, 1, 4, 80), kHeaderPicture) << c.rows << "x" << c.cols;
    for (int row = 1; row <= c.rows; ++row) {
      // The header box stays 80 columns wide, so beside it the shade starts in column 81. A screen
      // of 80 columns has nothing there to compare.
      const int from = row <= 4 ? 81 : 1;
      if (from <= c.cols) {
        EXPECT_EQ(console_->RowBytes(row, from, c.cols), Shade(c.cols - from + 1)) << row;
        EXPECT_EQ(console_->ColourRuns(row, from, c.cols), "11/0x" + std::to_string(c.cols - from + 1)) << row;
      }
      EXPECT_EQ(gStore.screenImage[static_cast<size_t>(row)].Units(), console_->RowBytes(row)) << row;
    }
  }
}

TEST_F(DesktopTest, KeyBar) {
  const std::string ten = "AAAAAAAAAA";
  std::vector<std::pair<int, std::string>> tenKeys;
  std::string tenRow, tenRuns;
  for (int k = 1; k <= 10; ++k) {
    tenKeys.push_back({k, std::string(10, static_cast<char>('A' + k - 1))});
    // F1 to F9 take two columns for the name and one for the blank after the label, and F10 takes
    // three for its name, so each key costs three columns besides its label. Ten keys leave 50 of
    // the 80 columns, five for each label.
    tenRow += (k == 10 ? "F10" : "F" + std::to_string(k)) + std::string(5, static_cast<char>('A' + k - 1));
    if (k != 10) tenRow += " ";
  }
  for (int k = 1; k <= 9; ++k) tenRuns += "0/7x2 7/0x6 ";
  tenRuns += "0/7x3 7/0x5";

  // Two labels of 37 letters and 6 fixed columns make exactly 80, so they are shown whole. Labels
  // of 38 and 37 would need 81, and then each label is held to (80 - 6) / 2 = 37.
  struct Case {
    const char* name;
    std::string indicator;
    std::vector<std::pair<int, std::string>> labels;
    std::string row;  // the last row's bytes, shade excluded
    // Key names are 0 on 7, labels with their blank 7 on 0, and the shade after the bar 11 on 0.
    std::string runs;
  } cases[] = {
      {"indicator off", "OFF", {{3, "Help"}}, "", "11/0x80"},
      {"no labels", "ON", {}, "", "11/0x80"},
      {"help and quit", "ON", {{3, "Help"}, {10, "Quit"}}, "F3Help F10Quit", "0/7x2 7/0x5 0/7x3 7/0x4 11/0x66"},
      {"ten labels cut to five", "ON", tenKeys, tenRow, tenRuns},
      {"labels fill the row", "ON", {{1, std::string(37, 'a')}, {10, std::string(37, 'b')}},
       "F1" + std::string(37, 'a') + " F10" + std::string(37, 'b'), "0/7x2 7/0x38 0/7x3 7/0x37"},
      {"one column over", "ON", {{1, std::string(38, 'a')}, {10, std::string(37, 'b')}},
       "F1" + std::string(37, 'a') + " F10" + std::string(37, 'b'), "0/7x2 7/0x38 0/7x3 7/0x37"},
      {"key 9 keeps its blank", "ON", {{9, "Nine"}}, "F9Nine ", "0/7x2 7/0x5 11/0x73"},
  };
  for (const Case& c : cases) {
    ResetModel();
    UseScreen(25, 80);
    gStore.keys[0].label = DisplayText::FromCp437(c.indicator);
    for (const auto& [key, label] : c.labels) {
      gStore.keys[static_cast<size_t>(key)].label = DisplayText::FromCp437(label);
    }
    DrawDesktop();
    EXPECT_EQ(console_->RowBytes(25), c.row + Shade(80 - static_cast<int>(c.row.size()))) << c.name;
    EXPECT_EQ(console_->ColourRuns(25, 1, 80), c.runs) << c.name;
    EXPECT_EQ(gStore.screenImage[25].Units(), Shade(80)) << c.name;  // the bar is not recorded
    EXPECT_EQ(console_->RowBytes(24), Shade(80)) << c.name;  // nothing scrolled
    EXPECT_EQ(console_->line_ends, 0) << c.name;
    EXPECT_EQ(console_->foreground(), 7) << c.name;
    EXPECT_EQ(console_->background(), 0) << c.name;
    EXPECT_FALSE(console_->cursor_visible()) << c.name;
  }
}

TEST_F(DesktopTest, KeyBarOnAWideScreenShowsWholeLabels) {
  UseScreen(25, 132);
  SetKeys({{1, std::string(10, 'x')}, {2, std::string(10, 'y')}, {3, std::string(10, 'z')},
           {4, std::string(10, 'w')}, {5, std::string(10, 'v')}, {6, std::string(10, 'u')},
           {7, std::string(10, 't')}, {8, std::string(10, 's')}});
  DrawDesktop();  // 3 x 8 + 80 = 104 <= 132
  // Each key takes 2 + 10 + 1 = 13 columns, so F8 starts in column 1 + 7 x 13 = 92 and the shade
  // in column 105.
  EXPECT_EQ(console_->RowBytes(25, 1, 14), "F1xxxxxxxxxx F");
  EXPECT_EQ(console_->RowBytes(25, 92, 104), "F8ssssssssss ");
  EXPECT_EQ(console_->RowBytes(25, 105, 132), Shade(28));
}

}  // namespace
}  // namespace quendril::testing
