// The terminal's key sequences and mouse reports, decoded.
#include "screen/terminal_input.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/cp437.h"
#include "core/display_text.h"

namespace quendril {

namespace {

constexpr char kEsc = 27;

InputEvent KeyEvent(Key key, size_t length) {
  InputEvent event;
  event.kind = InputEvent::kKey;
  event.key = key;
  event.length = length;
  return event;
}

InputEvent Simple(InputEvent::Kind kind, size_t length) {
  InputEvent event;
  event.kind = kind;
  event.length = length;
  return event;
}

// A mouse report's button code: the low two bits the button, then Shift,
// Alt and Ctrl, motion, the wheel's codes from 64 on (64 up, 65 down, 66 and
// 67 sideways), and further buttons from 128 on.
constexpr int kModifierBits = 4 | 8 | 16;
constexpr int kMotionBit = 32;
constexpr int kWheelBit = 64;
constexpr int kMoreButtonsBit = 128;
constexpr int kWheelUp = 64, kWheelDown = 65, kWheelLast = 67;

// A wheel's report from button code `b` (`press` false for an SGR release):
// a notch up or down, whatever modifier is held, as for the buttons; false
// when `b` is no wheel's code.
bool ReadWheel(int b, bool press, MouseReport& report) {
  const int code = b & ~kModifierBits;
  if (code < kWheelUp || code > kWheelLast) return false;
  report.button = -1;
  report.action = !press || code > kWheelDown ? MouseReport::kOther
                  : code == kWheelUp          ? MouseReport::kWheelUp
                                              : MouseReport::kWheelDown;
  return true;
}

// What a parsed mouse report of `length` bytes stands for: a notch of the
// wheel is the Up or Down key, what the driver has no use for is ignored.
InputEvent MouseEvent(const MouseReport& report, size_t length) {
  InputEvent event;
  event.length = length;
  event.mouse = report;
  switch (report.action) {
    case MouseReport::kWheelUp:
    case MouseReport::kWheelDown:
      event.kind = InputEvent::kWheel;
      event.key = Key::Extended(report.action == MouseReport::kWheelUp ? kScanUp : kScanDown);
      break;
    case MouseReport::kOther: event.kind = InputEvent::kIgnored; break;
    default: event.kind = InputEvent::kMouse; break;
  }
  return event;
}

// The key of the last byte of an arrow, Home or End sequence (CSI or SS3).
int ScanOfLetter(char c) {
  switch (c) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    default: return 0;
  }
}

// The key of an "ESC [ n ~" sequence.
int ScanOfNumber(int n) {
  switch (n) {
    case 1: case 7: return kScanHome;
    case 2: return kScanIns;
    case 3: return kScanDel;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPgUp;
    case 6: return kScanPgDn;
    case 11: case 12: case 13: case 14: case 15: return kScanF1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return kScanF1 + 5 + (n - 17);
    default: return 0;
  }
}

// A key with modifiers, from the xterm parameter m (m - 1 adds Shift 1, Alt 2,
// Ctrl 4, Meta 8): the PC's code for the modified key, never the plain key's,
// so that the loop beeps at it and the input field ignores it. Alt and Meta
// come before Ctrl, Ctrl before Shift, as the PC keyboard ranks them.
int ModifiedScan(int scan, int m) {
  if (m <= 1) return scan;
  if (m > 16) return kScanOtherModified;
  const int bits = m - 1;
  const bool alt = (bits & 10) != 0, ctrl = (bits & 4) != 0;
  if (scan >= kScanF1 && scan <= kScanF10) {
    const int first = alt ? kScanAltF1 : ctrl ? kScanCtrlF1 : kScanShiftF1;
    return first + (scan - kScanF1);
  }
  struct Codes {
    int plain, ctrl, alt;
  };
  static constexpr Codes kCursorBlock[] = {
      {kScanHome, 119, 151}, {kScanUp, 141, 152},  {kScanPgUp, 132, 153}, {kScanLeft, 115, 155},
      {kScanRight, 116, 157}, {kScanEnd, 117, 159}, {kScanDown, 145, 160}, {kScanPgDn, 118, 161},
      {kScanIns, 146, 162},  {kScanDel, 147, 163},
  };
  for (const Codes& codes : kCursorBlock) {
    if (codes.plain != scan) continue;
    if (alt) return codes.alt;
    if (ctrl) return codes.ctrl;
  }
  return kScanOtherModified;  // Shift with the cursor block, and whatever else
}

std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 100000);
      any = true;
    } else if (c == ';') {
      numbers.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  numbers.push_back(any ? value : 0);
  return numbers;
}

