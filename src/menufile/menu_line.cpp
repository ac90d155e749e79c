// Menu-file lines: reference expansion, classification, directive arguments,
// and the effect of every selection and directive line on the model.
#include "menufile/menu_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <utility>

#include "core/command_line.h"
#include "core/dos_names.h"
#include "core/environment.h"
#include "core/findings.h"
#include "core/machine.h"
#include "core/store.h"
#include "core/text.h"
#include "ui/mouse_input.h"

namespace quendril {

std::string ExpandLineReferences(const std::string& line) {
  if (line.find('%') == std::string::npos) return line;  // most lines: nothing to expand
  std::string text = line;
  std::string upper = UpperCase(text);
  int replacements = 0;
  size_t p1 = upper.find('%');
  while (p1 != std::string::npos) {
    size_t p2 = upper.find('%', p1 + 1);
    if (p2 == std::string::npos) break;
    std::string name = upper.substr(p1 + 1, p2 - p1 - 1);
    if (name.find(' ') != std::string::npos) {
      p1 = p2;  // not a reference: its closing sign may open the next one
      continue;
    }
    // A variable that refers to itself would expand forever; both bounds
    // leave the rest of the line as it stands.
    if (replacements == kMaxLineReplacements) break;
    std::string value = LookUpEnvironment(name);
    if (Checking() && value.empty() && !name.empty()) {
      NoteFinding(Severity::kWarning, "%" + NameToDisplay(name) + "% is not set here; it is replaced by nothing");
    }
    size_t reference_size = p2 - p1 + 1;
    if (value.size() > reference_size && text.size() - reference_size + value.size() > kMaxExpandedLine) break;
    text = text.substr(0, p1) + value + text.substr(p2 + 1);
    upper = UpperCase(text);
    ++replacements;
    p1 = upper.find('%', p1);  // inserted text is searched again
  }
  return text;
}

std::string PrepareMenuLine(const std::string& raw) {
  std::string prepared;
  const std::string& line = PreparedMenuLine(raw, prepared);
  if (&line == &prepared) return prepared;  // moved out, not copied
  return line;
}

const std::string& PreparedMenuLine(const std::string& raw, std::string& prepared) {
  // Most lines have no blank at either end and nothing to expand: they are
  // read in place.
  const bool trimmed = raw.empty() || (raw.front() != ' ' && raw.back() != ' ');
  const std::string& line = trimmed ? raw : (prepared = Trim(raw));
  // Without a "%" the expansion would give the line back.
  if (line.empty() || line[0] != '*' || line.find('%') == std::string::npos) return line;
  prepared = ExpandLineReferences(line);  // made whole before it replaces the trimmed line
  return prepared;
}

LineKind ClassifyLine(const std::string& line) {
  if (line.empty() || line[0] != '*') return LineKind::kCommand;
  if (line.size() >= 2 && line[1] == '\\') return LineKind::kSelection;
  return LineKind::kDirective;
}

std::string DirectiveKeyword(const std::string& line) {
  return line.size() <= 1 ? std::string() : UpperCase(std::string_view(line).substr(1, 3));
}

size_t DirectiveSeparator(const std::string& line) {
  size_t separator = line.find('=');
  if (separator == std::string::npos) separator = line.find(' ');
  return separator;
}

std::string DirectiveArgument(const std::string& line) { return std::string(DirectiveArgumentView(line)); }

std::string_view DirectiveArgumentView(const std::string& line) {
  const size_t separator = DirectiveSeparator(line);
  if (separator == std::string::npos) return line;
  const std::string_view after = std::string_view(line).substr(separator + 1);
  const size_t start = after.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : after.substr(start);
}

int FunctionKeyNumber(const std::string& line, bool* rounded) {
  size_t end = DirectiveSeparator(line);
  if (end == std::string::npos) end = line.size();
  if (end <= 5) return 0;  // column 5 is never part of the number
  std::string text = line.substr(5, end - 5);

  size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return 0;
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') {
    negative = text[at] == '-';
    ++at;
  }
  auto is_digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  double value = 0;
  int whole_digits = 0;
  for (; is_digit(at); ++at) {
    if (value == 0 && text[at] == '0') continue;  // leading zeros do not count
    if (++whole_digits > 6) return -1;            // no 16-bit number, no key
    value = value * 10 + (text[at] - '0');
  }
  if (at < text.size() && text[at] == '.') {
    double scale = 0.1;
    for (++at; is_digit(at); ++at) {
      if (scale > 1e-9) value += (text[at] - '0') * scale;
      scale /= 10;
    }
  }
  const double exact = negative ? -value : value;
  const long number = RoundHalfEven(exact);
  if (rounded != nullptr) *rounded = static_cast<double>(number) != exact;
  if (number < -32768 || number > 32767) return -1;
  return static_cast<int>(number);
}

