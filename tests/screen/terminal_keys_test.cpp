// The terminal's byte sequences to keys, mouse reports to the driver's
// state, and the narrow and colour forms of the terminal console.
#include <gtest/gtest.h>

#include <string>

#include "core/key.h"
#include "screen/terminal_console.h"
#include "screen/terminal_input.h"
#include "support/keys.h"

namespace quendril {
namespace {

// What a row of the tables expects: an event's kind, its key and the bytes it takes.
InputEvent Expect(InputEvent::Kind kind, size_t length, Key key = Key()) {
  InputEvent event;
  event.kind = kind;
  event.length = length;
  event.key = key;
  return event;
}
InputEvent Scan(int scan, size_t length) { return Expect(InputEvent::kKey, length, Key::Extended(scan)); }
InputEvent Char(unsigned char code, size_t length) { return Expect(InputEvent::kKey, length, Key::Character(code)); }
InputEvent Ignored(size_t length) { return Expect(InputEvent::kIgnored, length); }
InputEvent Mouse(size_t length) { return Expect(InputEvent::kMouse, length); }
InputEvent Wheel(int scan, size_t length) { return Expect(InputEvent::kWheel, length, Key::Extended(scan)); }
const InputEvent kIncomplete = Expect(InputEvent::kIncomplete, 0);

// Checks the decoded event against the row's: same kind, key and length.
void ExpectEvent(const InputEvent& event, const InputEvent& expected, const std::string& bytes) {
  EXPECT_EQ(event.kind, expected.kind) << "bytes: " << ::testing::PrintToString(bytes);
  EXPECT_EQ(event.key, expected.key) << "bytes: " << ::testing::PrintToString(bytes);
  EXPECT_EQ(event.length, expected.length) << "bytes: " << ::testing::PrintToString(bytes);
}

TEST(TerminalKeysTest, SequencesBecomeKeys) {
  struct Case {
    std::string bytes;
    InputEvent expected;
  } cases[] = {
      // cursor keys, normal and application forms
      {"\x1b[A", Scan(72, 3)}, {"\x1b[B", Scan(80, 3)}, {"\x1b[C", Scan(77, 3)}, {"\x1b[D", Scan(75, 3)},
      {"\x1bOA", Scan(72, 3)}, {"\x1bOB", Scan(80, 3)}, {"\x1bOC", Scan(77, 3)}, {"\x1bOD", Scan(75, 3)},
      {"\x1b[1;1A", Scan(72, 6)},  // modifier 1 is none
      // keys with Shift, Alt or Ctrl are keys of their own, never the plain key:
      // the PC's codes where it has them, else one code for all the rest
      {"\x1b[1;5A", Scan(141, 6)}, {"\x1b[1;5B", Scan(145, 6)}, {"\x1b[1;3B", Scan(160, 6)},
      {"\x1b[1;2B", Scan(255, 6)}, {"\x1b[1;5F", Scan(117, 6)}, {"\x1b[1;5D", Scan(115, 6)},
      {"\x1b[1;5H", Scan(119, 6)}, {"\x1b[1;5C", Scan(116, 6)}, {"\x1b[1;3H", Scan(151, 6)},
      {"\x1b[1;2P", Scan(84, 6)}, {"\x1b[1;5P", Scan(94, 6)}, {"\x1b[1;3P", Scan(104, 6)},
      {"\x1b[15;5~", Scan(98, 7)}, {"\x1b[21;2~", Scan(93, 7)}, {"\x1b[17;3~", Scan(109, 7)},
      {"\x1b[5;5~", Scan(132, 6)}, {"\x1b[6;5~", Scan(118, 6)}, {"\x1b[3;5~", Scan(147, 6)},
      {"\x1b[2;3~", Scan(162, 6)}, {"\x1b[3;2~", Scan(255, 6)}, {"\x1b[5;2~", Scan(255, 6)},
      {"\x1b[1;6B", Scan(145, 6)},  // Ctrl-Shift as Ctrl
      {"\x1b[1;7B", Scan(160, 6)},  // Ctrl-Alt as Alt
      {"\x1b[1;9B", Scan(160, 6)},  // Meta as Alt
      {"\x1b[1;99B", Scan(255, 7)}, {"\x1b[1;0B", Scan(80, 6)},
      {"\x1bO2P", Scan(84, 4)}, {"\x1bO5A", Scan(141, 4)}, {"\x1bO1;2Q", Scan(85, 6)},
      {"\x1bO5", kIncomplete}, {"\x1bO5x", Ignored(4)},
      // Home and End in their many forms
      {"\x1b[H", Scan(71, 3)}, {"\x1bOH", Scan(71, 3)}, {"\x1b[1~", Scan(71, 4)}, {"\x1b[7~", Scan(71, 4)},
      {"\x1b[F", Scan(79, 3)}, {"\x1bOF", Scan(79, 3)}, {"\x1b[4~", Scan(79, 4)}, {"\x1b[8~", Scan(79, 4)},
      {"\x1b[5~", Scan(73, 4)}, {"\x1b[6~", Scan(81, 4)}, {"\x1b[2~", Scan(82, 4)}, {"\x1b[3~", Scan(83, 4)},
      {"\x1b[Z", Scan(15, 3)},
      // F1..F10: xterm, vt220 and the Linux console
      {"\x1bOP", Scan(59, 3)}, {"\x1bOS", Scan(62, 3)}, {"\x1b[11~", Scan(59, 5)}, {"\x1b[15~", Scan(63, 5)},
      {"\x1b[17~", Scan(64, 5)}, {"\x1b[21~", Scan(68, 5)}, {"\x1b[[A", Scan(59, 4)}, {"\x1b[[E", Scan(63, 4)},
      // ordinary keys, the break keys as keys, Backspace and Enter
      {"a", Char(97, 1)}, {"\x03", Char(3, 1)}, {"\x1a", Char(26, 1)}, {"\x1c", Char(28, 1)}, {"\t", Char(9, 1)},
      {"\x7f", Char(8, 1)}, {"\x08", Char(8, 1)}, {"\r", Char(13, 1)}, {"\n", Char(13, 1)}, {"\x1bOM", Char(13, 3)},
      {"\x0c", Expect(InputEvent::kRepaint, 1)},
      // Escape: alone only once no more bytes come; before another key it stands alone
      {"\x1b", kIncomplete}, {"\x1bx", Char(27, 1)}, {"\x1b\x1b", Char(27, 1)}, {"\x1b[", kIncomplete},
      {"\x1b[1;5", kIncomplete},
      // typed text outside ASCII: its code-page-437 byte, or nothing
      {"\xc3\xa9", Char(130, 2)}, {"\xc2\xa3", Char(156, 2)}, {"\xe2\x96\x92", Char(177, 3)},
      {"\xe2\x82\xac", Ignored(3)}, {"\xc3", kIncomplete}, {"\xff", Ignored(1)}, {"\xc3(", Ignored(1)},
      // what means nothing here
      {"\x1b[99~", Ignored(5)}, {"\x1b[200~", Ignored(6)}, {"\x1b[E", Ignored(3)}, {"", Expect(InputEvent::kNone, 0)},
      {std::string("\0", 1), Ignored(1)},
      // mouse reports
      {"\x1b[<0;10;5M", Mouse(10)}, {"\x1b[M !!", Mouse(6)}, {"\x1b[<0;10", kIncomplete},
      {"\x1b[<128;10;5M", Mouse(12)},  // a further button: the pointer only
      // the wheel: up and down are the keys, with Shift, Alt or Ctrl too; a
      // sideways notch, a wheel's release, motion with a wheel code are nothing
      {"\x1b[<64;10;5M", Wheel(72, 11)}, {"\x1b[<65;10;5M", Wheel(80, 11)}, {"\x1b[<69;1;1M", Wheel(80, 10)},
      {"\x1b[<80;1;1M", Wheel(72, 10)}, {"\x1b[<92;1;1M", Wheel(72, 10)},
      {"\x1b[<66;10;5M", Ignored(11)}, {"\x1b[<67;10;5M", Ignored(11)}, {"\x1b[<70;1;1M", Ignored(10)},
      {"\x1b[<64;10;5m", Ignored(11)}, {"\x1b[<65;10;5m", Ignored(11)}, {"\x1b[<96;1;1M", Mouse(10)},
      {"\x1b[M`!!", Wheel(72, 6)}, {"\x1b[Ma!!", Wheel(80, 6)}, {"\x1b[Mq!!", Wheel(80, 6)},
      {"\x1b[Mb!!", Ignored(6)}, {"\x1b[Mc!!", Ignored(6)}, {"\x1b[<65;10", kIncomplete}, {"\x1b[Ma!", kIncomplete},
  };
  for (const Case& c : cases) {
    ExpectEvent(DecodeInput(c.bytes, true, false), c.expected, c.bytes);
  }
}

TEST(TerminalKeysTest, FinalInputEndsWaitingAndLatin1IsReadWithoutUtf8) {
  struct Case {
    std::string bytes;
    bool utf8;
    InputEvent expected;
  } cases[] = {
      {"\x1b", true, Char(27, 1)},
      {"\x1b[", true, Char(27, 1)},
      {"\x1bO", true, Char(27, 1)},
      {"\x1b[<0;1", true, Char(27, 1)},
      {"\xc3", true, Ignored(1)},
      {"\xe9", false, Char(130, 1)},  // é in Latin-1
      {"\xa0", false, Char(255, 1)},
      {"\xc4", false, Char(142, 1)},     // Ä
      {"\xc3\xa9", false, Ignored(1)},  // Ã, which code page 437 lacks: one byte at a time
  };
  for (const Case& c : cases) {
    ExpectEvent(DecodeInput(c.bytes, c.utf8, true), c.expected, c.bytes);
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
      {"\x1b[<64;3;4M", 10, {3, 4, -1, MouseReport::kWheelUp}},  // the wheel: no button
      {"\x1b[<65;3;4M", 10, {3, 4, -1, MouseReport::kWheelDown}},
      {"\x1b[<66;3;4M", 10, {3, 4, -1, MouseReport::kOther}},    // sideways
      {"\x1b[<67;3;4M", 10, {3, 4, -1, MouseReport::kOther}},
      {"\x1b[<65;3;4m", 10, {3, 4, -1, MouseReport::kOther}},    // a wheel's release
      {"\x1b[<130;3;4M", 11, {3, 4, 2, MouseReport::kMove}},     // a further button: the position only
      {"\x1b[<0;300;200M", 13, {300, 200, 0, MouseReport::kPress}},
      {"\x1b[M !!", 6, {1, 1, 0, MouseReport::kPress}},        // legacy
      {"\x1b[M\"!!", 6, {1, 1, 2, MouseReport::kPress}},
      {"\x1b[M#*+", 6, {10, 11, -1, MouseReport::kRelease}},
      {"\x1b[MC*+", 6, {10, 11, 3, MouseReport::kMove}},
      {"\x1b[M`*+", 6, {10, 11, -1, MouseReport::kWheelUp}},
      {"\x1b[Ma*+", 6, {10, 11, -1, MouseReport::kWheelDown}},
      {"\x1b[Mc*+", 6, {10, 11, -1, MouseReport::kOther}},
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

TEST(TerminalMouseTest, WheelReportsAreNeitherPressesNorReleases) {
  // A notch's button bits read as the right button (66) or a legacy release
  // (67, 99): none of them may reach the driver's counts.
  for (const char* bytes : {"\x1b[<64;5;5M", "\x1b[<65;5;5M", "\x1b[<66;5;5M", "\x1b[<67;5;5M", "\x1b[<66;5;5m",
                            "\x1b[<67;5;5m", "\x1b[<86;5;5M", "\x1b[M`%%", "\x1b[Ma%%", "\x1b[Mb%%", "\x1b[Mc%%"}) {
    MouseTracker mouse;
    mouse.Apply({5, 5, 0, MouseReport::kPress});  // the left button held: a release would count
    mouse.PressCount(0);
    MouseReport report;
    ASSERT_GT(ParseMouseReport(bytes, report), 0) << ::testing::PrintToString(std::string(bytes));
    mouse.Apply(report);
    for (int button : {0, 1}) {
      EXPECT_EQ(mouse.PressCount(button), 0) << ::testing::PrintToString(std::string(bytes)) << " button " << button;
      EXPECT_EQ(mouse.ReleaseCount(button), 0) << ::testing::PrintToString(std::string(bytes)) << " button " << button;
    }
  }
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
  EXPECT_EQ(TerminfoColourOf(1), 4);
  EXPECT_EQ(TerminfoColourOf(6), 3);
  EXPECT_EQ(TerminfoColourOf(11), 6 + 8);
}

}  // namespace
}  // namespace quendril
