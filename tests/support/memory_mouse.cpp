// The scripted mouse of the tests.
#include "support/memory_mouse.h"

#include <algorithm>

namespace quendril::testing {

// Holds a pointer measured in units, 8 to a cell, and brings it back onto the screen after each
// move. Presses and releases pile up per button until the program reads them.
void MemoryMouse::Clamp() {
  // On 80 columns x ends at 632, the left edge of the last cell.
  x_ = std::clamp(x_, 0, (cols_ - 1) * 8);
  y_ = std::clamp(y_, 0, (rows_ - 1) * 8);
}

void MemoryMouse::SetPosition(int x, int y) {
  // Recorded before the clamp, so a test sees the position the program asked for.
  set_positions.emplace_back(x, y);
  x_ = x;
  y_ = y;
  Clamp();
}

int MemoryMouse::PressCount(int button) {
  int count = presses_[Index(button)];
  // Reading empties the counter, so each press is reported once.
  presses_[Index(button)] = 0;
  return count;
}

int MemoryMouse::ReleaseCount(int button) {
  int count = releases_[Index(button)];
  releases_[Index(button)] = 0;
  return count;
}

void MemoryMouse::MoveTo(int row, int column) { MoveToUnits((column - 1) * 8, (row - 1) * 8); }

void MemoryMouse::MoveBy(int rows, int columns) {
  x_ += columns * 8;
  y_ += rows * 8;
  Clamp();
}

void MemoryMouse::MoveToUnits(int x, int y) {
  x_ = x;
  y_ = y;
  Clamp();
}

void MemoryMouse::Click(int button, int times) {
  presses_[Index(button)] += times;
  releases_[Index(button)] += times;
}

}  // namespace quendril::testing
