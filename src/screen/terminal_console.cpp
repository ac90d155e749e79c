// The terminal console over terminfo: cells, colours, cursor, keys, the
// mouse reports, resize, and the one restore that every end reaches.
//
// ncurses' tinfo reads the terminfo entry and the modes are set with termios;
// what is drawn goes out through TerminalOutput, which sends only what
// changed. Input is read from the terminal and decoded by DecodeInput,
// so that Escape answers at once and mouse reports are ours to parse.
#include "screen/terminal_console.h"

#include <utf8proc.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/environment.h"
#include "core/error_trap.h"
#include "core/cp437.h"
#include "core/display_text.h"
#include "core/text_file.h"

namespace quendril {

namespace {

// How long the rest of an escape sequence may take to arrive before a lone
// ESC counts as the Escape key.
constexpr int kEscapeWaitMs = 25;

constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

// The state that signal handlers and the exit hook reach: plain data only.
volatile sig_atomic_t g_active = 0;     // the terminal is ours
volatile sig_atomic_t g_mouse_on = 0;   // mouse reports were switched on
struct termios g_saved_termios;
bool g_have_termios = false;
struct termios g_program_termios;       // the modes the program runs in
bool g_have_program_termios = false;
int g_lines = 0, g_columns = 0;         // the terminal's size as the drawing knows it
char g_restore_text[256];               // precomposed: attributes off, cursor normal, to the last row
volatile sig_atomic_t g_restore_length = 0;
std::string g_shape_normal;             // resets the cursor shape, when the terminal has shapes
int g_wake_pipe[2] = {-1, -1};
TerminalConsole* g_console = nullptr;
int g_final_row = 1;                    // the row below the program's last text
bool g_at_exit_registered = false;

// Every signal whose default action ends the process (SIGPIPE and SIGXFSZ
// are ignored by main, so that they fail as errors the trap reports), and
// the real-time signals, whose default ends it too.
const int kEndSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,
                           SIGILL,  SIGTRAP, SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                           SIGXFSZ, SIGSYS,  SIGPIPE,   SIGIO,   SIGPWR,  SIGSTKFLT};
const int kWakeSignals[] = {SIGWINCH, SIGCONT};
struct sigaction g_old_actions[NSIG];

// Calls `use` for each signal that OnEndSignal handles.
template <typename Use>
void ForEachEndSignal(Use use) {
  for (int s : kEndSignals) use(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) use(s);
}

// Holds back a stop (SIGTSTP) while the terminal's modes change, so that a
// stop never finds them half set up or half given back.
class StopsHeldBack {
 public:
  StopsHeldBack() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_BLOCK, &stop, &old_);
  }
  ~StopsHeldBack() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  StopsHeldBack(const StopsHeldBack&) = delete;
  StopsHeldBack& operator=(const StopsHeldBack&) = delete;

 private:
  sigset_t old_;
};

