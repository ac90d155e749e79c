// The terminal console's output: the console's grid of what the terminal is
// to show, compared with the record of what the terminal shows, and the
// fewest bytes that turn the one into the other, every sequence taken from
// terminfo; and the few terminfo and write helpers that every terminal file
// uses. The terminal session reads terminfo and sets the terminal's modes;
// this layer only composes and sends the drawing (see docs/terminal.md,
// "Output").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/terminal_glyphs.h"
#include "screen/terminal_grid.h"

namespace quendril {

/// How a terminal shows colours.
enum class ColourMode { kNone, kEight, kSixteen };

/// How a foreground 0..15 on a background 0..7 is shown in `mode`: its
/// colour pair as the terminal numbers pairs, and the attributes it needs.
/// Pair 0 (the terminal's own pair) is 7 on 0.
struct TerminalStyle {
  int pair = 0;
  bool bold = false;
  bool reverse = false;
};
TerminalStyle StyleFor(int foreground, int background, ColourMode mode);
/// terminfo's colour number (setaf) of a PC colour number 0..15 (8..15 only in kSixteen).
int TerminfoColourOf(int pc_colour);

/// Whether a string capability from tigetstr is there: neither absent nor
/// cancelled, nor a name the terminal's entry gives no string.
bool CapabilityIsPresent(const char* capability);
/// The string capability `name` of the terminal set up, or null without it.
const char* StringCapability(const char* name);
/// A terminfo string as the terminal is to be sent it: padding such as
/// `$<5>` turned by tputs into what the terminal needs, never sent as text.
std::string ExpandPadding(const char* text);
/// The string capability `name` as it is sent (ExpandPadding); empty without it.
std::string CapabilityText(const char* name);
/// Formats `capability` with the parameters `a` and `b` as tiparm would,
/// where it is one of the common forms of the cursor moves and the repeat;
/// false for any other capability (tiparm then formats it).
bool FormatCommonForm(const char* capability, int a, int b, std::string& text);
/// Writes all of `bytes` to the terminal (standard output), again where a
/// signal interrupted the write; stops at an error. Safe in a signal handler.
void WriteToTerminal(std::string_view bytes);

class TerminalOutput {
 public:
  /// Reads the capabilities of the terminal whose terminfo entry is set up.
  void Start(ColourMode mode);
  /// The size the terminal has now; what it shows becomes unknown.
  void SetSize(int height, int width);
  /// The terminal's size in cells, as SetSize gave it.
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  /// Forgets what the terminal shows: the next Compose clears it and draws
  /// every cell again (after a resize, a stop, or Ctrl-L).
  void Forget();
  /// What this terminal is sent for `glyph`: a line-drawing letter from the
  /// terminal's alternate character set where its acsc offers it, else as
  /// the ASCII stand-in curses uses. A glyph drawn in many cells is prepared
  /// once and set as it is.
  SentGlyph PrepareGlyph(const TerminalGlyph& glyph) const;
  /// The number of that glyph (GlyphNumber), as a SentCell holds it.
  std::uint32_t Prepare(const TerminalGlyph& glyph) const;
  /// The number of how a cell in PC colours looks on this terminal (LookNumber).
  std::uint32_t LookFor(int foreground, int background) const { return looks_[foreground & 15][background & 7]; }
  /// Composes what brings the terminal to the cells of `grid` (its rows
  /// beyond the terminal's size dropped, the terminal's beyond the grid
  /// blank), with the cursor at `row`, `column` (0-based) when it is visible
  /// or `place_cursor` asks for it there hidden (screen readers follow it);
  /// `visibility` 0 hides it, 1 shows it, 2 shows it very visible. Takes the
  /// grid's changed rows in.
  void Compose(TerminalGrid& grid, int row, int column, int visibility, bool place_cursor = false);
  /// The look (LookFor) of the blank that the program clears its screen
  /// to: a terminal that erases in the background colour is cleared to it.
  void SetBlankLook(std::uint32_t look) { blank_look_ = look; }
  /// Adds bytes to what goes out next, after what was composed.
  void Append(std::string_view bytes) { out_.append(bytes); }
  /// Writes what was composed, in one write where the terminal takes it.
  void Send();
  /// The bytes composed and not sent yet.
  size_t Pending() const { return out_.size(); }
  /// Takes what was composed instead of sending it.
  std::string Take() {
    rendition_end_ = std::string::npos;
    return std::exchange(out_, std::string());
  }

