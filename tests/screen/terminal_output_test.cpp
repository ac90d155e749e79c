// The output layer against a small emulator of the terminals' ECMA-48
// sequences: whatever frames are composed, the emulated screen ends up
// showing exactly the wanted cells, and unchanged cells cost nothing.
#include "screen/terminal_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "screen/terminal_console.h"

// Last: term.h defines names such as `columns` and `lines` as macros.
#include <curses.h>
#include <term.h>

namespace quendril {
namespace {

// The bytes of the first character of a UTF-8 text: its lead byte and the
// continuation bytes after it.
size_t FirstCharacterSize(const std::string& text) {
  size_t n = text.empty() ? 0 : 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return n;
}

// What one cell of the emulated terminal shows.
struct Shown {
  std::string text = " ";
  bool alternate = false;
  int fg = -1, bg = -1;
  bool bold = false, reverse = false;
  bool operator==(const Shown&) const = default;
};

// Enough of a terminal for what the layer sends to xterm, linux and ansi:
// cursor addressing, SGR, REP, the two character sets, automatic margins.
class Emulator {
 public:
  Emulator(int height, int width, bool late_wrap) : rows_(height), columns_(width), late_wrap_(late_wrap) {
    cells_.assign(static_cast<size_t>(height * width), Shown{});
  }
  const Shown& At(int r, int c) const { return cells_[static_cast<size_t>(r * columns_ + c)]; }
  int row = 0, column = 0;
  int scrolled = 0;

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = Escape(bytes, i + 1);
      } else if (c == '\r') {
        column = 0, pending_ = false, ++i;
      } else if (c == '\b') {
        column = std::max(0, column - 1), pending_ = false, ++i;
      } else if (c == '\n') {
        Down(), ++i;
      } else if (c == 0x0e || c == 0x0f) {
        shifted_ = c == 0x0e, ++i;
      } else if (c < 0x20) {
        ++i;
      } else {
        size_t size = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        // A byte above 127 that starts no UTF-8 sequence (ansi's line drawing) stands alone.
        if (size > 1 && (i + 1 >= bytes.size() || (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) != 0x80)) size = 1;
        // The test's one wide character: 中 (E4 B8 AD).
        bool wide = size == 3 && c == 0xe4;
        if (c == 0xcc || c == 0xcd) {  // a combining mark joins the character before it
          last_cell_->text += bytes.substr(i, size);
          last_ += bytes.substr(i, size);
        } else {
          Print(bytes.substr(i, size), wide);
        }
        i += size;
      }
    }
  }

 private:
  Shown& Cell(int r, int c) { return cells_[static_cast<size_t>(r * columns_ + c)]; }
  void Down() {
    if (row < rows_ - 1) {
      ++row;
      return;
    }
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    cells_.insert(cells_.end(), static_cast<size_t>(columns_), Shown{});
    ++scrolled;
  }
  void Print(const std::string& text, bool wide = false) {
    if (pending_ && margins_) {
      column = 0, pending_ = false;
      Down();
    }
    Shown& cell = Cell(row, column);
    cell = pen_;
    cell.text = text;
    cell.alternate = shifted_ ? g1_graphics_ : g0_graphics_;
    last_ = text;
    last_cell_ = &cell;
    if (wide && column < columns_ - 1) {
      Shown& half = Cell(row, ++column);
      half = pen_;
      half.text = "";
    }
    if (column < columns_ - 1) {
      ++column;
    } else if (margins_ && late_wrap_) {
      pending_ = true;
    } else if (margins_) {
      column = 0;
      Down();
    }
  }
  size_t Escape(const std::string& b, size_t i) {
    if (i >= b.size()) return i;
    if (b[i] == '(' || b[i] == ')') {
      bool graphics = i + 1 < b.size() && b[i + 1] == '0';
      (b[i] == '(' ? g0_graphics_ : g1_graphics_) = graphics;
      return i + 2;
    }
    if (b[i] != '[') return i + 1;
    ++i;
    bool private_mode = i < b.size() && (b[i] == '?' || b[i] == '>');
    if (private_mode) ++i;
    std::vector<int> p;
    int value = -1;
    while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) {
      if (b[i] == ';') {
        p.push_back(value);
        value = -1;
      } else {
        value = (value < 0 ? 0 : value * 10) + (b[i] - '0');
      }
      ++i;
    }
    p.push_back(value);
    char final = i < b.size() ? b[i] : '\0';
    auto arg = [&](size_t k, int fallback) { return k < p.size() && p[k] >= 0 ? p[k] : fallback; };
    pending_ = pending_ && (final == 'm' || final == 'h' || final == 'l');
    switch (final) {
      case 'H': case 'f': row = arg(0, 1) - 1, column = arg(1, 1) - 1; break;
      case 'd': row = arg(0, 1) - 1; break;
      case 'G': column = arg(0, 1) - 1; break;
      case 'C': column += arg(0, 1); break;
      case 'D': column -= arg(0, 1); break;
      case 'A': row -= arg(0, 1); break;
      case 'B': row += arg(0, 1); break;
      case 'b': {
        // Terminals repeat the last character without its combining marks
        // (xterm keeps only the base character), so a glyph with marks must
        // never be sent as a repeat.
        std::string repeated = last_.substr(0, FirstCharacterSize(last_));
        for (int n = arg(0, 1); n > 0; --n) Print(repeated), last_cell_->text = repeated;
        break;
      }
      case 'J':
        for (Shown& cell : cells_) cell = Shown{" ", false, pen_.fg, pen_.bg};
        break;
      case 'h': case 'l':
        if (private_mode && arg(0, 0) == 7) margins_ = final == 'h';
        break;
      case 'm':
        for (size_t k = 0; k < p.size(); ++k) {
          int a = p[k] < 0 ? 0 : p[k];
          if (a == 0) pen_ = Shown{}, g0_graphics_ = g0_graphics_ && !ansi_acs_;
          else if (a == 1) pen_.bold = true;
          else if (a == 7) pen_.reverse = true;
          else if (a == 10) g0_graphics_ = false, ansi_acs_ = true;
          else if (a == 11) g0_graphics_ = true, ansi_acs_ = true;
          else if (a >= 30 && a <= 37) pen_.fg = a - 30;
          else if (a >= 40 && a <= 47) pen_.bg = a - 40;
          else if (a >= 90 && a <= 97) pen_.fg = a - 90 + 8;
          else if (a == 39) pen_.fg = -1;
          else if (a == 49) pen_.bg = -1;
        }
        break;
      default: break;
    }
    row = std::clamp(row, 0, rows_ - 1);
    column = std::clamp(column, 0, columns_ - 1);
    return i + 1;
  }

  int rows_, columns_;
  bool late_wrap_;
  std::vector<Shown> cells_;
  Shown pen_;
  std::string last_ = " ";
  Shown* last_cell_ = nullptr;
  bool pending_ = false, margins_ = true, shifted_ = false, g0_graphics_ = false, g1_graphics_ = false;
  bool ansi_acs_ = false;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << "\"" << s.text << "\"" << (s.alternate ? " alternate" : "") << " fg " << s.fg << " bg " << s.bg
      << (s.bold ? " bold" : "") << (s.reverse ? " reverse" : "");
}

