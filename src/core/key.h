// Keys as the console delivers them: no key, an ordinary character (one
// code-page-437 byte), an extended key (a PC scan code), or, in text entry, a
// typed character that code page 437 lacks (its Unicode code point). A key is
// no text: it never converts to or from a string, and the input field makes a
// typed character a display text where it takes one in.
#pragma once

#include <string>

namespace quendril {

// Scan codes of the extended keys.
constexpr int kScanShiftTab = 15;
constexpr int kScanF1 = 59;
constexpr int kScanF10 = 68;
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPgUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPgDn = 81;
constexpr int kScanIns = 82;
constexpr int kScanDel = 83;
// Keys with Shift, Ctrl or Alt: F1..F10 from these codes on; Ctrl and Alt with
// the cursor keys have codes of their own (the terminal decoder's table), and
// any modified key that the PC keyboard gives no code of its own is this one.
constexpr int kScanShiftF1 = 84;
constexpr int kScanCtrlF1 = 94;
constexpr int kScanAltF1 = 104;
constexpr int kScanOtherModified = 255;

// Ordinary keys that the program acts on, by their code-page-437 codes.
constexpr unsigned char kKeyBackspace = 8;
constexpr unsigned char kKeyTab = 9;
constexpr unsigned char kKeyEnter = 13;
constexpr unsigned char kKeyEscape = 27;
constexpr unsigned char kKeySpace = 32;

class Key {
 public:
  enum class Kind { kNone, kCharacter, kExtended, kUnicode };

  /// No key.
  constexpr Key() = default;
  /// An ordinary key: the code-page-437 character `code` (Enter is 13).
  static constexpr Key Character(unsigned char code) { return Key(Kind::kCharacter, code); }
  /// An extended key by its scan code (0..255).
  static constexpr Key Extended(int scan) { return Key(Kind::kExtended, static_cast<unsigned char>(scan)); }
  /// A typed character that code page 437 lacks, by its code point.
  static constexpr Key Unicode(char32_t code_point) { return Key(Kind::kUnicode, code_point); }

  constexpr Kind kind() const { return kind_; }
  constexpr bool IsNone() const { return kind_ == Kind::kNone; }
  constexpr bool IsCharacter() const { return kind_ == Kind::kCharacter; }
  constexpr bool IsExtended() const { return kind_ == Kind::kExtended; }
  constexpr bool IsUnicode() const { return kind_ == Kind::kUnicode; }
  /// True for the ordinary key of character `code`.
  constexpr bool Is(unsigned char code) const { return IsCharacter() && value_ == code; }

  /// The code-page-437 byte of an ordinary key; 0 for every other kind.
  constexpr unsigned char character() const { return IsCharacter() ? static_cast<unsigned char>(value_) : 0; }
  /// The scan code of an extended key; 0 for every other kind.
  constexpr int scan() const { return IsExtended() ? static_cast<int>(value_) : 0; }
  /// The code point of a typed Unicode character; 0 for every other kind.
  constexpr char32_t code_point() const { return IsUnicode() ? value_ : 0; }
  /// The UTF-8 form of a typed Unicode character; empty for every other kind.
  std::string Utf8() const;

  friend constexpr bool operator==(const Key&, const Key&) = default;

 private:
  constexpr Key(Kind kind, char32_t value) : kind_(kind), value_(value) {}

  Kind kind_ = Kind::kNone;
  char32_t value_ = 0;
};

}  // namespace quendril