void WriteAll(const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = write(STDOUT_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

// Restores the terminal from inside a signal handler: only write(2) and
// tcsetattr, then the signal's earlier action runs as it would have.
void OnEndSignal(int signal_number) {
  int saved_errno = errno;
  UndoOutputsOnSignal();  // no half-written batch file or report stays behind
  if (g_active) {
    g_active = 0;
    if (g_mouse_on) WriteAll(kMouseOff, sizeof kMouseOff - 1);
    WriteAll(g_restore_text, static_cast<size_t>(g_restore_length));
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
    if (g_mouse_on) WriteAll(kMouseOff, sizeof kMouseOff - 1);
    WriteAll(g_restore_text, static_cast<size_t>(g_restore_length));
    if (g_have_termios) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_termios);
  }
  struct sigaction stop {}, ours {};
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

bool Usable(const char* capability) { return capability != nullptr && capability != reinterpret_cast<char*>(-1); }

std::string Capability(const char* name) {
  const char* text = tigetstr(name);
  return Usable(text) ? ExpandPadding(text) : std::string();
}

// The text that moves the cursor to `row` (0-based), column 0.
std::string CursorTo(int row) {
  if (!Usable(cursor_address)) return "\r\n";
  return ExpandPadding(tiparm(cursor_address, row, 0));
}

// Prepares what a signal handler writes: attributes off, the cursor shown
// with its normal shape, the cursor on the bottom row.
void ComposeRestore() {
  std::string text = Capability("sgr0") + Capability("cnorm") + g_shape_normal + CursorTo(g_lines - 1);
  if (text.size() > sizeof g_restore_text) text.resize(0);
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  std::memcpy(g_restore_text, text.data(), text.size());
  g_restore_length = static_cast<sig_atomic_t>(text.size());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The ASCII stand-in of a Unicode character where the terminal has no
// UTF-8: its code-page-437 byte's form, else its base letter, else "?".
char NarrowFormOfCharacter(std::string_view character, bool& acs) {
  acs = false;
  size_t length = 0;
  char32_t cp = DecodeUtf8(character, 0, length);
  int cp437 = cp < 0x80 ? -1 : Cp437FromCodePoint(cp);
  if (cp437 >= 0) return NarrowFormOf(static_cast<unsigned char>(cp437), acs);
  utf8proc_uint8_t* base = nullptr;
  utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(character.data()),
                                    static_cast<utf8proc_ssize_t>(character.size()), &base,
                                    static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_STRIPMARK));
  char form = n > 0 && base[0] > 32 && base[0] < 127 ? static_cast<char>(base[0]) : '?';
  std::free(base);
  return form;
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

int CursesColourOf(int pc_colour) {
  // terminfo's colour numbers: black, blue, green, cyan, red, magenta, brown, white.
  static const int kCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kCurses[pc_colour & 7] + (pc_colour >= 8 ? 8 : 0);
}

CursesStyle StyleFor(int foreground, int background, ColourMode mode) {
  foreground &= 15;
  background &= 7;
  CursesStyle style;
  switch (mode) {
    case ColourMode::kNone:
      style.reverse = background == 7;  // the highlight bar and the key names
      break;
    case ColourMode::kEight:
      // 64 pairs: pair 0, the terminal's own colours, stands for 0 on 0,
      // which shows nothing either way.
      style.pair = background * 8 + (foreground & 7);
      style.bold = foreground >= 8;
      break;
    case ColourMode::kSixteen:
      style.pair = background * 16 + foreground + 1;
      break;
  }
  return style;
}

char NarrowFormOf(unsigned char code, bool& acs) {
  acs = true;
  switch (code) {
    case 179: case 186: return 'x';                      // │ ║
    case 196: case 205: return 'q';                      // ─ ═
    case 218: case 201: case 213: case 214: return 'l';  // ┌ ╔ ╒ ╓
    case 191: case 187: case 184: case 183: return 'k';  // ┐ ╗ ╕ ╖
    case 192: case 200: case 212: case 211: return 'm';  // └ ╚ ╘ ╙
    case 217: case 188: case 190: case 189: return 'j';  // ┘ ╝ ╛ ╜
    case 195: case 204: case 198: case 199: return 't';  // ├ ╠ ╞ ╟
    case 180: case 185: case 181: case 182: return 'u';  // ┤ ╣ ╡ ╢
    case 194: case 203: case 209: case 210: return 'w';  // ┬ ╦ ╤ ╥
    case 193: case 202: case 207: case 208: return 'v';  // ┴ ╩ ╧ ╨
    case 197: case 206: case 215: case 216: return 'n';  // ┼ ╬ ╫ ╪
    case 176: return 'h';                                // ░ board
    case 177: case 178: return 'a';                      // ▒ ▓ checker board
    case 219: case 220: case 221: case 222: case 223: return '0';  // blocks
    case 4: return '`';                                  // ♦
    case 7: case 249: case 250: case 254: return '~';    // bullets, ■
    case 248: return 'f';                                // °
    case 241: return 'g';                                // ±
    case 242: return 'z';                                // ≥
    case 243: return 'y';                                // ≤
    case 227: return '{';                                // π
    case 156: return '}';                                // £
    case 24: case 30: return '-';                        // ↑ ▲
    case 25: case 31: return '.';                        // ↓ ▼
    case 26: case 16: return '+';                        // → ►
    case 27: case 17: return ',';                        // ← ◄
    default: break;
  }
  acs = false;
  if (code >= 32 && code < 127) return static_cast<char>(code);
  if (code == 0 || code == 255) return ' ';
  // Letters with accents keep their base letter where it is plain.
  static const char kLatin[] = "CueaaaaceeeiiiAAEaAooouuyOUc$Y?faiounNao?";  // 128..168
  if (code >= 128 && code <= 168) return kLatin[code - 128];
  return '?';
}

TerminalGlyph TerminalGlyphOf(std::string_view unit, std::string_view left, std::string_view right, bool utf8) {
  TerminalGlyph glyph;
  if (!IsUnicodeUnit(unit) && !IsRightHalf(unit)) {
    auto code = static_cast<unsigned char>(unit.empty() ? ' ' : unit[0]);
    if (utf8) {
      glyph.text = Cp437Glyph(code);
    } else {
      glyph.text.assign(1, NarrowFormOf(code, glyph.acs));
    }
    return glyph;
  }
  if (IsRightHalf(unit)) {
    if (IsWideUnit(left)) {
      glyph.width = utf8 ? 0 : 1;  // without UTF-8 the stand-in takes one column, a blank the other
    }
    glyph.text = glyph.width == 0 ? "" : " ";
    return glyph;
  }
  const bool whole = !IsWideUnit(unit) || IsRightHalf(right);
  if (!whole) {
    glyph.text = " ";
  } else if (utf8) {
    glyph.text = UnitCharacter(unit);
    glyph.width = IsWideUnit(unit) ? 2 : 1;
  } else {
    glyph.text.assign(1, NarrowFormOfCharacter(UnitCharacter(unit), glyph.acs));
  }
  return glyph;
}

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
  bool addressable = Usable(tigetstr("cup"));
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

TerminalConsole::TerminalConsole() {
  // Only the character set matters here: messages, numbers, dates and
  // collation keep the C rules, and the other categories are never loaded.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // Everything that gives the terminal back is in place before it is touched.
  g_have_termios = tcgetattr(STDIN_FILENO, &g_saved_termios) == 0;
  if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
  g_console = this;
  if (!g_at_exit_registered) {
    std::atexit([] { TerminalConsole::Restore(); });
    g_at_exit_registered = true;
  }
  InstallHandlers();
  StopsHeldBack stops_held_back;  // a stop during the set-up waits for its end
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
  const bool settable = (Usable(tigetstr("setaf")) && Usable(tigetstr("setab"))) ||
                        (Usable(tigetstr("setf")) && Usable(tigetstr("setb"))) || Usable(tigetstr("scp"));
  if (colours >= 0 && pairs >= 0 && settable) {
    if (colours >= 16 && pairs >= 129) {
      colour_mode_ = ColourMode::kSixteen;
    } else if (colours >= 8 && pairs >= 64) {
      colour_mode_ = ColourMode::kEight;
    }
  }
  if (Usable(tigetstr("Ss"))) {
    std::string reset = Capability("Se");
    g_shape_normal = reset.empty() ? std::string("\x1b[0 q") : reset;
  }

  // The terminal's normal screen is kept (no smcup), so that the last
  // messages remain readable after the end. A scroll region left behind by
  // an earlier program is reset (the output enables the alternate
  // character set with its first clear).
  if (const char* region = tigetstr("csr"); Usable(region)) {
    std::string reset = ExpandPadding(tiparm(region, 0, g_lines - 1));
    WriteAll(reset.data(), reset.size());
  }

  rows_ = g_lines;
  columns_ = g_columns;
  cells_.assign(static_cast<size_t>(rows_ * columns_), Cell{});
  output_.Start(colour_mode_);
  output_.SetSize(g_lines, g_columns);
  for (int code = 0; code < 256; ++code) {
    const char byte = static_cast<char>(code);
    byte_glyphs_[static_cast<size_t>(code)] =
        output_.Prepare(TerminalGlyphOf(std::string_view(&byte, 1), {}, {}, utf8_));
  }
  mouse_.SetBounds(rows_, columns_);
  ComposeRestore();
  output_.PutEverywhere(byte_glyphs_[' '], Cell{}.fg, Cell{}.bg);  // what the cells hold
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
  StopsHeldBack stops_held_back;  // a stop now finds the terminal given back
  g_active = 0;
  if (g_console != nullptr) g_console->output_.Send();  // frames not sent yet come first
  if (g_mouse_on) {
    WriteAll(kMouseOff, sizeof kMouseOff - 1);
    g_mouse_on = 0;
  }
  if (g_console != nullptr) g_final_row = g_console->row_;
  // The cursor goes below the last text, where the shell's prompt then
  // follows the program's messages. A message that ended the program in the
  // middle of the menu screen leaves the picture below it: that is cleared,
  // so the prompt does not run into it. The drawing's attributes end and the
  // cursor shows again, with its normal shape.
  std::string after = Capability("sgr0") + Capability("cnorm") + g_shape_normal +
                      CursorTo(std::clamp(g_final_row, 1, std::max(g_lines, 1)) - 1) + Capability("ed");
  std::fflush(stdout);
  WriteAll(after.data(), after.size());
  if (g_have_termios) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_termios);
}

// --- output ---

TerminalGlyph TerminalConsole::GlyphAt(int row, int column) const {
  std::string_view left = column > 1 ? std::string_view(CellAt(row, column - 1).text) : std::string_view();
  std::string_view right = column < columns_ ? std::string_view(CellAt(row, column + 1).text) : std::string_view();
  return TerminalGlyphOf(CellAt(row, column).text, left, right, utf8_);
}

void TerminalConsole::Draw(int row, int column) {
  const Cell& cell = CellAt(row, column);
  // beyond a smaller terminal: dropped
  if (cell.text.size() == 1) {
    output_.Put(row - 1, column - 1, byte_glyphs_[static_cast<unsigned char>(cell.text[0])], cell.fg, cell.bg);
  } else {
    output_.Put(row - 1, column - 1, GlyphAt(row, column), cell.fg, cell.bg);
  }
  dirty_ = true;
}

void TerminalConsole::DrawAll() {
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) Draw(row, column);
  }
}

