// The terminal session: taking the terminal over (its terminfo entry, the
// program's modes, the colour mode) and giving it back, once, from every end:
// the unwind, exit, every terminating signal, a stop. Signal handlers only
// write the precomposed restore and re-raise, or wake the key wait through a
// pipe; a resize or a continue is handled there, in the main loop.
#include "screen/terminal_console.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/safe_output.h"
#include "core/signal_mask.h"

namespace quendril {

namespace {

constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

// The state that signal handlers and the exit hook reach: plain data only.
volatile sig_atomic_t g_active = 0;    // the terminal is ours
volatile sig_atomic_t g_mouse_on = 0;  // mouse reports were switched on
struct termios g_saved_termios;
bool g_have_termios = false;
struct termios g_program_termios;  // the modes the program runs in
bool g_have_program_termios = false;
int g_lines = 0, g_columns = 0;  // the terminal's size as the drawing knows it
char g_restore_text[256];        // precomposed: attributes off, cursor normal, to the last row
volatile sig_atomic_t g_restore_length = 0;
std::string g_shape_normal;  // resets the cursor shape, when the terminal has shapes
int g_wake_pipe[2] = {-1, -1};
TerminalConsole* g_console = nullptr;
int g_final_row = 1;  // the row below the program's last text
bool g_at_exit_registered = false;

// Every signal whose default action ends the process (SIGPIPE and SIGXFSZ
// are ignored by main, so that they fail as errors the trap reports), and
// the real-time signals, whose default ends it too.
const int kEndSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV, SIGABRT,   SIGBUS,  SIGFPE,
                           SIGILL,  SIGTRAP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                           SIGXFSZ, SIGSYS,  SIGPIPE, SIGIO,   SIGPWR,  SIGSTKFLT};
const int kWakeSignals[] = {SIGWINCH, SIGCONT};
struct sigaction g_old_actions[NSIG];

// Calls `use` for each signal that OnEndSignal handles.
template <typename Use>
void ForEachEndSignal(Use use) {
  for (int s : kEndSignals) use(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) use(s);
}

// Restores the terminal from inside a signal handler: only write(2) and
// tcsetattr, then the signal's earlier action runs as it would have.
void OnEndSignal(int signal_number) {
  int saved_errno = errno;
  UndoOutputsOnSignal();  // no half-written batch file or report stays behind
  if (g_active) {
    g_active = 0;
    if (g_mouse_on) WriteToTerminal({kMouseOff, sizeof kMouseOff - 1});
    WriteToTerminal({g_restore_text, static_cast<size_t>(g_restore_length)});
    if (g_have_termios) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_termios);
  }
  sigaction(signal_number, &g_old_actions[signal_number], nullptr);
  raise(signal_number);  // delivered when this handler returns
  errno = saved_errno;
}

