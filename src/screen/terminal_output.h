// The terminal console's output: the cells the program wants on the
// terminal, compared with what the terminal shows, and the fewest bytes that
// turn the one into the other, every sequence taken from terminfo. The
// terminal console reads terminfo and sets the terminal's modes; this layer
// only composes and sends the drawing (see docs/terminal.md, "Output").
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quendril {

/// How a terminal shows colours.
enum class ColourMode { kNone, kEight, kSixteen };

/// The curses colour pair and attributes for a foreground 0..15 on a
/// background 0..7 in `mode`. Pair 0 (the terminal's own pair) is 7 on 0.
struct CursesStyle {
  int pair = 0;
  bool bold = false;
  bool reverse = false;
};
CursesStyle StyleFor(int foreground, int background, ColourMode mode);
/// The curses colour number of a PC colour number 0..15 (8..15 only in kSixteen).
int CursesColourOf(int pc_colour);

/// A terminfo string as the terminal is to be sent it: padding such as
/// `$<5>` turned by tputs into what the terminal needs, never sent as text.
std::string ExpandPadding(const char* text);

/// The most bytes of a character and its marks that one cell sends.
constexpr std::size_t kGlyphBytes = 15;

/// What the terminal is sent for one cell of the record.
struct TerminalGlyph {
  std::string text;  // UTF-8 in a UTF-8 locale; otherwise one ASCII byte, a line-drawing letter with `acs`
  int width = 1;     // 2 for a wide character with its right half; 0 for a right half drawn from its left
  bool acs = false;
};

class TerminalOutput {
 public:
  /// Reads the capabilities of the terminal whose terminfo entry is set up.
  void Start(ColourMode mode);
  /// The size the terminal has now; what it shows becomes unknown.
  void SetSize(int height, int width);
  /// Forgets what the terminal shows: the next Compose clears it and draws
  /// every cell again (after a resize, a stop, or Ctrl-L).
  void Forget();
  /// The cell wanted at the 0-based `row` and `column`, in PC colours;
  /// outside the terminal's size it is dropped. A line-drawing letter is
  /// sent from the terminal's alternate character set where its acsc offers
  /// it, else as the ASCII stand-in curses uses.
  void Put(int row, int column, const TerminalGlyph& glyph, int foreground, int background) {
    Put(row, column, Prepare(glyph), foreground, background);
  }
  /// A glyph as it is sent: its bytes (a character and a few marks), the
  /// columns it takes, and whether it comes from the alternate set.
  struct Glyph {
    char bytes[kGlyphBytes] = {' '};
    std::uint8_t size = 1;
    std::uint8_t width = 1;
    bool alternate = false;
    // The bytes past `size` are always zero: all of them compare at once.
    bool operator==(const Glyph& other) const {
      return size == other.size && width == other.width && alternate == other.alternate &&
             std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
    }
  };
  /// What this terminal is sent for `glyph`: a glyph drawn in many cells is
  /// prepared once and put as it is.
  Glyph Prepare(const TerminalGlyph& glyph) const;
  void Put(int row, int column, const Glyph& glyph, int foreground, int background);
  /// The same glyph wanted in every cell (a cleared screen).
  void PutEverywhere(const Glyph& glyph, int foreground, int background);
  /// Composes what brings the terminal to the wanted cells, with the cursor
  /// at `row`, `column` (0-based) when it is visible; `visibility` 0 hides
  /// it, 1 shows it, 2 shows it very visible.
  void Compose(int row, int column, int visibility);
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
  // What a cell looks like on the terminal: -1 colours are the terminal's own.
  struct Look {
    std::int8_t fg = -1, bg = -1;
    bool bold = false, reverse = false;
    bool operator==(const Look&) const = default;
  };
  struct Cell {
    Glyph glyph;
    Look look;
    // Compared as bytes (no padding, no unused byte that is not zero): the
    // diff compares every cell of every changed row.
    bool operator==(const Cell& other) const { return std::memcmp(this, &other, sizeof(Cell)) == 0; }
  };
  static_assert(sizeof(Cell) == kGlyphBytes + 3 + 4 && std::has_unique_object_representations_v<Cell>);
  // The terminal's current attributes; `alternate` -1 when not known.
  struct Pen {
    Look look;
    int alternate = 0;
  };

  Cell& Wanted(int row, int column) { return wanted_[static_cast<size_t>(row * columns_ + column)]; }
  Cell& Shown(int row, int column) { return shown_[static_cast<size_t>(row * columns_ + column)]; }
  Look LookOf(int foreground, int background) const;
  void ClearScreen();
  void DrawRow(int row, const Look* only);
  bool RowDiffers(int row);
  static constexpr int kFewRows = 3;
  void MoveTo(int row, int column);
  std::string CheapestMove(int row, int column) const;
  bool Across(int from, int column, std::string& best) const;
  bool RewriteGap(int row, int column);
  void SetPen(const Cell& cell);
  void ResetPen();
  void AddRendition(const std::string& sequence);
  void EmitRun(const Glyph& glyph, int count);
  // A copy: two in one expression may share a slot.
  std::string Parameterised(const char* capability, int a, int b = 0) const;

  ColourMode mode_ = ColourMode::kNone;
  Look looks_[16][8];  // LookOf for each foreground on each background in mode_
  int rows_ = 0, columns_ = 0;
  std::vector<Cell> wanted_, shown_;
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
  mutable std::array<Formatted, 64> formatted_;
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
  bool sgr0_ends_alternate_ = false;
  // For each line-drawing letter: the byte sent for it, and whether it is
  // sent from the alternate set (0 when it stands for itself).
  char line_drawing_[128] = {};
  bool line_drawing_alternate_[128] = {};
};

}  // namespace quendril
