// The in-memory console: cells, cursor, tones and scripted keys.
#include "support/memory_console.h"

#include <gtest/gtest.h>

#include "core/display_text.h"
#include "screen/cp437.h"

namespace quendril::testing {

MemoryConsole::MemoryConsole(int rows, int cols)
    : rows_(rows), cols_(cols), probe_rows_(rows), probe_cols_(cols),
      cells_(static_cast<size_t>(rows * cols)) {}

Cell& MemoryConsole::CellAt(int row, int column) {
  return cells_[static_cast<size_t>((row - 1) * cols_ + (column - 1))];
}

const Cell& MemoryConsole::At(int row, int column) const {
  static const Cell outside{};
  if (row < 1 || row > rows_ || column < 1 || column > cols_) {
    ADD_FAILURE() << "cell " << row << "," << column << " is outside the screen";
    return outside;
  }
  return cells_[static_cast<size_t>((row - 1) * cols_ + (column - 1))];
}

void MemoryConsole::Clear() {
  for (Cell& cell : cells_) cell = Cell{' ', fg_, bg_};
  row_ = col_ = 1;
}

void MemoryConsole::SetColours(int foreground, int background) {
  EXPECT_TRUE(foreground >= 0 && foreground <= 15) << "foreground " << foreground;
  EXPECT_TRUE(background >= 0 && background <= 7) << "background " << background;
  fg_ = foreground;
  bg_ = background;
}

void MemoryConsole::MoveCursor(int row, int column) {
  EXPECT_TRUE(row >= 1 && row <= rows_ && column >= 1 && column <= cols_)
      << "cursor moved to " << row << "," << column;
  row_ = row;
  col_ = column;
}

void MemoryConsole::SetCursorShape(int start, int stop) {
  cursor_start_ = start;
  cursor_stop_ = stop;
}

void MemoryConsole::Write(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = UnitLength(text, at);
    if (col_ <= cols_ && row_ >= 1 && row_ <= rows_) {
      std::string unit = length == 1 || (length == 2 && text[at + 1] == '\0') ? std::string() : text.substr(at, length);
      CellAt(row_, col_) = Cell{unit.empty() ? static_cast<unsigned char>(text[at]) : static_cast<unsigned char>(0), fg_,
                                bg_, std::move(unit)};
    }
    at += length;
    ++col_;
  }
  if (col_ > cols_ + 1) col_ = cols_ + 1;
}

void MemoryConsole::LineEnd() {
  ++line_ends;
  col_ = 1;
  if (row_ < rows_) {
    ++row_;
    return;
  }
  cells_.erase(cells_.begin(), cells_.begin() + cols_);
  cells_.insert(cells_.end(), static_cast<size_t>(cols_), Cell{' ', fg_, bg_});
}

int MemoryConsole::ReadCell(int row, int column) {
  const Cell& cell = CellAt(row, column);
  return cell.unit.empty() ? cell.ch : kUnicodeCell;
}

std::string MemoryConsole::PollKey() {
  if (keys_.empty()) return {};
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

void MemoryConsole::WaitForInput(int) {
  if (keys_.empty() && (!on_idle || !on_idle())) throw ScriptExhausted{"WaitForInput"};
}

void MemoryConsole::Type(const std::vector<std::string>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void MemoryConsole::TypeText(const std::string& text) {
  for (char c : text) keys_.push_back(std::string(1, c));
}

std::string MemoryConsole::RowBytes(int row, int from, int to) const {
  if (to == 0) to = cols_;
  std::string bytes;
  for (int column = from; column <= to; ++column) bytes.push_back(static_cast<char>(At(row, column).ch));
  return bytes;
}

std::string MemoryConsole::RowText(int row, int from, int to) const {
  if (to == 0) to = cols_;
  std::string text;
  for (int column = from; column <= to; ++column) {
    const Cell& cell = At(row, column);
    AppendDisplayText(text, cell.unit.empty() ? std::string(1, static_cast<char>(cell.ch)) : cell.unit);
  }
  return text;
}

std::string MemoryConsole::Picture(int top, int left, int bottom, int right) const {
  std::string picture;
  for (int row = top; row <= bottom; ++row) {
    if (row > top) picture += "\n";
    for (int column = left; column <= right; ++column) {
      const Cell& cell = At(row, column);
      const bool right_half_next = column < cols_ && IsRightHalf(At(row, column + 1).unit);
      if (cell.unit.empty()) {
        picture += Cp437Glyph(cell.ch);
      } else if (IsRightHalf(cell.unit)) {
        // Drawn with the wide character on its left; a blank without one, or at the picture's edge.
        if (column == left || !IsWideUnit(At(row, column - 1).unit)) picture += " ";
      } else if (IsWideUnit(cell.unit) && (!right_half_next || column == right)) {
        picture += " ";
      } else {
        picture += UnitCharacter(cell.unit);
      }
    }
  }
  return picture;
}

std::string MemoryConsole::ColourRuns(int row, int from, int to) const {
  std::string runs;
  int run_fg = -1, run_bg = -1, length = 0;
  auto flush = [&] {
    if (length == 0) return;
    if (!runs.empty()) runs += " ";
    runs += std::to_string(run_fg) + "/" + std::to_string(run_bg) + "x" + std::to_string(length);
  };
  for (int column = from; column <= to; ++column) {
    const Cell& cell = At(row, column);
    if (cell.fg != run_fg || cell.bg != run_bg) {
      flush();
      run_fg = cell.fg;
      run_bg = cell.bg;
      length = 0;
    }
    ++length;
  }
  flush();
  return runs;
}

}  // namespace quendril::testing