void OnWakeSignal(int signal_number) {
  int saved_errno = errno;
  char byte = static_cast<char>(signal_number);
  if (g_wake_pipe[1] >= 0) (void)!write(g_wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

// A stop (Ctrl-Z where the terminal sends it, or kill -TSTP): the terminal is
// given back as at the end, mouse reports off, and the process stops as the
// default action would. On continuing, the program's modes come back at once
// and the wake pipe has the screen drawn again (SIGCONT).
void OnStopSignal(int signal_number) {
  int saved_errno = errno;
  const bool was_active = g_active != 0;
  struct termios program_modes;
  bool have_modes = false;
  if (was_active) {
    have_modes = tcgetattr(STDIN_FILENO, &program_modes) == 0;
    if (g_mouse_on) WriteToTerminal({kMouseOff, sizeof kMouseOff - 1});
    WriteToTerminal({g_restore_text, static_cast<size_t>(g_restore_length)});
    if (g_have_termios) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_termios);
  }
  struct sigaction stop {
  }, ours{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal_number, &stop, &ours);
  raise(signal_number);
  sigset_t just_this, old_mask;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, &old_mask);  // stopped here until SIGCONT
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(signal_number, &ours, nullptr);
  if (was_active && g_active) {
    if (have_modes) tcsetattr(STDIN_FILENO, TCSADRAIN, &program_modes);
    // Also where no stop happened (a process group without a shell to
    // continue it is not stopped): the screen and mouse come back either way.
    char byte = static_cast<char>(SIGCONT);
    if (g_wake_pipe[1] >= 0) (void)!write(g_wake_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

// Installed before the terminal is touched. One call sets a handler and
// fetches the earlier action; where that was "ignore", it is put back: a
// signal that arrives in between finds the terminal not taken yet and is
// then ignored as before.
void InstallHandlers() {
  struct sigaction action {};
  sigfillset(&action.sa_mask);
  action.sa_handler = OnEndSignal;
  ForEachEndSignal([&](int s) {
    sigaction(s, &action, &g_old_actions[s]);
    if (g_old_actions[s].sa_handler == SIG_IGN) sigaction(s, &g_old_actions[s], nullptr);  // e.g. SIGHUP under nohup
  });
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  {
    struct sigaction old {};
    sigaction(SIGTSTP, nullptr, &old);
    if (old.sa_handler != SIG_IGN) {
      g_old_actions[SIGTSTP] = old;
      sigaction(SIGTSTP, &action, nullptr);
    }
  }
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnWakeSignal;
  for (int s : kWakeSignals) sigaction(s, &action, &g_old_actions[s]);
}

void RemoveHandlers() {
  ForEachEndSignal([](int s) {
    struct sigaction current {};
    sigaction(s, nullptr, &current);
    if (current.sa_handler == OnEndSignal) sigaction(s, &g_old_actions[s], nullptr);
  });
  struct sigaction current {};
  sigaction(SIGTSTP, nullptr, &current);
  if (current.sa_handler == OnStopSignal) sigaction(SIGTSTP, &g_old_actions[SIGTSTP], nullptr);
  for (int s : kWakeSignals) sigaction(s, &g_old_actions[s], nullptr);
}

// The text that moves the cursor to `row` (0-based), column 0.
std::string CursorTo(int row) {
  if (!CapabilityIsPresent(cursor_address)) return "\r\n";
  return ExpandPadding(tiparm(cursor_address, row, 0));
}

// Prepares what a signal handler writes: attributes off, the cursor shown
// with its normal shape, the cursor on the bottom row.
void ComposeRestore() {
  std::string text = CapabilityText("sgr0") + CapabilityText("cnorm") + g_shape_normal + CursorTo(g_lines - 1);
  if (text.size() > sizeof g_restore_text) text.resize(0);
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  std::memcpy(g_restore_text, text.data(), text.size());
  g_restore_length = static_cast<sig_atomic_t>(text.size());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalSize(int& height, int& width) {
  winsize size{};
  height = width = 0;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    height = size.ws_row;
    width = size.ws_col;
  }
}

}  // namespace

bool NoColourAsked(const char* value) { return value != nullptr && value[0] != '\0'; }

bool TerminalConsole::CheckTerminal(std::string& why) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    why = "quendril: standard input and output must be a terminal";
    return false;
  }
  // TERM straight from the process environment: the terminal type is the
  // one terminfo is read for, before the machine's environment exists.
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    why = "quendril: the terminal type (TERM) is unset or \"dumb\"; a terminal that can place the cursor is needed";
    return false;
  }
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != 0) {
    why = std::string("quendril: the terminal type \"") + term +
          "\" (TERM) is unknown here; a terminal that can place the cursor is needed";
    return false;
  }
  bool addressable = StringCapability("cup") != nullptr;
  int height = 0, width = 0;
  TerminalSize(height, width);
  if (height == 0 || width == 0) {
    height = tigetnum("lines");
    width = tigetnum("cols");
  }
  if (!addressable || height < kMinTerminalRows || width < kMinTerminalColumns) {
    del_curterm(cur_term);
  }
  // Otherwise the entry stays set up for the console, which need not read it again.
  if (!addressable) {
    why = std::string("quendril: the terminal type \"") + term +
          "\" cannot place the cursor; a terminal that can is needed";
    return false;
  }
  if (height < kMinTerminalRows || width < kMinTerminalColumns) {
    why = "quendril: the terminal has " + std::to_string(width) + " columns and " + std::to_string(height) +
          " rows; at least " + std::to_string(kMinTerminalColumns) + " columns and " +
          std::to_string(kMinTerminalRows) + " rows are needed";
    return false;
  }
  return true;
}

bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* name = nullptr;
  for (const char* value : {lc_all, lc_ctype, lang}) {
    if (value != nullptr && value[0] != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr) return false;
  // The codeset: after the ".", up to a modifier's "@".
  std::string_view codeset(name);
  const size_t dot = codeset.find('.');
  if (dot == std::string_view::npos) return false;
  codeset = codeset.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string plain;
  for (char c : codeset) {
    if (c != '-' && c != '_') plain.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return plain == "utf8";
}

TerminalConsole::TerminalConsole() {
  // Only the character set matters, and it is read from the locale's name:
  // loading the locale itself would cost a third of a megabyte of memory
  // for nothing else the program uses (messages, numbers, dates and
  // collation keep the C rules).
  utf8_ = LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));

  // Everything that gives the terminal back is in place before it is touched.
  g_have_termios = tcgetattr(STDIN_FILENO, &g_saved_termios) == 0;
  if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
  g_console = this;
  if (!g_at_exit_registered) {
    std::atexit([] { TerminalConsole::Restore(); });
    g_at_exit_registered = true;
  }
  InstallHandlers();
  const auto stops_held_back = SignalsHeldBack::Stops();  // a stop during the set-up waits for its end
  g_active = 1;

  // terminfo describes the terminal; the modes are set here directly: no
  // curses screens are kept, the drawing is the output layer's own.
  int error = 0;
  if (cur_term == nullptr && setupterm(nullptr, STDOUT_FILENO, &error) != 0) {
    g_active = 0;
    g_console = nullptr;
    RemoveHandlers();
    throw std::runtime_error("cannot start the terminal");
  }
  // The window's size (or LINES and COLUMNS from the environment), which
  // setupterm puts into the entry.
  g_lines = tigetnum("lines");
  g_columns = tigetnum("cols");
  // Raw eight-bit input without echo or signals from keys, and output
  // without newline translation, as the drawing counts every byte. The
  // terminal's meta mode (xterm's 1034) stays as it is.
  if (g_have_termios) {
    struct termios modes = g_saved_termios;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR | ISTRIP);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    g_have_program_termios = tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) == 0;
    g_program_termios = modes;
  }

  // Colours where the terminal can set a foreground and a background; the
  // 16-colour mode needs 16 colours and 129 pairs, as curses would.
  const int colours = tigetnum("colors"), pairs = tigetnum("pairs");
  const bool settable = (StringCapability("setaf") != nullptr && StringCapability("setab") != nullptr) ||
                        (StringCapability("setf") != nullptr && StringCapability("setb") != nullptr) ||
                        StringCapability("scp") != nullptr;
  // NO_COLOR set and not empty: no colour is sent, as on a monochrome
  // terminal (the highlight and the key names in reverse video).
  if (colours >= 0 && pairs >= 0 && settable && !NoColourAsked(std::getenv("NO_COLOR"))) {
    if (colours >= 16 && pairs >= 129) {
      colour_mode_ = ColourMode::kSixteen;
    } else if (colours >= 8 && pairs >= 64) {
      colour_mode_ = ColourMode::kEight;
    }
  }
  cursor_shapes_ = StringCapability("Ss");
  if (cursor_shapes_ != nullptr) {
    std::string reset = CapabilityText("Se");
    g_shape_normal = reset.empty() ? std::string("\x1b[0 q") : reset;
  }

  // The terminal's normal screen is kept (no smcup), so that the last
  // messages remain readable after the end. A scroll region left behind by
  // an earlier program is reset (the output enables the alternate
  // character set with its first clear).
  if (const char* region = tigetstr("csr"); CapabilityIsPresent(region)) {
    std::string reset = ExpandPadding(tiparm(region, 0, g_lines - 1));
    WriteToTerminal(reset);
  }

  rows_ = g_lines;
  columns_ = g_columns;
  output_.Start(colour_mode_);
  output_.SetSize(g_lines, g_columns);
  byte_glyphs_.fill(SentCell(0, 0, kUnprepared));
  mouse_.SetBounds(rows_, columns_);
  ComposeRestore();
  grid_.Reset(rows_, columns_, BlankCell());
  output_.SetBlankLook(LookOf(fg_, bg_));
  // Keys typed before the menu was there (during the last command, say) are
  // not meant for it: they would choose before the user has seen anything.
  tcflush(STDIN_FILENO, TCIFLUSH);
}

