// The terminal console's one grid against a terminal: a whole run of the
// program on the TerminalConsole, its bytes fed to a terminal emulator
// (support/terminal_emulator.h). At every wait for a key, and at the end, the
// emulator shows what the grid says each cell sends, and the in-memory
// console, given the same calls, holds the same units and colours and shows
// the same picture.
#include "screen/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/store.h"
#include "program.h"
#include "support/fixture.h"
#include "support/memory_console.h"
#include "support/terminal_emulator.h"

// Last: term.h defines names such as `columns` and `lines` as macros.
#include <curses.h>
#include <term.h>

namespace quendril::testing {
namespace {

// Sets an environment variable while it lives; the old value comes back.
class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~Variable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// While it lives, standard input reads from a pipe that the test writes
// keys into, and standard output goes to a file that the test reads back;
// both descriptors come back at the end, also when the test fails.
class TerminalStandIn {
 public:
  TerminalStandIn() {
    std::fflush(stdout);
    saved_in_ = dup(STDIN_FILENO);
    saved_out_ = dup(STDOUT_FILENO);
    output_ = std::tmpfile();
    int keys[2] = {-1, -1};
    ok_ = saved_in_ >= 0 && saved_out_ >= 0 && output_ != nullptr && pipe(keys) == 0;
    if (!ok_) return;
    keys_ = keys[1];
    ok_ = dup2(keys[0], STDIN_FILENO) >= 0 && dup2(fileno(output_), STDOUT_FILENO) >= 0;
    close(keys[0]);
  }
  ~TerminalStandIn() {
    if (saved_in_ >= 0) dup2(saved_in_, STDIN_FILENO), close(saved_in_);
    if (saved_out_ >= 0) dup2(saved_out_, STDOUT_FILENO), close(saved_out_);
    if (keys_ >= 0) close(keys_);
    if (output_ != nullptr) std::fclose(output_);
  }
  TerminalStandIn(const TerminalStandIn&) = delete;
  TerminalStandIn& operator=(const TerminalStandIn&) = delete;
  bool ok() const { return ok_; }

  /// Whether every key written so far was read.
  bool KeysTaken() const {
    int unread = 0;
    return ioctl(STDIN_FILENO, FIONREAD, &unread) == 0 && unread == 0;
  }
  void Type(const std::string& bytes) const { (void)!write(keys_, bytes.data(), bytes.size()); }
  /// What the terminal was sent since the last call.
  std::string Sent() {
    std::string bytes;
    char chunk[4096];
    for (ssize_t n; (n = pread(fileno(output_), chunk, sizeof chunk, read_)) > 0; read_ += n)
      bytes.append(chunk, static_cast<size_t>(n));
    return bytes;
  }

 private:
  bool ok_ = false;
  int saved_in_ = -1, saved_out_ = -1, keys_ = -1;
  std::FILE* output_ = nullptr;
  off_t read_ = 0;
};

// Ends a run at the first difference, or when the program waits for a key
// after the last one: the test reports it once the terminal is its own again.
struct RunStopped {
  std::string why;
};

// What the emulated terminal should show for a cell of the grid.
Shown ShownFor(const SentCell& sent) {
  Shown shown;
  const SentGlyph& glyph = sent.Glyph();
  const CellLook& look = sent.Look();
  shown.text.assign(glyph.bytes, glyph.size);
  shown.alternate = glyph.alternate;
  shown.fg = look.fg;
  shown.bg = look.bg;
  shown.bold = look.bold;
  shown.reverse = look.reverse;
  return shown;
}

// The console the program runs on: every call goes to the terminal console
// and to an in-memory console; keys come from the terminal. At every wait
// for a key the three are compared, and the next step of keys is typed.
class BothConsoles : public Console {
 public:
  BothConsoles(TerminalConsole& terminal, MemoryConsole& memory, TerminalStandIn& stand_in, bool utf8,
               std::deque<std::string> steps)
      : terminal_(terminal),
        memory_(memory),
        stand_in_(stand_in),
        screen_(terminal.Rows(), terminal.Columns(), tigetflag("xenl") > 0),
        utf8_(utf8),
        steps_(std::move(steps)) {}

