// PutText and the screen image it keeps, and the size probe.
#include "screen/screen_image.h"

#include "core/machine.h"
#include "screen_fixture.h"

namespace quendril::testing {
namespace {

// Checks that PutText leaves the same text in the console's cells and in gStore.screenImage, two
// separate stores. Most tests fill both with a known character, place the console's cursor, call
// PutText and compare the two rows. SetUp gives each test a fresh 25 by 80 screen with empty image
// rows.
class ScreenImageTest : public ScreenTest {
 protected:
  // Fills every row on screen and in the image with `fill`, as the desktop does.
  void FillRows(char fill) {
    for (int row = 1; row <= gSettings.rows; ++row) {
      console_->MoveCursor(row, 1);
      PutText(DisplayText::FromCp437(std::string(80, fill)));
    }
  }
  // The image has rows + 1 entries, so the 1-based row indexes it directly; columns inside the
  // string count from 0.
  const std::string& Image(int row) { return gStore.screenImage[static_cast<size_t>(row)].Units(); }
};

TEST_F(ScreenImageTest, ProbeReportsTheConsoleSize) {
  // Neither -1 can survive a probe that stores its result.
  int rows = -1, cols = -1;
  console_->SetProbeSize(43, 132);
  ProbeScreen(rows, cols);
  EXPECT_EQ(rows, 43);
  EXPECT_EQ(cols, 132);
  console_->SetProbeSize(0, 0);
  ProbeScreen(rows, cols);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(cols, 0);
}

TEST_F(ScreenImageTest, FullRowOnTheLastRowIsRecordedAndDoesNotScroll) {
  FillRows('.');
  console_->MoveCursor(24, 1);
  PutText("row 24");
  // 10 + 60 + 10 characters fill columns 1 to 80 exactly, so the last one lands in the bottom
  // right cell.
  const std::string full = "0123456789" + std::string(60, '=') + "abcdefghij";
  console_->MoveCursor(25, 1);
  PutText(DisplayText::FromCp437(full));

  EXPECT_EQ(Image(25), full);
  EXPECT_EQ(console_->RowBytes(25), full);
  EXPECT_EQ(console_->RowBytes(24, 1, 7), "row 24.");  // nothing moved up
  EXPECT_EQ(console_->line_ends, 0);
  EXPECT_EQ(console_->CursorRow(), 25);
}

TEST_F(ScreenImageTest, TextIsRecordedUpToTheLastColumnOnly) {
  struct Case {
    int column;
    std::string text;
    std::string recordedTail;  // columns 66..80 of the image row afterwards
  } cases[] = {
      {71, "0123456789", "....." "0123456789"},  // ends exactly in the last column
      {75, "0123456789", "........." "012345"},  // the rest falls off the row
      {80, "XY", ".............." "X"},
      {81, "XY", "..............."},  // the cursor past the last column records nothing
  };
  for (const Case& c : cases) {
    FillRows('.');
    console_->MoveCursor(7, 80);
    // Writing the fill character in column 80 puts the cursor past the edge and leaves the row's
    // text as it was.
    if (c.column == 81) console_->Write("."); else console_->MoveCursor(7, c.column);
    PutText(DisplayText::FromCp437(c.text));
    EXPECT_EQ(Image(7).size(), 80u) << c.column;
    EXPECT_EQ(Image(7).substr(65), c.recordedTail) << c.column;
    EXPECT_EQ(console_->RowBytes(7, 66, 80), c.recordedTail) << c.column;
    EXPECT_EQ(Image(7).substr(0, 65), std::string(65, '.')) << c.column;
  }
}

TEST_F(ScreenImageTest, SecondPutTextContinuesWhereTheFirstEnded) {
  FillRows('.');
  console_->SetColours(0, 7);
  console_->MoveCursor(9, 10);
  PutText("Label");
  console_->SetColours(7, 0);
  PutText("   ");
  // Offset 8 is column 9: one dot, Label in 10 to 14, three spaces in 15 to 17, then a dot.
  EXPECT_EQ(Image(9).substr(8, 10), ".Label   .");
  EXPECT_EQ(console_->RowBytes(9, 9, 18), ".Label   .");
  EXPECT_EQ(console_->ColourRuns(9, 10, 17), "0/7x5 7/0x3");
  EXPECT_EQ(console_->CursorColumn(), 18);
}

TEST_F(ScreenImageTest, EmptyTextChangesNothing) {
  FillRows('.');
  console_->SetColours(13, 1);
  console_->MoveCursor(5, 20);
  // Cells include colours, so a repaint with unchanged characters would show too.
  const auto before = Cells();
  const auto image = gStore.screenImage;
  PutText("");
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(gStore.screenImage, image);
  EXPECT_EQ(console_->CursorColumn(), 20);
}

TEST_F(ScreenImageTest, RowNotYetFilledIsBlankBeforeTheText) {
  console_->MoveCursor(3, 5);
  PutText("abc");
  // Columns 1 to 4 are padded with spaces, but nothing is added after column 7.
  EXPECT_EQ(Image(3), "    abc");
  EXPECT_EQ(Image(2), "");
}

}  // namespace
}  // namespace quendril::testing
