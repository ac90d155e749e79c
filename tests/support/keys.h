// Keys for the tests' scripts, written tersely: the keys the tests press by
// name, runs of ordinary keys written as text, and keys printed readably in
// failure messages.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/key.h"

namespace quendril {

/// Prints a key as gtest shows it: "'a'", "13", "scan 72", "U+00E9" or "no key".
void PrintTo(const Key& key, std::ostream* out);

namespace testing {

inline constexpr Key kUp = Key::Extended(kScanUp);
inline constexpr Key kDown = Key::Extended(kScanDown);
inline constexpr Key kPgUp = Key::Extended(kScanPgUp);
inline constexpr Key kPgDn = Key::Extended(kScanPgDn);
inline constexpr Key kHome = Key::Extended(kScanHome);
inline constexpr Key kEnd = Key::Extended(kScanEnd);
inline constexpr Key kLeft = Key::Extended(kScanLeft);
inline constexpr Key kRight = Key::Extended(kScanRight);
inline constexpr Key kIns = Key::Extended(kScanIns);
inline constexpr Key kDel = Key::Extended(kScanDel);
inline constexpr Key kShiftTab = Key::Extended(kScanShiftTab);
inline constexpr Key kEsc = Key::Character(27);
inline constexpr Key kEnter = Key::Character(13);
inline constexpr Key kBackspace = Key::Character(8);
inline constexpr Key kTab = Key::Character(9);

/// Function key F`n` (1..10).
constexpr Key FKey(int n) { return Key::Extended(kScanF1 + n - 1); }

/// One part of a key script: a single key, a list of keys, or a run of
/// ordinary keys, one for each byte of a text ("ab\r" is a, b and Enter).
struct KeyRun {
  // Implicit, so that a script lists its parts as they come: {"ab", kDown, kEnter}.
  KeyRun(Key key) : keys{key} {}
  KeyRun(std::initializer_list<Key> list) : keys(list) {}
  KeyRun(std::vector<Key> list) : keys(std::move(list)) {}
  KeyRun(std::string_view text);
  KeyRun(const char* text) : KeyRun(std::string_view(text)) {}
  KeyRun(const std::string& text) : KeyRun(std::string_view(text)) {}
  std::vector<Key> keys;
};

/// The keys of a script, its parts one after the other.
std::vector<Key> Keys(std::initializer_list<KeyRun> parts);

/// A list of keys that a table of cases writes as a script: {"pw", kEnter}.
struct KeyScript : std::vector<Key> {
  KeyScript() = default;
  KeyScript(std::initializer_list<KeyRun> parts) : std::vector<Key>(Keys(parts)) {}
  KeyScript(std::vector<Key> keys) : std::vector<Key>(std::move(keys)) {}
};
/// `count` copies of `key`.
std::vector<Key> Times(Key key, int count);

}  // namespace testing
}  // namespace quendril
