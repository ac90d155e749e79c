// Which terminal types get the mouse, by their installed descriptions.
#include <gtest/gtest.h>

#include "screen/terminal_console.h"

// After the program's headers: term.h defines macros such as `columns`.
#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

namespace quendril {
namespace {

// Whether the terminal type's installed description has a mouse key.
bool DescriptionHasMouseKey(const char* term) {
  const int fd = open("/dev/null", O_WRONLY);
  int error = 0;
  const bool known = setupterm(term, fd, &error) == OK;
  close(fd);
  EXPECT_TRUE(known) << term << ": no terminal description installed";
  if (!known) return false;
  const char* key = tigetstr("kmous");
  const bool has = key != nullptr && key != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return has;
}

TEST(TerminalMouseTest, MouseOnWhereTheTerminalReportsItAndNotOnTheLinuxConsole) {
  struct Case {
    const char* term;
    bool mouse;
  } cases[] = {{"xterm-256color", true}, {"vte-256color", true}, {"vte", true},     {"tmux-256color", true},
               {"screen", true},        {"linux", false},       {"vt100", false}, {"vt220", false}};
  for (const Case& c : cases) EXPECT_EQ(TerminalHasMouse(c.term, DescriptionHasMouseKey(c.term)), c.mouse) << c.term;
}

}  // namespace
}  // namespace quendril
