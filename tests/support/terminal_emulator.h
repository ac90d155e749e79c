// A small emulator of the terminals' ECMA-48 sequences, for the tests of the
// terminal output: enough of xterm, linux, ansi and vt100 for what the
// program sends them (cursor addressing, SGR, REP, the two character sets,
// automatic margins, UTF-8 with wide characters and combining marks).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quendril::testing {

/// What one cell of the emulated terminal shows.
struct Shown {
  std::string text = " ";  // the character and its marks; empty for a wide character's right half
  bool alternate = false;  // drawn from the alternate (line-drawing) character set
  int fg = -1, bg = -1;    // the terminal's colour numbers; -1 its own
  bool bold = false, reverse = false;
  bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& shown, std::ostream* os);

class Emulator {
 public:
  Emulator(int height, int width, bool late_wrap);
  /// The cell at the 0-based `r` and `c`.
  const Shown& At(int r, int c) const { return cells_[static_cast<size_t>(r * columns_ + c)]; }
  /// Takes in what the terminal was sent.
  void Feed(const std::string& bytes);
  /// The characters of row `r` as one UTF-8 line.
  std::string Line(int r) const;

  int row = 0, column = 0;
  int scrolled = 0;  // rows scrolled off the top

 private:
  Shown& Cell(int r, int c) { return cells_[static_cast<size_t>(r * columns_ + c)]; }
  void Down();
  void Print(const std::string& text, bool wide = false);
  size_t Escape(const std::string& b, size_t i);

  int rows_, columns_;
  bool late_wrap_;
  std::vector<Shown> cells_;
  Shown pen_;
  std::string last_ = " ";
  Shown* last_cell_ = nullptr;
  bool pending_ = false, margins_ = true, shifted_ = false, g0_graphics_ = false, g1_graphics_ = false;
  bool ansi_acs_ = false;
};

}  // namespace quendril::testing
