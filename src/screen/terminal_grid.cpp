// The terminal console's grid: cells kept as display-text units, filled,
// scrolled, and the rows whose cells send something new.
#include "screen/terminal_grid.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quendril {

void CellUnit::assign(std::string_view unit) {
  std::size_t size = std::min(unit.size(), sizeof bytes_);
  while (size < unit.size() && size > 2 && (static_cast<unsigned char>(unit[size]) & 0xC0) == 0x80) --size;
  std::copy_n(unit.data(), size, bytes_);
  size_ = static_cast<unsigned char>(size);
  // The unit's length byte keeps its wide mark and counts what is kept.
  if (size < unit.size() && size > 2) {
    bytes_[1] = static_cast<char>((static_cast<unsigned char>(bytes_[1]) & 0xC0) | (size - 2));
  }
}

int CellUnit::Code() const {
  if (size_ == 1) return static_cast<unsigned char>(bytes_[0]);
  return size_ == 2 && bytes_[1] == '\0' ? 0 : kUnicodeCell;
}

void TerminalGrid::Reset(int rows, int columns, const GridCell& blank) {
  rows_ = std::max(rows, 0);
  columns_ = std::max(columns, 0);
  cells_.assign(static_cast<std::size_t>(rows_ * columns_), blank);
  changed_.assign(static_cast<std::size_t>(rows_), 1);
}

void TerminalGrid::Fill(const GridCell& blank) {
  std::fill(cells_.begin(), cells_.end(), blank);
  std::fill(changed_.begin(), changed_.end(), 1);
}

void TerminalGrid::Resize(int rows, int columns, const GridCell& blank) {
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);
  std::vector<GridCell> cells(static_cast<std::size_t>(rows * columns), blank);
  const int shift = rows - rows_;  // rows the kept cells move down
  for (int row = std::max(0, -shift); row < rows_; ++row) {
    for (int column = 0; column < std::min(columns, columns_); ++column) {
      cells[static_cast<std::size_t>((row + shift) * columns + column)] = At(row, column);
    }
  }
  rows_ = rows;
  columns_ = columns;
  cells_ = std::move(cells);
  changed_.assign(static_cast<std::size_t>(rows_), 1);
}

void TerminalGrid::ScrollUp(const GridCell& blank) {
  if (rows_ == 0) return;
  for (std::size_t at = 0; at + static_cast<std::size_t>(columns_) < cells_.size(); ++at) {
    GridCell& cell = cells_[at];
    const GridCell& below = cells_[at + static_cast<std::size_t>(columns_)];
    cell.unit = below.unit;
    cell.fg = below.fg;
    cell.bg = below.bg;
  }
  for (std::size_t at = cells_.size() - static_cast<std::size_t>(columns_); at < cells_.size(); ++at) {
    cells_[at].unit = blank.unit;
    cells_[at].fg = blank.fg;
    cells_[at].bg = blank.bg;
  }
}

void TerminalGrid::TakeChanges() { std::fill(changed_.begin(), changed_.end(), 0); }

}  // namespace quendril
