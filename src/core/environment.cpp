// LookUpEnvironment over the machine's environment entries.
#include "core/environment.h"

#include <string_view>

#include "core/machine.h"
#include "core/text.h"

namespace quendril {

namespace {

// An entry's name (before its "=", without trailing blanks) against the
// wanted name, letters a..z in any case where the rules say so. No copy is
// made: every lookup runs through the whole environment.
bool NameMatches(std::string_view entry_name, std::string_view wanted, bool any_case) {
  const size_t end = entry_name.find_last_not_of(' ');
  entry_name = end == std::string_view::npos ? std::string_view() : entry_name.substr(0, end + 1);
  if (entry_name.size() != wanted.size()) return false;
  if (!any_case) return entry_name == wanted;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (UpperCaseLetter(entry_name[i]) != UpperCaseLetter(wanted[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> FindEnvironmentValue(const std::string& name, EnvironmentRules rules) {
  const bool anyCase = rules == EnvironmentRules::kSearchPath;
  std::optional<std::string> found;
  for (const std::string& entry : TheMachine().environment) {
    if (entry.empty()) break;
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    if (!NameMatches(std::string_view(entry).substr(0, equals), name, anyCase)) continue;
    const std::string_view value = std::string_view(entry).substr(equals + 1);
    switch (rules) {
      case EnvironmentRules::kReference:
        if (std::string trimmed = Trim(value); !trimmed.empty()) return trimmed;
        break;
      case EnvironmentRules::kSearchPath:
        found = TrimLeft(value);
        break;
      case EnvironmentRules::kVerbatim: return std::string(value);
    }
  }
  return found;
}

std::string LookUpEnvironment(const std::string& name, EnvironmentRules rules) {
  return FindEnvironmentValue(name, rules).value_or(std::string());
}

}  // namespace quendril
