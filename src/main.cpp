// The program's entry point: --help and --version, the check that the
// terminal can show the menu, and the run on the real terminal.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/machine.h"
#include "program.h"
#include "screen/terminal_console.h"

namespace {

constexpr char kUsage[] =
    "Usage: quendril [MENUFILE...] [/S]\n"
    "       quendril --help | --version\n"
    "\n"
    "Shows the menus of the given menu files (default Quendril.mnu; a name without\n"
    "an extension gets .MNU) as a full-screen menu. Choosing a selection writes its\n"
    "commands to the output batch file (default QDTEMP.BAT) and ends the program,\n"
    "which a calling script then runs. /S searches the directories of PATH for the\n"
    "menu files. %NAME% in the command line is replaced by the environment variable.\n"
    "\n"
    "Environment: QUENDRIL_SILENT (set: no bell), TERM, PATH.\n"
    "Needs a terminal of at least 80 columns and 22 rows.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::printf("quendril %s\n", QUENDRIL_VERSION);
    return 0;
  }

  std::string why;
  if (!quendril::TerminalConsole::CheckTerminal(why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }

  // A batch file written to a pipe whose reader has gone fails as a device
  // error through the trap, instead of the signal killing the program.
  std::signal(SIGPIPE, SIG_IGN);

  int status = 0;
  {
    quendril::TerminalConsole console;
    quendril::SystemClock clock;
    quendril::Machine& machine = quendril::TheMachine();
    machine.console = &console;
    machine.mouse = &console;
    machine.clock = &clock;
    machine.environment = quendril::ProcessEnvironment();
    try {
      status = quendril::RunProgram(arguments);
    } catch (const std::exception& error) {
      quendril::TerminalConsole::Restore();
      std::fprintf(stderr, "quendril: %s\n", error.what());
      status = 1;
    }
    quendril::TerminalConsole::Restore();
    machine = quendril::Machine{};
  }
  return status;
}
