// The idle timeout: QUENDRIL_IDLE_TIMEOUT read in one place, the deadline of
// a wait, the one wait for a key that keeps it, and the idle end that a wait
// past its deadline unwinds to RunProgram with.
#pragma once

#include <string>

#include "core/console.h"

namespace quendril {

/// The environment variable holding the idle timeout in seconds.
constexpr const char* kIdleTimeoutVariable = "QUENDRIL_IDLE_TIMEOUT";

/// Thrown when a wait outlasted the idle timeout. RunProgram catches it and
/// ends the run as the menu's own idle end does: the exit screen, status 0.
struct IdleEnd {};

/// The idle timeout in milliseconds from QUENDRIL_IDLE_TIMEOUT (whole
/// seconds); 0, off, when unset, zero or not a number.
long long IdleTimeoutMs();

/// The deadline of a wait that starts now, `timeout_ms` (IdleTimeoutMs) from
/// now on the machine clock's monotonic scale; 0 when there is no idle timeout
/// (or no clock). A loop that waits again and again reads the timeout once.
long long IdleDeadline(long long timeout_ms = IdleTimeoutMs());

/// How long a wait may block before `deadline_ms` (IdleDeadline): -1 for
/// no deadline; past it, the idle end (IdleEnd) instead.
int TimeLeftBeforeIdleEnd(long long deadline_ms);

/// Shows what was drawn and blocks until a key arrives, which it returns;
/// with an idle timeout, a wait that gets no key before its deadline ends
/// the program instead (IdleEnd). A resize meanwhile lays the screen out
/// again (FollowConsoleSize) and the wait goes on.
Key WaitForKey(Console& console);

}  // namespace quendril
