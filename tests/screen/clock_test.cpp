// The clock and its date and time formats.
#include "screen/clock.h"

#include "screen/desktop.h"
#include "screen_fixture.h"

namespace quendril::testing {
namespace {

// Checks the texts that the date and time formatters return and the line that the clock prints in
// the desktop's header box. The tests set clock_.now by hand, so no result depends on the real
// time. ShowClock prints over the header box, so the tests that call it draw the desktop first and
// then read the row back from the console.
class ClockTest : public ScreenTest {};

// Years below 1800 have 1900 added, so 89 becomes 1989 and 1799 becomes 3699, while 1800 stays as
// given.
TEST_F(ClockTest, DateFormat) {
  struct Case {
    int month, day, year;
    const char* text;
  } cases[] = {
      {12, 25, 1989, " December 25, 1989 "},
      {5, 1, 2026, " May 1, 2026 "},
      {1, 31, 89, " January 31, 1989 "},
      {9, 9, 1799, " September 9, 3699 "},
      {2, 28, 1800, " February 28, 1800 "},
      {13, 1, 2000, "  1, 2000 "},  // no such month: no name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DFRMAT(c.month, c.day, c.year), c.text) << c.month << "/" << c.day << "/" << c.year;
  }
}

TEST_F(ClockTest, TimeFormat) {
  struct Case {
    int hour, minute;
    const char* withSuffix;
    const char* without;
  } cases[] = {
      {0, 0, " 12:00 am", " 12:00 "},   {0, 30, " 12:30 am", " 12:30 "},
      {0, 59, " 12:59 am", " 12:59 "},  {1, 0, " 1:00 am", " 1:00 "},
      {9, 5, " 9:05 am", " 9:05 "},     {11, 59, " 11:59 am", " 11:59 "},
      {12, 0, " 12:00 pm", " 12:00 "},  {12, 5, " 12:05 pm", " 12:05 "},
      {12, 59, " 12:59 pm", " 12:59 "}, {13, 0, " 1:00 pm", " 1:00 "},
      {14, 7, " 2:07 pm", " 2:07 "},    {23, 59, " 11:59 pm", " 11:59 "},
  };
  for (const Case& c : cases) {
    clock_.now.hour = c.hour;
    clock_.now.minute = c.minute;
    // Late enough in the minute to show that neither text prints the seconds or rounds the minute
    // up.
    clock_.now.second = 42;
    EXPECT_EQ(TFRMAT(1), c.withSuffix) << c.hour << ":" << c.minute;
    EXPECT_EQ(TFRMAT(0), c.without) << c.hour << ":" << c.minute;
    EXPECT_EQ(TFRMAT(-1), c.withSuffix) << c.hour << ":" << c.minute;
  }
}

TEST_F(ClockTest, ClockEndsInColumn77OfTheHeaderBox) {
  struct Case {
    DateTime now;
    int first;  // first column of the text
    const char* text;
  } cases[] = {
      {{1989, 12, 25, 1, 14, 7, 0}, 39, "     Monday  December 25, 1989  2:07 pm"},
      {{2026, 9, 23, 3, 12, 59, 0}, 34, "     Wednesday  September 23, 2026  12:59 pm"},
      {{2026, 5, 1, 5, 9, 5, 0}, 45, "     Friday  May 1, 2026  9:05 am"},
      {{2026, 5, 3, 0, 0, 0, 0}, 44, "     Sunday  May 3, 2026  12:00 am"},
      {{2026, 5, 9, 6, 0, 0, 0}, 42, "     Saturday  May 9, 2026  12:00 am"},
  };
  for (const Case& c : cases) {
    UseScreen(25, 80);
    DrawDesktop();
    const auto image = gStore.screenImage;
    clock_.now = c.now;
    ShowClock();
    EXPECT_EQ(console_->RowBytes(2, c.first, 77), c.text) << c.text;
    // The run is 77 - first + 1 columns long: a text from column 39 gives 39 columns.
    EXPECT_EQ(console_->ColourRuns(2, c.first, 77), "13/1x" + std::to_string(78 - c.first)) << c.text;
    EXPECT_EQ(console_->RowBytes(2, 78, 80), "  \xBA") << c.text;
    EXPECT_FALSE(console_->cursor_visible()) << c.text;
    EXPECT_EQ(gStore.screenImage, image) << c.text;  // printed past the image
  }
}

TEST_F(ClockTest, LeadingBlanksClearWhatALongerTextLeft) {
  DrawDesktop();
  clock_.now = {2026, 9, 23, 3, 12, 59, 0};
  ShowClock();
  clock_.now = {2026, 9, 23, 3, 13, 0, 0};  // " 1:00 pm" is one character shorter
  ShowClock();
  // The longer text put its W in column 39. The shorter one starts in column 35, so its fifth
  // leading blank lands on that W and the day now begins in column 40.
  EXPECT_EQ(console_->RowBytes(2, 34, 77), "      Wednesday  September 23, 2026  1:00 pm");
}

}  // namespace
}  // namespace quendril::testing
