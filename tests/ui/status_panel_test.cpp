// The status panel's pages, its number format and the restored header row.
#include "ui/status_panel.h"

#include <gtest/gtest.h>

#include "core/machine.h"
#include "screen/screen_image.h"
#include "ui/menu_scenario.h"

namespace quendril::testing {
namespace {

struct FormatCase {
  const char* format;
  std::vector<double> values;
  const char* expected;
};

// Halves round up, and rounding comes before the width test: 999999.5 becomes 1,000,000, nine
// characters for a field of seven, so it is written in full behind a % sign. A comma between #
// signs groups digits and counts towards the width; elsewhere it is plain text. Values fill the
// fields from left to right, and one without a field is ignored.
TEST(FormatNumbersTest, RoundsAlignsGroupsAndMarksWideNumbers) {
  const std::vector<FormatCase> cases = {
      {"###,###", {1234}, "  1,234"},
      {"###,###", {40.27}, "     40"},
      {"###,###", {39.5}, "     40"},
      {"###,###", {0.49999}, "      0"},
      {"###,###", {0.5}, "      1"},
      {"###,###", {999.5}, "  1,000"},
      {"###,###", {123456}, "123,456"},
      {"###,###", {999999.5}, "%1,000,000"},
      {"###,###", {1234567}, "%1,234,567"},
      {"###,###", {0}, "      0"},
      {"###", {7}, "  7"},
      {"###", {99.5}, "100"},
      {"###", {999.5}, "%1000"},
      {"###", {1234}, "%1234"},
      {"#", {12}, "%12"},
      {"       ### MenuFiles Loaded", {20}, "        20 MenuFiles Loaded"},
      {"### Selections in ### Menus", {700, 150}, "700 Selections in 150 Menus"},
      {"### Selections in ### Menus", {1000, 5}, "%1000 Selections in   5 Menus"},
      {"no fields, only text, commas", {1}, "no fields, only text, commas"},
      {"a ##, b", {5}, "a  5, b"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatNumbers(c.format, c.values.data(), static_cast<int>(c.values.size())), c.expected)
        << c.format << " with " << c.values[0];
  }
}

struct PanelCase {
  double freeBytes;
  int files, selections, menus;
  const char* page1;
  const char* page2;
  const char* page3;
};

class StatusPanelTest : public MenuLoopTest {
 protected:
  // Shows the panel over a drawn desktop and returns its three pages, each
  // as row 3 columns 51..77 and their colours, captured while it waits.
  std::vector<std::string> Pages(std::vector<std::string>* colours, int last = 77) {
    std::vector<std::string> pages;
    console_->on_idle = [&]() {
      if (pages.size() == 3) return false;
      pages.push_back(console_->RowBytes(3, 51, last));
      if (colours) colours->push_back(console_->ColourRuns(3, 51, last));
      console_->TypeText("k");
      return true;
    };
    ShowStatusPanel();
    // The hook refers to `pages` and `colours`, which are gone once the caller moves on.
    console_->on_idle = nullptr;
    return pages;
  }
};

// The measure is a plain function pointer, so its lambda can't capture the case; the figure
// reaches it through this variable.
double gFreeBytes = 0;

// Bytes are divided by 1024 and rounded: 40448 is 39.5K and shows as 40, while 1264230 is about
// 1234.6K and shows as 1,235.
TEST_F(StatusPanelTest, PagesShowMemoryFilesSelectionsAndMenus) {
  const std::vector<PanelCase> cases = {
      {41234, 1, 12, 5, "              40K Available", "         1 MenuFiles Loaded",
       " 12 Selections in   5 Menus"},
      {40448, 20, 700, 150, "              40K Available", "        20 MenuFiles Loaded",
       "700 Selections in 150 Menus"},
      {1264230, 3, 1, 1, "           1,235K Available", "         3 MenuFiles Loaded",
       "  1 Selections in   1 Menus"},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.page1);
    ResetModel();
    UseConsole(25, 80);
    MenuModel::Flat(1);
    StartScreen();
    gFreeBytes = c.freeBytes;
    SetFreeMemoryMeasure(+[] { return gFreeBytes; });
    // The counts are set after the screen is drawn from the one-item model, so these made-up
    // figures reach only the panel and no menu has to match them.
    gStore.fileCount = c.files;
    gStore.selectionCount = c.selections;
    gStore.menuCount = c.menus;
    // Taken before the panel opens, over the whole row, so that damage outside columns 51 to 77
    // would show as well.
    const std::string row3 = console_->RowBytes(3);
    const std::string colours3 = console_->ColourRuns(3, 1, 80);
    std::vector<std::string> colours;
    std::vector<std::string> pages = Pages(&colours);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], c.page1);
    EXPECT_EQ(pages[1], c.page2);
    EXPECT_EQ(pages[2], c.page3);
    for (const std::string& run : colours) EXPECT_EQ(run, "13/1x27");
    EXPECT_EQ(console_->RowBytes(3), row3);
    EXPECT_EQ(console_->ColourRuns(3, 1, 80), colours3);
    EXPECT_EQ(console_->keys_left(), 0u);
  }
}

// 2e9 bytes are exactly 1,953,125K. With its % sign the figure takes ten characters in a field of
// seven, which pushes the text three columns right, from 77 to 80.
TEST_F(StatusPanelTest, AFigureTooWideForItsFieldIsRestoredWhereverItReached) {
  MenuModel::Flat(1);
  StartScreen();
  SetFreeMemoryMeasure(+[] { return 2e9; });
  const std::string row3 = console_->RowBytes(3);
  const std::string colours3 = console_->ColourRuns(3, 1, 80);
  std::vector<std::string> pages = Pages(nullptr, 80);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], "         %1,953,125K Available");
  EXPECT_EQ(console_->RowBytes(3), row3) << "the box border under the pushed text comes back";
  EXPECT_EQ(console_->ColourRuns(3, 1, 80), colours3);
}

// Characters of several bytes each before and under the panel: what comes
// back is counted in columns, so every character returns whole, in its cell.
TEST_F(StatusPanelTest, UnicodeUnderThePanelComesBackWhole) {
  MenuModel::Flat(1);
  StartScreen();
  SetFreeMemoryMeasure(+[] { return 41234.0; });
  console_->SetColours(13, 1);  // the header box's own
  console_->MoveCursor(3, 40);
  // The text covers columns 40 to 57, as each Chinese character takes two columns and the
  // combining accent none. The panel starts at column 51, on the u umlaut, but 17 bytes of UTF-8
  // come before it for only 11 columns, so an offset counted in bytes would cut in the wrong
  // place.
  PutText(ToDisplayText("été 漢字 q\u0301 über 漢", TextEncoding::kUtf8));
  const std::string row3 = console_->RowText(3);
  const std::string colours3 = console_->ColourRuns(3, 1, 80);
  ASSERT_EQ(Pages(nullptr).size(), 3u);
  EXPECT_EQ(console_->RowText(3), row3);
  EXPECT_EQ(console_->ColourRuns(3, 1, 80), colours3);
}

// No measure is installed here, so the figure is the machine's own and varies; only loose bounds
// can be checked.
TEST_F(StatusPanelTest, RealFreeMemoryFigureIsAPlausibleCount) {
  const double bytes = FreeMemoryBytes();
  EXPECT_GE(bytes, 0);
  EXPECT_LT(bytes, 1e15);
}

}  // namespace
}  // namespace quendril::testing
