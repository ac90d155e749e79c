// The text console the program draws on and reads keys from: the one face
// shared by the real terminal and the in-memory console of the tests.
// Positions are 1-based; what is written is a display text
// (core/display_text.h), one unit to a cell: a code-page-437 byte or a
// Unicode character; colours are the PC text-mode numbers (foreground 0..15,
// background 0..7).
#pragma once

#include <string>

#include "core/display_text.h"
#include "core/key.h"

namespace quendril {

/// What ReadCell answers for a cell that holds a Unicode character or the
/// right half of a wide one: above every code-page-437 code.
constexpr int kUnicodeCell = 256;

class Console {
 public:
  virtual ~Console() = default;

  /// The console's size in cells; 0 for a size it cannot tell.
  virtual int Rows() = 0;
  virtual int Columns() = 0;

  /// Every cell becomes a blank in the current background; cursor to 1,1.
  virtual void Clear() = 0;
  virtual void SetColours(int foreground, int background) = 0;
  /// The terminal's own colours (its default pair) instead of PC colours,
  /// until the next SetColours: for the text an end leaves on the screen.
  virtual void UseTerminalColours() { SetColours(7, 0); }
  virtual void MoveCursor(int row, int column) = 0;
  virtual void ShowCursor(bool visible) = 0;
  /// Cursor shape by start and stop scan line (12,13 insert; 4,9 overwrite).
  virtual void SetCursorShape(int start, int stop) = 0;
  /// Writes a display text from the cursor to the right, one unit to a cell,
  /// never wrapping or scrolling; what would pass the last column is dropped.
  /// The cursor moves past it.
  virtual void Write(const DisplayText& text) = 0;
  /// Moves to column 1 of the next row; on the bottom row scrolls the screen up.
  virtual void LineEnd() = 0;
  virtual int CursorRow() = 0;
  virtual int CursorColumn() = 0;
  /// The code-page-437 code of the character shown in a cell; kUnicodeCell
  /// for a Unicode character.
  virtual int ReadCell(int row, int column) = 0;
  /// A speaker tone of `hertz` for `ticks` timer ticks (18.2 a second).
  virtual void Tone(double hertz, double ticks) = 0;
  /// The console bell (character 7 written to the console).
  virtual void Bell() = 0;

  /// Sends what was drawn so far to the screen: one call per visible step.
  virtual void Flush() = 0;
  /// Ends one frame of an animation: the screen gets it after the frames
  /// before it, each as it was, at the next Flush at the latest. A terminal
  /// is sent them together, in one write instead of one a frame.
  virtual void EndFrame() { Flush(); }
  /// The next key without waiting; no key when none is there.
  virtual Key PollKey() = 0;
  /// Blocks until input may be ready or `timeout_ms` passed, a negative one
  /// never (never spins). A wait for a key is WaitForKey (core/idle_timeout.h)
  /// over these two.
  virtual void WaitForInput(int timeout_ms) = 0;
  /// True once after the console changed size (the terminal was resized):
  /// Rows and Columns then give the new size. The cells that still fit are
  /// kept, the bottom row's at the bottom, and the cursor moves with them;
  /// the program lays its screen out again (core/screen_layers.h).
  virtual bool TakeResize() { return false; }
  /// A line typed with echo, ended by Enter, which moves to the next row; a
  /// display text, any character taken. Each key is waited for by WaitForKey.
  virtual DisplayText InputLine();
  /// While on, a typed character that code page 437 lacks arrives as a key
  /// of its own (Key::Unicode) instead of being dropped: text entry.
  virtual void AcceptAnyCharacter(bool on) { (void)on; }

  /// Sets the cursor position and its visibility together.
  void Locate(int row, int column, bool visible) {
    MoveCursor(row, column);
    ShowCursor(visible);
  }
};

}  // namespace quendril
