// Menu files in UTF-8 on the screen: whole runs of the program with one menu
// file each, the screen taken while the menu waits for its first key.
#include <string>
#include <vector>

#include "core/display_text.h"
#include "core/error_trap.h"
#include "core/store.h"
#include "program.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

class Utf8ScreenTest : public QuendrilTest {
 protected:
  // Runs the program on `file` as M.MNU; returns the screen as it stood when
  // the menu first waited for a key, and checks that the screen image holds
  // what the console shows, cell for cell, on every row a window can cover.
  std::string ShowMenu(const std::string& file, std::vector<std::string> arguments = {"m"},
                       const KeyScript& typed = {}) {
    UseConsole(25, 80);
    if (!file.empty()) dir_.Write("M.MNU", file);
    console_->Type(typed);
    std::string screen;
    console_->on_idle = [&] {
      if (!screen.empty()) return false;
      screen = console_->Screen();
      for (int row = 5; row <= 23; ++row) {  // below the header box, whose clock is not recorded
        EXPECT_EQ(gStore.screenImage[static_cast<size_t>(row)].Units(), console_->RowText(row)) << "row " << row;
        EXPECT_EQ(gStore.screenImage[static_cast<size_t>(row)].Columns(), 80) << "row " << row;
      }
      console_->Type({"\x1b"});
      return true;
    };
    RunProgram(arguments);
    return screen;
  }

  TempDir dir_;
};

std::string Copies(const std::string& text, int count) {
  std::string copies;
  for (int i = 0; i < count; ++i) copies += text;
  return copies;
}
std::string Cjk(int count) { return Copies("漢", count); }

TEST_F(Utf8ScreenTest, CharactersShowAsWrittenAndWindowsAreSizedInColumns) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> shown;  // fragments of screen rows
  } cases[] = {
      {"Latin accents, the title sets the width in columns",
       "*TITLE=Menü für Jürgen — Café\r\n*\\Käse\r\necho k\r\n",
       {"╒" + Copies("═", 24) + "╕", "│ Menü für Jürgen — Café │", "│ Käse                   │"}},
      {"the euro and box drawing", "*\\5 € ─┼─\r\n", {"│ 5 € ─┼─   │"}},
      {"a Cyrillic label", "*\\Привет мир\r\n", {"│ Привет мир │"}},
      {"a CJK label against the window border", "*\\漢字テスト\r\n", {"│ 漢字テスト │"}},
      {"CJK at the label limit: 60 columns stay whole", "*\\" + Cjk(30) + "\r\n", {"│ " + Cjk(30) + " │"}},
      {"CJK over the label limit: the half-cut character goes", "*\\a" + Cjk(30) + "\r\n",
       {"│ a" + Cjk(29) + " │"}},
      {"a combining accent composes", "*\\Cafe\xCC\x81\r\n", {"│ Café      │"}},
      {"a combining accent with no composed form stays with its letter", "*\\q\xCC\x83\r\n",
       {"│ q\xCC\x83         │"}},
      {"an emoji takes two columns", "*\\Party 🎉\r\n", {"│ Party 🎉  │"}},
      {"a skin tone and an emoji form that terminals count otherwise go", "*\\👍🏽 ❤️ x\r\n", {"│ 👍 ❤ x    │"}},
      {"controls get visible stand-ins", "*\\A\xC2\x85" "B\tz é\r\n", {"│ A�B○z é   │"}},
      {"an escape, bidirectional controls and separators too", "*\\a\x1B[1mb\xE2\x80\xAE" "c\xE2\x80\xA8" "d\r\n",
       {"│ a←[1mb�c�d │"}},
      {"a byte-order mark is dropped", "\xEF\xBB\xBF*\\Straße\r\n", {"│ Straße    │"}},
      {"a file that is not UTF-8 is code page 437", "*\\Caf\x82\r\n*\\Men\xC3\xBC\r\n",
       {"│ Café      │", "│ Men├╝     │"}},
      {"a file longer than one read, its one UTF-8 letter split between two reads",
       Copies("echo\r\n", 10922) + "*\\Käse\r\n", {"│ Käse      │"}},
      {"key labels in columns", "*FKEY 1=Hilfe für Sie\r\necho h\r\n*\\A\r\n", {"F1Hilfe für Sie"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string screen = ShowMenu(c.file);
    for (const std::string& fragment : c.shown) {
      EXPECT_NE(screen.find(fragment), std::string::npos) << fragment << "\n" << screen;
    }
  }
}

TEST_F(Utf8ScreenTest, NamesWithOtherLettersAreShownInTheLoadersMessages) {
  UseConsole(25, 80);
  RunProgram({"fehlt-ü"});
  EXPECT_NE(console_->Screen().find("MenuFile not Found!  FEHLT-ü.MNU"), std::string::npos) << console_->Screen();
}

TEST_F(Utf8ScreenTest, AWideCharacterNeverStraddlesTheScreensEdge) {
  UseConsole(25, 80);
  gSettings.cols = 80;
  // A message goes on in the next row before a wide character that the edge would halve.
  PrintMessageLine(DisplayText::FromCp437(std::string(79, 'x')) + ToDisplayText("漢字", TextEncoding::kUtf8));
  EXPECT_EQ(console_->Picture(1, 1, 2, 80), std::string(79, 'x') + " \n漢字" + std::string(76, ' '));
  // Written straight at the last column, it shows as a blank there.
  console_->MoveCursor(5, 80);
  console_->Write(ToDisplayText("漢", TextEncoding::kUtf8));
  EXPECT_EQ(console_->Picture(5, 80, 5, 80), " ");
}

TEST_F(Utf8ScreenTest, TheExitMessageShowsItsCharacters) {
  ShowMenu("*EXIT=Tschüss — 再见\r\n*\\A\r\n");
  EXPECT_EQ(console_->Screen().find("Tschüss — 再见"), 0u) << console_->Screen();
}

TEST_F(Utf8ScreenTest, ANameWithOtherLettersTypedAtThePromptOpens) {
  dir_.Write("menü.mnu", "*\\Käse\r\n");
  // ü comes from a UTF-8 terminal as its code-page-437 key; the name is looked for in UTF-8.
  const std::string screen = ShowMenu("", {}, {"m", "e", "n", "\x81", "\r"});
  EXPECT_NE(screen.find("│ Käse      │"), std::string::npos) << screen;
}

TEST_F(Utf8ScreenTest, AnEnvironmentSettingForcesEitherReading) {
  SetEnvironment({std::string(kEncodingVariable) + "=cp437"});
  EXPECT_NE(ShowMenu("*\\Käse\r\n").find("│ K├ñse     │"), std::string::npos);
  SetEnvironment({std::string(kEncodingVariable) + "=UTF-8"});
  EXPECT_NE(ShowMenu("*\\K\xE4se \xC3\xA4\r\n").find("│ K�se ä    │"), std::string::npos);
}

TEST_F(Utf8ScreenTest, ValuesFromTheEnvironmentShowAsCharacters) {
  SetEnvironment({"WHO=Jürgen"});
  // An ASCII file is code page 437, but the value it brings in is UTF-8.
  EXPECT_NE(ShowMenu("*\\Hello %WHO%\r\n").find("│ Hello Jürgen │"), std::string::npos);
  // A line with code-page-437 characters of its own reads as code page 437 whole.
  EXPECT_NE(ShowMenu("*\\\x82 %WHO%\r\n").find("│ é J├╝rgen │"), std::string::npos);
}

}  // namespace
}  // namespace quendril::testing
