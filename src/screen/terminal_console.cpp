// The terminal console's face: what the program writes goes into the one
// grid of cells and out through TerminalOutput, which sends only what
// changed; colours, the cursor, sound, keys and the mouse driver. Input is
// read from the terminal and decoded by DecodeInput, so that Escape answers
// at once and mouse reports are ours to parse. Taking the terminal over and
// giving it back is the session's (terminal_session.cpp).
#include "screen/terminal_console.h"

#include <poll.h>
#include <term.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "core/display_text.h"
#include "core/environment.h"
#include "core/error_trap.h"

namespace quendril {

namespace {

// How long the rest of an escape sequence may take to arrive before a lone
// ESC counts as the Escape key.
constexpr int kEscapeWaitMs = 25;

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

// --- output ---

namespace {

// A byte's prepared cell in another look.
SentCell WithLook(SentCell cell, std::uint32_t look) {
  cell.look = look & SentCell::kMostLook;
  return cell;
}

}  // namespace

TerminalGlyph TerminalConsole::GlyphAt(int row, int column) const {
  std::string_view left = column > 1 ? std::string_view(CellAt(row, column - 1).unit) : std::string_view();
  std::string_view right = column < columns_ ? std::string_view(CellAt(row, column + 1).unit) : std::string_view();
  return TerminalGlyphOf(CellAt(row, column).unit, left, right, utf8_);
}

SentCell TerminalConsole::PrepareByteGlyph(unsigned char byte) const {
  const char unit = static_cast<char>(byte);
  return SentCell(output_.Prepare(TerminalGlyphOf(std::string_view(&unit, 1), {}, {}, utf8_)));
}

GridCell TerminalConsole::BlankCell() const {
  return GridCell{CellUnit(" "), static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_),
                  WithLook(ByteGlyph(' '), LookOf(fg_, bg_))};
}

void TerminalConsole::Draw(int row, int column) {
  const GridCell& cell = CellAt(row, column);
  const std::uint32_t glyph =
      cell.unit.IsByte() ? ByteGlyph(cell.unit.Byte()).glyph : output_.Prepare(GlyphAt(row, column));
  grid_.SetSent(row - 1, column - 1, SentCell{glyph, LookOf(cell.fg, cell.bg)});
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
  output_.SetBlankLook(LookOf(fg_, bg_));
  grid_.Fill(BlankCell());
  row_ = column_ = 1;
}

void TerminalConsole::SetColours(int foreground, int background) {
  fg_ = foreground & 15;
  bg_ = background & 7;
}

void TerminalConsole::UseTerminalColours() {
  fg_ = kTerminalColours;
  bg_ = 0;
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

void TerminalConsole::Write(const DisplayText& shown) {
  const std::string& text = shown.Units();
  const int first = column_;
  bool unicode = false;
  // A code page 437 character sends what was prepared for its byte, in the
  // look of the colours: set here at once.
  const std::uint32_t look = LookOf(fg_, bg_);
  // Without a NUL every unit is one byte (the curtain, frames, most labels).
  if (text.find('\0') == std::string::npos) {
    const int count = std::min(static_cast<int>(text.size()), columns_ - column_ + 1);
    GridCell* cells = &CellAt(row_, std::min(column_, columns_));
    const auto fg = static_cast<unsigned char>(fg_), bg = static_cast<unsigned char>(bg_);
    bool changed = false;
    for (int i = 0; i < count; ++i) {
      const auto byte = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
      GridCell& cell = cells[i];
      cell.unit.assign(std::string_view(&text[static_cast<size_t>(i)], 1));
      cell.fg = fg;
      cell.bg = bg;
      const SentCell sent = WithLook(ByteGlyph(byte), look);
      changed = changed || !(cell.sent == sent);
      cell.sent = sent;
    }
    if (changed) grid_.MarkChanged(row_ - 1);
    column_ += static_cast<int>(text.size());
  } else {
    for (size_t at = 0; at < text.size();) {
      const size_t length = UnitLength(text, at);
      if (column_ <= columns_) {
        GridCell& cell = CellAt(row_, column_);
        cell.unit.assign(std::string_view(text).substr(at, length));
        cell.fg = static_cast<unsigned char>(fg_);
        cell.bg = static_cast<unsigned char>(bg_);
        if (cell.unit.IsByte()) {
          grid_.SetSent(row_ - 1, column_ - 1, WithLook(ByteGlyph(cell.unit.Byte()), look));
        } else {
          unicode = true;
        }
      }
      at += length;
      ++column_;
    }
  }
  dirty_ = true;
  const int last = std::min(column_ - 1, columns_);
  // A wide character beside the written cells may have gained or lost its
  // other half: its neighbours are drawn again with the cells, left to right.
  // Without one anywhere near, every cell is set already.
  const int from = std::max(1, first - 1), to = std::min(columns_, last + 1);
  const bool edges =
      (from < first && !CellAt(row_, from).unit.IsByte()) || (to > last && !CellAt(row_, to).unit.IsByte());
  if (unicode || edges) {
    for (int column = from; column <= to; ++column) {
      if ((column < first || column > last) && !unicode && CellAt(row_, column).unit.IsByte()) continue;
      Draw(row_, column);
    }
  }
  column_ = std::min(column_, columns_ + 1);
}

void TerminalConsole::LineEnd() {
  column_ = 1;
  if (row_ < rows_) {
    ++row_;
    return;
  }
  grid_.ScrollUp(BlankCell());
  DrawAll();
}

int TerminalConsole::ReadCell(int row, int column) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return ' ';
  return CellAt(row, column).unit.Code();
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
  std::string sound = CapabilityText("bel");
  if (sound.empty()) sound = CapabilityText("flash");
  output_.Append(sound);  // after the frames before it, sent with them
}

void TerminalConsole::Flush() {
  ComposeFrame(true);
  output_.Send();
}

// Frames wait for the next Flush unless they pile up: then what is there goes
// out, so that a long redraw reaches a slow line while it is composed.
void TerminalConsole::EndFrame() {
  static constexpr size_t kHeldBytes = 16384;
  ComposeFrame(false);
  if (output_.Pending() >= kHeldBytes) output_.Send();
}

// What changed since the last frame, added to what goes out next.
void TerminalConsole::ComposeFrame(bool place_cursor) {
  if (!dirty_ && !(place_cursor && cursor_unplaced_)) return;
  int visibility = 0;
  const char* shapes = cursor_shapes_;
  if (cursor_visible_) visibility = shapes != nullptr || cursor_shape_ != 2 ? 1 : 2;
  int row = std::min(row_, output_.Rows());
  int column = std::min({column_, columns_, output_.Columns()});
  output_.Compose(grid_, row - 1, column - 1, visibility, place_cursor);
  if (cursor_visible_ && cursor_shape_ != shown_shape_ && shapes != nullptr) {
    const char* shape = tiparm(shapes, cursor_shape_);
    if (shape != nullptr) output_.Append(shape);
    shown_shape_ = cursor_shape_;
  }
  dirty_ = false;
  cursor_unplaced_ = !place_cursor;
}

// --- input ---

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

Key TerminalConsole::PollKey() {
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
      case InputEvent::kWheel:
        // A notch is the key only where the menu file switched the mouse on:
        // a terminal that sends one anyway is not heard.
        if (MouseIsOn()) return event.key;
        break;
      case InputEvent::kRepaint: Repaint(); break;
      default: break;
    }
  }
  return {};
}

