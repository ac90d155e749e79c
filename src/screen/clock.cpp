// The clock at the right end of the header box's second row, and the two
// routines that format its date and time.
#include "screen/clock.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/machine.h"
#include "core/store.h"
#include "screen/screen_layout.h"

namespace quendril {

namespace {

constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                                 "May",     "June",     "July",      "August",
                                                 "September", "October", "November", "December"};

// A number as the clock writes it: one blank, then its digits.
std::string NumberText(int number) {
  std::string text(1, ' ');
  text += std::to_string(number);
  return text;
}

// The time of day as eight characters, "14:07:00".
std::string TimeOfDay() {
  const DateTime now = TheMachine().clock->Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour % 100, now.minute % 100, now.second % 100);
  return text;
}

}  // namespace

std::string DFRMAT(int month, int day, int year) {
  if (year < 1800) year += 1900;
  const std::string name = month >= 1 && month <= 12 ? kMonths[static_cast<size_t>(month - 1)] : "";
  std::string text(1, ' ');
  text += name;
  text += NumberText(day);
  text += ',';
  text += NumberText(year);
  text += ' ';
  return text;
}

std::string TFRMAT(int suffix) {
  const std::string time = TimeOfDay();
  const int hour = (time[0] - '0') * 10 + (time[1] - '0');
  std::string text;
  if (hour == 0) {
    text = " 12";
  } else {
    text = NumberText(hour > 12 ? hour - 12 : hour);
  }
  text += ':';
  text.append(time, 3, 2);
  text += ' ';
  if (suffix != 0) text += hour < 12 ? "am" : "pm";
  return text;
}

void ShowClock() {
  const DateTime now = TheMachine().clock->Now();
  const int weekday = now.weekday + 1;
  const std::string name = weekday >= 1 && weekday <= 7 ? kWeekdays[static_cast<size_t>(weekday - 1)] : "";
  const std::string text = "     " + name + " " + DFRMAT(now.month, now.day, now.year) + TFRMAT(1);
  const int column = kClockEndColumn - static_cast<int>(text.size());
  Console& console = TheConsole();
  if (column > gSettings.cols) return;  // no room on a narrow screen
  // The cursor comes back where it was, on the focus.
  const int row = console.CursorRow(), at = console.CursorColumn();
  SetColours(console, kHeaderColours);
  console.Locate(kClockRow, column, false);
  console.Write(DisplayText::FromCp437(text));
  console.MoveCursor(row, std::min(at, gSettings.cols));  // past the last column after a write
}

}  // namespace quendril
