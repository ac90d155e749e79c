// The idle timeout at every wait of a run: a wait that gets no key before its
// deadline ends the run as an idle menu does, and a key before it goes on,
// with the next wait given a whole period of its own.
#include "core/idle_timeout.h"

#include <gtest/gtest.h>

#include "core/error_trap.h"
#include "program.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// Records the timeout of every wait for input before the test's hook runs.
class IdleConsole : public MemoryConsole {
 public:
  void WaitForInput(int timeout_ms) override {
    timeouts.push_back(timeout_ms);
    MemoryConsole::WaitForInput(timeout_ms);
  }
  std::vector<int> timeouts;
};

class IdleTimeoutTest : public QuendrilTest {};

const std::string kThanks = "Thank you for using Quendrilvantage!";

TEST_F(IdleTimeoutTest, EveryWaitEndsTheRunAtItsDeadlineAndAKeyBeforeItGoesOn) {
  // The files keep the default exit message: an idle end at the prompt for names has read none.
  const std::string body = "*TIT=Kiosk\r\n*\\Go\r\n*NOT=Starts Go\r\nECHO GO\r\n";
  const std::string locked = "*PAS=pw\r\n*TIT=Kiosk\r\n*\\Go\r\nECHO GO\r\n";
  const std::string guarded = "*TIT=Kiosk\r\n*\\Go\r\n*PAS=pw\r\nECHO GO\r\n";
  struct Case {
    const char* wait;
    std::string menu;  // M.MNU
    std::vector<std::string> arguments;
    KeyScript keys;                   // typed on the way to the wait
    const char* shown;                // on the screen at the wait
    KeyScript answer;                 // the key(s) typed just before the deadline
    const char* next;                 // on the screen at the wait that follows
  } cases[] = {
      {"the menu", body, {"M"}, {}, "Starts Go", {" "}, "K Available"},
      {"a bad directive's report", "*XYZ\r\n" + body, {"M"}, {}, "Sorting...  <Press a key>", {" "}, "Kiosk"},
      {"a missing file", body, {"M", "NONE"}, {}, "NONE.MNU  <Press a key>", {" "}, "Kiosk"},
      {"the prompt for menu-file names", body, {}, {}, "Quendril MenuFile(s):", {"M", "\r"}, "Kiosk"},
      {"the file password", locked, {"M"}, {}, "Password:", {"p", "w", "\r"}, "Kiosk"},
      {"a wrong file password", locked, {"M"}, {"x", "\r"}, "Invalid Password!  <Press a key>", {" "}, "Password:"},
      {"a selection's password", guarded, {"M"}, {"\r"}, "type your password:", {"x", "\r"}, "Oops, Invalid"},
      {"a wrong selection password", guarded, {"M"}, {"\r", "x", "\r"}, "Oops, Invalid", {" "}, "Kiosk"},
      {"the status panel", body, {"M"}, {kDown, " "}, "K Available", {" "}, "MenuFiles Loaded"},
  };
  for (const Case& c : cases) {
    for (const bool idle : {true, false}) {
      SCOPED_TRACE(std::string(c.wait) + (idle ? ": no key" : ": a key just before the deadline"));
      TempDir dir;
      dir.Write("M.MNU", c.menu);
      auto owned = std::make_unique<IdleConsole>();
      IdleConsole* console = owned.get();
      console_ = std::move(owned);
      TheMachine().console = console;
      SetEnvironment({std::string(kIdleTimeoutVariable) + "=5"});
      clock_.monotonic_ms = 0;
      console->Type(c.keys);
      std::vector<std::string> screens;  // at the wait, and at the one after the answer
      console->on_idle = [&] {
        const int timeout = console->timeouts.empty() ? -1 : console->timeouts.back();
        screens.push_back(console->Screen());
        if (screens.size() > 1) return false;  // the run stops at the wait after the answer
        EXPECT_EQ(timeout, 5000) << "the wait's whole period, from its own start";
        clock_.monotonic_ms += idle ? timeout : timeout - 1;
        if (!idle) console->Type(c.answer);
        return true;
      };
      int status = -1;
      try {
        status = RunProgram(c.arguments);
      } catch (const ScriptExhausted&) {
      }
      console->on_idle = nullptr;
      ASSERT_FALSE(screens.empty()) << console->Screen();
      EXPECT_NE(screens[0].find(c.shown), std::string::npos) << screens[0];
      EXPECT_FALSE(dir.Exists("QDTEMP.BAT"));
      if (idle) {
        EXPECT_EQ(status, kExitDone);
        EXPECT_EQ(screens.size(), 1u) << "no wait after the deadline";
        EXPECT_EQ(console->RowBytes(1), kThanks + std::string(80 - kThanks.size(), ' '));
        for (int row = 2; row <= 25; ++row) EXPECT_EQ(console->RowBytes(row), std::string(80, ' ')) << row;
        EXPECT_EQ(console->ColourRuns(1, 1, 80), "-1/-1x80") << "the exit screen in the terminal's own colours";
        EXPECT_EQ(console->ColourRuns(25, 1, 80), "-1/-1x80");
      } else {
        EXPECT_EQ(status, -1) << "the run went on to the next wait";
        ASSERT_EQ(screens.size(), 2u);
        EXPECT_EQ(screens[1].find(c.shown), std::string::npos) << screens[1];
        EXPECT_NE(screens[1].find(c.next), std::string::npos) << screens[1];
        EXPECT_EQ(console->timeouts.back(), 5000) << "the next wait has a whole period of its own";
      }
    }
  }
}

}  // namespace
}  // namespace quendril::testing