 private:
  // The terminal's current attributes; `alternate` -1 when not known.
  struct Pen {
    CellLook look;
    std::uint32_t number = 0;  // the look's number (LookNumber)
    int alternate = 0;
  };

  // What the grid wants at a cell of the terminal: a blank beyond the grid,
  // and a blank for a wide character whose right half is beyond the terminal.
  SentCell Wanted(int row, int column) const {
    if (row >= grid_->Rows() || column >= grid_->Columns()) return SentCell{};
    SentCell cell = grid_->At(row, column).sent;
    if (cell.width == 2 && column + 1 >= columns_) cell = SentCell(0, cell.look);
    return cell;
  }
  SentCell& Shown(int row, int column) { return shown_[static_cast<size_t>(row * columns_ + column)]; }
  CellLook LookOf(int foreground, int background) const;
  void ClearScreen();
  bool DrawRow(int row, int only);
  void ReadWantedRow(int row);
  bool RowDiffers(int row);
  static constexpr int kFewRows = 3;
  void MoveTo(int row, int column);
  std::string CheapestMove(int row, int column) const;
  bool Across(int from, int column, std::string& best) const;
  bool RewriteGap(int row, int column, size_t move_bytes);
  void SetPen(const SentCell& cell);
  void ResetPen();
  void AddRendition(const std::string& sequence);
  void EmitRun(const SentGlyph& glyph, int count);
  // A copy: two in one expression may share a slot.
  std::string Parameterised(const char* capability, int a, int b = 0) const;

  ColourMode mode_ = ColourMode::kNone;
  std::uint16_t looks_[16][8];  // the number of LookOf for each foreground on each background in mode_
  int rows_ = 0, columns_ = 0;
  const TerminalGrid* grid_ = nullptr;  // the grid being composed
  std::vector<SentCell> shown_;         // what the terminal shows
  std::vector<SentCell> wanted_;        // one row of what the grid wants (ReadWantedRow)
  int wanted_row_ = -1;                 // the row wanted_ holds in this Compose; -1 none
  std::vector<std::uint8_t> row_changed_;
  bool known_ = false;          // shown_ is what the terminal shows
  int cursor_row_ = -1, cursor_column_ = -1;  // -1: not known
  Pen pen_;
  bool pen_known_ = false;
  int visibility_ = -1;
  std::string out_;
  // Parameterised strings formatted before: the same few moves and colours
  // come back in every frame, and formatting one costs more than the rest.
  struct Formatted {
    const char* capability = nullptr;
    int a = 0, b = 0;
    std::string text;
  };
  mutable std::array<Formatted, 256> formatted_;
  // What each capability formatted is written in, by its address, for the
  // terminal set up (Start forgets them): its common form (or none), and
  // whether it reads a static variable, which keeps it out of formatted_.
  struct KnownForm {
    const char* capability = nullptr;
    int form = -1;
    bool readsStatic = false;
  };
  mutable std::array<KnownForm, 16> forms_{};
  mutable std::size_t next_form_ = 0;
  KnownForm FormOf(const char* capability) const;
  size_t rendition_end_ = std::string::npos;  // out_ ends with an SGR sequence when its size is this

  // Capabilities; empty when the terminal lacks them.
  std::string clear_, sgr0_, bold_, reverse_, orig_pair_, smacs_, rmacs_, civis_, cnorm_, cvvis_;
  std::string smam_, rmam_, cub1_, cuf1_, cud1_, cuu1_, home_, cr_;
  const char* cup_ = nullptr;
  const char* hpa_ = nullptr;
  const char* vpa_ = nullptr;
  const char* cuf_ = nullptr;
  const char* cub_ = nullptr;
  const char* cud_ = nullptr;
  const char* cuu_ = nullptr;
  const char* setaf_ = nullptr;
  const char* setab_ = nullptr;
  const char* setf_ = nullptr;
  const char* setb_ = nullptr;
  const char* rep_ = nullptr;  // only when it is the glyph followed by a suffix
  bool auto_margins_ = false, late_wrap_ = false, move_with_attributes_ = false;
  bool background_erase_ = false;  // bce: a clear fills with the current background
  std::uint32_t blank_look_ = 0;
  bool sgr0_ends_alternate_ = false;
  // For each line-drawing letter: the byte sent for it, and whether it is
  // sent from the alternate set (0 when it stands for itself).
  char line_drawing_[128] = {};
  bool line_drawing_alternate_[128] = {};
};

}  // namespace quendril
