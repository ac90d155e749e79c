// The machine in force and the system clock.
#include "core/machine.h"

#include <chrono>
#include <ctime>

// Holds the one Machine through which the program reaches its devices, and implements the system
// clock and the environment listing. TheConsole dereferences the installed pointer, so a console
// must be set first.
extern char** environ;

namespace quendril {

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

Console& TheConsole() { return *TheMachine().console; }

DateTime SystemClock::Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

int SystemClock::MillisecondsToNextMinute() {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  // With 59250 ms of the minute gone, this gives 750 + 5 = 755; the extra 5 ms puts the wake-up
  // past the change.
  return static_cast<int>(60000 - ms % 60000) + 5;
}

long long SystemClock::MonotonicMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> entries;
  // environ itself can be null, as after clearenv.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

}  // namespace quendril