// ESC [ ... : everything after the bracket up to the final byte.
InputEvent DecodeCsi(std::string_view bytes, bool final) {
  if (bytes.size() < 3) return final ? KeyEvent(Key::Character(kEsc), 1) : Simple(InputEvent::kIncomplete, 0);
  if (bytes[2] == '<' || bytes[2] == 'M') {
    MouseReport report;
    int length = ParseMouseReport(bytes, report);
    if (length > 0) return MouseEvent(report, static_cast<size_t>(length));
    if (length < 0) return final ? KeyEvent(Key::Character(kEsc), 1) : Simple(InputEvent::kIncomplete, 0);
    if (bytes[2] == 'M') return Simple(InputEvent::kIgnored, 3);
  }
  if (bytes[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
    if (bytes.size() < 4) return final ? KeyEvent(Key::Character(kEsc), 1) : Simple(InputEvent::kIncomplete, 0);
    if (bytes[3] >= 'A' && bytes[3] <= 'E') return KeyEvent(Key::Extended(kScanF1 + (bytes[3] - 'A')), 4);
    return Simple(InputEvent::kIgnored, 4);
  }
  size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x3F) ++i;
  if (i == bytes.size()) return final ? KeyEvent(Key::Character(kEsc), 1) : Simple(InputEvent::kIncomplete, 0);
  char last = bytes[i];
  size_t length = i + 1;
  if (last < 0x40 || last > 0x7E) return KeyEvent(Key::Character(kEsc), 1);  // not a sequence: a lone Escape
  std::string_view parameters = bytes.substr(2, i - 2);
  const std::vector<int> numbers = Parameters(parameters);
  const int modifiers = numbers.size() > 1 ? numbers[1] : 1;
  if (last == '~') {
    int scan = ScanOfNumber(numbers[0]);
    return scan != 0 ? KeyEvent(Key::Extended(ModifiedScan(scan, modifiers)), length)
                     : Simple(InputEvent::kIgnored, length);
  }
  if (last == 'Z') return KeyEvent(Key::Extended(kScanShiftTab), length);
  int scan = ScanOfLetter(last);
  return scan != 0 ? KeyEvent(Key::Extended(ModifiedScan(scan, modifiers)), length)
                   : Simple(InputEvent::kIgnored, length);
}

// ESC O x: the application-mode cursor keys, F1..F4 and the keypad. Some
// terminals put a modifier between, as in ESC O 2 P or ESC O 1 ; 2 P.
InputEvent DecodeSs3(std::string_view bytes, bool final) {
  if (bytes.size() < 3) return final ? KeyEvent(Key::Character(kEsc), 1) : Simple(InputEvent::kIncomplete, 0);
  size_t i = 2;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';') && i < 12) ++i;
  if (i > 2) {
    if (i == bytes.size()) return final ? KeyEvent(Key::Character(kEsc), 1) : Simple(InputEvent::kIncomplete, 0);
    const std::vector<int> numbers = Parameters(bytes.substr(2, i - 2));
    const int scan = ScanOfLetter(bytes[i]);
    if (scan == 0) return Simple(InputEvent::kIgnored, i + 1);
    return KeyEvent(Key::Extended(ModifiedScan(scan, numbers.back())), i + 1);
  }
  char c = bytes[2];
  if (int scan = ScanOfLetter(c); scan != 0) return KeyEvent(Key::Extended(scan), 3);
  if (c == 'M') return KeyEvent(Key::Character(13), 3);
  if (c >= 'j' && c <= 'y') return KeyEvent(Key::Character(static_cast<unsigned char>(c - 0x40)), 3);
  return Simple(InputEvent::kIgnored, 3);
}

// A character typed in a UTF-8 locale: its code-page-437 byte; with
// `any_character` a character that code page 437 lacks comes as a key of its
// own (Key::Unicode) when it fills a cell as a display text.
InputEvent DecodeTypedUtf8(std::string_view bytes, bool final, bool any_character) {
  size_t length = 0;
  char32_t code = DecodeUtf8(bytes, 0, length);
  if (code == kUtf8Incomplete) return final ? Simple(InputEvent::kIgnored, length) : Simple(InputEvent::kIncomplete, 0);
  if (code == kNotUtf8) return Simple(InputEvent::kIgnored, length);
  int cp437 = Cp437FromCodePoint(code);
  if (cp437 >= 0) return KeyEvent(Key::Character(static_cast<unsigned char>(cp437)), length);
  if (any_character) {
    const std::string text = ToDisplayText(bytes.substr(0, length), TextEncoding::kUtf8).Units();
    // A stand-in or a lone mark is nothing anyone meant to type.
    if (TextColumns(text) >= 1 && text.find("\xEF\xBF\xBD") == std::string::npos) {
      return KeyEvent(Key::Unicode(code), length);
    }
  }
  return Simple(InputEvent::kIgnored, length);
}

}  // namespace

