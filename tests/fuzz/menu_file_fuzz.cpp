// Fuzzes menu-file reading and what follows from it: every line through the
// loader's own line reading, then the same bytes as a menu file through the
// whole loader, the tree build and the batch writer for the first selection
// and function key. No input may crash, hang or exhaust memory, and the
// tables and the tree keep their rules.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_writer.h"
#include "core/display_text.h"
#include "core/error_trap.h"
#include "core/machine.h"
#include "core/store.h"
#include "core/text_file.h"
#include "menufile/loader.h"
#include "menufile/menu_line.h"
#include "tree/menu_tree.h"
#include "ui/run_selection.h"

namespace quendril {
namespace {

// A console that keeps only the cursor, and answers every key wait from a
// fixed cycle that always leaves the input field empty, so that neither the
// security dialog nor the prompt can loop for ever.
class FuzzConsole : public Console {
 public:
  int Rows() override { return 25; }
  int Columns() override { return 80; }
  void Clear() override { row_ = col_ = 1; }
  void SetColours(int, int) override {}
  void MoveCursor(int row, int column) override {
    if (row < 1 || row > 25 || column < 1 || column > 80) std::abort();
    row_ = row;
    col_ = static_cast<size_t>(column);
  }
  void ShowCursor(bool) override {}
  void SetCursorShape(int, int) override {}
  void Write(const DisplayText& text) override {
    col_ = std::min<size_t>(81, col_ + static_cast<size_t>(text.Columns()));
  }
  void LineEnd() override {
    col_ = 1;
    if (row_ < 25) ++row_;
  }
  int CursorRow() override { return row_; }
  int CursorColumn() override { return static_cast<int>(col_); }
  int ReadCell(int, int) override { return ' '; }
  void Tone(double, double) override {}
  void Bell() override {}
  void Flush() override {}
  Key PollKey() override { return NextKey(); }
  void WaitForInput(int) override {}