TerminalConsole::~TerminalConsole() {
  Restore();
  RemoveHandlers();
  if (g_console == this) g_console = nullptr;
}

void TerminalConsole::Restore() {
  if (!g_active) return;
  const auto stops_held_back = SignalsHeldBack::Stops();  // a stop now finds the terminal given back
  g_active = 0;
  if (g_console != nullptr) g_console->output_.Send();  // frames not sent yet come first
  if (g_mouse_on) {
    WriteToTerminal({kMouseOff, sizeof kMouseOff - 1});
    g_mouse_on = 0;
  }
  if (g_console != nullptr) g_final_row = g_console->row_;
  // The cursor goes below the last text, where the shell's prompt then
  // follows the program's messages. A message that ended the program in the
  // middle of the menu screen leaves the picture below it: that is cleared,
  // so the prompt does not run into it. The drawing's attributes end and the
  // cursor shows again, with its normal shape.
  std::string after = CapabilityText("sgr0") + CapabilityText("cnorm") + g_shape_normal +
                      CursorTo(std::clamp(g_final_row, 1, std::max(g_lines, 1)) - 1) + CapabilityText("ed");
  std::fflush(stdout);
  WriteToTerminal(after);
  if (g_have_termios) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_termios);
}

void TerminalConsole::HandleSignals() {
  char bytes[64];
  bool woken = false;
  while (g_wake_pipe[0] >= 0 && read(g_wake_pipe[0], bytes, sizeof bytes) > 0) woken = true;
  if (!woken) return;
  // A resize, or a continue after a stop: the terminal's size and modes may
  // have changed. A new size waits for the program to take it (TakeResize);
  // the same size is drawn again whole, since after a stop the terminal may
  // show anything (its cursor too: hiding it again is sent).
  int height = 0, width = 0;
  TerminalSize(height, width);
  if (g_have_program_termios) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_program_termios);
  if (g_mouse_on) WriteToTerminal({kMouseOn, sizeof kMouseOn - 1});
  if (height > 0 && width > 0 && (resize_pending_ || height != g_lines || width != g_columns)) {
    resize_pending_ = true;
    pending_rows_ = height;
    pending_columns_ = width;
    return;
  }
  ComposeRestore();
  Repaint();
}

void TerminalConsole::FollowTerminalSize(int height, int width) {
  g_lines = height;
  g_columns = width;
  output_.Take();  // frames for the old size: the screen is drawn anew
  output_.SetSize(height, width);
  const int shift = height - rows_;
  rows_ = height;
  columns_ = width;
  grid_.Resize(rows_, columns_, BlankCell());
  DrawAll();
  row_ = std::clamp(row_ + shift, 1, rows_);
  column_ = std::clamp(column_, 1, columns_);
  mouse_.SetBounds(rows_, columns_);
  shown_shape_ = 0;
  ComposeRestore();
}

void TerminalConsole::SwitchMouseOn() {
  if (g_mouse_on) return;
  g_mouse_on = 1;
  output_.Send();
  WriteToTerminal({kMouseOn, sizeof kMouseOn - 1});
}

bool TerminalConsole::MouseIsOn() { return g_mouse_on != 0; }

int TerminalConsole::WakeDescriptor() { return g_wake_pipe[0]; }

}  // namespace quendril
