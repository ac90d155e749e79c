// The terminal console's one grid of what the terminal is to show: for each
// cell of the program's screen the display-text unit written there, its
// colours, and what the terminal is sent for it. The console writes the grid;
// the output layer reads it and sends what differs from what the terminal
// shows. How a written unit becomes a cell (CellUnit) is the rule the
// in-memory console of the tests keeps its cells by, too.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/console.h"

namespace quendril {

/// The most bytes of a character and its marks that one cell sends.
constexpr std::size_t kGlyphBytes = 15;

/// One display-text unit as a cell keeps it: a number for it, two bytes,
/// so that a screen of cells takes little memory. A one-byte unit (a code
/// page 437 character) is its own number; a longer one (the code page 437
/// NUL, a Unicode character with its marks, a right half) is kept once, in a
/// table of the units met so far, as much of it as the terminal is ever sent.
/// A unit cut short (at a character's start) is a unit of its own shorter
/// length. Should the table fill, further units are the replacement
/// character.
class CellUnit {
 public:
  CellUnit(std::string_view unit = " ") { assign(unit); }
  /// Keeps `unit` (one unit of a display text), cut where it is longer.
  void assign(std::string_view unit) {
    if (unit.size() == 1) {
      id_ = static_cast<unsigned char>(unit[0]);
    } else {
      AssignLonger(unit);
    }
  }
  operator std::string_view() const;
  std::size_t size() const { return std::string_view(*this).size(); }
  char operator[](std::size_t at) const { return std::string_view(*this)[at]; }
  /// What ReadCell answers for the cell: the code-page-437 code, or
  /// kUnicodeCell for a Unicode character or the right half of a wide one.
  int Code() const;
  bool operator==(const CellUnit&) const = default;
  /// Whether the unit is one byte (a code page 437 character other than NUL), and that byte.
  bool IsByte() const { return id_ < 256; }
  unsigned char Byte() const { return static_cast<unsigned char>(id_); }

 private:
  void AssignLonger(std::string_view unit);
  std::uint16_t id_ = ' ';  // below 256 the byte itself; else 256 + its place in the table
};

/// A glyph as the terminal is sent it: its bytes (a character and a few
/// marks), the columns it takes (2 for a wide character with its right half,
/// 0 for that right half), and whether it comes from the alternate set.
struct SentGlyph {
  char bytes[kGlyphBytes] = {' '};
  std::uint8_t size = 1;
  std::uint8_t width = 1;
  bool alternate = false;
  bool operator==(const SentGlyph& other) const { return std::memcmp(this, &other, sizeof(SentGlyph)) == 0; }
};
static_assert(std::has_unique_object_representations_v<SentGlyph>);

/// How a cell looks on the terminal: colours in the terminal's numbers (-1
/// for the terminal's own), bold and reverse video.
struct CellLook {
  std::int8_t fg = -1, bg = -1;
  bool bold = false, reverse = false;
  bool operator==(const CellLook&) const = default;
};

/// The number of a glyph, and of a look, in the tables of those met so far
/// (0: the blank, and the terminal's own colours): made once for each
/// different one, so that a cell holds two numbers only.
std::uint32_t GlyphNumber(const SentGlyph& glyph);
std::uint32_t LookNumber(const CellLook& look);

namespace grid_tables {
// The tables themselves, read at every cell the output compares; a number
// once given stays. No reference into them is kept across a GlyphNumber.
extern std::vector<SentGlyph> glyphs;
extern CellLook looks[1024];
}  // namespace grid_tables

/// What the terminal is sent for one cell, and what it shows there: the
/// numbers of its glyph and its look, and the glyph's width beside them, so
/// that the output's comparisons read no table. Four bytes.
struct SentCell {
  SentCell(std::uint32_t glyph_number = 0, std::uint32_t look_number = 0)
      : SentCell(glyph_number, look_number, grid_tables::glyphs[glyph_number & kMostGlyph].width) {}
  /// With the glyph's width known already.
  SentCell(std::uint32_t glyph_number, std::uint32_t look_number, std::uint32_t glyph_width)
      : glyph(glyph_number & kMostGlyph), width(glyph_width & 3), look(look_number & kMostLook) {}
  const SentGlyph& Glyph() const { return grid_tables::glyphs[glyph]; }
  const CellLook& Look() const { return grid_tables::looks[look]; }
  // As one number: the width bits go with the glyph's.
  bool operator==(const SentCell& other) const {
    return std::bit_cast<std::uint32_t>(*this) == std::bit_cast<std::uint32_t>(other);
  }

  static constexpr std::uint32_t kMostGlyph = (1u << 20) - 1;
  static constexpr std::uint32_t kMostLook = (1u << 10) - 1;
  std::uint32_t glyph : 20;
  std::uint32_t width : 2;  // the glyph's: 0, 1 or 2 columns
  std::uint32_t look : 10;
};
static_assert(sizeof(SentCell) == 4);

/// One cell of the grid: what the program wrote there, in PC colours (a
/// foreground of 16 for the terminal's own colours), and what the terminal
/// is sent for it.
struct GridCell {
  CellUnit unit;
  std::uint8_t fg = 7, bg = 0;
  SentCell sent;
};
static_assert(sizeof(GridCell) == 8);

class TerminalGrid {
 public:
  /// `rows` by `columns` cells, each `blank`, every row changed.
  void Reset(int rows, int columns, const GridCell& blank);
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  /// The cell at the 0-based `row` and `column`, both in range.
  GridCell& At(int row, int column) { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  const GridCell& At(int row, int column) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  /// Sets what a cell sends; a change marks its row for the output.
  void SetSent(int row, int column, const SentCell& sent) {
    SentCell& old = At(row, column).sent;
    if (old == sent) return;
    old = sent;
    changed_[static_cast<std::size_t>(row)] = 1;
  }
  /// Marks `row` for the output, after its cells' sent were set directly.
  void MarkChanged(int row) { changed_[static_cast<std::size_t>(row)] = 1; }
  /// Every cell becomes `blank`, every row changed.
  void Fill(const GridCell& blank);
  /// Another size, after a resize: the cells that still fit are kept, the
  /// bottom row's at the bottom and the left column's at the left (a log of
  /// lines written from the bottom stays readable); new cells are `blank`;
  /// every row changed.
  void Resize(int rows, int columns, const GridCell& blank);
  /// What the program wrote moves up one row and `blank`'s unit and colours
  /// fill the bottom row. What each cell sends stays in place, as the
  /// terminal still shows it, until the console sets it again.
  void ScrollUp(const GridCell& blank);
  /// Whether a cell of `row` sends something new since the last TakeChanges.
  bool RowChanged(int row) const { return changed_[static_cast<std::size_t>(row)] != 0; }
  /// Forgets which rows changed: the output has taken them in.
  void TakeChanges();

 private:
  int rows_ = 0, columns_ = 0;
  std::vector<GridCell> cells_;
  std::vector<std::uint8_t> changed_;
};

}  // namespace quendril
