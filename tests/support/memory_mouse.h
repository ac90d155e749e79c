// The scripted mouse of the tests: a pointer position in driver units that
// tests move by cells or units, press and release counts per button, and a
// record of every call the program made. Like a real driver it keeps the
// pointer on the screen, and after SetPosition further motion moves the
// pointer relative to the position that was set.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/mouse_driver.h"

namespace quendril::testing {

class MemoryMouse : public MouseDriver {
 public:
  explicit MemoryMouse(int rows = 25, int cols = 80) : rows_(rows), cols_(cols) {}

  bool Enable() override {
    ++enables;
    return available;
  }
  void GetPosition(int& x, int& y) override {
    ++position_reads;
    x = x_;
    y = y_;
  }
  void SetPosition(int x, int y) override;
  int PressCount(int button) override;
  int ReleaseCount(int button) override;

  // --- scripting ---
  /// Moves the pointer to a cell (row, column), as the user's hand would.
  void MoveTo(int row, int column);
  /// Moves the pointer by a number of rows and columns.
  void MoveBy(int rows, int columns);
  /// Moves the pointer to a position in driver units.
  void MoveToUnits(int x, int y);
  /// Presses and releases `button` (0 left, 1 right) `times` times.
  void Click(int button, int times = 1);
  void Press(int button) { ++presses_[Index(button)]; }
  void Release(int button) { ++releases_[Index(button)]; }

  // --- inspection ---
  int Row() const { return y_ / 8 + 1; }
  int Column() const { return x_ / 8 + 1; }
  int PendingPresses(int button) const { return presses_[Index(button)]; }
  int PendingReleases(int button) const { return releases_[Index(button)]; }

  bool available = true;  // what Enable reports
  int enables = 0;
  int position_reads = 0;
  std::vector<std::pair<int, int>> set_positions;  // (x, y) of every SetPosition

 private:
  static std::size_t Index(int button) { return button == 0 ? 0 : 1; }
  void Clamp();

  int rows_, cols_;
  int x_ = 0, y_ = 0;
  std::array<int, 2> presses_{};
  std::array<int, 2> releases_{};
};

}  // namespace quendril::testing