// A burst of resizes (a window dragged larger) is taken once, at its last
// size: after one, further ones are waited for while they keep coming
// within kSettleMs of each other, for at most kLongestSettleMs in all; only
// then does the grid change. A resize's signal interrupts the wait and is
// taken as one more of the burst. Only the wake descriptor is watched, so
// that keys wait in the input, in order.
bool TerminalConsole::TakeResize() {
  static constexpr int kSettleMs = 25;
  static constexpr int kLongestSettleMs = 250;
  HandleSignals();
  if (!resize_pending_) return false;
  const int wake = WakeDescriptor();
  const long long until = NowMs() + kLongestSettleMs;
  for (long long left = kSettleMs; wake >= 0 && left > 0; left = std::min<long long>(kSettleMs, until - NowMs())) {
    pollfd signal{wake, POLLIN, 0};
    const int ready = poll(&signal, 1, static_cast<int>(left));
    if (ready == 0 || (ready < 0 && errno != EINTR)) break;  // quiet: the burst is over
    HandleSignals();
  }
  resize_pending_ = false;
  FollowTerminalSize(pending_rows_, pending_columns_);
  return true;
}

void TerminalConsole::WaitForInput(int timeout_ms) {
  Flush();
  // Mouse reports that the last poll took in are news for the driver's
  // queries: give the caller one more pass before blocking.
  if (std::exchange(mouse_news_, false)) return;
  HandleSignals();
  if (resize_pending_) return;  // the caller takes the new size first
  ReadInput();
  if (!pending_.empty()) {
    if (DecodeInput(pending_, utf8_, false, any_character_).kind != InputEvent::kIncomplete) return;
    int left = static_cast<int>(kEscapeWaitMs - (NowMs() - pending_since_ms_));
    if (left <= 0) return;
    timeout_ms = timeout_ms < 0 ? left : std::min(timeout_ms, left);
  }
  const int wake = WakeDescriptor();
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
  poll(fds, wake >= 0 ? 2 : 1, timeout_ms);
}

bool TerminalHasMouse(std::string_view term, bool has_mouse_key) {
  return has_mouse_key && term.substr(0, 5) != "linux";
}

bool TerminalConsole::Enable() {
  const char* term = std::getenv("TERM");  // the one terminfo was read for, as in CheckTerminal
  if (!TerminalHasMouse(term != nullptr ? term : "", StringCapability("kmous") != nullptr)) return false;
  mouse_.SetBounds(rows_, columns_);
  SwitchMouseOn();
  return true;
}

}  // namespace quendril
