// --check and --tree: the run's start-up, loader and tree builder on a silent
// console, the findings they note, and the tree printed as text.
#include "check.h"

#include <algorithm>

#include "core/display_text.h"
#include "core/dos_names.h"
#include "core/error_trap.h"
#include "core/findings.h"
#include "core/machine.h"
#include "core/store.h"
#include "program.h"
#include "screen/desktop.h"
#include "screen/menu_window.h"
#include "tree/menu_tree.h"

namespace quendril {

namespace {

// A console of 25 x 80 cells that shows nothing and asks nothing: every key
// wait gets Enter at once and the line input an empty line, so the loader's
// prompts and "<Press a key>" go by as if answered. It keeps the cursor, which
// the end messages measure.
class SilentConsole : public Console {
 public:
  int Rows() override { return 25; }
  int Columns() override { return 80; }
  void Clear() override { row_ = column_ = 1; }
  void SetColours(int, int) override {}
  void MoveCursor(int row, int column) override {
    row_ = row;
    column_ = column;
  }
  void ShowCursor(bool) override {}
  void SetCursorShape(int, int) override {}
  void Write(const DisplayText& text) override { column_ += text.Columns(); }
  void LineEnd() override {
    column_ = 1;
    if (row_ < 25) ++row_;
  }
  int CursorRow() override { return row_; }
  int CursorColumn() override { return column_; }
  int ReadCell(int, int) override { return ' '; }
  void Tone(double, double) override {}
  void Bell() override {}
  void Flush() override {}
  Key PollKey() override { return Key::Character(13); }
  void WaitForInput(int) override {}
  DisplayText InputLine() override { return {}; }