struct Wanted {
  TerminalGlyph glyph;
  int fg = 7, bg = 0;
};

// What the emulator should show for a wanted cell in `mode`: a line-drawing
// letter as the terminal's acsc gives it (the tests' letter q has the
// stand-in "-" where it is missing).
Shown Expected(const Wanted& w, ColourMode mode) {
  Shown s;
  s.text = w.glyph.text;
  if (w.glyph.acs) {
    const char* acsc = tigetstr("acsc");
    s.text = "-";
    for (size_t i = 0; acsc != nullptr && acsc != reinterpret_cast<char*>(-1) && acsc[i] && acsc[i + 1]; i += 2) {
      if (acsc[i] == w.glyph.text[0]) s.text = std::string(1, acsc[i + 1]), s.alternate = true;
    }
  }
  CursesStyle style = StyleFor(w.fg, w.bg, mode);
  s.bold = style.bold;
  s.reverse = style.reverse;
  if (mode == ColourMode::kSixteen) {
    s.fg = CursesColourOf(w.fg), s.bg = CursesColourOf(w.bg);
  } else if (mode == ColourMode::kEight && style.pair != 0) {
    s.fg = CursesColourOf(w.fg & 7), s.bg = CursesColourOf(w.bg);
  }
  return s;
}

TerminalGlyph Glyph(const char* text, bool acs = false, int width = 1) {
  TerminalGlyph g;
  g.text = text;
  g.acs = acs;
  g.width = width;
  return g;
}