  int Rows() override { return terminal_.Rows(); }
  int Columns() override { return terminal_.Columns(); }
  void Clear() override { terminal_.Clear(), memory_.Clear(); }
  void SetColours(int foreground, int background) override {
    terminal_.SetColours(foreground, background), memory_.SetColours(foreground, background);
  }
  void MoveCursor(int row, int column) override { terminal_.MoveCursor(row, column), memory_.MoveCursor(row, column); }
  void ShowCursor(bool visible) override { terminal_.ShowCursor(visible), memory_.ShowCursor(visible); }
  void SetCursorShape(int start, int stop) override {
    terminal_.SetCursorShape(start, stop), memory_.SetCursorShape(start, stop);
  }
  void Write(const DisplayText& text) override { terminal_.Write(text), memory_.Write(text); }
  void LineEnd() override { terminal_.LineEnd(), memory_.LineEnd(); }
  int CursorRow() override { return terminal_.CursorRow(); }
  int CursorColumn() override { return terminal_.CursorColumn(); }
  int ReadCell(int row, int column) override {
    const int code = terminal_.ReadCell(row, column);
    if (code != memory_.ReadCell(row, column)) {
      throw RunStopped{"cell " + std::to_string(row) + "," + std::to_string(column) + " reads " + std::to_string(code) +
                       " on the terminal, " + std::to_string(memory_.ReadCell(row, column)) + " in memory"};
    }
    return code;
  }
  void Tone(double hertz, double ticks) override { terminal_.Tone(hertz, ticks); }
  void Bell() override { terminal_.Bell(); }
  void Flush() override { terminal_.Flush(); }
  void EndFrame() override { terminal_.EndFrame(); }
  Key PollKey() override { return terminal_.PollKey(); }
  void WaitForInput(int timeout_ms) override {
    Check();
    if (stand_in_.KeysTaken()) {
      if (steps_.empty()) throw RunStopped{"the program waited for a key after the last one"};
      stand_in_.Type(steps_.front());
      steps_.pop_front();
    }
    terminal_.WaitForInput(timeout_ms);
  }
  void AcceptAnyCharacter(bool on) override { terminal_.AcceptAnyCharacter(on); }

  /// Brings the emulator up to date and compares it with the grid, and the
  /// grid with the in-memory console; throws RunStopped at a difference.
  void Check() {
    terminal_.Flush();
    screen_.Feed(stand_in_.Sent());
    ++checks_;
    const TerminalGrid& grid = terminal_.Grid();
    for (int r = 0; r < grid.Rows(); ++r) {
      for (int c = 0; c < grid.Columns(); ++c) {
        const GridCell& cell = grid.At(r, c);
        const std::string where = "check " + std::to_string(checks_) + ", row " + std::to_string(r + 1) + " column " +
                                  std::to_string(c + 1) + ": ";
        if (!(screen_.At(r, c) == ShownFor(cell.sent))) {
          throw RunStopped{where + "the grid sends " + ::testing::PrintToString(ShownFor(cell.sent)) +
                           ", the terminal shows " + ::testing::PrintToString(screen_.At(r, c))};
        }
        const Cell& kept = memory_.At(r + 1, c + 1);
        if (std::string_view(kept.unit) != std::string_view(cell.unit) || kept.fg != cell.fg || kept.bg != cell.bg) {
          throw RunStopped{where + "the grid holds " + ::testing::PrintToString(std::string(cell.unit)) +
                           ", the in-memory console " + ::testing::PrintToString(std::string(kept.unit))};
        }
      }
      const std::string picture = memory_.Picture(r + 1, 1, r + 1, grid.Columns());
      if (utf8_ && screen_.Line(r) != picture) {
        throw RunStopped{"check " + std::to_string(checks_) + ", row " + std::to_string(r + 1) +
                         ": the terminal shows\n  " + screen_.Line(r) + "\nthe in-memory console's picture is\n  " +
                         picture};
      }
    }
  }
  int checks() const { return checks_; }
  size_t steps_left() const { return steps_.size(); }
  const Emulator& screen() const { return screen_; }