InputEvent DecodeInput(std::string_view bytes, bool utf8, bool final, bool any_character) {
  if (bytes.empty()) return {};
  auto b = static_cast<unsigned char>(bytes[0]);
  if (b == kEsc) {
    if (bytes.size() == 1) return final ? KeyEvent(Key::Character(kEsc), 1) : Simple(InputEvent::kIncomplete, 0);
    if (bytes[1] == '[') return DecodeCsi(bytes, final);
    if (bytes[1] == 'O') return DecodeSs3(bytes, final);
    return KeyEvent(Key::Character(kEsc), 1);  // Escape; what follows is read as typed
  }
  if (b == 127 || b == kKeyBackspace) return KeyEvent(Key::Character(kKeyBackspace), 1);
  if (b == kKeyEnter || b == '\n') return KeyEvent(Key::Character(kKeyEnter), 1);
  if (b == 12) return Simple(InputEvent::kRepaint, 1);
  if (b == 0) return Simple(InputEvent::kIgnored, 1);
  if (b < 128) return KeyEvent(Key::Character(b), 1);
  if (utf8) return DecodeTypedUtf8(bytes, final, any_character);
  int cp437 = Cp437FromCodePoint(b);  // Latin-1
  if (cp437 < 0) return Simple(InputEvent::kIgnored, 1);
  return KeyEvent(Key::Character(static_cast<unsigned char>(cp437)), 1);
}

int ParseMouseReport(std::string_view bytes, MouseReport& report) {
  if (bytes.size() < 3) return bytes == std::string_view("\x1b[").substr(0, bytes.size()) ? -1 : 0;
  if (bytes[0] != kEsc || bytes[1] != '[') return 0;
  if (bytes[2] == 'M') {  // legacy: three bytes, each offset by 32
    if (bytes.size() < 6) return -1;
    int b = static_cast<unsigned char>(bytes[3]) - 32;
    int x = static_cast<unsigned char>(bytes[4]) - 32;
    int y = static_cast<unsigned char>(bytes[5]) - 32;
    if (b < 0 || x < 1 || y < 1) return 0;
    report = MouseReport{x, y, b & 3, MouseReport::kPress};
    if (ReadWheel(b, true, report)) return 6;
    if ((b & kWheelBit) != 0 || (b & kMotionBit) != 0) {
      report.action = MouseReport::kMove;
    } else if ((b & 3) == 3) {
      report.action = MouseReport::kRelease;
      report.button = -1;
    }
    return 6;
  }
  if (bytes[2] != '<') return 0;
  size_t i = 3;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
    if (i > 40) return 0;
    ++i;
  }
  if (i == bytes.size()) return -1;
  char last = bytes[i];
  if (last != 'M' && last != 'm') return 0;
  std::vector<int> numbers = Parameters(bytes.substr(3, i - 3));
  if (numbers.size() != 3 || numbers[1] < 1 || numbers[2] < 1) return 0;
  int b = numbers[0];
  report = MouseReport{numbers[1], numbers[2], b & 3, MouseReport::kMove};
  if (ReadWheel(b, last == 'M', report)) return static_cast<int>(i + 1);
  if ((b & (kMotionBit | kWheelBit | kMoreButtonsBit)) == 0 && (b & 3) != 3) {
    report.action = last == 'M' ? MouseReport::kPress : MouseReport::kRelease;
  }
  return static_cast<int>(i + 1);
}

void MouseTracker::SetBounds(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  Clamp();
}

void MouseTracker::Clamp() {
  row_ = std::clamp(row_, 1, rows_);
  column_ = std::clamp(column_, 1, columns_);
}

void MouseTracker::Apply(const MouseReport& report) {
  if (have_real_) {
    row_ += report.row - real_row_;
    column_ += report.column - real_column_;
  } else if (!was_set_) {
    row_ = report.row;  // nothing set yet: the pointer is where the terminal says
    column_ = report.column;
  }  // else: the first report after a set only fixes where the real pointer is
  real_row_ = report.row;
  real_column_ = report.column;
  have_real_ = true;
  Clamp();

  // The terminal's buttons 0 (left) and 2 (right) are the driver's 0 and 1.
  int button = report.button == 0 ? 0 : report.button == 2 ? 1 : -1;
  if (report.action == MouseReport::kPress && button >= 0) {
    ++presses_[button];
    held_[button] = true;
  } else if (report.action == MouseReport::kRelease) {
    for (int b = 0; b < 2; ++b) {
      if (b == button || (report.button == -1 && held_[b])) {
        ++releases_[b];
        held_[b] = false;
      }
    }
  }
}

void MouseTracker::GetPosition(int& x, int& y) const {
  x = (column_ - 1) * 8;
  y = (row_ - 1) * 8;
}

void MouseTracker::SetPosition(int x, int y) {
  column_ = x / 8 + 1;
  row_ = y / 8 + 1;
  was_set_ = true;
  Clamp();
}

int MouseTracker::PressCount(int button) {
  if (button < 0 || button > 1) return 0;
  return std::exchange(presses_[button], 0);
}

int MouseTracker::ReleaseCount(int button) {
  if (button < 0 || button > 1) return 0;
  return std::exchange(releases_[button], 0);
}

}  // namespace quendril
