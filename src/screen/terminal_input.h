// Decoding what a terminal sends: the byte sequences of keys and mouse
// reports become keys and mouse reports, and a notch of the mouse wheel the
// Up or Down key. Pure functions, so that the whole table of sequences can
// be tested without a terminal.
#pragma once

#include <string>
#include <string_view>

#include "core/key.h"

namespace quendril {

/// One mouse report of the terminal, in 1-based cells. A notch of the wheel
/// is no press: kWheelUp or kWheelDown; a sideways notch, or a wheel's release
/// where a terminal sends one, is kOther, which the mouse driver has no use for.
struct MouseReport {
  enum Action { kMove, kPress, kRelease, kWheelUp, kWheelDown, kOther };
  int column = 0;
  int row = 0;
  int button = -1;  // 0 left, 1 middle, 2 right; -1 unknown (a legacy release) or the wheel
  Action action = kMove;
};

/// What the first bytes of the terminal's input stand for.
struct InputEvent {
  enum Kind {
    kNone,        // no bytes
    kIncomplete,  // a sequence that may still grow: wait a moment for more bytes
    kKey,         // `key` holds the key
    kMouse,       // `mouse` holds a report
    kWheel,       // a notch of the mouse wheel: `key` holds Up or Down, a key only while the mouse is on
    kRepaint,     // Ctrl-L: repaint the screen
    kIgnored,     // bytes that mean nothing to the program
  };
  Kind kind = kNone;
  size_t length = 0;  // bytes consumed
  Key key;
  MouseReport mouse;
};

/// Decodes the first event in `bytes`. `utf8` tells how bytes above 127 are
/// typed (UTF-8, else Latin-1); a typed character becomes its code-page-437
/// byte, and with `any_character` (text entry) a UTF-8 character that code
/// page 437 lacks becomes a key of its own (Key::Unicode) instead of nothing.
/// With `final` set no more bytes will follow soon, so a lone or unfinished
/// escape sequence becomes the Escape key.
InputEvent DecodeInput(std::string_view bytes, bool utf8, bool final, bool any_character = false);

/// Parses a mouse report at the start of `bytes`: SGR (ESC [ < b ; x ; y M/m)
/// or the legacy form (ESC [ M b x y), where b 64 and 65 (with any of Shift,
/// Alt and Ctrl) are the wheel turned up and down, 66 and 67 sideways. Returns
/// the bytes it takes, 0 when the bytes are no report, or -1 when they may
/// become one with more bytes.
int ParseMouseReport(std::string_view bytes, MouseReport& report);

/// The mouse driver's state over the terminal's reports: the pointer in the
/// driver's units (8 per cell) and the press and release counts per button
/// (0 left, 1 right). The position is relative: after SetPosition it reads as
/// the cell that was set, and later motion moves it by the distance the real
/// pointer moved, kept within the screen.
class MouseTracker {
 public:
  void SetBounds(int rows, int columns);
  void Apply(const MouseReport& report);
  void GetPosition(int& x, int& y) const;
  void SetPosition(int x, int y);
  int PressCount(int button);
  int ReleaseCount(int button);

 private:
  void Clamp();

  int rows_ = 25, columns_ = 80;
  int row_ = 1, column_ = 1;            // the driver's pointer cell
  int real_row_ = 0, real_column_ = 0;  // the real pointer's last reported cell
  bool have_real_ = false;
  bool was_set_ = false;
  bool held_[2] = {false, false};
  int presses_[2] = {0, 0};
  int releases_[2] = {0, 0};
};

}  // namespace quendril