class TerminalOutputTest : public ::testing::Test {
 protected:
  void Use(const char* term, ColourMode mode) {
    int error = 0;
    ASSERT_EQ(setupterm(term, STDOUT_FILENO, &error), OK) << term;
    mode_ = mode;
    output_.Start(mode);
    output_.SetSize(kRows, kColumns);
    wanted_.assign(kRows * kColumns, Wanted{Glyph(" ")});
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) Put(r, c, Wanted{Glyph(" ")});
    }
    emulator_ = std::make_unique<Emulator>(kRows, kColumns, tigetflag("xenl") > 0);
  }
  void TearDown() override {
    if (cur_term != nullptr) del_curterm(cur_term);
  }
  void Put(int r, int c, const Wanted& w) {
    wanted_[static_cast<size_t>(r * kColumns + c)] = w;
    output_.Put(r, c, w.glyph, w.fg, w.bg);
  }
  // As the console's conversion does: a half of a wide character without its
  // other half is a blank.
  void PairHalves() {
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        Wanted& w = wanted_[static_cast<size_t>(r * kColumns + c)];
        bool paired = w.glyph.width == 2   ? c + 1 < kColumns && wanted_[static_cast<size_t>(r * kColumns + c + 1)].glyph.width == 0
                      : w.glyph.width == 0 ? c > 0 && wanted_[static_cast<size_t>(r * kColumns + c - 1)].glyph.width == 2
                                           : true;
        if (!paired) Put(r, c, Wanted{Glyph(" "), w.fg, w.bg});
      }
    }
  }
  // Composes a frame, feeds it to the emulator and checks every cell.
  std::string Frame(int row = 0, int column = 0, int visibility = 0) {
    output_.Compose(row, column, visibility);
    std::string bytes = output_.Take();
    emulator_->Feed(bytes);
    bool corner_skipped = tigetflag("am") > 0 && tigetflag("xenl") <= 0 && tigetstr("rmam") == nullptr;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const bool wide_corner = wanted_[static_cast<size_t>(r * kColumns + kColumns - 2)].glyph.width == 2;
        if (corner_skipped && r == kRows - 1 && (c == kColumns - 1 || (c == kColumns - 2 && wide_corner))) continue;
        EXPECT_EQ(emulator_->At(r, c), Expected(wanted_[static_cast<size_t>(r * kColumns + c)], mode_))
            << "row " << r << " column " << c << " after " << ::testing::PrintToString(bytes);
        if (HasFailure()) return bytes;
      }
    }
    EXPECT_EQ(emulator_->scrolled, 0);
    if (visibility > 0) {
      EXPECT_EQ(emulator_->row, row);
      EXPECT_EQ(emulator_->column, column);
    }
    return bytes;
  }

  static constexpr int kRows = 6, kColumns = 12;
  ColourMode mode_ = ColourMode::kNone;
  TerminalOutput output_;
  std::vector<Wanted> wanted_;
  std::unique_ptr<Emulator> emulator_;
};

