// The real console: a Unix terminal described by terminfo, with the mouse
// driver over the terminal's mouse reports. It keeps one grid of every cell
// (TerminalGrid: the display-text unit written there, its colours, and what
// the terminal is sent for it), from which it reads cells back and repaints
// the terminal after a resize or Ctrl-L. What a cell sends to the terminal is
// decided in one place, TerminalGlyphOf; TerminalOutput sends what changed.
// Input is read from the terminal directly and decoded by DecodeInput. The
// session (terminal_session.cpp) takes the terminal over and gives it back;
// the face (terminal_console.cpp) is the rest.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/mouse_driver.h"
#include "core/screen_layers.h"
#include "screen/terminal_glyphs.h"
#include "screen/terminal_grid.h"
#include "screen/terminal_input.h"
#include "screen/terminal_output.h"

namespace quendril {

/// The smallest terminal the menu starts in (core/screen_layers.h).
constexpr int kMinTerminalRows = kMinRows;
constexpr int kMinTerminalColumns = kMinColumns;

/// The foreground number a cell keeps for the terminal's own colours.
constexpr int kTerminalColours = 16;

/// Whether the locale that the environment names (LC_ALL, else LC_CTYPE,
/// else LANG, the first set and not empty) has the UTF-8 codeset, by its
/// name ("C.UTF-8", "de_DE.utf8@euro"), as the terminal's encoding.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

/// Whether NO_COLOR asks for no colours: set and not empty (`value` is its
/// value, null when unset).
bool NoColourAsked(const char* value);

/// Whether the mouse can be switched on in a terminal of type `term` whose
/// description has a mouse key (kmous) or not. The Linux console's mouse key
/// stands for its own mouse server, not for the reports this console reads.
bool TerminalHasMouse(std::string_view term, bool has_mouse_key);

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
  void UseTerminalColours() override;
  void MoveCursor(int row, int column) override;
  void ShowCursor(bool visible) override;
  void SetCursorShape(int start, int stop) override;
  void Write(const DisplayText& shown) override;
  void LineEnd() override;
  int CursorRow() override { return row_; }
  int CursorColumn() override { return column_; }
  int ReadCell(int row, int column) override;
  void Tone(double hertz, double ticks) override;
  void Bell() override;
  void Flush() override;
  void EndFrame() override;
  Key PollKey() override;
  void WaitForInput(int timeout_ms) override;
  bool TakeResize() override;
  void AcceptAnyCharacter(bool on) override { any_character_ = on; }

  /// What the cell at (row, column) of the grid sends to the terminal.
  TerminalGlyph GlyphAt(int row, int column) const;
  /// The one grid of what the terminal shows (0-based cells), as drawn so
  /// far: the terminal has it once the next Flush went out.
  const TerminalGrid& Grid() const { return grid_; }

  // MouseDriver
  bool Enable() override;
  void GetPosition(int& x, int& y) override { mouse_.GetPosition(x, y); }
  void SetPosition(int x, int y) override { mouse_.SetPosition(x, y); }
  int PressCount(int button) override { return mouse_.PressCount(button); }
  int ReleaseCount(int button) override { return mouse_.ReleaseCount(button); }

 private:
  // The grid's cell at the 1-based `row` and `column`.
  GridCell& CellAt(int row, int column) { return grid_.At(row - 1, column - 1); }
  const GridCell& CellAt(int row, int column) const { return grid_.At(row - 1, column - 1); }
  // A blank in the current colours.
  GridCell BlankCell() const;
  // The number of how a cell in `foreground` on `background` (or the
  // terminal's own colours) looks.
  std::uint32_t LookOf(int foreground, int background) const {
    return foreground == kTerminalColours ? 0 : output_.LookFor(foreground, background);  // look 0: CellLook{}
  }
  // What the output sends for `byte`, in look 0.
  SentCell ByteGlyph(unsigned char byte) const {
    SentCell& glyph = byte_glyphs_[byte];
    if (glyph.width == kUnprepared) [[unlikely]] glyph = PrepareByteGlyph(byte);
    return glyph;
  }
  SentCell PrepareByteGlyph(unsigned char byte) const;
  // Works out what the cell sends, from its unit and its neighbours'.
  void Draw(int row, int column);
  // `place_cursor`: the frame ends with the terminal's cursor on the
  // console's, hidden or not (a Flush; the frames of an animation leave it).
  void ComposeFrame(bool place_cursor);
  // Takes a new terminal size in: the grid keeps what fits (TerminalGrid::Resize).
  // Called by TakeResize, so that the console's size changes only when the
  // program is told.
  void FollowTerminalSize(int height, int width);
  void DrawAll();
  void Repaint();
  // Kept with the session's state (terminal_session.cpp): a wake signal's
  // news (a resize, a continue) handled, the mouse reports switched on once,
  // whether they are on, and the descriptor that a wake signal makes
  // readable (-1 without one).
  void HandleSignals();
  void SwitchMouseOn();
  static bool MouseIsOn();
  static int WakeDescriptor();
  void ReadInput();
  bool Silent() const;

  int rows_ = 25, columns_ = 80;
  TerminalGrid grid_;
  int row_ = 1, column_ = 1;
  int fg_ = 7, bg_ = 0;
  bool cursor_visible_ = true;
  int cursor_shape_ = 0;  // 0 the terminal's own, 2 block, 4 underline
  const char* cursor_shapes_ = nullptr;  // the terminal's Ss, read at the start; null without it
  int shown_shape_ = 0;
  bool dirty_ = true;
  bool cursor_unplaced_ = false;  // frames went out since the cursor was last placed
  bool resize_pending_ = false;   // a new size came that the program has not taken (TakeResize)
  int pending_rows_ = 0, pending_columns_ = 0;
  bool utf8_ = false;
  ColourMode colour_mode_ = ColourMode::kNone;
  bool any_character_ = false;  // text entry: characters beyond code page 437 are keys
  TerminalOutput output_;
  // What the output sends for each one-byte unit (a code page 437
  // character), prepared at its first use: most cells hold one, and a run
  // meets few of the 256.
  mutable std::array<SentCell, 256> byte_glyphs_;  // each byte's glyph with its width, in look 0
  static constexpr std::uint32_t kUnprepared = 3;  // in the width: no glyph has 3 columns
  std::string pending_;           // input bytes not decoded yet
  long long pending_since_ms_ = 0;
  bool mouse_news_ = false;  // a mouse report came in since the last wait
  MouseTracker mouse_;
};

}  // namespace quendril
