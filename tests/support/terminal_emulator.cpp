// The terminal emulator of the output tests.
#include "support/terminal_emulator.h"

#include <utf8proc.h>

#include <algorithm>

#include "core/display_text.h"

namespace quendril::testing {

namespace {

// The bytes of the first character of a UTF-8 text: its lead byte and the
// continuation bytes after it.
size_t FirstCharacterSize(const std::string& text) {
  // The first byte counts whatever it is, so only an empty text gives 0. For an "e" with a
  // combining mark the result is 1, because the mark's lead byte is not a continuation byte.
  size_t n = text.empty() ? 0 : 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

void PrintTo(const Shown& s, std::ostream* os) {
  *os << "\"" << s.text << "\"" << (s.alternate ? " alternate" : "") << " fg " << s.fg << " bg " << s.bg
      << (s.bold ? " bold" : "") << (s.reverse ? " reverse" : "");
}

// late_wrap decides what filling the last column does: true holds the wrap back until another
// character is printed, false wraps at once.
Emulator::Emulator(int height, int width, bool late_wrap) : rows_(height), columns_(width), late_wrap_(late_wrap) {
  cells_.assign(static_cast<size_t>(height * width), Shown{});
}

std::string Emulator::Line(int r) const {
  std::string line;
  for (int c = 0; c < columns_; ++c) line += At(r, c).text;
  return line;
}

// Escape sequences go to Escape, which returns the index to go on from; control bytes act on the
// cursor or the character set, and the rest is printed. No partial bytes are kept between calls,
// so a sequence or a UTF-8 character must arrive whole in one call.
void Emulator::Feed(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      i = Escape(bytes, i + 1);
    } else if (c == '\r') {
      // Return and backspace cancel a held-back wrap; a line feed leaves it standing.
      column = 0, pending_ = false, ++i;
    } else if (c == '\b') {
      column = std::max(0, column - 1), pending_ = false, ++i;
    } else if (c == '\n') {
      Down(), ++i;
    } else if (c == 0x0e || c == 0x0f) {
      // 0x0e selects G1 and 0x0f goes back to G0; Print then asks the selected set whether it
      // draws lines.
      shifted_ = c == 0x0e, ++i;
    } else if (c < 0x20) {
      ++i;
    } else {
      size_t size = 1;
      char32_t code = c;
      if (c >= 0x80) {
        code = DecodeUtf8(bytes, i, size);
        // A byte above 127 that starts no UTF-8 sequence (ansi's line drawing) stands alone.
        if (code == kNotUtf8 || code == kUtf8Incomplete) code = c, size = 1;
      }
      // A single byte takes one column without asking utf8proc, so a lone high byte is not
      // measured as the code point of the same number.
      const int width = size == 1 ? 1 : utf8proc_charwidth(static_cast<utf8proc_int32_t>(code));
      if (width == 0 && last_cell_ != nullptr) {  // a combining mark joins the character before it
        last_cell_->text += bytes.substr(i, size);
        // last_ gathers the marks too, which is why the repeat function cuts it back to its first
        // character.
        last_ += bytes.substr(i, size);
      } else {
        Print(bytes.substr(i, size), width == 2);
      }
      i += size;
    }
  }
}

void Emulator::Down() {
  if (row < rows_ - 1) {
    ++row;
    return;
  }
  // On the bottom row the screen scrolls and row stays. The new row gets default cells, not the
  // pen's colours.
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.insert(cells_.end(), static_cast<size_t>(columns_), Shown{});
  ++scrolled;
}

void Emulator::Print(const std::string& text, bool wide) {
  // A wrap held back at the last column happens now. On 80 columns the 80th character leaves
  // column at 79, and the 81st starts the next row.
  if (pending_ && margins_) {
    column = 0, pending_ = false;
    Down();
  }
  Shown& cell = Cell(row, column);
  // The pen overwrites the whole cell, so the text and the character set must be filled in after
  // it.
  cell = pen_;
  cell.text = text;
  cell.alternate = shifted_ ? g1_graphics_ : g0_graphics_;
  last_ = text;
  last_cell_ = &cell;
  // The right half has empty text, so that Line shows a wide character once.
  if (wide && column < columns_ - 1) {
    Shown& half = Cell(row, ++column);
    half = pen_;
    half.text = "";
  }
  // With margins off and the last column reached, no branch applies: the cursor stays and the next
  // character overwrites the cell.
  if (column < columns_ - 1) {
    ++column;
  } else if (margins_ && late_wrap_) {
    pending_ = true;
  } else if (margins_) {
    column = 0;
    Down();
  }
}

// Takes the index just after the ESC byte and returns the index after the sequence. That may lie
// past the end when the bytes run out, which ends Feed's loop.
size_t Emulator::Escape(const std::string& b, size_t i) {
  if (i >= b.size()) return i;
  if (b[i] == '(' || b[i] == ')') {
    bool graphics = i + 1 < b.size() && b[i + 1] == '0';
    (b[i] == '(' ? g0_graphics_ : g1_graphics_) = graphics;
    return i + 2;
  }
  if (b[i] != '[') return i + 1;
  ++i;
  bool private_mode = i < b.size() && (b[i] == '?' || b[i] == '>');
  if (private_mode) ++i;
  std::vector<int> p;
  // -1 marks a parameter left out, so that arg can supply the default: "5;;7" gives 5, -1, 7.
  int value = -1;
  while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) {
    if (b[i] == ';') {
      p.push_back(value);
      value = -1;
    } else {
      value = (value < 0 ? 0 : value * 10) + (b[i] - '0');
    }
    ++i;
  }
  // The last parameter has no semicolon after it. Pushing it even when missing means p is never
  // empty, so a bare ESC [ m still acts as a reset.
  p.push_back(value);
  // Intermediate bytes (the space of a cursor shape, ESC [ 2 SP q) make
  // another function: nothing the screen shows.
  bool intermediate = false;
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) intermediate = true, ++i;
  char final = i < b.size() ? b[i] : '\0';
  if (intermediate) return i + 1;
  auto arg = [&](size_t k, int fallback) { return k < p.size() && p[k] >= 0 ? p[k] : fallback; };
  // Only SGR and mode changes leave a held-back wrap standing; any other final byte drops it.
  pending_ = pending_ && (final == 'm' || final == 'h' || final == 'l');
  switch (final) {
    // Parameters count from 1 but row and column from 0: ESC [ 5;10 H goes to row 4, column 9.
    case 'H': case 'f': row = arg(0, 1) - 1, column = arg(1, 1) - 1; break;
    case 'd': row = arg(0, 1) - 1; break;
    case 'G': column = arg(0, 1) - 1; break;
    case 'C': column += arg(0, 1); break;
    case 'D': column -= arg(0, 1); break;
    case 'A': row -= arg(0, 1); break;
    case 'B': row += arg(0, 1); break;
    case 'b': {
      // Terminals repeat the last character without its combining marks
      // (xterm keeps only the base character), so a glyph with marks must
      // never be sent as a repeat.
      std::string repeated = last_.substr(0, FirstCharacterSize(last_));
      for (int n = arg(0, 1); n > 0; --n) Print(repeated), last_cell_->text = repeated;
      break;
    }
    case 'J':
      // Erased cells take the pen's colours, but not its bold or reverse.
      for (Shown& cell : cells_) cell = Shown{" ", false, pen_.fg, pen_.bg};
      break;
    case 'h': case 'l':
      if (private_mode && arg(0, 0) == 7) margins_ = final == 'h';
      break;
    case 'm':
      for (size_t k = 0; k < p.size(); ++k) {
        int a = p[k] < 0 ? 0 : p[k];
        // Once SGR 10 or 11 has been seen, a reset also returns G0 to plain characters. Before
        // that, a set chosen with ESC ( outlives the reset.
        if (a == 0) pen_ = Shown{}, g0_graphics_ = g0_graphics_ && !ansi_acs_;
        else if (a == 1) pen_.bold = true;
        else if (a == 7) pen_.reverse = true;
        else if (a == 10) g0_graphics_ = false, ansi_acs_ = true;
        else if (a == 11) g0_graphics_ = true, ansi_acs_ = true;
        else if (a >= 30 && a <= 37) pen_.fg = a - 30;
        else if (a >= 40 && a <= 47) pen_.bg = a - 40;
        else if (a >= 90 && a <= 97) pen_.fg = a - 90 + 8;
        else if (a == 39) pen_.fg = -1;
        else if (a == 49) pen_.bg = -1;
      }
      break;
    default: break;
  }
  // Moves may overshoot the screen; the clamp keeps the index that Cell computes in range.
  row = std::clamp(row, 0, rows_ - 1);
  column = std::clamp(column, 0, columns_ - 1);
  return i + 1;
}

}  // namespace quendril::testing
