// The terminal console's output layer: a record of what the terminal shows,
// and for each update only the cells of the console's grid that differ,
// reached by the cheapest cursor move the terminal offers, runs of one
// character sent with `rep`, attributes and colours changed only where they
// differ; the colours' numbers, and the terminfo and write helpers.
#include "screen/terminal_output.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace quendril {

namespace {

// tputs writes one character at a time through a plain function: this is
// where it goes, so that padding ($<5>) is turned into what the terminal
// needs, as curses would send it.
std::string* g_sink = nullptr;

int ToSink(int c) {
  g_sink->push_back(static_cast<char>(c));
  return c;
}

// PC colours and terminfo's (ANSI) colours order red and blue the other
// way: one table takes each order to the other.
int SwapRedAndBlue(int colour) {
  static const int kOtherOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kOtherOrder[colour & 7] | (colour & 8);
}

}  // namespace

int TerminfoColourOf(int pc_colour) { return SwapRedAndBlue(pc_colour); }

TerminalStyle StyleFor(int foreground, int background, ColourMode mode) {
  foreground &= 15;
  background &= 7;
  TerminalStyle style;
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
    case ColourMode::kSixteen: style.pair = background * 16 + foreground + 1; break;
  }
  return style;
}

bool CapabilityIsPresent(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

const char* StringCapability(const char* name) {
  const char* text = tigetstr(name);
  return CapabilityIsPresent(text) ? text : nullptr;
}

std::string ExpandPadding(const char* text) {
  std::string result;
  if (text == nullptr) return result;
  std::string* saved = g_sink;
  g_sink = &result;
  tputs(text, 1, ToSink);
  g_sink = saved;
  return result;
}

std::string CapabilityText(const char* name) { return ExpandPadding(StringCapability(name)); }

void WriteToTerminal(std::string_view bytes) {
  const char* text = bytes.data();
  size_t length = bytes.size();
  while (length > 0) {
    ssize_t n = write(STDOUT_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

namespace {

bool Flag(const char* name) { return tigetflag(name) > 0; }

// The forms that almost every terminal's entry uses for its moves and its
// repeat, as terminfo writes them; tiparm gives the same bytes for them, at
// a hundred times the cost.
struct CommonForm {
  const char* capability;
  char final;
  int parameters;  // 1: a; 2: a;b
  int add;         // %i: 1 added to each parameter
};
constexpr CommonForm kCommonForms[] = {
    {"\x1b[%i%p1%d;%p2%dH", 'H', 2, 1}, {"\x1b[%i%p1%dd", 'd', 1, 1}, {"\x1b[%i%p1%dG", 'G', 1, 1},
    {"\x1b[%p1%dC", 'C', 1, 0},         {"\x1b[%p1%dD", 'D', 1, 0},   {"\x1b[%p1%dA", 'A', 1, 0},
    {"\x1b[%p1%dB", 'B', 1, 0},
};
constexpr int kRepeatForm = std::size(kCommonForms);  // the repeat's form: its character, then the count
constexpr int kNoCommonForm = -1;

// Which common form `capability` is written in; kNoCommonForm for any other.
int CommonFormOf(const char* capability) {
  if (capability == nullptr) return kNoCommonForm;
  if (std::strcmp(capability, "%p1%c\x1b[%p2%{1}%-%db") == 0) return kRepeatForm;
  for (int form = 0; form < kRepeatForm; ++form) {
    if (std::strcmp(capability, kCommonForms[form].capability) == 0) return form;
  }
  return kNoCommonForm;
}

// Formats `a` and `b` in common form `form`; false where tiparm must (a
// repeat of the character 0 or above 255).
bool FormatInForm(int form, int a, int b, std::string& text) {
  auto number = [&text](int value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
  };
  if (form == kRepeatForm) {
    if (a <= 0 || a > 255) return false;  // %c of 0 is no character
    text.clear();
    text.push_back(static_cast<char>(a));
    text += "\x1b[";
    number(b - 1);
    text.push_back('b');
    return true;
  }
  const CommonForm& common = kCommonForms[form];
  text = "\x1b[";
  number(a + common.add);
  if (common.parameters == 2) {
    text.push_back(';');
    number(b + common.add);
  }
  text.push_back(common.final);
  return true;
}

}  // namespace

bool FormatCommonForm(const char* capability, int a, int b, std::string& text) {
  const int form = CommonFormOf(capability);
  return form != kNoCommonForm && FormatInForm(form, a, b, text);
}

namespace {

// What tiparm makes of `capability`, padding expanded; empty without it.
std::string FormatByTiparm(const char* capability, int a, int b) {
  return capability == nullptr ? std::string() : ExpandPadding(tiparm(capability, a, b));
}

std::string Format(const char* capability, int a, int b = 0) {
  std::string text;
  if (FormatCommonForm(capability, a, b, text)) return text;
  return FormatByTiparm(capability, a, b);
}

// A `rep` that sends its character first and then a count that does not
// depend on it: the character can then be any glyph, one byte or several.
bool RepeatsAnyGlyph(const char* rep) {
  if (rep == nullptr) return false;
  for (int count : {2, 9, 80}) {
    std::string a = Format(rep, 'A', count), b = Format(rep, 'B', count);
    if (a.size() < 2 || a[0] != 'A' || b[0] != 'B' || a.compare(1, std::string::npos, b, 1) != 0) return false;
  }
  return true;
}

// The ASCII character shown for a line-drawing letter that the terminal
// lacks, as curses shows it.
char AsciiStandIn(char letter) {
  switch (letter) {
    case 'x': return '|';
    case 'q': return '-';
    case 'a': return ':';
    case 'h': case '0': case 'g': case 'i': return '#';
    case '~': return 'o';
    case 'f': return '\'';
    case 'z': case '+': return '>';
    case 'y': case ',': return '<';
    case '{': return '*';
    case '}': return 'f';
    case '-': return '^';
    case '.': return 'v';
    default: return '+';  // corners, tees, the cross, the diamond
  }
}

}  // namespace

TerminalOutput::KnownForm TerminalOutput::FormOf(const char* capability) const {
  for (const KnownForm& known : forms_) {
    if (known.capability == capability && capability != nullptr) return known;
  }
  KnownForm known{capability, CommonFormOf(capability), false};
  // One that reads a static variable (%gA) gives other bytes at another time.
  for (const char* at = capability; at != nullptr && (at = std::strstr(at, "%g")) != nullptr; at += 2) {
    known.readsStatic = known.readsStatic || (at[2] >= 'A' && at[2] <= 'Z');
  }
  forms_[next_form_++ % forms_.size()] = known;
  return known;
}

// A capability's text for its parameters, formatted once. One that reads
// a static variable (%g with A to Z) may give another text each time and
// is formatted at each use.
std::string TerminalOutput::Parameterised(const char* capability, int a, int b) const {
  const auto key = reinterpret_cast<std::uintptr_t>(capability);
  Formatted& slot =
      formatted_[(key * 31 + static_cast<unsigned>(a) * 131 + static_cast<unsigned>(b)) % formatted_.size()];
  if (slot.capability == capability && slot.a == a && slot.b == b && capability != nullptr) return slot.text;
  slot.capability = nullptr;
  // What each capability is written in is found once, not at each number formatted.
  const KnownForm known = FormOf(capability);
  if (known.form == kNoCommonForm || !FormatInForm(known.form, a, b, slot.text)) {
    slot.text = FormatByTiparm(capability, a, b);
  }
  if (!known.readsStatic) slot.capability = capability, slot.a = a, slot.b = b;
  return slot.text;
}

void TerminalOutput::Start(ColourMode mode) {
  mode_ = mode;
  formatted_.fill(Formatted{});  // the capabilities are another terminal's now
  forms_.fill(KnownForm{});
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int background = 0; background < 8; ++background)
      looks_[foreground][background] = static_cast<std::uint16_t>(LookNumber(LookOf(foreground, background)));
  }
  clear_ = CapabilityText("clear");
  sgr0_ = CapabilityText("sgr0");
  bold_ = CapabilityText("bold");
  reverse_ = CapabilityText("rev");
  orig_pair_ = CapabilityText("op");
  smacs_ = CapabilityText("smacs");
  rmacs_ = CapabilityText("rmacs");
  civis_ = CapabilityText("civis");
  cnorm_ = CapabilityText("cnorm");
  cvvis_ = CapabilityText("cvvis");
  smam_ = CapabilityText("smam");
  rmam_ = CapabilityText("rmam");
  cub1_ = CapabilityText("cub1");
  // Down by a line feed only where it cannot scroll or return: the drawing
  // never goes down from the bottom row, and output has no newline mapping.
  cud1_ = CapabilityText("cud1");
  cuu1_ = CapabilityText("cuu1");
  cud_ = StringCapability("cud");
  cuu_ = StringCapability("cuu");
  cuf1_ = CapabilityText("cuf1");
  home_ = CapabilityText("home");
  cr_ = CapabilityText("cr");
  cup_ = StringCapability("cup");
  hpa_ = StringCapability("hpa");
  vpa_ = StringCapability("vpa");
  cuf_ = StringCapability("cuf");
  cub_ = StringCapability("cub");
  setaf_ = StringCapability("setaf");
  setab_ = StringCapability("setab");
  setf_ = StringCapability("setf");
  setb_ = StringCapability("setb");
  rep_ = StringCapability("rep");
  if (!RepeatsAnyGlyph(rep_)) rep_ = nullptr;
  auto_margins_ = Flag("am");
  late_wrap_ = Flag("xenl");
  move_with_attributes_ = Flag("msgr");
  background_erase_ = Flag("bce");
  sgr0_ends_alternate_ = !rmacs_.empty() && sgr0_.find(rmacs_) != std::string::npos;
  // acsc pairs a line-drawing letter with the byte the terminal shows it
  // by in its alternate set; a letter it does not list gets its stand-in.
  for (int letter = 0; letter < 128; ++letter) {
    line_drawing_[letter] = AsciiStandIn(static_cast<char>(letter));
    line_drawing_alternate_[letter] = false;
  }
  const char* acsc = StringCapability("acsc");
  for (size_t i = 0; acsc != nullptr && acsc[i] != '\0' && acsc[i + 1] != '\0'; i += 2) {
    auto letter = static_cast<unsigned char>(acsc[i]);
    if (letter >= 128) continue;
    line_drawing_[letter] = acsc[i + 1];
    line_drawing_alternate_[letter] = true;
  }
  Forget();
}

void TerminalOutput::SetSize(int height, int width) {
  rows_ = std::max(height, 0);
  columns_ = std::max(width, 0);
  shown_.assign(static_cast<size_t>(rows_ * columns_), SentCell{});
  row_changed_.assign(static_cast<size_t>(rows_), 1);
  Forget();
}

void TerminalOutput::Forget() {
  known_ = false;
  pen_known_ = false;
  cursor_row_ = cursor_column_ = -1;
  visibility_ = -1;
  std::fill(row_changed_.begin(), row_changed_.end(), 1);
}

CellLook TerminalOutput::LookOf(int foreground, int background) const {
  TerminalStyle style = StyleFor(foreground, background, mode_);
  CellLook look;
  look.bold = style.bold;
  look.reverse = style.reverse;
  if (mode_ == ColourMode::kSixteen) {
    look.fg = static_cast<std::int8_t>(TerminfoColourOf(foreground & 15));
    look.bg = static_cast<std::int8_t>(TerminfoColourOf(background & 7));
  } else if (mode_ == ColourMode::kEight && style.pair != 0) {
    look.fg = static_cast<std::int8_t>(TerminfoColourOf(foreground & 7));
    look.bg = static_cast<std::int8_t>(TerminfoColourOf(background & 7));
  }
  return look;
}

std::uint32_t TerminalOutput::Prepare(const TerminalGlyph& glyph) const { return GlyphNumber(PrepareGlyph(glyph)); }

SentGlyph TerminalOutput::PrepareGlyph(const TerminalGlyph& glyph) const {
  SentGlyph sent;
  sent.width = static_cast<std::uint8_t>(std::clamp(glyph.width, 0, 2));
  if (glyph.acs && !glyph.text.empty()) {
    auto letter = static_cast<unsigned char>(glyph.text[0]) & 127;
    sent.bytes[0] = line_drawing_[letter];
    sent.alternate = line_drawing_alternate_[letter];
    return sent;
  }
  // The character and the marks that fit, cut at a character's start.
  size_t size = std::min(glyph.text.size(), sizeof sent.bytes);
  while (size < glyph.text.size() && size > 0 && (static_cast<unsigned char>(glyph.text[size]) & 0xC0) == 0x80) --size;
  std::copy_n(glyph.text.data(), size, sent.bytes);
  sent.size = static_cast<std::uint8_t>(size);
  if (size == 0 && sent.width > 0) sent.bytes[0] = ' ', sent.size = 1;
  return sent;
}

// --- attributes ---

namespace {

// Whether `text` ends with a select-graphic-rendition sequence, ESC [ n;n m;
// `parameters` is then where its parameters start.
bool EndsWithRendition(std::string_view text, size_t& parameters) {
  if (text.size() < 3 || text.back() != 'm') return false;
  size_t at = text.size() - 1;
  while (at > 0 && (std::isdigit(static_cast<unsigned char>(text[at - 1])) != 0 || text[at - 1] == ';')) --at;
  if (at < 2 || text[at - 1] != '[' || text[at - 2] != '\x1b') return false;
  parameters = at;
  return true;
}

}  // namespace

// Adds a change of attributes. One that follows another SGR sequence is
// merged into it: ESC [ 30 m ESC [ 47 m goes out as ESC [ 30;47 m.
void TerminalOutput::AddRendition(const std::string& sequence) {
  size_t parameters = 0;
  if (rendition_end_ == out_.size() && EndsWithRendition(sequence, parameters) && parameters == 2) {
    size_t before = 0;
    EndsWithRendition(out_, before);
    out_.pop_back();
    if (before == out_.size()) out_ += '0';  // ESC [ m: the empty parameter is 0
    out_ += ';';
    out_.append(sequence, 2, sequence.size() - 3);
    if (sequence.size() == 3) out_ += '0';
    out_ += 'm';
  } else {
    out_ += sequence;
  }
  if (EndsWithRendition(sequence, parameters)) rendition_end_ = out_.size();
}

void TerminalOutput::ResetPen() {
  AddRendition(sgr0_);
  pen_ = Pen{};
  pen_.alternate = sgr0_ends_alternate_ ? 0 : -1;
  pen_known_ = true;
}

void TerminalOutput::SetPen(const SentCell& cell) {
  const CellLook& want = cell.Look();
  bool to_default = (want.fg < 0 && pen_.look.fg >= 0) || (want.bg < 0 && pen_.look.bg >= 0);
  // Bold and reverse video are switched off only by resetting everything.
  if (!pen_known_ || (pen_.look.bold && !want.bold) || (pen_.look.reverse && !want.reverse) ||
      (to_default && orig_pair_.empty())) {
    ResetPen();
  }
  if (want.bold && !pen_.look.bold) AddRendition(bold_);
  if (want.reverse && !pen_.look.reverse) AddRendition(reverse_);
  pen_.look.bold = want.bold;
  pen_.look.reverse = want.reverse;
  if ((want.fg < 0 && pen_.look.fg >= 0) || (want.bg < 0 && pen_.look.bg >= 0)) {
    AddRendition(orig_pair_);
    pen_.look.fg = pen_.look.bg = -1;
  }
  if (want.fg >= 0 && want.fg != pen_.look.fg) {
    AddRendition(setaf_ != nullptr ? Parameterised(setaf_, want.fg) : Parameterised(setf_, SwapRedAndBlue(want.fg)));
    pen_.look.fg = want.fg;
  }
  if (want.bg >= 0 && want.bg != pen_.look.bg) {
    AddRendition(setab_ != nullptr ? Parameterised(setab_, want.bg) : Parameterised(setb_, SwapRedAndBlue(want.bg)));
    pen_.look.bg = want.bg;
  }
  pen_.number = cell.look;  // the pen looks as the cell now
  int alternate = cell.Glyph().alternate ? 1 : 0;
  if (cell.width == 0) return;  // sends nothing
  if (pen_.alternate != alternate) {
    out_ += alternate ? smacs_ : rmacs_;
    pen_.alternate = alternate;
  }
}

// --- cursor ---

// The shortest way along the cursor's row from `from` to `column`; false
// when the terminal has none.
bool TerminalOutput::Across(int from, int column, std::string& best) const {
  best.clear();
  if (from == column) return true;
  bool found = false;
  auto consider = [&](std::string candidate) {
    if (candidate.empty() || (found && candidate.size() >= best.size())) return;
    best = std::move(candidate);
    found = true;
  };
  int distance = column - from;
  if (hpa_ != nullptr) consider(Parameterised(hpa_, column));
  if (distance > 0) {
    if (cuf_ != nullptr) consider(Parameterised(cuf_, distance));
    if (!cuf1_.empty() && distance <= 4) {
      std::string steps;
      for (int i = 0; i < distance; ++i) steps += cuf1_;
      consider(steps);
    }
  } else {
    if (cub_ != nullptr) consider(Parameterised(cub_, -distance));
    if (!cub1_.empty() && -distance <= 8) {
      std::string steps;
      for (int i = 0; i < -distance; ++i) steps += cub1_;
      consider(steps);
    }
    if (!cr_.empty()) {
      if (column == 0) consider(cr_);
      else if (cuf_ != nullptr) consider(cr_ + Parameterised(cuf_, column));
    }
  }
  return found;
}

std::string TerminalOutput::CheapestMove(int row, int column) const {
  std::string best = row == 0 && column == 0 && !home_.empty() ? home_ : Parameterised(cup_, row, column);
  auto consider = [&best](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  // To the start of a row, wherever the cursor is (a row written to its
  // last column leaves it unknown): a carriage return and the row.
  if (column == 0 && vpa_ != nullptr && !cr_.empty()) consider(cr_ + Parameterised(vpa_, row));
  if (cursor_row_ < 0 || cursor_column_ < 0) return best;
  std::string across;
  if (row == cursor_row_) {
    if (Across(cursor_column_, column, across)) consider(across);
    return best;
  }
  // A move to the row (absolute, or a few steps up or down, which keep the
  // column), then along it.
  const bool along = Across(cursor_column_, column, across);
  auto then_along = [&](const std::string& vertical) {
    if (!vertical.empty() && along) consider(vertical + across);
  };
  if (vpa_ != nullptr) then_along(Parameterised(vpa_, row));
  const int steps = row - cursor_row_;
  const std::string& step = steps > 0 ? cud1_ : cuu1_;
  if (!step.empty() && std::abs(steps) <= 4) {
    std::string repeated;
    for (int i = 0; i < std::abs(steps); ++i) repeated += step;
    then_along(repeated);
  }
  if (const char* many = steps > 0 ? cud_ : cuu_; many != nullptr) then_along(Parameterised(many, std::abs(steps)));
  return best;
}

// Moving right over cells that already show what is wanted, in the current
// attributes: sending them again may cost less than a cursor move.
bool TerminalOutput::RewriteGap(int row, int column, size_t move_bytes) {
  if (row != cursor_row_ || cursor_column_ < 0 || column <= cursor_column_ || !pen_known_) return false;
  size_t bytes = 0;
  for (int c = cursor_column_; c < column; ++c) {
    const SentCell& cell = Shown(row, c);
    if (!(cell == Wanted(row, c)) || !(cell.Look() == pen_.look) || cell.width != 1 ||
        (cell.Glyph().alternate ? 1 : 0) != pen_.alternate) {
      return false;
    }
    bytes += cell.Glyph().size;
  }
  if (bytes >= move_bytes) return false;
  for (int c = cursor_column_; c < column; ++c) {
    const SentGlyph& glyph = Shown(row, c).Glyph();
    out_.append(glyph.bytes, glyph.size);
  }
  cursor_column_ = column;
  return true;
}

void TerminalOutput::MoveTo(int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  bool plain = pen_known_ && pen_.look == CellLook{};
  if (!move_with_attributes_ && !plain) ResetPen();
  const std::string move = CheapestMove(row, column);
  if (RewriteGap(row, column, move.size())) return;
  out_ += move;
  cursor_row_ = row;
  cursor_column_ = column;
}

// --- cells ---

void TerminalOutput::EmitRun(const SentGlyph& glyph, int count) {
  std::string repeat;
  // Only a glyph of one character is repeated: terminals repeat the base
  // character of one with combining marks and drop the marks.
  bool one_character = std::count_if(glyph.bytes, glyph.bytes + glyph.size,
                                     [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; }) == 1;
  if (rep_ != nullptr && count > 1 && glyph.width == 1 && one_character) {
    repeat = Parameterised(rep_, 'A', count).substr(1);
  }
  if (!repeat.empty() && glyph.size + repeat.size() < static_cast<size_t>(count) * glyph.size) {
    out_.append(glyph.bytes, glyph.size);
    out_ += repeat;
  } else {
    for (int i = 0; i < count; ++i) out_.append(glyph.bytes, glyph.size);
  }
}

void TerminalOutput::ClearScreen() {
  ResetPen();
  out_ += CapabilityText("enacs");
  // A terminal that erases in the current background clears straight to
  // the program's blank, so its blank cells need not be sent one by one.
  const SentCell blank(0, background_erase_ ? blank_look_ : 0);
  if (blank.look != 0) SetPen(blank);
  out_ += clear_.empty() ? Parameterised(cup_, 0, 0) + CapabilityText("ed") : clear_;
  std::fill(shown_.begin(), shown_.end(), blank);
  std::fill(row_changed_.begin(), row_changed_.end(), 1);
  cursor_row_ = cursor_column_ = 0;
  known_ = true;
}

// The cells the grid wants in `row`, into wanted_ (Wanted for each).
void TerminalOutput::ReadWantedRow(int row) {
  if (row == wanted_row_) return;  // read already in this Compose
  wanted_row_ = row;
  wanted_.resize(static_cast<size_t>(columns_));
  const int from_grid = row < grid_->Rows() ? std::min(columns_, grid_->Columns()) : 0;
  const GridCell* cells = from_grid > 0 ? &grid_->At(row, 0) : nullptr;
  SentCell* want = wanted_.data();
  for (int c = 0; c < from_grid; ++c) want[c] = cells[c].sent;
  std::fill(wanted_.begin() + from_grid, wanted_.end(), SentCell{});
  SentCell& last = wanted_.back();
  if (columns_ > 0 && last.width == 2) last = SentCell(0, last.look);
}

// Whether a cell of `row` differs from what is shown.
bool TerminalOutput::RowDiffers(int row) {
  ReadWantedRow(row);
  const SentCell* shown = &Shown(row, 0);
  for (int c = 0; c < columns_; ++c) {
    if (!(wanted_[static_cast<size_t>(c)] == shown[c])) return true;
  }
  return false;
}

namespace {

// The first of the cells `from` to `to` - 1 where `a` and `b` differ, or
// `to`; two cells a step, compared as one 64-bit number.
int FirstDifferingCell(const SentCell* a, const SentCell* b, int from, int to) {
  for (; from + 2 <= to; from += 2) {
    std::uint64_t x, y;
    std::memcpy(&x, a + from, sizeof x);
    std::memcpy(&y, b + from, sizeof y);
    if (x != y) return a[from] == b[from] ? from + 1 : from;
  }
  return from < to && a[from] == b[from] ? to : from;
}

// The end of the run of cells equal to `cell` from `from` on, at most `to`;
// two cells a step.
int RunEnd(const SentCell* cells, int from, int to, SentCell cell) {
  SentCell pair[2] = {cell, cell};
  std::uint64_t both;
  std::memcpy(&both, pair, sizeof both);
  for (; from + 2 <= to; from += 2) {
    std::uint64_t x;
    std::memcpy(&x, cells + from, sizeof x);
    if (x != both) break;
  }
  while (from < to && cells[from] == cell) ++from;
  return from;
}

}  // namespace

// Draws the cells of `row` that differ from what is shown; with `only` (a
// look's number, not -1), just those that look so. True when it left cells
// that look otherwise (a corner cell kept back counts as drawn).
bool TerminalOutput::DrawRow(int row, int only) {
  ReadWantedRow(row);
  const SentCell* want = wanted_.data();
  SentCell* shown = &Shown(row, 0);
  bool left = false;
  for (int column = 0; column < columns_;) {
    if (want[column] == shown[column]) {
      column = FirstDifferingCell(want, shown, column + 1, columns_);
      continue;
    }
    // The right half of a wide character comes with its left half.
    if (want[column].width == 0) {
      if (column > 0 && want[column - 1].width == 2) {
        --column;
      } else {
        shown[column] = want[column];  // nothing to send for it
        ++column;
        continue;
      }
    }
    const SentCell cell = want[column];
    if (only >= 0 && cell.look != static_cast<std::uint32_t>(only)) {
      // Left for the second pass, with the run of cells equal to it.
      left = true;
      column = cell.width == 2 ? column + 2 : RunEnd(want, column + 1, columns_, cell);
      continue;
    }
    if (cell.width == 2) {
      bool corner = row == rows_ - 1 && column + 2 == columns_ && auto_margins_ && !late_wrap_;
      if (corner && (rmam_.empty() || smam_.empty())) {
        column += 2;  // would scroll the terminal: left as it is
        continue;
      }
      MoveTo(row, column);
      SetPen(cell);
      if (corner) out_ += rmam_;
      const SentGlyph& glyph = cell.Glyph();
      out_.append(glyph.bytes, glyph.size);
      if (corner) out_ += smam_;
      shown[column] = cell;
      if (column + 1 < columns_) shown[column + 1] = want[column + 1];
      column += 2;
      cursor_column_ = column < columns_ ? column : -1;
      if (cursor_column_ < 0) cursor_row_ = -1;
      continue;
    }
    // The run of cells equal to this one, up to the last of them that changes.
    int end = RunEnd(want, column + 1, columns_, cell);
    while (end > column + 1 && shown[end - 1] == cell) --end;
    int count = end - column;
    // The bottom right cell scrolls a terminal that wraps at once: written
    // with automatic margins off, or left as it is.
    bool corner = row == rows_ - 1 && column + count == columns_ && auto_margins_ && !late_wrap_;
    if (corner && (rmam_.empty() || smam_.empty())) {
      if (--count == 0) {
        ++column;
        continue;
      }
      corner = false;
    }
    MoveTo(row, column);
    SetPen(cell);
    if (corner) out_ += rmam_;
    EmitRun(cell.Glyph(), count);
    if (corner) out_ += smam_;
    std::fill(shown + column, shown + column + count, cell);
    column += count;
    // At the last column the cursor waits to wrap: its place is not known.
    cursor_column_ = column < columns_ ? column : -1;
    if (cursor_column_ < 0) cursor_row_ = -1;
  }
  return left;
}

void TerminalOutput::Compose(TerminalGrid& grid, int row, int column, int visibility, bool place_cursor) {
  grid_ = &grid;
  wanted_row_ = -1;
  for (int r = 0; r < std::min(rows_, grid.Rows()); ++r) {
    if (grid.RowChanged(r)) row_changed_[static_cast<size_t>(r)] = 1;
  }
  grid.TakeChanges();
  if (rows_ == 0 || columns_ == 0) return;
  if (!known_) ClearScreen();
  if (visibility == 0 && visibility_ != 0) {
    out_ += civis_;
    visibility_ = 0;
  }
  // The cells in the colours already set go first, the cursor's own row
  // before the others: a frame that moves the highlight bar then changes the
  // colours once, not twice, and a change beside the cursor costs no move.
  if (pen_known_) {
    const int first = static_cast<int>(pen_.number);
    const int own = cursor_row_;
    // A row drawn whole in that pass needs no other.
    auto draw = [this, first](int r) {
      if (row_changed_[static_cast<size_t>(r)] != 0 && !DrawRow(r, first)) row_changed_[static_cast<size_t>(r)] = 0;
    };
    if (own >= 0) draw(own);
    for (int r = 0; r < rows_; ++r) {
      if (r != own) draw(r);
    }
  }
  // The rest top to bottom; a few rows (a key's update, an animation step)
  // nearest to the cursor first, since the moves between them are then short.
  int changed = 0;
  for (int r = 0; r < rows_; ++r) changed += row_changed_[static_cast<size_t>(r)] != 0 ? 1 : 0;
  if (changed <= kFewRows) {
    for (int left = changed; left > 0; --left) {
      int next = -1;
      for (int r = 0; r < rows_; ++r) {
        if (row_changed_[static_cast<size_t>(r)] == 0 || !RowDiffers(r)) continue;
        if (next < 0 || (cursor_row_ >= 0 && std::abs(r - cursor_row_) < std::abs(next - cursor_row_))) next = r;
      }
      if (next < 0) break;
      DrawRow(next, -1);
      row_changed_[static_cast<size_t>(next)] = 0;
    }
  }
  for (int r = 0; r < rows_; ++r) {
    if (row_changed_[static_cast<size_t>(r)] != 0) DrawRow(r, -1);
  }
  std::fill(row_changed_.begin(), row_changed_.end(), 0);
  // The cursor goes where the program put it, on the focus, hidden or not:
  // screen readers and braille displays follow it. Only the frames of an
  // animation leave a hidden cursor where their drawing ended.
  if (visibility > 0 || civis_.empty() || place_cursor) {
    MoveTo(std::clamp(row, 0, rows_ - 1), std::clamp(column, 0, columns_ - 1));
    if (visibility > 0 && visibility_ != visibility) {
      out_ += visibility == 2 && !cvvis_.empty() ? cvvis_ : cnorm_;
      visibility_ = visibility;
    }
  }
}

void TerminalOutput::Send() {
  WriteToTerminal(out_);
  out_.clear();
  rendition_end_ = std::string::npos;
}

}  // namespace quendril