bool EndsChosenBlock(std::string_view start) {
  return start.starts_with("*\\") || start.starts_with("*F") || start.starts_with("*END") ||
         start.starts_with("*BEGIN");
}

namespace {

// "/APP" counts as the append switch unless a name character follows it, so
// that a Unix directory such as /APPS/ stays part of the name.
size_t FindAppendSwitch(const std::string& text) {
  for (size_t at = text.find("/APP"); at != std::string::npos; at = text.find("/APP", at + 1)) {
    if (at + 4 == text.size() || text[at + 4] == ' ') return at;
  }
  return std::string::npos;
}

// True when a byte of `text` is above 127.
bool HoldsHighByte(std::string_view text) { return AsciiRunLength(text) < text.size(); }

}  // namespace

std::string CutOutputName(const std::string& argument, bool& append) {
  std::string text = Trim(argument);
  size_t switch_at = FindAppendSwitch(text);
  if (switch_at != std::string::npos) {
    append = true;
    text.erase(switch_at);
  }
  size_t blank = text.find(' ');
  if (blank != std::string::npos) text.erase(blank);

  size_t name_start = static_cast<size_t>(LastPathSeparator(text));
  std::string directory = text.substr(0, name_start);
  std::string rest = text.substr(name_start);
  size_t dot = rest.find('.');
  std::string name = rest.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : rest.substr(dot);
  return directory + TrimRight(name.substr(0, kBaseNameLimit)) + extension.substr(0, 4);
}

TextEncoding LineEncoding(const std::string& raw, const std::string& line, TextEncoding file_encoding) {
  if (file_encoding == TextEncoding::kUtf8) return file_encoding;
  if (HoldsHighByte(raw)) return file_encoding;
  if (&line == &raw) return file_encoding;  // read in place: the same bytes
  // A line of ASCII alone (most lines: nothing expanded into them) is no
  // UTF-8 text with a character above 127, so the check would say no.
  if (!HoldsHighByte(line)) return file_encoding;
  Utf8Check check;
  check.Feed(line);
  return check.IsUtf8() ? ChooseEncoding(true, gSettings.encodingRule) : file_encoding;
}

namespace {

// A path declared before: the batch writer finds a selection's line again by
// its path, the first matching line of its file, so a second declaration in
// the same file never runs its own block; in another file it does, but the
// menu lists the same item twice.
void CheckRepeatedPath(int entry) {
  const Selection& repeat = gStore.selections[static_cast<size_t>(entry)];
  for (int earlier = 1; earlier < entry; ++earlier) {
    const Selection& first = gStore.selections[static_cast<size_t>(earlier)];
    if (first.fullPath != repeat.fullPath) continue;
    const DisplayText effect = DisplayText::FromCp437(first.fileIndex == repeat.fileIndex ? "only the first block runs"
                                                                                          : "the menu lists it twice");
    NoteFinding(Severity::kWarning, repeat.path + " is declared again (first at " +
                                        NameToDisplay(gStore.files[static_cast<size_t>(first.fileIndex)].name) + ":" +
                                        DecimalText(first.line) + "): " + effect);
    return;
  }
}

}  // namespace

void ApplySelectionLine(const std::string& line, TextEncoding encoding) {
  EnsureRoom(gStore.selectionCount, kMaxSelections, [&] {
    return DecimalText(kMaxSelections) + " selections and menu names, passed at " +
           ToDisplayText(line.substr(1), encoding);
  });
  Selection& selection = gStore.selections[static_cast<size_t>(++gStore.selectionCount)];
  selection = Selection{};
  selection.fullPath = line.substr(1);
  selection.path = ToDisplayText(selection.fullPath, encoding);
  selection.fileIndex = gStore.currentFile;
  selection.line = TheFindings().line;
  if (Checking()) CheckRepeatedPath(gStore.selectionCount);
}