void TerminalConsole::Repaint() {
  output_.Take();  // frames not sent yet: everything is drawn again anyway
  output_.Forget();
  DrawAll();
  shown_shape_ = 0;
  dirty_ = true;
  Flush();
}

void TerminalConsole::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{" ", static_cast<unsigned char>(fg_), static_cast<unsigned char>(bg_)});
  // The terminal's cells beyond a screen that keeps its size after a resize stay as they are.
  if (rows_ == g_lines && columns_ == g_columns) {
    output_.PutEverywhere(byte_glyphs_[' '], fg_, bg_);
  } else {
    DrawAll();
  }
  row_ = column_ = 1;
}

void TerminalConsole::SetColours(int foreground, int background) {
  fg_ = foreground & 15;
  bg_ = background & 7;
}

void TerminalConsole::MoveCursor(int row, int column) {
  row_ = std::clamp(row, 1, rows_);
  column_ = std::clamp(column, 1, columns_);
  dirty_ = true;
}

void TerminalConsole::ShowCursor(bool visible) {
  cursor_visible_ = visible;
  dirty_ = true;
}

void TerminalConsole::SetCursorShape(int start, int stop) {
  // A few scan lines at the bottom (insert) show as an underline, a taller
  // cursor (overwrite) as a block.
  cursor_shape_ = stop - start + 1 <= 3 ? 4 : 2;
  dirty_ = true;
}

