// The edge of the machine: the console, the mouse driver, the clock and the
// environment that the program uses, reachable from every part. The real
// program installs the terminal and the system clock; tests install fakes.
#pragma once

#include <string>
#include <vector>

#include "core/console.h"
#include "core/mouse_driver.h"

namespace quendril {

struct DateTime {
  int year = 0;
  int month = 0;    // 1..12
  int day = 0;      // 1..31
  int weekday = 0;  // 0 Sunday .. 6 Saturday
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  /// Milliseconds until the minute next changes (when the clock's text can change).
  virtual int MillisecondsToNextMinute() = 0;
  /// Milliseconds on a clock that only moves forward (not the time of day),
  /// for measuring how long the menu has waited.
  virtual long long MonotonicMilliseconds() = 0;
};

/// The system's local time.
class SystemClock : public Clock {
 public:
  DateTime Now() override;
  int MillisecondsToNextMinute() override;
  long long MonotonicMilliseconds() override;
};

struct Machine {
  Console* console = nullptr;
  MouseDriver* mouse = nullptr;  // null when there is no mouse
  Clock* clock = nullptr;
  std::vector<std::string> environment;  // NAME=value entries, in order
  // The system-wide menu directory, the last place the default menu file is
  // looked for; empty for none.
  std::string systemMenuDirectory = QUENDRIL_SYSTEM_MENU_DIR;
};

/// The machine in force; set by main or by a test fixture.
Machine& TheMachine();
Console& TheConsole();

/// The process environment as NAME=value entries, in order.
std::vector<std::string> ProcessEnvironment();

}  // namespace quendril
