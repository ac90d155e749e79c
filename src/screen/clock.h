// ShowClock with its formatting routines DFRMAT and TFRMAT.
#pragma once

#include <string>

namespace quendril {

/// Prints weekday, date and time so that they end in column 77 of row 2, in
/// 13 on 1 with the cursor hidden and back where it was; not recorded in
/// ScreenImage, not flushed.
void ShowClock();
/// The date text: " December 25, 1989 "; a year below 1800 has 1900 added.
std::string DFRMAT(int month, int day, int year);
/// The time text of the current time, " 2:07 "; "am"/"pm" appended when `suffix` is not 0.
std::string TFRMAT(int suffix);

}  // namespace quendril
