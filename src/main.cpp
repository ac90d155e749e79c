// The program's entry point: --help and --version, the check that the
// terminal can show the menu, and the run on the real terminal.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "check.h"
#include "core/error_trap.h"
#include "core/machine.h"
#include "program.h"
#include "screen/terminal_console.h"

namespace {

constexpr char kUsage[] =
    "Usage: quendril [MENUFILE...] [/S]\n"
    "       quendril --check [MENUFILE...] [/S]\n"
    "       quendril --tree [MENUFILE...] [/S]\n"
    "       quendril -h | --help\n"
    "       quendril -V | --version\n"
    "\n"
    "Shows the menus of the given menu files (default Quendril.mnu, from the current\n"
    "directory, ~/.config/quendril or " QUENDRIL_SYSTEM_MENU_DIR "; a name without\n"
    "an extension gets .MNU) as a full-screen menu. Choosing a selection writes its\n"
    "commands to the output batch file (default QDTEMP.BAT) and ends the program,\n"
    "which a calling script then runs. /S searches the directories of PATH for the\n"
    "menu files. %NAME% in the command line is replaced by the environment variable.\n"
    "\n"
    "--check loads the menu files as a run would, without a terminal and asking\n"
    "nothing, and prints each finding as FILE:LINE: error: or warning: text; it\n"
    "ends with 0 when it found nothing, 1 for warnings only, 2 for any error.\n"
    "--tree prints the menu tree the user will see (findings on standard error).\n"
    "\n"
    "Exit status: 0 after a choice or when the user left the root menu, 1 when the\n"
    "menu cannot run here, 2 when the run ended on an error.\n"
    "\n"
    "Environment:\n"
    "  PATH                   searched for menu files with /S\n"
    "  NAME                   any variable written as %NAME% in the command line or\n"
    "                         in an asterisk line of a menu file\n"
    "  HOME, XDG_CONFIG_HOME  where the user's default menu file is looked for\n"
    "                         ($XDG_CONFIG_HOME/quendril, else ~/.config/quendril)\n"
    "  QUENDRIL_DRIVE_X       the directory that the drive letter X: stands for\n"
    "  QUENDRIL_ENCODING      cp437 or utf-8: how every menu file is read (default:\n"
    "                         UTF-8 when a file is valid UTF-8, else code page 437)\n"
    "  QUENDRIL_IDLE_TIMEOUT  seconds without a key after which the menu, or any\n"
    "                         prompt, ends as Escape on the root menu does\n"
    "  QUENDRIL_BATCH_DIR     where bare output names that are replaced each round go\n"
    "  QUENDRIL_LOGIN         set by quendril-menu as a login shell: only the\n"
    "                         system-wide default menu\n"
    "  QUENDRIL_REPORT        the file where the calling script learns what to run\n"
    "  QUENDRIL_KEEP_PLACE    1 (quendril-menu --keep-place): the report says where\n"
    "                         the choice was made, for the next round\n"
    "  QUENDRIL_PLACE         where the menu opens (quendril-menu, from that report)\n"
    "  QUENDRIL_SILENT        when set and not empty, no bell and no tones\n"
    "  NO_COLOR               when set and not empty, no colours: reverse video\n"
    "                         for the highlight and the key names\n"
    "  TERM                   the terminal type (with the terminfo and locale\n"
    "                         variables that curses reads)\n"
    "Needs a terminal of at least 80 columns and 22 rows; made smaller while the\n"
    "menu runs, it says so and waits until it is large enough again.\n";

bool IsOption(const std::vector<std::string>& arguments, const char* short_form, const char* long_form) {
  return arguments.size() == 1 && (arguments[0] == short_form || arguments[0] == long_form);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (IsOption(arguments, "-h", "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (IsOption(arguments, "-V", "--version")) {
    std::printf("quendril %s\n", QUENDRIL_VERSION);
    return 0;
  }

  if (!arguments.empty() && (arguments[0] == "--check" || arguments[0] == "--tree")) {
    const std::vector<std::string> names(arguments.begin() + 1, arguments.end());
    quendril::SystemClock clock;
    quendril::Machine& machine = quendril::TheMachine();
    machine.clock = &clock;
    machine.environment = quendril::ProcessEnvironment();
    std::string out, error;
    const int status = arguments[0] == "--check" ? quendril::CheckMenuFiles(names, out)
                                                 : quendril::ShowMenuTree(names, out, error);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::fwrite(error.data(), 1, error.size(), stderr);
    return status;
  }

  std::string why;
  if (!quendril::TerminalConsole::CheckTerminal(why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return quendril::kExitCannotRun;
  }

  // A batch file written to a pipe whose reader has gone fails as a device
  // error through the trap, instead of the signal killing the program.
  std::signal(SIGPIPE, SIG_IGN);
  // A batch file past the file-size limit fails as "Disk full" through the
  // trap, and the old file stays, instead of the signal killing the program.
  std::signal(SIGXFSZ, SIG_IGN);

  // Making the console is inside the guard: a terminal that cannot start
  // gets its one line like any other failure, instead of an abort.
  return quendril::RunReportingFailure(
      [&] {
        quendril::TerminalConsole console;
        quendril::SystemClock clock;
        quendril::Machine& machine = quendril::TheMachine();
        machine.console = &console;
        machine.mouse = &console;
        machine.clock = &clock;
        machine.environment = quendril::ProcessEnvironment();
        struct Forget {  // the machine points at nothing once the console is gone, on every way out
          quendril::Machine& machine;
          ~Forget() { machine = quendril::Machine{}; }
        } forget{machine};
        const int status = quendril::RunProgram(arguments);
        quendril::TerminalConsole::Restore();
        return status;
      },
      &quendril::TerminalConsole::Restore, stderr);
}
