// The in-memory console: cells, cursor, tones and scripted keys.
#include "support/memory_console.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/display_text.h"
#include "screen/terminal_glyphs.h"

namespace quendril::testing {

// Plays the console for tests on a flat, row-by-row vector of cells whose positions count from 1.
// Drawing calls change the cells, the cursor and the current colours, which later writes pick up.
// Input comes from one queue that holds both keys and resizes, so PollKey meets them in the order
// the test scripted them. The methods that describe a row or a picture read through At, which
// turns a bad position into a test failure.
MemoryConsole::MemoryConsole(int rows, int cols)
    : rows_(rows), cols_(cols), probe_rows_(rows), probe_cols_(cols),
      cells_(static_cast<size_t>(rows * cols)) {}

Cell& MemoryConsole::CellAt(int row, int column) {
  // There is no bounds check, so callers must pass a position on the screen. On 80 columns, row 2
  // column 3 is index 82.
  return cells_[static_cast<size_t>((row - 1) * cols_ + (column - 1))];
}

const Cell& MemoryConsole::At(int row, int column) const {
  // Static, so that the reference returned for a bad position stays valid after the call.
  static const Cell outside{};
  if (row < 1 || row > rows_ || column < 1 || column > cols_) {
    ADD_FAILURE() << "cell " << row << "," << column << " is outside the screen";
    return outside;
  }
  return cells_[static_cast<size_t>((row - 1) * cols_ + (column - 1))];
}

void MemoryConsole::Clear() {
  // The blanks take the current colours, so a coloured clear needs SetColours first.
  for (Cell& cell : cells_) cell = Cell{' ', fg_, bg_};
  row_ = col_ = 1;
}

void MemoryConsole::SetColours(int foreground, int background) {
  // The terminal's own colours, -1, would fail these checks; they are set through
  // UseTerminalColours instead.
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

void MemoryConsole::Write(const DisplayText& shown) {
  const std::string& text = shown.Units();
  for (size_t at = 0; at < text.size();) {
    const size_t length = UnitLength(text, at);
    // Text past the right edge is dropped, not wrapped, though the column still advances.
    if (col_ <= cols_ && row_ >= 1 && row_ <= rows_) {
      // The unit as the terminal console's grid keeps it, by the same rule.
      const CellUnit unit(std::string_view(text).substr(at, length));
      const int code = unit.Code();
      // ch has room for one byte, so kUnicodeCell is stored as 0 and the unit beside it keeps the
      // character.
      CellAt(row_, col_) = Cell{static_cast<unsigned char>(code == kUnicodeCell ? 0 : code), fg_, bg_, unit};
    }
    at += length;
    ++col_;
  }
  // The cursor rests at most one column past the edge. After 85 units from column 1 on 80 columns
  // it stands at 81, and further writes show nothing until it is moved.
  if (col_ > cols_ + 1) col_ = cols_ + 1;
}

void MemoryConsole::LineEnd() {
  ++line_ends;
  col_ = 1;
  if (row_ < rows_) {
    ++row_;
    return;
  }
  // On the bottom row the screen scrolls instead: the first cols_ cells go, a blank row in the
  // current colours comes in, and row_ stays.
  cells_.erase(cells_.begin(), cells_.begin() + cols_);
  cells_.insert(cells_.end(), static_cast<size_t>(cols_), Cell{' ', fg_, bg_});
}

int MemoryConsole::ReadCell(int row, int column) { return CellAt(row, column).unit.Code(); }

Key MemoryConsole::PollKey() {
  if (keys_.empty()) return {};
  // Copied, because the pop destroys the front element.
  const Scripted next = keys_.front();
  keys_.pop_front();
  if (next.rows != 0) {
    Resize(next.rows, next.cols);
    return {};
  }
  return next.key;
}

void MemoryConsole::QueueResize(int rows, int cols) { keys_.push_back(Scripted{Key(), rows, cols}); }

void MemoryConsole::Resize(int rows, int cols) {
  std::vector<Cell> cells(static_cast<size_t>(rows * cols));
  // Keeps the bottom row at the bottom. From 25 rows to 20 the shift is -5, so copying starts at
  // old row 6, which lands on row 1. From 25 to 30 it is 5, so old row 1 lands on row 6 and the
  // rows above it keep default cells.
  const int shift = rows - rows_;
  for (int row = std::max(1, 1 - shift); row <= rows_; ++row) {
    for (int column = 1; column <= std::min(cols, cols_); ++column) {
      cells[static_cast<size_t>((row + shift - 1) * cols + (column - 1))] = CellAt(row, column);
    }
  }
  // CellAt indexes by cols_, so the old sizes must stay in place until the copying is done.
  cells_ = std::move(cells);
  // The probe sizes follow, which ends the effect of an earlier SetProbeSize.
  rows_ = probe_rows_ = rows;
  cols_ = probe_cols_ = cols;
  row_ = std::clamp(row_ + shift, 1, rows_);
  col_ = std::clamp(col_, 1, cols_);
  resized_ = true;
}

size_t MemoryConsole::keys_left() const {
  size_t keys = 0;
  // Queued resizes are left out of the count; rows of 0 marks a key.
  for (const Scripted& next : keys_) keys += next.rows == 0 ? 1 : 0;
  return keys;
}

void MemoryConsole::WaitForInput(int) {
  // on_idle is asked only when the queue is empty. If it returns true the wait ends normally, even
  // with no key queued, since it may have moved the mouse instead.
  if (keys_.empty() && (!on_idle || !on_idle())) throw ScriptExhausted{"WaitForInput"};
}

void MemoryConsole::Type(const std::vector<Key>& keys) {
  for (const Key& key : keys) keys_.push_back(Scripted{key});
}

void MemoryConsole::TypeText(const std::string& text) {
  for (char c : text) keys_.push_back(Scripted{Key::Character(static_cast<unsigned char>(c))});
}

std::string MemoryConsole::RowBytes(int row, int from, int to) const {
  // 0 stands for the last column, because a default argument cannot name the member cols_.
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
    text += std::string_view(cell.unit);
  }
  return text;
}

std::string MemoryConsole::Picture(int top, int left, int bottom, int right) const {
  std::string picture;
  for (int row = top; row <= bottom; ++row) {
    if (row > top) picture += "\n";
    // Each cell as the terminal shows it in UTF-8, the picture's edges taken
    // for the screen's: a half without its other half there is a blank.
    for (int column = left; column <= right; ++column) {
      const std::string_view unit = At(row, column).unit;
      const std::string_view before = column > left ? std::string_view(At(row, column - 1).unit) : std::string_view();
      const std::string_view after = column < right ? std::string_view(At(row, column + 1).unit) : std::string_view();
      picture += TerminalGlyphOf(unit, before, after, true).text;
    }
  }
  return picture;
}

std::string MemoryConsole::ColourRuns(int row, int from, int to) const {
  std::string runs;
  // These values equal kTerminalColour, but a first cell in those colours is still counted: its
  // run goes on from length 0.
  int run_fg = -1, run_bg = -1, length = 0;
  auto flush = [&] {
    if (length == 0) return;
    if (!runs.empty()) runs += " ";
    // Three cells of 7 on 0 followed by two of 15 on 1 give "7/0x3 15/1x2".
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
  // The loop flushes only when the colours change, so the last run is still open here.
  flush();
  return runs;
}

}  // namespace quendril::testing
