// Whole runs with a UTF-8 menu file: passwords typed as characters and
// matched in any case, and the batch file receiving the file's own bytes.
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/display_text.h"
#include "check.h"
#include "menufile/input_field.h"
#include "program.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

DisplayText Unit(const std::string& utf8) { return ToDisplayText(utf8, TextEncoding::kUtf8); }

// The keys of typed characters as a UTF-8 terminal delivers them in text entry: a
// code-page-437 byte where code page 437 has the character, else its code point.
std::vector<Key> Typed(const std::vector<std::string>& characters) {
  std::vector<Key> keys;
  for (const std::string& c : characters) {
    size_t length = 0;
    const char32_t code = DecodeUtf8(c, 0, length);
    const int cp437 = Cp437FromCodePoint(code);
    keys.push_back(cp437 >= 0 ? Key::Character(static_cast<unsigned char>(cp437)) : Key::Unicode(code));
  }
  return keys;
}

const std::string kMenu =
    "\xEF\xBB\xBF*\\Äpfel\r\n"  // the first line, behind a byte-order mark
    "echo Äpfel\r\n"
    "*\\Café\r\n"
    "*PAS=Café\r\n"
    "echo Café ☕ %HOME%\r\n"
    "*\\Привет\r\n"
    "*PAS=пароль\r\n"
    "  echo Привет мир  \r\n"
    "*\\漢字\r\n"
    "*PAS=漢字\r\n"
    "echo 漢字\r\n";

class Utf8ScenarioTest : public QuendrilTest {
 protected:
  void SetUp() override {
    QuendrilTest::SetUp();
    dir_.Write("U.MNU", kMenu);
  }
  std::string Run(const std::vector<Key>& keys) {
    console_->Type(keys);
    RunProgram({"u"});
    return dir_.Exists("QDTEMP.BAT") ? dir_.Read("QDTEMP.BAT") : "<none>";
  }
  TempDir dir_;
};

TEST_F(Utf8ScenarioTest, PasswordsMatchInAnyCaseAndTheBatchFileGetsTheFilesBytes) {
  // Sorted by code point: Café, Äpfel, Привет, 漢字.
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string written;
  } cases[] = {
      {"the line behind the byte-order mark", {kDown, kEnter}, "echo Äpfel\r\n"},
      {"É typed for é", Keys({kEnter, "CAF\x90", kEnter}), "echo Café ☕ %HOME%\r\n"},
      {"Cyrillic in the other case", {kDown, kDown, kEnter}, "echo Привет мир  \r\n"},
      {"wide characters", {kDown, kDown, kDown, kEnter}, "echo 漢字\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseConsole(25, 80);
    std::vector<Key> keys = c.keys;
    if (std::string(c.what).find("Cyrillic") != std::string::npos) {
      for (const Key k : Typed({"П", "А", "Р", "О", "Л", "Ь"})) keys.push_back(k);
      keys.push_back(kEnter);
    }
    if (std::string(c.what).find("wide") != std::string::npos) {
      for (const Key k : Typed({"漢", "字"})) keys.push_back(k);
      keys.push_back(kEnter);
    }
    EXPECT_EQ(Run(keys), c.written);
  }
}

TEST_F(Utf8ScenarioTest, AWrongPasswordInAnotherScriptIsRefused) {
  std::vector<Key> keys = {kDown, kDown, kEnter};
  for (const Key k : Typed({"П", "А", "Р"})) keys.push_back(k);
  keys.insert(keys.end(), {kEnter, Key::Character(' '), kEsc});
  EXPECT_EQ(Run(keys), "<none>");
}

TEST_F(Utf8ScenarioTest, TheCheckAndTheTreeShowTheCharacters) {
  dir_.Write("C.MNU", "*\\Grüße\\Привет\r\necho\r\n*ÜBER\r\n*FKE 1=Hilfe für Sie\r\necho\r\n");
  std::string out, err;
  ShowMenuTree({"c"}, out, err);
  EXPECT_EQ(out,
            "Main Menu\n  ◄Grüße►\n    Привет  > QDTEMP.BAT\nFunction-key bar:\n  F1 Hilfe für Sie  > QDTEMP.BAT\n");
  std::string findings;
  CheckMenuFiles({"c"}, findings);
  EXPECT_NE(findings.find("unknown directive *ÜBER"), std::string::npos) << findings;
}

class Utf8FieldTest : public QuendrilTest {};

TEST_F(Utf8FieldTest, ATypedCharacterIsOneMaskAndOneBackspace) {
  std::vector<Key> keys = Typed({"é", "ж", "漢"});
  EXPECT_EQ(keys[0], Key::Character(0x82));  // é has a code-page-437 byte
  keys.insert(keys.end(), {kBackspace, kEnter});
  console_->Type(keys);
  const DisplayText typed = EditField("", 10, 5, 20, true);
  EXPECT_EQ(typed, "\x82" + Unit("ж"));
  EXPECT_EQ(console_->RowBytes(10, 5, 24), "**" + std::string(18, ' '));
  EXPECT_TRUE(PasswordMatches(typed, Unit("ÉЖ"), TextEncoding::kUtf8));
  EXPECT_FALSE(PasswordMatches(typed, Unit("ÉЖ"), TextEncoding::kCp437));
}

}  // namespace
}  // namespace quendril::testing
