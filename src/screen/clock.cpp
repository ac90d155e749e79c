// Stub: replaced by the real implementation.
#include "screen/clock.h"

namespace quendril {
void ShowClock() {}
std::string DFRMAT(int, int, int) { return {}; }
std::string TFRMAT(int) { return {}; }
}  // namespace quendril
