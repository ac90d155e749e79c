// RunProgram: the start-up sequence, the exit, and the one place every end
// of the program unwinds to.
#pragma once

#include <string>
#include <vector>

namespace quendril {

/// Runs the whole program on the machine in force (TheMachine()) with the
/// given command-line arguments; returns the exit status, which is always 0.
int RunProgram(const std::vector<std::string>& arguments);

}  // namespace quendril
