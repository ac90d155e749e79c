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

Key WaitForKey(Console& console) {
  const long long deadline = IdleDeadline();
  console.Flush();
  for (;;) {
    const Key key = console.PollKey();
    // A resize is laid out before a key that came after it acts.
    if (console.TakeResize()) {
      FollowConsoleSize(console, deadline);
      console.Flush();
      if (key.IsNone()) continue;
    }
    if (!key.IsNone()) return key;
    int timeout = -1;  // no deadline: until input comes
    if (deadline > 0) {
      const long long left = deadline - TheMachine().clock->MonotonicMilliseconds();
      if (left <= 0) throw IdleEnd{};
      timeout = static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    console.WaitForInput(timeout);
  }
}

}  // namespace quendril
