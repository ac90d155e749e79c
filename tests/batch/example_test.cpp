// The bundled example menus load cleanly and their choices write what they
// promise, through whole runs of the program.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_writer.h"
#include "program.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// Copies the shipped example menus into a temporary directory and runs the whole program on them
// with scripted keys, then compares the batch files byte for byte. The sources are found relative
// to this source file, so the tests need the examples directory in the source tree. Each test gets
// a fresh fixture, hence fresh copies and no earlier output.
std::string ReadSource(const std::string& name) {
  std::filesystem::path file = std::filesystem::path(__FILE__).parent_path() / "../../examples" / name;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExampleTest : public QuendrilTest {
 protected:
  void SetUp() override {
    QuendrilTest::SetUp();
    for (const char* name : {"EXAMPLE.MNU", "TOOLS.MNU", "LOCKED.MNU"}) {
      std::string text = ReadSource(name);
      // ReadSource returns an empty string for a file it cannot open; stopping here names that
      // file and keeps the test body from running.
      ASSERT_FALSE(text.empty()) << name;
      dir_.Write(name, text);
    }
    // HOME is set, yet the expected text below keeps "$HOME" unexpanded, for the shell to resolve.
    SetEnvironment({"HOME=/home/demo", "SHELL=/bin/sh"});
  }
  TempDir dir_;
};

const std::string kPrologue = "echo \"---- Quendrilvantage example ----\"\r\n";
// The final empty line counts, since the comparison is exact.
const std::string kEpilogue = "echo\r\nprintf 'Press Enter to return to the menu. '\r\nread answer\r\n\r\n";

TEST_F(ExampleTest, ChoicesWriteTheirCommands) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    const char* file;
    std::string written;
  } cases[] = {
      {"F1", {FKey(1)}, "EXAMPLE.BAT", kPrologue + "date\r\n" + kEpilogue},
      {"password selection", Keys({kDown, kDown, "\r\rOpEn\r"}), "EXAMPLE.BAT",
       kPrologue + "echo \"The password worked. A fine day to you!\"\r\n\r\n" + kEpilogue},
      {"selection with a reference in its line", {kDown, kEnter, kDown, kEnter}, "EXAMPLE.BAT",
       kPrologue + "ls -la \"$HOME\"\r\n\r\n" + kEpilogue},
      {"linked file's key to its own output", {FKey(4)}, "QDTEMP.BAT",
       "echo \"---- Tools (TOOLS.MNU, written to QDTEMP.BAT) ----\"\r\n"
       "env | sort | head -n 20\r\n\r\n"
       "echo\r\nprintf 'Press Enter to return to the menu. '\r\nread answer\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseConsole(25, 80);
    // Without this, a case that wrote nothing could pass or fail on the previous case's file.
    std::filesystem::remove(dir_.path() + "/EXAMPLE.BAT");
    console_->Type(c.keys);
    EXPECT_EQ(RunProgram({"example"}), 0);
    EXPECT_EQ(dir_.Read(c.file), c.written);
    // Position 0 means the exit message must start the screen, not merely appear on it.
    EXPECT_EQ(console_->Screen().find("Example menu closed."), 0u);
  }
}

TEST_F(ExampleTest, LockedMenuAsksForItsPasswordAndAppends) {
  // LOCKED.BAT is kept between rounds: two runs must leave two echo lines, where replacing would
  // leave one.
  for (int round = 1; round <= 2; ++round) {
    UseConsole(25, 80);
    console_->TypeText("QUENDRIL\r\r");  // the file password, then Enter on Hello
    EXPECT_EQ(RunProgram({"locked"}), 0);
  }
  EXPECT_EQ(dir_.Read("LOCKED.BAT"),
            "echo \"Hello from the locked menu.\"\r\necho \"Hello from the locked menu.\"\r\n");
}

}  // namespace
}  // namespace quendril::testing
