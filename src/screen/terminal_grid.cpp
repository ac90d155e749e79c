// The terminal console's grid: cells kept as display-text units, filled,
// scrolled, and the rows whose cells send something new.
#include "screen/terminal_grid.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quendril {

namespace {

// The units longer than a byte met so far, each once, kept where they are
// (a deque never moves its strings), and the number of each.
struct UnitTable {
  std::deque<std::string> units;
  std::unordered_map<std::string_view, std::uint16_t> numbers;
};
UnitTable& Units() {
  static UnitTable table;
  return table;
}
constexpr std::size_t kMostUnits = 65536 - 256;

// The one-byte units, each byte at its own place.
constexpr std::array<char, 256> kBytes = [] {
  std::array<char, 256> all{};
  for (int b = 0; b < 256; ++b) all[static_cast<std::size_t>(b)] = static_cast<char>(b);
  return all;
}();

std::string_view KeyOf(const SentGlyph& glyph) { return {reinterpret_cast<const char*>(&glyph), sizeof(SentGlyph)}; }

// Glyphs are many (every character of a menu in UTF-8): found by a hash of
// their bytes in an open table of their numbers (each slot the number plus
// one; 0 an empty slot), at most half full.
std::vector<std::uint32_t> gGlyphSlots;

std::size_t HashOf(const SentGlyph& glyph) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char byte : KeyOf(glyph)) hash = (hash ^ byte) * 1099511628211ULL;
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// The slot of `glyph`: its number's, or the empty one where it goes.
std::uint32_t& SlotOf(const SentGlyph& glyph) {
  const std::size_t mask = gGlyphSlots.size() - 1;
  for (std::size_t at = HashOf(glyph) & mask;; at = (at + 1) & mask) {
    std::uint32_t& slot = gGlyphSlots[at];
    if (slot == 0 || grid_tables::glyphs[slot - 1] == glyph) return slot;
  }
}

void GrowGlyphSlots() {
  gGlyphSlots.assign(std::max<std::size_t>(256, gGlyphSlots.size() * 2), 0);
  for (std::size_t number = 1; number < grid_tables::glyphs.size(); ++number) {
    SlotOf(grid_tables::glyphs[number]) = static_cast<std::uint32_t>(number + 1);
  }
}

std::size_t gLookCount = 1;  // looks[0] is the terminal's own colours
// The looks' places in a hash of them, each its number + 1; 0 is empty.
// Twice the most looks, so that a probe always ends at an empty slot.
std::uint16_t gLookSlots[2 * (SentCell::kMostLook + 1)];

}  // namespace

void CellUnit::AssignLonger(std::string_view unit) {
  // As much of the unit as a cell sends, cut at a character's start; the
  // unit's length byte then keeps its wide mark and counts what is kept.
  char bytes[2 + kGlyphBytes];
  std::size_t size = std::min(unit.size(), sizeof bytes);
  while (size < unit.size() && size > 2 && (static_cast<unsigned char>(unit[size]) & 0xC0) == 0x80) --size;
  std::copy_n(unit.data(), size, bytes);
  if (size < unit.size() && size > 2) {
    bytes[1] = static_cast<char>((static_cast<unsigned char>(bytes[1]) & 0xC0) | (size - 2));
  }
  const std::string_view kept(bytes, size);
  UnitTable& table = Units();
  if (auto found = table.numbers.find(kept); found != table.numbers.end()) {
    id_ = found->second;
    return;
  }
  if (table.units.size() >= kMostUnits) {
    id_ = '?';
    return;
  }
  table.units.emplace_back(kept);
  id_ = static_cast<std::uint16_t>(256 + table.units.size() - 1);
  table.numbers.emplace(table.units.back(), id_);
}

CellUnit::operator std::string_view() const {
  if (id_ < 256) return {&kBytes[id_], 1};
  return Units().units[static_cast<std::size_t>(id_ - 256)];
}

int CellUnit::Code() const {
  if (IsByte()) return Byte();
  const std::string_view unit = *this;
  if (unit.size() == 1) return static_cast<unsigned char>(unit[0]);
  return unit.size() == 2 && unit[1] == '\0' ? 0 : kUnicodeCell;
}

std::uint32_t GlyphNumber(const SentGlyph& glyph) {
  std::vector<SentGlyph>& glyphs = grid_tables::glyphs;
  if (glyph == glyphs[0]) return 0;
  if (gGlyphSlots.size() < 2 * (glyphs.size() + 1)) GrowGlyphSlots();
  std::uint32_t& slot = SlotOf(glyph);
  if (slot != 0) return slot - 1;
  if (glyphs.size() > SentCell::kMostGlyph) return 0;
  glyphs.push_back(glyph);
  slot = static_cast<std::uint32_t>(glyphs.size());
  return slot - 1;
}

std::uint32_t LookNumber(const CellLook& look) {
  // Found by a hash of the look as one number: the start-up looks up all
  // 128 colour pairs.
  static_assert(std::has_unique_object_representations_v<CellLook>);
  const auto key = std::bit_cast<std::uint32_t>(look);
  if (key == std::bit_cast<std::uint32_t>(CellLook{})) return 0;
  std::size_t at = (key * 2654435761u) >> 21 & (std::size(gLookSlots) - 1);
  for (; gLookSlots[at] != 0; at = (at + 1) & (std::size(gLookSlots) - 1)) {
    const std::uint32_t number = gLookSlots[at] - 1u;
    if (std::bit_cast<std::uint32_t>(grid_tables::looks[number]) == key) return number;
  }
  if (gLookCount > SentCell::kMostLook) return 0;
  grid_tables::looks[gLookCount] = look;
  gLookSlots[at] = static_cast<std::uint16_t>(gLookCount + 1);
  return static_cast<std::uint32_t>(gLookCount++);
}

namespace grid_tables {
std::vector<SentGlyph> glyphs{SentGlyph{}};
CellLook looks[1024];
}  // namespace grid_tables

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
