// Menu-file lines: reference expansion, classification, directive arguments,
// and the effect of every selection and directive line on the model.
#include "menufile/menu_line.h"

#include "core/command_line.h"
#include "core/environment.h"
#include "core/machine.h"
#include "core/store.h"
#include "core/text.h"
#include "core/text_file.h"
#include "ui/mouse_input.h"

namespace quendril {

std::string ExpandLineReferences(const std::string& line) {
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
  std::string line = Trim(raw);
  if (!line.empty() && line[0] == '*') line = ExpandLineReferences(line);
  return line;
}

LineKind ClassifyLine(const std::string& line) {
  if (line.empty() || line[0] != '*') return LineKind::kCommand;
  if (line.size() >= 2 && line[1] == '\\') return LineKind::kSelection;
  return LineKind::kDirective;
}

std::string DirectiveKeyword(const std::string& line) {
  return line.size() <= 1 ? std::string() : UpperCase(line.substr(1, 3));
}

size_t DirectiveSeparator(const std::string& line) {
  size_t separator = line.find('=');
  if (separator == std::string::npos) separator = line.find(' ');
  return separator;
}

std::string DirectiveArgument(const std::string& line) {
  size_t separator = DirectiveSeparator(line);
  if (separator == std::string::npos) return line;
  return TrimLeft(line.substr(separator + 1));
}

int FunctionKeyNumber(const std::string& line) {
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
  long rounded = RoundHalfEven(negative ? -value : value);
  if (rounded < -32768 || rounded > 32767) return -1;
  return static_cast<int>(rounded);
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

void ApplySelectionLine(const std::string& line) {
  EnsureRoom(gStore.selectionCount, kMaxSelections);
  Selection& selection = gStore.selections[static_cast<size_t>(++gStore.selectionCount)];
  selection = Selection{};
  selection.path = line.substr(1);
  selection.fullPath = selection.path;
  selection.fileIndex = gStore.currentFile;
}

namespace {

MenuFileEntry& CurrentFile() { return gStore.files[static_cast<size_t>(gStore.currentFile)]; }

void BindFunctionKey(const std::string& line) {
  int number = FunctionKeyNumber(line);
  if (number == 0) {
    for (int key = 1; key <= kFunctionKeys && number == 0; ++key) {
      if (gStore.keys[static_cast<size_t>(key)].fileIndex == 0) number = key;
    }
  }
  if (number < 1 || number > kFunctionKeys) return;
  FunctionKey& key = gStore.keys[static_cast<size_t>(number)];
  key.label = DirectiveSeparator(line) == std::string::npos ? std::string() : DirectiveArgument(line);
  key.definingLine = line;
  key.fileIndex = gStore.currentFile;
  if (!key.label.empty()) gStore.keys[0].label = "ON";
}

void ReportBadDirective(const std::string& line) {
  Console& console = TheConsole();
  console.LineEnd();
  console.Write("Bad command in file - " + CurrentFile().name);
  console.LineEnd();
  console.Write(line);
  console.LineEnd();
  console.Write("Command ignored!");
  console.LineEnd();
  console.Flush();
}

}  // namespace

void ApplyDirectiveLine(const std::string& line) {
  const std::string keyword = DirectiveKeyword(line);
  if (keyword == "BEG") {
    CurrentFile().beginFlag = true;
  } else if (keyword == "END") {
    CurrentFile().endFlag = true;
  } else if (keyword == "NOT" || keyword == "COM") {
    // Before any selection this lands in entry 0, where it is never shown.
    gStore.selections[static_cast<size_t>(gStore.selectionCount)].note =
        DirectiveArgument(line).substr(0, kNoteLimit);
  } else if (keyword == "PAS") {
    // The loader decides between a file and a selection password.
  } else if (keyword == "EXI") {
    gSettings.exitMessage =
        DirectiveSeparator(line) == std::string::npos ? std::string() : DirectiveArgument(line);
  } else if (keyword == "FKE") {
    BindFunctionKey(line);
  } else if (keyword == "LIN" || keyword == "JOI") {
    AddMenuFiles(DirectiveArgument(UpperCase(line)));
  } else if (keyword == "MOU") {
    MouseSetUp();
  } else if (keyword == "NOE") {
    gSettings.noEscape = true;
  } else if (keyword == "OUT") {
    bool append = false;
    CurrentFile().outputName = CutOutputName(DirectiveArgument(UpperCase(line)), append);
    if (append) CurrentFile().appendFlag = true;
  } else if (keyword == "TIT") {
    gSettings.title = DirectiveArgument(line);
  } else {
    ReportBadDirective(line);
  }
}

}  // namespace quendril