 private:
  TerminalConsole& terminal_;
  MemoryConsole& memory_;
  TerminalStandIn& stand_in_;
  Emulator screen_;
  bool utf8_;
  std::deque<std::string> steps_;
  int checks_ = 0;
};

class TerminalGridTest : public QuendrilTest {};

TEST_F(TerminalGridTest, TheGridIsWhatTheTerminalShowsThroughAWholeRun) {
  TempDir dir;
  // A password box, a title, a note and a key bar, a submenu, and labels
  // with letters beyond code page 437, combining marks (more than a cell
  // sends) and wide characters.
  dir.Write("MAIN.MNU",
            "*PAS=secret\n"
            "*TIT=Ünïcode 漢字 menus\n"
            "*EXI=Fin — 終わり\n"
            "*FKE 1=Date\n"
            "date\n"
            "*\\Files 文件\\List\n"
            "*NOT=Lists the files — 一覧\n"
            "ls\n"
            "*\\Files 文件\\Free space\n"
            "df\n"
            "*\\Today q\xCC\x83 ą\n"
            "*NOT=Shows the date\n"
            "date\n"
            "*\\Marks x\xCC\x81\xCC\x82\xCC\x83\xCC\x84\xCC\x86\xCC\x87\xCC\x88\xCC\x8A\n"
            "echo marks\n"
            "*\\Wide 漢字漢字漢字\n"
            "echo wide\n");
  const std::deque<std::string> steps = {
      "secret\r",  // the file's password
      " ",
      " ",
      " ",  // the status panel's three pages, then the header again
      "\x1b[B",
      "\x1b[A",  // the highlight down and up: the note line changes
      "\r",
      "\x1b[B",  // the submenu's window opens; its highlight moves
      "\x1b[D",  // the window closes
      "\x1b[B\x1b[B",
      "\x1b[B",
      "\r",  // the last selection: the run ends with the exit message
  };
  struct Kind {
    const char* term;
    const char* locale;
  } kinds[] = {{"xterm-256color", "C.UTF-8"}, {"linux", "C"}, {"vt100", "C.UTF-8"}};
  const std::string old_locale = std::setlocale(LC_CTYPE, nullptr);
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.term);
    if (std::setlocale(LC_CTYPE, kind.locale) == nullptr) {
      std::setlocale(LC_CTYPE, old_locale.c_str());
      if (std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true")
        FAIL() << "no locale " << kind.locale;
      GTEST_SKIP() << "THIS MACHINE HAS NO LOCALE " << kind.locale << ": the terminal's UTF-8 is not tested";
    }
    ResetModel();
    MemoryConsole memory;
    std::string stopped;
    int checks = 0;
    size_t steps_left = 0;
    {
      Variable term("TERM", kind.term), height("LINES", "25"), width("COLUMNS", "80"), locale("LC_ALL", kind.locale);
      TerminalStandIn stand_in;
      ASSERT_TRUE(stand_in.ok()) << "no pipe or file to stand in for the terminal";
      try {
        TerminalConsole terminal;
        BothConsoles both(terminal, memory, stand_in, std::string(kind.locale) != "C", steps);
        TheMachine().console = &both;
        RunProgram({"MAIN"});
        both.Check();
        checks = both.checks();
        steps_left = both.steps_left();
      } catch (const RunStopped& stop) {
        stopped = stop.why;
      }
      TheMachine().console = console_.get();
      if (cur_term != nullptr) del_curterm(cur_term);
    }
    std::setlocale(LC_CTYPE, old_locale.c_str());
    if (!stopped.empty()) {
      ADD_FAILURE() << stopped;
      continue;
    }
    EXPECT_GT(checks, 10) << "a check at every wait for a key";
    EXPECT_EQ(steps_left, 0u);
    EXPECT_NE(memory.Screen().find("Fin — 終わり"), std::string::npos) << memory.Screen();
  }
}

}  // namespace
}  // namespace quendril::testing
