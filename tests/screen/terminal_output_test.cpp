// The output layer against a small emulator of the terminals' ECMA-48
// sequences (support/terminal_emulator.h): whatever frames are composed from
// the grid, the emulated screen ends up showing exactly the wanted cells,
// and unchanged cells cost nothing.
#include "screen/terminal_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "screen/terminal_console.h"
#include "support/terminal_emulator.h"

// Last: term.h defines names such as `columns` and `lines` as macros.
#include <curses.h>
#include <term.h>

namespace quendril {
namespace {

using testing::Emulator;
using testing::Shown;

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
  TerminalStyle style = StyleFor(w.fg, w.bg, mode);
  s.bold = style.bold;
  s.reverse = style.reverse;
  if (mode == ColourMode::kSixteen) {
    s.fg = TerminfoColourOf(w.fg), s.bg = TerminfoColourOf(w.bg);
  } else if (mode == ColourMode::kEight && style.pair != 0) {
    s.fg = TerminfoColourOf(w.fg & 7), s.bg = TerminfoColourOf(w.bg);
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
    grid_.Reset(kRows, kColumns,
                GridCell{CellUnit(" "), 7, 0, SentCell{output_.Prepare(Glyph(" ")), output_.LookFor(7, 0)}});
    emulator_ = std::make_unique<Emulator>(kRows, kColumns, tigetflag("xenl") > 0);
  }
  void TearDown() override {
    if (cur_term != nullptr) del_curterm(cur_term);
  }
  void Put(int r, int c, const Wanted& w) {
    wanted_[static_cast<size_t>(r * kColumns + c)] = w;
    grid_.SetSent(r, c, SentCell{output_.Prepare(w.glyph), output_.LookFor(w.fg, w.bg)});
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
    output_.Compose(grid_, row, column, visibility);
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
  TerminalGrid grid_;  // what the cells send, as the console sets them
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

namespace quendril {
namespace {

// The common forms are formatted without tiparm: byte for byte as tiparm
// formats them, for every move and repeat of every terminal the tests use,
// and never for a form they do not know.
TEST(FormatCommonFormTest, GivesTiparmsBytesForTheMovesAndTheRepeat) {
  int known = 0;
  for (const char* term : {"xterm-256color", "xterm", "tmux-256color", "screen", "linux", "vt100", "vt220", "ansi"}) {
    int error = 0;
    ASSERT_EQ(setupterm(term, STDOUT_FILENO, &error), OK) << term;
    for (const char* name : {"cup", "vpa", "hpa", "cuf", "cub", "cuu", "cud", "rep", "setaf", "setab", "csr"}) {
      const char* capability = StringCapability(name);
      if (capability == nullptr) continue;
      for (int a : {0, 1, 9, 10, 65, 99, 100, 255, 299}) {
        for (int b : {0, 1, 2, 9, 10, 79, 80, 300}) {
          std::string text;
          if (!FormatCommonForm(capability, a, b, text)) continue;
          ++known;
          EXPECT_EQ(text, ExpandPadding(tiparm(capability, a, b))) << term << " " << name << " " << a << "," << b;
        }
      }
    }
    std::string text;
    EXPECT_FALSE(FormatCommonForm("\x1b[%p1%d;%p2%dX", 1, 2, text)) << "an unknown form is tiparm's";
    del_curterm(cur_term);
  }
  EXPECT_GT(known, 1000) << "the forms were met";
}

}  // namespace
}  // namespace quendril
