// RunProgram: the start-up sequence, the exit, and the one place every end
// of the program unwinds to.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace quendril {

/// Runs the whole program on the machine in force (TheMachine()) with the
/// given command-line arguments; returns the exit status: 0 after a choice or
/// when the user left the root menu, 2 when the run ended on an error.
int RunProgram(const std::vector<std::string>& arguments);

/// Runs `run` (on the real terminal: making the console, the run, giving the
/// terminal back) and returns its status. An exception that escapes it, also
/// one from making the console, ends in `restore` and one line "quendril:
/// <what>" on `err`, with the status of a menu that cannot run.
int RunReportingFailure(const std::function<int()>& run, void (*restore)(), std::FILE* err);

/// The start-up up to and including the loader: the screen size, the
/// starting values, the command line and its menu-file table, LoadMenuFiles.
void LoadFromCommandLine(const std::vector<std::string>& arguments);

/// Runs `sequence` as a run is run: every end below it unwinds to here, all
/// files are closed; returns the exit status (0, or the status of the end).
/// An idle end shows the exit screen and returns 0.
int RunGuarded(void (*sequence)(const std::vector<std::string>&), const std::vector<std::string>& arguments);

/// The normal end's screen: cleared, the exit message at the top left and a
/// line break (an empty message leaves an empty line), in the colours in effect.
void ShowExitMessage();

}  // namespace quendril
