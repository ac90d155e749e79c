// LookUpEnvironment over the machine's environment entries.
#include "core/environment.h"

#include "core/machine.h"
#include "core/text.h"

namespace quendril {

std::optional<std::string> FindEnvironmentValue(const std::string& name, EnvironmentRules rules) {
  const bool anyCase = rules == EnvironmentRules::kSearchPath;
  const std::string wanted = anyCase ? UpperCase(name) : name;
  std::optional<std::string> found;
  for (const std::string& entry : TheMachine().environment) {
    if (entry.empty()) break;
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    const std::string entryName = TrimRight(entry.substr(0, equals));
    if ((anyCase ? UpperCase(entryName) : entryName) != wanted) continue;
    std::string value = entry.substr(equals + 1);
    switch (rules) {
      case EnvironmentRules::kReference:
        value = Trim(value);
        if (!value.empty()) return value;
        break;
      case EnvironmentRules::kSearchPath:
        found = TrimLeft(value);
        break;
      case EnvironmentRules::kVerbatim:
        return value;
    }
  }
  return found;
}

std::string LookUpEnvironment(const std::string& name, EnvironmentRules rules) {
  return FindEnvironmentValue(name, rules).value_or(std::string());
}

}  // namespace quendril
