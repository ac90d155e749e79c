// Key scripts for the tests and the printing of keys.
#include "support/keys.h"

#include <cstdio>

namespace quendril {

// Turns a key into the text gtest shows for it, and flattens key scripts into plain vectors. Each
// KeyRun part already holds its own keys, whatever form it was written in, so Keys only joins the
// parts in order.
void PrintTo(const Key& key, std::ostream* out) {
  char code[16];
  switch (key.kind()) {
    case Key::Kind::kNone: *out << "no key"; return;
    case Key::Kind::kExtended: *out << "scan " << key.scan(); return;
    case Key::Kind::kUnicode:
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(key.code_point()));
      *out << code;
      return;
    case Key::Kind::kCharacter:
      // Only printable ASCII is quoted; control bytes and bytes from 127 up print as numbers, so
      // Enter shows as 13.
      if (key.character() >= 32 && key.character() < 127) {
        *out << "'" << static_cast<char>(key.character()) << "'";
      } else {
        *out << static_cast<int>(key.character());
      }
      return;
  }
}

namespace testing {

KeyRun::KeyRun(std::string_view text) {
  // Without the cast a signed char would pass byte 0xE9 on as -23 instead of 233.
  for (char c : text) keys.push_back(Key::Character(static_cast<unsigned char>(c)));
}

std::vector<Key> Keys(std::initializer_list<KeyRun> parts) {
  std::vector<Key> keys;
  for (const KeyRun& part : parts) keys.insert(keys.end(), part.keys.begin(), part.keys.end());
  return keys;
}

std::vector<Key> Times(Key key, int count) { return std::vector<Key>(static_cast<size_t>(count), key); }

}  // namespace testing
}  // namespace quendril
