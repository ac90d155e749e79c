// The real console: a Unix terminal described by terminfo, with the mouse
// driver over the terminal's mouse reports. It keeps its own record of every
// cell (one display-text unit and its colours), from which it reads cells
// back and repaints the terminal after a resize or Ctrl-L. What a cell sends
// to the terminal is decided in one place, TerminalGlyphOf; TerminalOutput
// sends what changed. Input is read from the terminal directly and decoded
// by DecodeInput.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/mouse_driver.h"
#include "screen/terminal_input.h"
#include "screen/terminal_output.h"

namespace quendril {

/// The smallest terminal the menu fits in: 80 columns; the header box, a
/// full menu window with its shadow, and the note and key rows need 22 rows.
constexpr int kMinTerminalRows = 22;
constexpr int kMinTerminalColumns = 80;

/// How a code-page-437 byte is shown where the terminal has no UTF-8: an
/// ASCII character, or (with `acs` set) the letter of a line-drawing character.
char NarrowFormOf(unsigned char code, bool& acs);

/// Whether the mouse can be switched on in a terminal of type `term` whose
/// description has a mouse key (kmous) or not. The Linux console's mouse key
/// stands for its own mouse server, not for the reports this console reads.
bool TerminalHasMouse(std::string_view term, bool has_mouse_key);
/// The one conversion from cell content to what the terminal shows: `unit`
/// is the cell's display-text unit, `left` and `right` its neighbours' (empty
/// at the screen's edge). In a UTF-8 locale every character shows as itself
/// (code-page-437 bytes as their glyphs); elsewhere as an ASCII stand-in or a
/// line-drawing letter. A wide character shows only beside its right half,
/// and a half without its other half is a blank, so nothing straddles a cell
/// that something else was written to.
TerminalGlyph TerminalGlyphOf(std::string_view unit, std::string_view left, std::string_view right, bool utf8);

class TerminalConsole : public Console, public MouseDriver {
 public:
  /// True when standard input and output are a terminal that can show the
  /// menu; otherwise `why` is one line saying what is needed. Does not change
  /// the terminal.
  static bool CheckTerminal(std::string& why);

  /// Takes over the terminal (after registering the restore for every end).
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  /// Gives the terminal back as it was found: mouse reports off, cursor
  /// shape normal, modes restored; the screen's last text stays visible.
  /// Idempotent: every end may call it.
  static void Restore();

  // Console
  int Rows() override { return rows_; }
  int Columns() override { return columns_; }
  void Clear() override;
  void SetColours(int foreground, int background) override;
  void MoveCursor(int row, int column) override;
  void ShowCursor(bool visible) override;
  void SetCursorShape(int start, int stop) override;
  void Write(const std::string& text) override;
  void LineEnd() override;
  int CursorRow() override { return row_; }
  int CursorColumn() override { return column_; }
  int ReadCell(int row, int column) override;
  void Tone(double hertz, double ticks) override;
  void Bell() override;
  void Flush() override;
  void EndFrame() override;
  std::string PollKey() override;
  void WaitForInput(int timeout_ms) override;
  void AcceptAnyCharacter(bool on) override { any_character_ = on; }

  /// What the cell at (row, column) of the record sends to the terminal.
  TerminalGlyph GlyphAt(int row, int column) const;

  // MouseDriver
  bool Enable() override;
  void GetPosition(int& x, int& y) override { mouse_.GetPosition(x, y); }
  void SetPosition(int x, int y) override { mouse_.SetPosition(x, y); }
  int PressCount(int button) override { return mouse_.PressCount(button); }
  int ReleaseCount(int button) override { return mouse_.ReleaseCount(button); }

 private:
  // One display-text unit, kept in the cell itself: its marker and as much
  // of a character and its marks as the terminal is ever sent (a unit cut at
  // a character's start beyond that), so that a screen of cells takes no
  // memory of its own for the text.
  class CellText {
   public:
    CellText(const char* text = " ") { assign(std::string_view(text)); }
    void assign(std::string_view text) {
      size_t size = std::min(text.size(), sizeof bytes_);
      while (size < text.size() && size > 2 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
      std::copy_n(text.data(), size, bytes_);
      size_ = static_cast<unsigned char>(size);
    }
    void assign(const std::string& text, size_t at, size_t length) { assign(std::string_view(text).substr(at, length)); }
    operator std::string_view() const { return {bytes_, size_}; }
    size_t size() const { return size_; }
    char operator[](size_t at) const { return bytes_[at]; }

   private:
    char bytes_[2 + kGlyphBytes];  // the marker's two bytes and what the output sends
    unsigned char size_ = 0;
  };
  struct Cell {
    CellText text = " ";  // one display-text unit
    unsigned char fg = 7;
    unsigned char bg = 0;
  };

  Cell& CellAt(int row, int column) { return cells_[static_cast<size_t>((row - 1) * columns_ + column - 1)]; }
  const Cell& CellAt(int row, int column) const { return cells_[static_cast<size_t>((row - 1) * columns_ + column - 1)]; }
  void Draw(int row, int column);
  void ComposeFrame();
  void DrawAll();
  void Repaint();
  void HandleSignals();
  void ReadInput();
  bool Silent() const;

  int rows_ = 25, columns_ = 80;
  std::vector<Cell> cells_;
  int row_ = 1, column_ = 1;
  int fg_ = 7, bg_ = 0;
  bool cursor_visible_ = true;
  int cursor_shape_ = 0;  // 0 the terminal's own, 2 block, 4 underline
  int shown_shape_ = 0;
  bool dirty_ = true;
  bool utf8_ = false;
  ColourMode colour_mode_ = ColourMode::kNone;
  bool any_character_ = false;  // text entry: characters beyond code page 437 are keys
  TerminalOutput output_;
  // What the output sends for each one-byte unit (a code page 437
  // character), prepared once: most cells hold one.
  std::array<TerminalOutput::Glyph, 256> byte_glyphs_;
  std::string pending_;           // input bytes not decoded yet
  long long pending_since_ms_ = 0;
  bool mouse_news_ = false;  // a mouse report came in since the last wait
  MouseTracker mouse_;
};

}  // namespace quendril
