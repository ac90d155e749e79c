// The in-memory console of the tests: a grid of cells with their colours,
// the cursor, a log of tones and bells, and a queue of scripted keys. A wait
// for a key with nothing scripted fails the test at once. Its cells keep
// units as the terminal console's grid does (CellUnit), and its pictures are
// what the terminal shows for them in UTF-8 (TerminalGlyphOf).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/machine.h"
#include "screen/terminal_grid.h"
#include "support/keys.h"

namespace quendril::testing {

/// Thrown when the program waits for a key that the test did not script.
struct ScriptExhausted {
  std::string where;
};

/// The colour number a cell holds in the terminal's own colours (UseTerminalColours).
constexpr int kTerminalColour = -1;

struct Cell {
  unsigned char ch = ' ';  // the code-page-437 byte; 0 for a Unicode character or a right half
  int fg = 7;
  int bg = 0;
  CellUnit unit;  // the display-text unit, kept as the terminal console's grid keeps it
};

struct ToneEvent {
  double hertz;
  double ticks;
};

class MemoryConsole : public Console {
 public:
  MemoryConsole(int rows = 25, int cols = 80);

  int Rows() override { return probe_rows_; }
  int Columns() override { return probe_cols_; }
  void Clear() override;
  void SetColours(int foreground, int background) override;
  void MoveCursor(int row, int column) override;
  void ShowCursor(bool visible) override { cursor_visible_ = visible; }
  void SetCursorShape(int start, int stop) override;
  void Write(const DisplayText& shown) override;
  void LineEnd() override;
  int CursorRow() override { return row_; }
  int CursorColumn() override { return col_; }
  int ReadCell(int row, int column) override;
  void Tone(double hertz, double ticks) override { tones.push_back({hertz, ticks}); }
  void Bell() override { ++bells; }
  void Flush() override { ++flushes; }
  Key PollKey() override;
  void WaitForInput(int timeout_ms) override;
  bool TakeResize() override { return std::exchange(resized_, false); }
  void UseTerminalColours() override { fg_ = bg_ = kTerminalColour; }

  // --- scripting ---
  /// Queues keys, one after the other.
  void Type(const std::vector<Key>& keys);
  /// Queues a script written in parts (support/keys.h): {"ab", kDown, kEnter}.
  void Type(std::initializer_list<KeyRun> parts) { Type(Keys(parts)); }
  /// Queues each byte of `text` as one ordinary key.
  void TypeText(const std::string& text);
  /// Queues a resize to `rows` by `cols` after the keys queued so far: the
  /// poll that reaches it changes the size as the terminal console does
  /// (the cells that fit kept, bottom row at the bottom) and answers no key.
  void QueueResize(int rows, int cols);
  /// Changes the size at once, as a resize does.
  void Resize(int rows, int cols);
  /// Called when the program waits with no key queued; return true after
  /// queueing more input (or moving the mouse), false to fail the wait.
  std::function<bool()> on_idle;
  /// Makes the size probe report another size (0 for "cannot tell").
  void SetProbeSize(int rows, int cols) { probe_rows_ = rows; probe_cols_ = cols; }

  // --- inspection ---
  const Cell& At(int row, int column) const;
  /// The code-page-437 bytes of a row (columns from..to, whole row by default).
  std::string RowBytes(int row, int from = 1, int to = 0) const;
  /// The display text of a row (columns from..to), unit by unit, as ScreenImage keeps it.
  std::string RowText(int row, int from = 1, int to = 0) const;
  /// Rows top..bottom, columns left..right as UTF-8 lines joined by "\n"; a
  /// wide character fills its two columns, a half without its other half is a blank.
  std::string Picture(int top, int left, int bottom, int right) const;
  /// The whole screen as a picture.
  std::string Screen() const { return Picture(1, 1, rows_, cols_); }
  /// Every foreground/background of cells in a range, as "fg/bg" runs for assertions.
  std::string ColourRuns(int row, int from, int to) const;
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_start() const { return cursor_start_; }
  int cursor_stop() const { return cursor_stop_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  size_t keys_left() const;

  std::vector<ToneEvent> tones;
  int bells = 0;
  int flushes = 0;
  int line_ends = 0;

 private:
  Cell& CellAt(int row, int column);

  int rows_, cols_;
  int probe_rows_, probe_cols_;
  std::vector<Cell> cells_;
  int row_ = 1, col_ = 1;
  int fg_ = 7, bg_ = 0;
  bool cursor_visible_ = true;
  int cursor_start_ = 6, cursor_stop_ = 7;
  // A scripted key, or a resize to `rows` by `cols` when rows is not 0.
  struct Scripted {
    Key key;
    int rows = 0, cols = 0;
  };
  std::deque<Scripted> keys_;
  bool resized_ = false;
};

/// A clock that shows a fixed moment until the test changes it.
class FixedClock : public Clock {
 public:
  DateTime now{1989, 12, 25, 1, 14, 7, 0};
  DateTime Now() override { return now; }
  int MillisecondsToNextMinute() override { return 60000; }
  /// Moves only when a test advances it.
  long long monotonic_ms = 0;
  long long MonotonicMilliseconds() override { return monotonic_ms; }
};

}  // namespace quendril::testing