 private:
  int row_ = 1, column_ = 1;
};

const Menu& MenuAt(int number) { return gStore.menus[static_cast<size_t>(number)]; }

// The number of windows open while menu `menu` is the top one.
int WindowsFor(int menu) {
  int windows = 1;
  for (int m = menu; MenuAt(m).parentMenu != 0; m = MenuAt(m).parentMenu) ++windows;
  return windows;
}

// The first selection reached from menu `menu`, for a finding's place.
int FirstSelectionBelow(int menu) {
  while (menu != 0 && MenuAt(menu).itemCount > 0) {
    const int item = MenuAt(menu).items[1];
    if (item <= gStore.selectionCount) return item;
    menu = SubmenuOf(menu, item);
  }
  return 0;
}

std::string PlaceFile(int file_index) { return gStore.files[static_cast<size_t>(file_index)].name; }

// What only the screen decides: windows nested deeper than the stack holds,
// and texts cut to fit the screen of the check (80 columns).
void CheckScreenFits() {
  for (int m = 2; m <= gStore.menuCount; ++m) {
    if (WindowsFor(m) <= kMaxWindows) continue;
    const int selection = FirstSelectionBelow(m);
    const Selection& s = gStore.selections[static_cast<size_t>(selection)];
    NoteFindingAt(selection != 0 ? PlaceFile(s.fileIndex) : std::string(), s.line, Severity::kError,
                  "limit of " + DecimalText(kMaxWindows) + " open windows, passed at the menu " + MenuLabel(m) +
                      " (it would end the run when opened)");
    break;
  }
  const size_t width = KeyBarLabelWidth();
  if (gStore.keys[0].label == "ON" && width != std::string::npos) {
    for (int k = 1; k <= kFunctionKeys; ++k) {
      const FunctionKey& key = gStore.keys[static_cast<size_t>(k)];
      if (static_cast<size_t>(key.label.Columns()) <= width) continue;
      const DisplayText kept = key.label.FirstColumns(static_cast<int>(width));
      NoteFindingAt(PlaceFile(key.fileIndex), key.line, Severity::kWarning,
                    "key label cut to its first " + DecimalText(kept.Columns()) + " characters in the key bar of " +
                        DecimalText(gSettings.cols) + " columns: \"" + kept + "\"");
    }
  }
  const size_t title_width = static_cast<size_t>(MaxWindowWidth());
  if (static_cast<size_t>(gSettings.title.Columns()) > title_width) {
    const DisplayText kept = gSettings.title.FirstColumns(static_cast<int>(title_width));
    NoteFindingAt(gSettings.titleFile, gSettings.titleLine, Severity::kWarning,
                  "title cut to its first " + DecimalText(kept.Columns()) + " characters on a screen of " +
                      DecimalText(gSettings.cols) + " columns: \"" + kept + "\"");
  }
}

void LoadAndBuild(const std::vector<std::string>& arguments) {
  LoadFromCommandLine(arguments);
  BuildMenuTree();
  CheckScreenFits();
}

// Runs the loader and the tree builder on the silent console with findings
// collected; returns the status of the run's end (0 when it got through).
int LoadSilently(const std::vector<std::string>& arguments) {
  Machine& machine = TheMachine();
  const Machine saved = machine;
  SilentConsole console;
  machine.console = &console;
  machine.mouse = nullptr;
  FindingLog& log = TheFindings();
  log = FindingLog{};
  log.checking = true;
  const int status = RunGuarded(LoadAndBuild, arguments);
  log.checking = false;
  machine = saved;
  return status;
}

// The name of a finding's file as it lies on disk, for an editor to open: the
// loader names files as the run shows them, in capitals. A file that is not
// there keeps its name.
std::string OnDisk(const std::string& name) {
  if (name.empty()) return name;
  int error = 0;
  const std::string path = ResolveDosName(name, false, error);
  return error == 0 && !path.empty() ? path : name;
}

// The findings in the order of their places: those of the command line
// first, then each file's in the order the files were loaded (a file no
// longer in the table after those, in the order first named), by line.
// Findings at the same place keep the order in which they were found.
std::vector<Finding> FindingsInPlaceOrder() {
  std::vector<Finding> findings = TheFindings().findings;
  std::vector<std::string> files{std::string()};
  for (int i = 1; i <= gStore.fileCount && i <= kMaxMenuFiles; ++i) files.push_back(PlaceFile(i));
  auto rank = [&files](const std::string& file) {
    const auto at = std::find(files.begin(), files.end(), file);
    return static_cast<size_t>(at - files.begin());
  };
  for (const Finding& finding : findings) {
    if (rank(finding.file) == files.size()) files.push_back(finding.file);
  }
  std::stable_sort(findings.begin(), findings.end(), [&rank](const Finding& a, const Finding& b) {
    const size_t file_a = rank(a.file), file_b = rank(b.file);
    return file_a != file_b ? file_a < file_b : a.line < b.line;
  });
  return findings;
}

int PrintFindings(int run_status, std::string& out) {
  int status = run_status == kExitDone ? 0 : 2;
  for (Finding finding : FindingsInPlaceOrder()) {
    // The file is named as the file system has it.
    finding.file = OnDisk(finding.file);
    out += FormatFinding(finding) + '\n';
    if (finding.severity == Severity::kError) status = 2;
    if (finding.severity == Severity::kWarning && status == 0) status = 1;
  }
  return status;
}

std::string OutputOf(int file_index) {
  const MenuFileEntry& file = gStore.files[static_cast<size_t>(file_index)];
  // A name as the file system has it: shown as its characters, never as control bytes.
  return (file.appendFlag ? ">> " : "> ") + NameToDisplay(file.outputName).ToUtf8();
}

void PrintMenu(int menu, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(2 * depth), ' ');
  const Menu& m = MenuAt(menu);
  for (int i = 1; i <= m.itemCount; ++i) {
    const int item = m.items[static_cast<size_t>(i)];
    const Selection& entry = gStore.selections[static_cast<size_t>(item)];
    if (item > gStore.selectionCount) {
      out += indent + entry.path.ToUtf8() + '\n';
      if (int sub = SubmenuOf(menu, item); sub != 0) PrintMenu(sub, depth + 1, out);
      continue;
    }
    const bool file_password = gStore.files[static_cast<size_t>(entry.fileIndex)].passwordLine != 0;
    out += indent + entry.path.ToUtf8() + (file_password ? "  [file password]" : "") +
           (entry.password.empty() ? "" : "  [password]") + "  " + OutputOf(entry.fileIndex) + '\n';
    if (!entry.note.empty()) out += indent + "    note: " + entry.note.ToUtf8() + '\n';
  }
}

void PrintKeys(std::string& out) {
  const bool bar = gStore.keys[0].label == "ON";
  const size_t width = KeyBarLabelWidth();
  bool header = false;
  for (int k = 1; k <= kFunctionKeys; ++k) {
    const FunctionKey& key = gStore.keys[static_cast<size_t>(k)];
    if (key.definingLine.empty()) continue;
    if (!header) out += bar ? "Function-key bar:\n" : "Function keys (no bar shown):\n";
    header = true;
    const std::string label =
        key.label.empty()
            ? std::string("(no label)")
            : (width == std::string::npos ? key.label : key.label.FirstColumns(static_cast<int>(width))).ToUtf8();
    out += "  F" + std::to_string(k) + ' ' + label + "  " + OutputOf(key.fileIndex) + '\n';
  }
}

}  // namespace

int CheckMenuFiles(const std::vector<std::string>& arguments, std::string& out) {
  return PrintFindings(LoadSilently(arguments), out);
}

int ShowMenuTree(const std::vector<std::string>& arguments, std::string& out, std::string& err) {
  const int run_status = LoadSilently(arguments);
  if (run_status == kExitDone) {
    out += gSettings.title.FirstColumns(MaxWindowWidth()).ToUtf8();  // as the window cuts it
    if (gSettings.noEscape) {
      out += "  [no escape: *NOESCAPE at " + NameToDisplay(OnDisk(gSettings.noEscapeFile)).ToUtf8() + ":" +
             std::to_string(gSettings.noEscapeLine) + "]";
    }
    out += '\n';
    PrintMenu(1, 1, out);
    PrintKeys(out);
  }
  return PrintFindings(run_status, err);
}

}  // namespace quendril