void TerminalConsole::Write(const std::string& text) {
  const int first = column_;
  bool unicode = false;
  for (size_t at = 0; at < text.size();) {
    const size_t length = UnitLength(text, at);
    if (column_ <= columns_) {
      Cell& cell = CellAt(row_, column_);
      cell.text.assign(text, at, length);
      cell.fg = static_cast<unsigned char>(fg_);
      cell.bg = static_cast<unsigned char>(bg_);
      unicode = unicode || length > 1;
    }
    at += length;
    ++column_;
  }
  const int last = std::min(column_ - 1, columns_);
  // A wide character beside the written cells may have gained or lost its
  // other half: its neighbours are drawn again with the cells, left to right.
  const int from = std::max(1, first - 1), to = std::min(columns_, last + 1);
  for (int column = from; column <= to; ++column) {
    if (column < first || column > last) {
      std::string_view edge = CellAt(row_, column).text;
      if (!unicode && edge.size() == 1) continue;
    }
    Draw(row_, column);
  }
  column_ = std::min(column_, columns_ + 1);
}

void TerminalConsole::LineEnd() {
  column_ = 1;
  if (row_ < rows_) {
    ++row_;
    return;
  }
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.insert(cells_.end(), static_cast<size_t>(columns_),
                Cell{" ", static_cast<unsigned char>(fg_), static_cast<unsigned char>(bg_)});
  DrawAll();
}

int TerminalConsole::ReadCell(int row, int column) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return ' ';
  std::string_view text = CellAt(row, column).text;
  if (text.size() == 1) return static_cast<unsigned char>(text[0]);
  return text.size() == 2 && text[1] == '\0' ? 0 : kUnicodeCell;
}

bool TerminalConsole::Silent() const {
  return !LookUpEnvironment("QUENDRIL_SILENT", EnvironmentRules::kVerbatim).empty();
}

// A terminal bell has no duration: the tone takes no time, and nothing
// waits for it to end.
void TerminalConsole::Tone(double, double) {
  EndFrame();  // the tone follows what was drawn before it
  Bell();
}

// The terminal's bell, else its visible bell, in order with the drawing; it
// goes out with the next frame at the latest, as the program waits next.
void TerminalConsole::Bell() {
  if (Silent()) return;
  std::string sound = Capability("bel");
  if (sound.empty()) sound = Capability("flash");
  output_.Append(sound);  // after the frames before it, sent with them
}

void TerminalConsole::Flush() {
  ComposeFrame();
  output_.Send();
}

