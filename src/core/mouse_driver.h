// The mouse driver's four services, in its units of 8 virtual pixels a cell.
#pragma once

namespace quendril {

class MouseDriver {
 public:
  virtual ~MouseDriver() = default;
  /// Switches mouse reports on; false when the terminal has no mouse.
  virtual bool Enable() = 0;
  /// The pointer position in virtual pixels: cell (row, col) is ((col-1)*8, (row-1)*8).
  virtual void GetPosition(int& x, int& y) = 0;
  /// Puts the pointer at (x, y); later motion moves it relative to there.
  virtual void SetPosition(int x, int y) = 0;
  /// Presses of `button` (0 left, 1 right) since the last query; resets the count.
  virtual int PressCount(int button) = 0;
  /// Releases of `button` since the last query; resets the count.
  virtual int ReleaseCount(int button) = 0;
};

}  // namespace quendril
