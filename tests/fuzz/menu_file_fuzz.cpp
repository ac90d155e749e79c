// Fuzzes menu-file reading: every line through preparation, classification
// and its effect on the model, then the same bytes as a menu file through
// the whole loader. No input may crash, hang or exhaust memory.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error_trap.h"
#include "core/machine.h"
#include "core/store.h"
#include "core/text.h"
#include "core/text_file.h"
#include "menufile/loader.h"
#include "menufile/menu_line.h"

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
    col_ = column;
  }
  void ShowCursor(bool) override {}
  void SetCursorShape(int, int) override {}
  void Write(const std::string& text) override {
    col_ = std::min<size_t>(81, static_cast<size_t>(col_) + text.size());
  }
  void LineEnd() override {
    col_ = 1;
    if (row_ < 25) ++row_;
  }
  int CursorRow() override { return row_; }
  int CursorColumn() override { return col_; }
  int ReadCell(int, int) override { return ' '; }
  void Tone(double, double) override {}
  void Bell() override {}
  void Flush() override {}
  std::string PollKey() override { return NextKey(); }
  void WaitForInput(int) override {}
  std::string WaitKey() override { return NextKey(); }

 private:
  std::string NextKey() {
    static const std::vector<std::string> cycle = {
        "a", "b", ExtendedKey(kScanLeft), "\b", "\b", ExtendedKey(kScanIns), ExtendedKey(kScanHome),
        ExtendedKey(kScanDel), ExtendedKey(kScanEnd), ExtendedKey(kScanRight), "\b", "\r"};
    std::string key = cycle[next_];
    next_ = (next_ + 1) % cycle.size();
    return key;
  }
  int row_ = 1;
  size_t col_ = 1;
  size_t next_ = 0;
};

FuzzConsole console;
std::string work_dir;

void ResetMachine() {
  ResetModel();
  Machine& machine = TheMachine();
  machine.console = &console;
  machine.mouse = nullptr;
  machine.environment = {"A=%A%", "B=b%B%", "C=%A%%B%%C%", "D=%", "NAME=fuzz", "PATH=" + work_dir + "::/"};
  gSettings.searchPath = true;
}

// Each line on its own through the functions the loader and the batch writer use.
void FuzzLines(const std::string& data) {
  ResetMachine();
  gStore.fileCount = 1;
  gStore.currentFile = 1;
  gStore.files[1].name = "FUZZ.MNU";
  size_t start = 0;
  while (start <= data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = PrepareMenuLine(data.substr(start, end - start));
    start = end + 1;
    bool append = false;
    (void)CutOutputName(DirectiveArgument(UpperCase(line)), append);
    (void)FunctionKeyNumber(line);
    try {
      switch (ClassifyLine(line)) {
        case LineKind::kCommand:
          break;
        case LineKind::kSelection:
          ApplySelectionLine(line);
          break;
        case LineKind::kDirective:
          ApplyDirectiveLine(line);
          break;
      }
    } catch (const ProgramEnd&) {
      return;  // the limit error: the loader would end here as well
    }
  }
}

void FuzzLoader(const std::string& data) {
  std::FILE* file = std::fopen("FUZZ.MNU", "wb");
  if (file == nullptr) std::abort();
  std::fwrite(data.data(), 1, data.size(), file);
  std::fclose(file);
  ResetMachine();
  gSettings.searchPath = false;
  gStore.fileCount = 1;
  gStore.files[1].name = "FUZZ.MNU";
  try {
    LoadMenuFiles();
  } catch (const ProgramEnd&) {
  }
  CloseAllTextFiles();
  // Every table within its capacity, every reference in range.
  if (gStore.fileCount < 0 || gStore.fileCount > kMaxMenuFiles) std::abort();
  if (gStore.selectionCount < 0 || gStore.selectionCount > kMaxSelections) std::abort();
  for (int i = 1; i <= gStore.selectionCount; ++i) {
    const Selection& s = gStore.selections[static_cast<size_t>(i)];
    if (s.note.size() > static_cast<size_t>(kNoteLimit) || s.fileIndex < 1 || s.fileIndex > gStore.fileCount) {
      std::abort();
    }
  }
}

}  // namespace
}  // namespace quendril

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/quendril-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  quendril::work_dir = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  quendril::FuzzLines(text);
  quendril::FuzzLoader(text);
  return 0;
}