namespace {

MenuFileEntry& CurrentFile() { return gStore.files[static_cast<size_t>(gStore.currentFile)]; }

DisplayText KeyName(int number) { return "F" + DecimalText(number); }

// Binds the key of a function-key line; returns its number, 0 when the line is ignored.
int BindFunctionKey(const std::string& line, TextEncoding encoding) {
  bool rounded = false;
  const int written = FunctionKeyNumber(line, &rounded);
  int number = written;
  if (number == 0) {
    for (int key = 1; key <= kFunctionKeys && number == 0; ++key) {
      if (gStore.keys[static_cast<size_t>(key)].fileIndex == 0) number = key;
    }
  }
  const bool digit_in_column_5 = line.size() > 4 && line[4] >= '0' && line[4] <= '9';
  if (number < 1 || number > kFunctionKeys) {
    NoteFinding(Severity::kWarning,
                DisplayText::FromCp437(written == 0 ? "no function key is free: the line is ignored"
                                                    : "key number out of range (1 to 10): the line is ignored"));
    return 0;
  }
  FunctionKey& key = gStore.keys[static_cast<size_t>(number)];
  if (digit_in_column_5) {
    NoteFinding(Severity::kWarning, "column 5 is not part of the key number: this line binds " + KeyName(number) +
                                        " (for F" + DisplayText::FromCp437(line.substr(4, 1)) + " write *FKEY" +
                                        DisplayText::FromCp437(line.substr(4, 1)) + " or *FKE " +
                                        DisplayText::FromCp437(line.substr(4, 1)) + ")");
  } else if (rounded) {
    NoteFinding(Severity::kWarning,
                "the key number is rounded to " + DecimalText(number) + ": this binds " + KeyName(number));
  }
  if (key.fileIndex != 0) {
    const std::string& earlier = gStore.files[static_cast<size_t>(key.fileIndex)].name;
    NoteFinding(Severity::kWarning, KeyName(number) + " is bound twice: this replaces the binding at " +
                                        NameToDisplay(earlier) + ":" + DecimalText(key.line));
  }
  key.label =
      DirectiveSeparator(line) == std::string::npos ? DisplayText() : ToDisplayText(DirectiveArgumentView(line), encoding);
  key.definingLine = line;
  key.fileIndex = gStore.currentFile;
  key.line = TheFindings().line;
  if (!key.label.empty()) gStore.keys[0].label = "ON";
  return number;
}

// The output name's checks that a run makes only when the batch file is
// written: its directory must exist and be writable here.
void CheckOutputName(const std::string& name) {
  if (name.empty()) {
    NoteFinding(Severity::kError, "empty output name");
    return;
  }
  if (HoldsControlByte(name)) {
    NoteFinding(Severity::kError, "the output name " + NameToDisplay(name) + " holds a control character: it is refused");
    return;
  }
  int error = 0;
  const std::string path = ResolveDosName(name, true, error);
  if (error != 0) {
    NoteFinding(Severity::kError, "the directory of the output file " + NameToDisplay(name) + " does not exist");
    return;
  }
  std::error_code ignored;
  const bool exists = std::filesystem::exists(path, ignored);
  const std::string directory = std::filesystem::path(path).parent_path().string();
  // Asked with the effective user and capabilities, which the run's open uses.
  if (exists ? faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0
             : faccessat(AT_FDCWD, directory.empty() ? "." : directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    NoteFinding(Severity::kError, "the output file " + NameToDisplay(name) + " cannot be written here");
  }
}

void ReportBadDirective(const std::string& line, TextEncoding encoding) {
  NoteFinding(Severity::kError,
              "unknown directive " + ToDisplayText(line.substr(0, line.find_first_of("= ")), encoding) + ": ignored");
  Console& console = TheConsole();
  console.LineEnd();
  console.Write("Bad command in file - " + NameToDisplay(CurrentFile().name));
  console.LineEnd();
  console.Write(ToDisplayText(line, encoding));
  console.LineEnd();
  console.Write("Command ignored!");
  console.LineEnd();
  console.Flush();
}

}  // namespace

std::string DirectiveWord(const std::string& keyword) {
  static const char* const kWords[] = {"BEGIN", "END",  "NOTE",   "COMMENT", "PASSWORD", "EXIT",  "FKEY",
                                       "LINK",  "JOIN", "MOUSE",  "NOESCAPE", "OUTPUT",  "TITLE"};
  for (const char* word : kWords) {
    if (keyword.size() == 3 && StartsWith(word, keyword)) return word;
  }
  return {};
}

void CheckDirectiveWord(const std::string& line) {
  const std::string keyword = DirectiveKeyword(line);
  const std::string word = DirectiveWord(keyword);
  // A password line without a separator is a password whole, which is never shown.
  if (word.empty() || (keyword == "PAS" && DirectiveSeparator(line) == std::string::npos)) return;
  size_t end = 1;
  while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
  const std::string written = UpperCase(line.substr(1, end - 1));
  if (written.size() <= 3 || StartsWith(word, written)) return;
  NoteFinding(Severity::kWarning, "*" + NameToDisplay(line.substr(1, end - 1)) + " is taken as *" +
                                      DisplayText::FromCp437(word) + " (by its first three letters)");
}

DirectiveEffect ApplyDirectiveLine(const std::string& line, TextEncoding encoding) {
  const std::string keyword = DirectiveKeyword(line);
  DirectiveEffect effect;
  if (keyword == "BEG") {
    CurrentFile().beginFlag = true;
  } else if (keyword == "END") {
    CurrentFile().endFlag = true;
  } else if (keyword == "NOT" || keyword == "COM") {
    // Before any selection this lands in entry 0, where it is never shown.
    DisplayText note = ToDisplayText(DirectiveArgumentView(line), encoding);
    if (note.Columns() > kNoteLimit) {  // most notes fit and stay as they are
      DisplayText kept = note.FirstColumns(kNoteLimit);
      if (kept != note) {
        NoteFinding(Severity::kWarning,
                    "note cut to its first " + DecimalText(kept.Columns()) + " characters: \"" + kept + "\"");
      }
      note = std::move(kept);
    }
    if (gStore.selectionCount == 0) NoteFinding(Severity::kWarning, "a note before the first selection is never shown");
    gStore.selections[static_cast<size_t>(gStore.selectionCount)].note = std::move(note);
  } else if (keyword == "PAS") {
    // The loader decides between a file and a selection password.
  } else if (keyword == "EXI") {
    gSettings.exitMessage = DirectiveSeparator(line) == std::string::npos
                                ? DisplayText()
                                : ToDisplayText(DirectiveArgumentView(line), encoding);
  } else if (keyword == "FKE") {
    effect.boundKey = BindFunctionKey(line, encoding);
  } else if (keyword == "LIN" || keyword == "JOI") {
    AddMenuFiles(DirectiveArgument(UpperCase(line)));
  } else if (keyword == "MOU") {
    MouseSetUp();
  } else if (keyword == "NOE") {
    if (!gSettings.noEscape) {
      gSettings.noEscapeFile = TheFindings().file;
      gSettings.noEscapeLine = TheFindings().line;
    }
    gSettings.noEscape = true;
  } else if (keyword == "OUT") {
    bool append = false;
    const std::string argument = DirectiveArgument(UpperCase(line));
    CurrentFile().outputName = CutOutputName(argument, append);
    if (append) CurrentFile().appendFlag = true;
    if (Checking()) {
      std::string written = Trim(argument);  // as CutOutputName reads it, before the cuts
      if (size_t at = FindAppendSwitch(written); at != std::string::npos) written.erase(at);
      written = written.substr(0, written.find(' '));
      if (written != CurrentFile().outputName) {
        NoteFinding(Severity::kWarning,
                    "output name " + NameToDisplay(written) + " is cut to " + NameToDisplay(CurrentFile().outputName));
      }
      CheckOutputName(CurrentFile().outputName);
    }
  } else if (keyword == "TIT") {
    gSettings.title = ToDisplayText(DirectiveArgumentView(line), encoding);
    gSettings.titleFile = TheFindings().file;
    gSettings.titleLine = TheFindings().line;
  } else {
    ReportBadDirective(line, encoding);
    effect.reported = true;
  }
  return effect;
}

}  // namespace quendril
