// Reading the idle timeout and waiting for a key within it.
#include "core/idle_timeout.h"

#include <algorithm>
#include <climits>

#include "core/environment.h"
#include "core/machine.h"
#include "core/screen_layers.h"

namespace quendril {

long long IdleTimeoutMs() {
  const std::string value = LookUpEnvironment(kIdleTimeoutVariable);
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoll(value) * 1000;
}

long long IdleDeadline(long long timeout_ms) {
  Clock* clock = TheMachine().clock;
  return timeout_ms > 0 && clock != nullptr ? clock->MonotonicMilliseconds() + timeout_ms : 0;
}

int TimeLeftBeforeIdleEnd(long long deadline_ms) {
  if (deadline_ms <= 0) return -1;  // no deadline: until input comes
  const long long left = deadline_ms - TheMachine().clock->MonotonicMilliseconds();
  if (left <= 0) throw IdleEnd{};
  return static_cast<int>(std::min<long long>(left, INT_MAX));
}

Key WaitForKey(Console& console) {
  const long long deadline = IdleDeadline();
  console.Flush();
  for (;;) {
    const Key key = console.PollKey();
    // A resize is laid out before a key that came after it acts.
    if (FollowAnyResize(console, deadline) && key.IsNone()) continue;
    if (!key.IsNone()) return key;
    console.WaitForInput(TimeLeftBeforeIdleEnd(deadline));
  }
}

}  // namespace quendril
