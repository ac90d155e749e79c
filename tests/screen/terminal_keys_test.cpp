// The terminal's byte sequences to key texts, mouse reports to the driver's
// state, and the narrow and colour forms of the terminal console.
#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "screen/terminal_console.h"
#include "screen/terminal_input.h"

namespace quendril {
namespace {

std::string Describe(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::kNone: return "none";
    case InputEvent::kIncomplete: return "incomplete";
    case InputEvent::kRepaint: return "repaint/" + std::to_string(event.length);
    case InputEvent::kIgnored: return "ignored/" + std::to_string(event.length);
    case InputEvent::kMouse: return "mouse/" + std::to_string(event.length);
    case InputEvent::kKey:
      if (IsExtendedKey(event.key)) return "scan " + std::to_string(ScanCode(event.key)) + "/" + std::to_string(event.length);
      return "key " + std::to_string(static_cast<unsigned char>(event.key[0])) + "/" + std::to_string(event.length);
  }
  return "?";
}

TEST(TerminalKeysTest, SequencesBecomeKeyTexts) {
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      // cursor keys, normal and application forms
      {"\x1b[A", "scan 72/3"}, {"\x1b[B", "scan 80/3"}, {"\x1b[C", "scan 77/3"}, {"\x1b[D", "scan 75/3"},
      {"\x1bOA", "scan 72/3"}, {"\x1bOB", "scan 80/3"}, {"\x1bOC", "scan 77/3"}, {"\x1bOD", "scan 75/3"},
      {"\x1b[1;1A", "scan 72/6"},  // modifier 1 is none
      // keys with Shift, Alt or Ctrl are keys of their own, never the plain key:
      // the PC's codes where it has them, else one code for all the rest
      {"\x1b[1;5A", "scan 141/6"}, {"\x1b[1;5B", "scan 145/6"}, {"\x1b[1;3B", "scan 160/6"},
      {"\x1b[1;2B", "scan 255/6"}, {"\x1b[1;5F", "scan 117/6"}, {"\x1b[1;5D", "scan 115/6"},
      {"\x1b[1;5H", "scan 119/6"}, {"\x1b[1;5C", "scan 116/6"}, {"\x1b[1;3H", "scan 151/6"},
      {"\x1b[1;2P", "scan 84/6"}, {"\x1b[1;5P", "scan 94/6"}, {"\x1b[1;3P", "scan 104/6"},
      {"\x1b[15;5~", "scan 98/7"}, {"\x1b[21;2~", "scan 93/7"}, {"\x1b[17;3~", "scan 109/7"},
      {"\x1b[5;5~", "scan 132/6"}, {"\x1b[6;5~", "scan 118/6"}, {"\x1b[3;5~", "scan 147/6"},
      {"\x1b[2;3~", "scan 162/6"}, {"\x1b[3;2~", "scan 255/6"}, {"\x1b[5;2~", "scan 255/6"},
      {"\x1b[1;6B", "scan 145/6"},  // Ctrl-Shift as Ctrl
      {"\x1b[1;7B", "scan 160/6"},  // Ctrl-Alt as Alt
      {"\x1b[1;9B", "scan 160/6"},  // Meta as Alt
      {"\x1b[1;99B", "scan 255/7"}, {"\x1b[1;0B", "scan 80/6"},
      {"\x1bO2P", "scan 84/4"}, {"\x1bO5A", "scan 141/4"}, {"\x1bO1;2Q", "scan 85/6"},
      {"\x1bO5", "incomplete"}, {"\x1bO5x", "ignored/4"},
      // Home and End in their many forms
      {"\x1b[H", "scan 71/3"}, {"\x1bOH", "scan 71/3"}, {"\x1b[1~", "scan 71/4"}, {"\x1b[7~", "scan 71/4"},
      {"\x1b[F", "scan 79/3"}, {"\x1bOF", "scan 79/3"}, {"\x1b[4~", "scan 79/4"}, {"\x1b[8~", "scan 79/4"},
      {"\x1b[5~", "scan 73/4"}, {"\x1b[6~", "scan 81/4"}, {"\x1b[2~", "scan 82/4"}, {"\x1b[3~", "scan 83/4"},
      {"\x1b[Z", "scan 15/3"},
      // F1..F10: xterm, vt220 and the Linux console
      {"\x1bOP", "scan 59/3"}, {"\x1bOS", "scan 62/3"}, {"\x1b[11~", "scan 59/5"}, {"\x1b[15~", "scan 63/5"},
      {"\x1b[17~", "scan 64/5"}, {"\x1b[21~", "scan 68/5"}, {"\x1b[[A", "scan 59/4"}, {"\x1b[[E", "scan 63/4"},
      // ordinary keys, the break keys as keys, Backspace and Enter
      {"a", "key 97/1"}, {"\x03", "key 3/1"}, {"\x1a", "key 26/1"}, {"\x1c", "key 28/1"}, {"\t", "key 9/1"},
      {"\x7f", "key 8/1"}, {"\x08", "key 8/1"}, {"\r", "key 13/1"}, {"\n", "key 13/1"}, {"\x1bOM", "key 13/3"},
      {"\x0c", "repaint/1"},
      // Escape: alone only once no more bytes come; before another key it stands alone
      {"\x1b", "incomplete"}, {"\x1bx", "key 27/1"}, {"\x1b\x1b", "key 27/1"}, {"\x1b[", "incomplete"},
      {"\x1b[1;5", "incomplete"},
      // typed text outside ASCII: its code-page-437 byte, or nothing
      {"\xc3\xa9", "key 130/2"}, {"\xc2\xa3", "key 156/2"}, {"\xe2\x96\x92", "key 177/3"},
      {"\xe2\x82\xac", "ignored/3"}, {"\xc3", "incomplete"}, {"\xff", "ignored/1"}, {"\xc3(", "ignored/1"},
      // what means nothing here
      {"\x1b[99~", "ignored/5"}, {"\x1b[200~", "ignored/6"}, {"\x1b[E", "ignored/3"}, {"", "none"},
      {std::string("\0", 1), "ignored/1"},
      // mouse reports
      {"\x1b[<0;10;5M", "mouse/10"}, {"\x1b[M !!", "mouse/6"}, {"\x1b[<0;10", "incomplete"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(DecodeInput(c.bytes, true, false)), c.expected) << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(TerminalKeysTest, FinalInputEndsWaitingAndLatin1IsReadWithoutUtf8) {
  struct Case {
    std::string bytes;
    bool utf8;
    std::string expected;
  } cases[] = {
      {"\x1b", true, "key 27/1"},
      {"\x1b[", true, "key 27/1"},
      {"\x1bO", true, "key 27/1"},
      {"\x1b[<0;1", true, "key 27/1"},
      {"\xc3", true, "ignored/1"},
      {"\xe9", false, "key 130/1"},  // é in Latin-1
      {"\xa0", false, "key 255/1"},
      {"\xc4", false, "key 142/1"},     // Ä
      {"\xc3\xa9", false, "ignored/1"},  // Ã, which code page 437 lacks: one byte at a time
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(DecodeInput(c.bytes, c.utf8, true)), c.expected) << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(TerminalKeysTest, MouseReportsParse) {
  struct Case {
    std::string bytes;
    int length;
    MouseReport report;
  } cases[] = {
      {"\x1b[<0;10;5M", 10, {10, 5, 0, MouseReport::kPress}},
      {"\x1b[<0;10;5m", 10, {10, 5, 0, MouseReport::kRelease}},
      {"\x1b[<2;80;25M", 11, {80, 25, 2, MouseReport::kPress}},
      {"\x1b[<35;3;4M", 10, {3, 4, 3, MouseReport::kMove}},    // motion, no button
      {"\x1b[<32;3;4M", 10, {3, 4, 0, MouseReport::kMove}},    // drag with the left button
      {"\x1b[<64;3;4M", 10, {3, 4, 0, MouseReport::kMove}},    // wheel: only the position
      {"\x1b[<0;300;200M", 13, {300, 200, 0, MouseReport::kPress}},
      {"\x1b[M !!", 6, {1, 1, 0, MouseReport::kPress}},        // legacy
      {"\x1b[M\"!!", 6, {1, 1, 2, MouseReport::kPress}},
      {"\x1b[M#*+", 6, {10, 11, -1, MouseReport::kRelease}},
      {"\x1b[MC*+", 6, {10, 11, 3, MouseReport::kMove}},
  };
  for (const Case& c : cases) {
    MouseReport report;
    ASSERT_EQ(ParseMouseReport(c.bytes, report), c.length) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(report.column, c.report.column) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(report.row, c.report.row) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(report.button, c.report.button) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(report.action, c.report.action) << ::testing::PrintToString(c.bytes);
  }
  MouseReport report;
  for (const char* bad : {"\x1b[<0;0;5M", "\x1b[<0;1M", "\x1b[<0;1;1X", "\x1b[A", "x"}) {
    EXPECT_EQ(ParseMouseReport(bad, report), 0) << ::testing::PrintToString(std::string(bad));
  }
  for (const char* partial : {"\x1b[<0;1", "\x1b[M !", "\x1b["}) {
    EXPECT_EQ(ParseMouseReport(partial, report), -1) << ::testing::PrintToString(std::string(partial));
  }
}

MouseReport Move(int row, int column) { return MouseReport{column, row, 3, MouseReport::kMove}; }

TEST(TerminalMouseTest, SetPositionThenMotionMovesByTheSameDistance) {
  MouseTracker mouse;
  mouse.SetBounds(25, 80);
  int x = 0, y = 0;
  mouse.Apply(Move(5, 7));  // before any set: where the terminal says
  mouse.GetPosition(x, y);
  EXPECT_EQ(x, 6 * 8);
  EXPECT_EQ(y, 4 * 8);

  mouse.SetPosition((40 - 1) * 8, (12 - 1) * 8);
  mouse.GetPosition(x, y);
  EXPECT_EQ(y, 11 * 8) << "reads as the cell that was set";
  EXPECT_EQ(x, 39 * 8);
  mouse.Apply(Move(8, 7));  // three rows down, same column
  mouse.GetPosition(x, y);
  EXPECT_EQ(y, 14 * 8);
  EXPECT_EQ(x, 39 * 8);
  mouse.Apply(Move(1, 1));  // far up and left: kept on the screen
  mouse.GetPosition(x, y);
  EXPECT_EQ(y, 7 * 8);
  EXPECT_EQ(x, 33 * 8);
  mouse.Apply(Move(1, 1));
  mouse.Apply(Move(20, 1));
  mouse.Apply(Move(25, 1));
  mouse.GetPosition(x, y);
  EXPECT_EQ(y, 24 * 8) << "clamped at the bottom row";
}

TEST(TerminalMouseTest, FirstReportAfterASetOnlyFindsTheRealPointer) {
  MouseTracker mouse;
  mouse.SetPosition(39 * 8, 11 * 8);
  mouse.Apply(Move(3, 3));
  int x = 0, y = 0;
  mouse.GetPosition(x, y);
  EXPECT_EQ(y, 11 * 8);
  mouse.Apply(Move(4, 3));
  mouse.GetPosition(x, y);
  EXPECT_EQ(y, 12 * 8);
}

TEST(TerminalMouseTest, PressesAndReleasesCountPerButtonUntilQueried) {
  MouseTracker mouse;
  mouse.Apply({5, 5, 0, MouseReport::kPress});
  mouse.Apply({5, 5, 0, MouseReport::kRelease});
  mouse.Apply({5, 5, 0, MouseReport::kPress});
  mouse.Apply({5, 5, 2, MouseReport::kPress});
  mouse.Apply({5, 5, 1, MouseReport::kPress});        // the middle button is not the driver's
  mouse.Apply({5, 5, -1, MouseReport::kRelease});     // legacy: releases what is held
  EXPECT_EQ(mouse.PressCount(0), 2);
  EXPECT_EQ(mouse.PressCount(1), 1);
  EXPECT_EQ(mouse.PressCount(0), 0) << "a query resets the count";
  EXPECT_EQ(mouse.ReleaseCount(0), 2);
  EXPECT_EQ(mouse.ReleaseCount(1), 1);
  EXPECT_EQ(mouse.ReleaseCount(1), 0);
  EXPECT_EQ(mouse.PressCount(2), 0);
}

TEST(TerminalGlyphsTest, EveryByteHasAPrintableNarrowForm) {
  const std::string acs_letters = "xqlkmjtuwvnha0`~fgzy{}-.+,";
  for (int code = 0; code < 256; ++code) {
    bool acs = false;
    char form = NarrowFormOf(static_cast<unsigned char>(code), acs);
    if (acs) {
      EXPECT_NE(acs_letters.find(form), std::string::npos) << code;
    } else {
      EXPECT_TRUE(form >= 32 && form < 127) << "byte " << code << " shows as control " << int(form);
    }
  }
  struct Case {
    unsigned char code;
    bool acs;
    char form;
  } cases[] = {{201, true, 'l'}, {205, true, 'q'}, {186, true, 'x'}, {188, true, 'j'}, {177, true, 'a'},
               {176, true, 'h'}, {65, false, 'A'}, {130, false, 'e'}, {0, false, ' '}, {3, false, '?'}};
  for (const Case& c : cases) {
    bool acs = false;
    EXPECT_EQ(NarrowFormOf(c.code, acs), c.form) << int(c.code);
    EXPECT_EQ(acs, c.acs) << int(c.code);
  }
}

TEST(TerminalColoursTest, PairsAreDistinctAndMonochromeReversesTheLightBackground) {
  for (ColourMode mode : {ColourMode::kEight, ColourMode::kSixteen}) {
    int foregrounds = mode == ColourMode::kSixteen ? 16 : 8;
    std::vector<bool> used(256, false);
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < foregrounds; ++fg) {
        int pair = StyleFor(fg, bg, mode).pair;
        ASSERT_TRUE(pair >= 0 && pair < (mode == ColourMode::kSixteen ? 129 : 64)) << fg << "/" << bg;
        EXPECT_FALSE(used[static_cast<size_t>(pair)]) << "pair " << pair << " used twice";
        used[static_cast<size_t>(pair)] = true;
      }
    }
  }
  EXPECT_NE(StyleFor(7, 0, ColourMode::kSixteen).pair, 0) << "7 on 0 must not depend on the terminal's own colours";
  EXPECT_TRUE(StyleFor(11, 0, ColourMode::kEight).bold);
  EXPECT_EQ(StyleFor(11, 0, ColourMode::kEight).pair, StyleFor(3, 0, ColourMode::kEight).pair);
  EXPECT_FALSE(StyleFor(3, 0, ColourMode::kEight).bold);
  EXPECT_TRUE(StyleFor(0, 7, ColourMode::kNone).reverse);
  EXPECT_FALSE(StyleFor(7, 0, ColourMode::kNone).reverse);
  EXPECT_FALSE(StyleFor(13, 1, ColourMode::kNone).reverse);
  // PC blue (1) is curses blue, PC brown (6) curses yellow, bright colours +8.
  EXPECT_EQ(CursesColourOf(1), 4);
  EXPECT_EQ(CursesColourOf(6), 3);
  EXPECT_EQ(CursesColourOf(11), 6 + 8);
}

}  // namespace
}  // namespace quendril