 private:
  Key NextKey() {
    static const std::vector<Key> cycle = {Key::Character('a'),       Key::Character('b'),     Key::Extended(kScanLeft),
                                           Key::Character(8),         Key::Character(8),       Key::Extended(kScanIns),
                                           Key::Extended(kScanHome),  Key::Extended(kScanDel), Key::Extended(kScanEnd),
                                           Key::Extended(kScanRight), Key::Character(8),       Key::Character(13)};
    const Key key = cycle[next_];
    next_ = (next_ + 1) % cycle.size();
    return key;
  }
  int row_ = 1;
  size_t col_ = 1;
  size_t next_ = 0;
};

FuzzConsole console;
std::string work_dir;  // absolute: the fuzzer's own current directory stays as it was

std::string InWorkDir(const char* name) { return work_dir + "/" + name; }

void ResetMachine() {
  ResetModel();
  Machine& machine = TheMachine();
  machine.console = &console;
  machine.mouse = nullptr;
  machine.clock = nullptr;
  machine.environment = {"A=%A%", "B=b%B%", "C=%A%%B%%C%", "D=%", "NAME=fuzz", "PATH=" + work_dir + "::/"};
  machine.systemMenuDirectory.clear();
}

// Each line on its own through the loader's line reading, and through the
// helpers that the batch writer uses on the same lines.
void FuzzLines(const std::string& data) {
  ResetMachine();
  gSettings.searchPath = true;
  gStore.fileCount = 1;
  gStore.currentFile = 1;
  gStore.files[1].name = InWorkDir("FUZZ.MNU");
  MenuFileReading reading;
  size_t start = 0;
  while (start <= data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    const std::string raw = data.substr(start, end - start);
    start = end + 1;
    bool append = false;
    const std::string line = PrepareMenuLine(raw);
    (void)CutOutputName(DirectiveArgument(line), append);
    (void)FunctionKeyNumber(line);
    // Both readings of the line as display text, cut and ordered.
    const TextEncoding encoding = (line.size() & 1) != 0 ? TextEncoding::kUtf8 : TextEncoding::kCp437;
    const DisplayText shown = ToDisplayText(line, encoding);
    (void)CompareDisplayTexts(shown.FirstColumns(7), shown.LastColumns(5), true);
    // A text and its cuts joined again keep every column.
    if ((shown.FirstColumns(7) + shown.Slice(7, shown.Columns())).Columns() > shown.Columns()) std::abort();
    try {
      reading.encoding = encoding;
      if (!ReadMenuLine(raw, reading)) reading = MenuFileReading{};  // refused: as at a new file
    } catch (const ProgramEnd&) {
      return;  // the limit error: the loader would end here as well
    }
  }
  EndMenuFileReading(reading);
}

// The rules that no loaded file may break in the tables.
void CheckTables() {
  if (gStore.fileCount < 0 || gStore.fileCount > kMaxMenuFiles) std::abort();
  if (gStore.selectionCount < 0 || gStore.selectionCount > kMaxSelections) std::abort();
  for (int i = 1; i <= gStore.selectionCount; ++i) {
    const Selection& s = gStore.selections[static_cast<size_t>(i)];
    if (s.note.Columns() > kNoteLimit || s.fileIndex < 1 || s.fileIndex > gStore.fileCount) {
      std::abort();
    }
  }
}

// The tree's rules that a crash would hide: counts within capacity, every
// item a table entry, every submenu's parent built before it.
void CheckTree() {
  if (gStore.menuCount < 1 || gStore.menuCount > kMaxMenus) std::abort();
  for (int m = 1; m <= gStore.menuCount; ++m) {
    const Menu& menu = gStore.menus[static_cast<size_t>(m)];
    if (menu.itemCount < 0 || menu.itemCount > kMaxItems) std::abort();
    if (m > 1 && (menu.parentMenu < 1 || menu.parentMenu >= m)) std::abort();
    for (int k = 1; k <= menu.itemCount; ++k) {
      const int item = menu.items[static_cast<size_t>(k)];
      if (item < 1 || item > kMaxSelections) std::abort();
    }
  }
}

// Writes the batch file for a choice, into the work directory whatever the
// file's output directive names, so that no input writes anywhere else.
void WriteChoice(int file_index, const std::string& line) {
  for (int i = 1; i <= gStore.fileCount; ++i) gStore.files[static_cast<size_t>(i)].outputName = InWorkDir("OUT.BAT");
  try {
    WriteBatchFile(file_index, line);
  } catch (const ProgramEnd&) {
  }
  CloseAllTextFiles();
}

void FuzzLoader(const std::string& data) {
  const std::string name = InWorkDir("FUZZ.MNU");
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(data.data(), 1, data.size(), file);
  std::fclose(file);
  ResetMachine();
  gStore.fileCount = 1;
  gStore.files[1].name = name;
  try {
    LoadMenuFiles();
  } catch (const ProgramEnd&) {
    CloseAllTextFiles();
    CheckTables();
    return;  // the run would end here
  }
  CloseAllTextFiles();
  CheckTables();
  try {
    BuildMenuTree();
  } catch (const ProgramEnd&) {
    return;
  }
  CheckTree();
  if (gStore.selectionCount >= 1) WriteChoice(gStore.selections[1].fileIndex, SelectionLine(1));
  for (int key = 1; key <= kFunctionKeys; ++key) {
    const FunctionKey& entry = gStore.keys[static_cast<size_t>(key)];
    if (entry.definingLine.empty()) continue;
    WriteChoice(entry.fileIndex, entry.definingLine);
    break;
  }
}

void RemoveWorkDir() {
  std::error_code ignored;
  std::filesystem::remove_all(work_dir, ignored);
}

}  // namespace
}  // namespace quendril

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/quendril-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  quendril::work_dir = pattern;
  std::atexit(quendril::RemoveWorkDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  quendril::FuzzLines(text);
  quendril::FuzzLoader(text);
  return 0;
}
