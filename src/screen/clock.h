// ShowClock with its formatting routines DFRMAT and TFRMAT.
#pragma once

#include <string>

namespace quendril {

/// Prints weekday, date and time at the right end of the header box's row 2.
void ShowClock();
/// The date text: " December 25, 1989 ".
std::string DFRMAT(int month, int day, int year);
/// The time text of the current time; "am"/"pm" appended when `suffix` is not 0.
std::string TFRMAT(int suffix);

}  // namespace quendril
