// NextRandom: the program's single pseudo-random source, one fixed-seed
// sequence, the same on every run.
#pragma once

namespace quendril {

/// The next real r of the sequence, 0 <= r < 1.
double NextRandom();
/// Starts the sequence again from its fixed seed (program start, tests).
void ResetRandom();

}  // namespace quendril