TEST_F(TerminalOutputTest, RandomFramesEndAsWantedOnEveryKindOfTerminal) {
  struct Kind {
    const char* term;
    ColourMode mode;
  } kinds[] = {{"xterm-256color", ColourMode::kSixteen},
               {"linux", ColourMode::kEight},
               {"ansi", ColourMode::kEight},
               {"vt100", ColourMode::kNone}};
  const TerminalGlyph glyphs[] = {Glyph(" "), Glyph("A"), Glyph("b"), Glyph("▒"), Glyph("═"), Glyph("q", true),
                                  Glyph("e\u0301")};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.term);
    Use(kind.term, kind.mode);
    std::mt19937 random(7);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int frame = 0; frame < 150 && !HasFailure(); ++frame) {
      int changes = pick(3) == 0 ? kRows * kColumns : pick(12);
      for (int k = 0; k < changes; ++k) {
        Wanted w{glyphs[pick(7)], pick(16), pick(8)};
        int r = pick(kRows), c = pick(kColumns), run = 1 + pick(kColumns);
        if (pick(8) == 0 && c + 1 < kColumns) {  // a wide character and its right half
          Put(r, c, Wanted{Glyph("中", false, 2), w.fg, w.bg});
          Put(r, c + 1, Wanted{Glyph("", false, 0), w.fg, w.bg});
          continue;
        }
        for (int i = 0; i < run && c + i < kColumns; ++i) Put(r, c + i, w);
      }
      if (pick(20) == 0) {  // e.g. a stop and continue: everything drawn again
        output_.Forget();
        emulator_ = std::make_unique<Emulator>(kRows, kColumns, tigetflag("xenl") > 0);
      }
      PairHalves();
      int visibility = pick(3);
      Frame(pick(kRows), pick(kColumns), visibility);
    }
    TearDown();
  }
}

TEST_F(TerminalOutputTest, OnlyWhatChangedIsSentAndRunsAreRepeated) {
  Use("xterm-256color", ColourMode::kSixteen);
  for (int c = 0; c < kColumns; ++c) Put(5, c, Wanted{Glyph("▒"), 11, 0});
  std::string first = Frame();
  EXPECT_NE(first.find("▒\x1b[11b"), std::string::npos) << "a run of 12 is one glyph and a repeat";
  EXPECT_EQ(Frame(), "") << "an unchanged frame sends nothing";
  Put(5, 5, Wanted{Glyph("X"), 11, 0});
  EXPECT_EQ(Frame(), "\x1b[6;6HX") << "one cell: a move and the character, the colours are still set";
  Put(5, 7, Wanted{Glyph("Y"), 11, 0});
  std::string near = Frame();
  EXPECT_LE(near.size(), 8u) << "a short move from where the last frame ended";
  Put(3, 0, Wanted{Glyph("Z"), 13, 0});
  std::string colour = Frame();
  EXPECT_TRUE(colour.ends_with("\x1b[95mZ") && colour.find("\x1b[40m") == std::string::npos)
      << "only the foreground that differs is set: " << ::testing::PrintToString(colour);
}

TEST_F(TerminalOutputTest, AMovedBarChangesTheColoursOnceWithShortMoves) {
  Use("xterm-256color", ColourMode::kSixteen);
  auto bar_on = [this](int bar) {
    for (int r = 1; r <= 3; ++r) {
      for (int c = 2; c < 6; ++c) Put(r, c, r == bar ? Wanted{Glyph("a"), 0, 7} : Wanted{Glyph("a"), 7, 0});
    }
  };
  bar_on(1);
  Frame();
  Put(4, 3, Wanted{Glyph("1")});
  Frame();  // the cursor waits after the count, in its colours
  bar_on(2);
  Put(4, 3, Wanted{Glyph("2")});
  // The count beside the cursor first (a backspace), the old bar's row in
  // the colours already set, a line feed and a column to the new bar's row,
  // and both of its colours in one sequence.
  EXPECT_EQ(Frame(), "\b2\x1b[2;3Haaaa\n\x1b[3G\x1b[30;47maaaa");
}

TEST_F(TerminalOutputTest, AFewChangedRowsGoNearestFirst) {
  Use("xterm-256color", ColourMode::kSixteen);
  auto bar_on = [this](int bar, const char* count) {
    for (int r = 0; r <= 3; ++r) {
      for (int c = 2; c < 6; ++c) Put(r, c, r == bar ? Wanted{Glyph("a"), 0, 7} : Wanted{Glyph("a"), 7, 0});
    }
    Put(4, 3, Wanted{Glyph(count)});
  };
  bar_on(0, "1");
  Frame();
  bar_on(1, "2");
  Frame();  // ends after the bar, in its colours
  bar_on(3, "4");
  // The new bar first (its colours are set), then the count one row below
  // it before the old bar's row, three rows up.
  EXPECT_EQ(Frame(), "\x1b[4;3Haaaa\n\b\b\b\x1b[37;40m4\x1b[2;3Haaaa");
}

}  // namespace
}  // namespace quendril
