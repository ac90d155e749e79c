// Findings: what loading a set of menu files met that its author should know
// (file, line, severity, message), collected as data by the loader's own code
// for `quendril --check`, and the menu-file line being read, which the limit
// error also names. A normal run collects no findings.
#pragma once

#include <string>
#include <vector>

#include "core/display_text.h"

namespace quendril {

enum class Severity { kNote, kWarning, kError };

struct Finding {
  std::string file;  // the menu file's name as given; empty for the command line
  int line = 0;      // 1-based; 0 for the file as a whole
  Severity severity = Severity::kError;
  DisplayText message;  // names and parts of lines in it are quoted with NameToDisplay (core/store.h)
};

struct FindingLog {
  bool checking = false;  // --check or --tree: collect findings, ask nothing
  std::vector<Finding> findings;
  std::string file;  // the menu file being read; empty outside reading
  int line = 0;      // the line of it being read
};

/// The one log of the program.
FindingLog& TheFindings();
/// True while menu files are checked instead of run.
inline bool Checking() { return TheFindings().checking; }
/// Notes a finding at the line being read (the command line outside reading);
/// does nothing in a normal run.
void NoteFinding(Severity severity, const DisplayText& message);
/// Notes a finding at a given place; does nothing in a normal run.
void NoteFindingAt(const std::string& file, int line, Severity severity, const DisplayText& message);
/// Sets the place that findings and the limit error name.
void SetReadingPlace(const std::string& file, int line);
/// "FILE:LINE: error: message", as compilers print them; "quendril:" for
/// the command line, and no line number for the file as a whole; in UTF-8.
std::string FormatFinding(const Finding& finding);

}  // namespace quendril