// Frames wait for the next Flush unless they pile up: then what is there goes
// out, so that a long redraw reaches a slow line while it is composed.
void TerminalConsole::EndFrame() {
  static constexpr size_t kHeldBytes = 16384;
  ComposeFrame();
  if (output_.Pending() >= kHeldBytes) output_.Send();
}

// What changed since the last frame, added to what goes out next.
void TerminalConsole::ComposeFrame() {
  if (!dirty_) return;
  int visibility = 0;
  if (cursor_visible_) visibility = Usable(tigetstr("Ss")) || cursor_shape_ != 2 ? 1 : 2;
  int row = std::min(row_, g_lines);
  int column = std::min({column_, columns_, g_columns});
  output_.Compose(row - 1, column - 1, visibility);
  if (cursor_visible_ && cursor_shape_ != shown_shape_ && Usable(tigetstr("Ss"))) {
    const char* shape = tiparm(tigetstr("Ss"), cursor_shape_);
    if (shape != nullptr) output_.Append(shape);
    shown_shape_ = cursor_shape_;
  }
  dirty_ = false;
}

// --- input ---

void TerminalConsole::HandleSignals() {
  char bytes[64];
  bool woken = false;
  while (g_wake_pipe[0] >= 0 && read(g_wake_pipe[0], bytes, sizeof bytes) > 0) woken = true;
  if (!woken) return;
  // After a stop the cursor was shown behind the output's back: the repaint
  // below forgets what the terminal showed, its cursor included, so hiding
  // it again is sent.
  // A resize, or a continue after a stop: the terminal's size and modes may
  // have changed. The program's screen keeps its size; what fits is shown.
  int height = 0, width = 0;
  TerminalSize(height, width);
  if (height > 0 && width > 0 && (height != g_lines || width != g_columns)) {
    g_lines = height;
    g_columns = width;
    output_.SetSize(g_lines, g_columns);
  }
  if (g_have_program_termios) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_program_termios);
  if (g_mouse_on) WriteAll(kMouseOn, sizeof kMouseOn - 1);
  ComposeRestore();
  Repaint();
}

void TerminalConsole::ReadInput() {
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, 0);
    if (ready <= 0) return;
    if ((input.revents & POLLIN) == 0) OnRuntimeError(kErrDeviceIo);  // the terminal is gone
    char bytes[512];
    ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) OnRuntimeError(kErrDeviceIo);
    pending_.append(bytes, static_cast<size_t>(n));
    pending_since_ms_ = NowMs();
  }
}

std::string TerminalConsole::PollKey() {
  HandleSignals();
  ReadInput();
  while (!pending_.empty()) {
    bool final = NowMs() - pending_since_ms_ >= kEscapeWaitMs;
    InputEvent event = DecodeInput(pending_, utf8_, final, any_character_);
    if (event.kind == InputEvent::kIncomplete || event.length == 0) return {};
    pending_.erase(0, event.length);
    switch (event.kind) {
      case InputEvent::kKey: return event.key;
      case InputEvent::kMouse:
        mouse_.Apply(event.mouse);
        mouse_news_ = true;
        break;
      case InputEvent::kRepaint: Repaint(); break;
      default: break;
    }
  }
  return {};
}

void TerminalConsole::WaitForInput(int timeout_ms) {
  Flush();
  // Mouse reports that the last poll took in are news for the driver's
  // queries: give the caller one more pass before blocking.
  if (std::exchange(mouse_news_, false)) return;
  HandleSignals();
  ReadInput();
  if (!pending_.empty()) {
    if (DecodeInput(pending_, utf8_, false, any_character_).kind != InputEvent::kIncomplete) return;
    int left = static_cast<int>(kEscapeWaitMs - (NowMs() - pending_since_ms_));
    if (left <= 0) return;
    timeout_ms = timeout_ms < 0 ? left : std::min(timeout_ms, left);
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
  poll(fds, g_wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
}

bool TerminalHasMouse(std::string_view term, bool has_mouse_key) {
  return has_mouse_key && term.substr(0, 5) != "linux";
}

bool TerminalConsole::Enable() {
  const char* term = std::getenv("TERM");  // the one terminfo was read for, as in CheckTerminal
  if (!TerminalHasMouse(term != nullptr ? term : "", Usable(tigetstr("kmous")))) return false;
  mouse_.SetBounds(rows_, columns_);
  if (!g_mouse_on) {
    g_mouse_on = 1;
    output_.Send();
    WriteAll(kMouseOn, sizeof kMouseOn - 1);
  }
  return true;
}

}  // namespace quendril
