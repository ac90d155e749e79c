// The finding log and the compiler form of a finding.
#include "core/findings.h"

#include "core/store.h"

namespace quendril {

// Keeps the findings in one log that lives as long as the program and turns them into text.
// SetReadingPlace stores the current place, NoteFinding adds it to a message, and NoteFindingAt
// appends the result only while checking is set.
FindingLog& TheFindings() {
  static FindingLog log;
  return log;
}

void NoteFindingAt(const std::string& file, int line, Severity severity, const DisplayText& message) {
  FindingLog& log = TheFindings();
  if (log.checking) log.findings.push_back(Finding{file, line, severity, message});
}

void NoteFinding(Severity severity, const DisplayText& message) {
  const FindingLog& log = TheFindings();
  NoteFindingAt(log.file, log.line, severity, message);
}

void SetReadingPlace(const std::string& file, int line) {
  FindingLog& log = TheFindings();
  log.file = file;
  log.line = line;
}

std::string FormatFinding(const Finding& finding) {
  std::string text = finding.file.empty() ? std::string("quendril") : NameToDisplay(finding.file).ToUtf8();
  if (!finding.file.empty() && finding.line > 0) text += ":" + std::to_string(finding.line);
  switch (finding.severity) {
    case Severity::kNote: text += ": note: "; break;
    case Severity::kWarning: text += ": warning: "; break;
    case Severity::kError: text += ": error: "; break;
  }
  return text + finding.message.ToUtf8();
}

}  // namespace quendril
