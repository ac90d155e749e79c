// The guard that holds signals back for a scope: what each kind holds back,
// and the mask as it was once it ends, with guards nested and signals held
// back before it.
#include "core/signal_mask.h"

#include <gtest/gtest.h>

#include <csignal>

namespace quendril::testing {
namespace {

bool Blocked(int signal_number) {
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, signal_number) == 1;
}

// Each case starts with the signals it looks at let through, and the test's
// mask comes back afterwards, whatever a case did.
class SignalMaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sigset_t watched;
    sigemptyset(&watched);
    for (int s : {SIGTSTP, SIGTERM, SIGUSR1}) sigaddset(&watched, s);
    sigprocmask(SIG_UNBLOCK, &watched, &saved_);
  }
  void TearDown() override { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

  sigset_t saved_;
};

TEST_F(SignalMaskTest, EachGuardHoldsBackItsSetUntilItEnds) {
  struct Case {
    const char* what;
    SignalsHeldBack (*hold)();
    bool others_held;  // SIGTERM and SIGUSR1, which only the guard of every signal holds back
  } cases[] = {
      {"all", &SignalsHeldBack::All, true},
      {"stops", &SignalsHeldBack::Stops, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      const SignalsHeldBack held = c.hold();
      EXPECT_TRUE(Blocked(SIGTSTP));
      EXPECT_EQ(Blocked(SIGTERM), c.others_held);
      EXPECT_EQ(Blocked(SIGUSR1), c.others_held);
    }
    EXPECT_FALSE(Blocked(SIGTSTP));
    EXPECT_FALSE(Blocked(SIGTERM));
    EXPECT_FALSE(Blocked(SIGUSR1));
  }
}

// The end of a guard puts back the mask it found, not "nothing held": an
// inner guard leaves the outer one's signals held, and a signal held back
// before any guard stays held.
TEST_F(SignalMaskTest, AGuardsEndPutsBackTheMaskItFound) {
  sigset_t before;
  sigemptyset(&before);
  sigaddset(&before, SIGUSR1);
  sigaddset(&before, SIGTSTP);
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &before, nullptr), 0);
  {
    const auto all = SignalsHeldBack::All();
    { const auto stops = SignalsHeldBack::Stops(); }
    EXPECT_TRUE(Blocked(SIGTSTP)) << "the outer guard still lives";
    EXPECT_TRUE(Blocked(SIGTERM)) << "the outer guard still lives";
  }
  EXPECT_FALSE(Blocked(SIGTERM));
  EXPECT_TRUE(Blocked(SIGUSR1)) << "held back before the guards";
  EXPECT_TRUE(Blocked(SIGTSTP)) << "held back before the guards";
  { const auto stops = SignalsHeldBack::Stops(); }
  EXPECT_TRUE(Blocked(SIGTSTP)) << "held back before the guard";
}

}  // namespace
}  // namespace quendril::testing
