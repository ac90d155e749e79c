// Signals held back for a scope: a guard that blocks a set of signals while
// it lives and puts the old mask back at its end, so that a handler never
// meets a step half done. A signal that arrives meanwhile waits for the end.
#pragma once

#include <csignal>

namespace quendril {

class [[nodiscard]] SignalsHeldBack {
 public:
  /// Holds back every signal that can be blocked until the guard ends.
  [[nodiscard]] static SignalsHeldBack All() {
    sigset_t all;
    sigfillset(&all);
    return SignalsHeldBack(all);
  }
  /// Holds back a stop from the terminal (SIGTSTP) until the guard ends.
  [[nodiscard]] static SignalsHeldBack Stops() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    return SignalsHeldBack(stop);
  }
  ~SignalsHeldBack() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  explicit SignalsHeldBack(const sigset_t& held) { sigprocmask(SIG_BLOCK, &held, &old_); }

  sigset_t old_;
};

}  // namespace quendril
