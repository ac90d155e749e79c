// LookUpEnvironment: the one walk through the environment's NAME=value
// entries, with the three ways the program matches a name in them.
#pragma once

#include <optional>
#include <string>

namespace quendril {

/// How a name is matched and its value taken. Every lookup goes through the
/// entries in order and stops at the first empty entry; an entry's name is its
/// text before the first "=" with trailing blanks removed, and an entry without
/// "=" matches nothing.
enum class EnvironmentRules {
  /// %NAME% references, drive variables, HOME and the like: the name compared exactly, the
  /// first match with a non-empty value, leading and trailing blanks removed.
  kReference,
  /// The search path: the name in any case (Path and path are PATH too), the
  /// last match wins even when empty, leading blanks removed.
  kSearchPath,
  /// A name the calling script sets: compared exactly, the first match, its
  /// value as set (a file name may hold blanks at either end).
  kVerbatim,
};

/// The value of environment variable `name` by `rules`; nothing when no entry
/// matches (with kReference also when every match is empty).
std::optional<std::string> FindEnvironmentValue(const std::string& name, EnvironmentRules rules);
/// The value of environment variable `name` by `rules`; empty when none matches.
std::string LookUpEnvironment(const std::string& name, EnvironmentRules rules = EnvironmentRules::kReference);

}  // namespace quendril
