// A fixed-seed xorshift64* generator behind NextRandom.
#include "core/random.h"

#include <cstdint>

namespace quendril {

namespace {
constexpr std::uint64_t kSeed = 0x51'75'65'6E'64'72'69'6CULL;  // never reseeded
std::uint64_t state = kSeed;
}  // namespace

double NextRandom() {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  std::uint64_t value = state * 0x2545F4914F6CDD1DULL;
  return static_cast<double>(value >> 11) * (1.0 / 9007199254740992.0);  // 53 bits
}

void ResetRandom() { state = kSeed; }

}  // namespace quendril
