// Start-up cost of the largest menu set: 20 menu files whose 686 selections
// in 14 submenus fill the selection table (700 entries), loaded, sorted and
// built into the menu tree; and the sort and tree build alone. Each runs for
// the set in ASCII (read as code page 437) and for the same set in UTF-8.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/command_line.h"
#include "core/display_text.h"
#include "core/machine.h"
#include "core/random.h"
#include "core/store.h"
#include "menufile/loader.h"
#include "tree/menu_tree.h"
#include "tree/selection_sort.h"

namespace quendril {
namespace {

constexpr int kFiles = 20;
constexpr int kSubmenus = 14;
constexpr int kSelections = 686;

// A console that shows nothing and answers every key wait with Enter.
class SilentConsole : public Console {
 public:
  int Rows() override { return 25; }
  int Columns() override { return 80; }
  void Clear() override {}
  void SetColours(int, int) override {}
  void MoveCursor(int row, int column) override { row_ = row, column_ = column; }
  void ShowCursor(bool) override {}
  void SetCursorShape(int, int) override {}
  void Write(const DisplayText& text) override { column_ += text.Columns(); }
  void LineEnd() override { row_ = row_ < 25 ? row_ + 1 : 25, column_ = 1; }
  int CursorRow() override { return row_; }
  int CursorColumn() override { return column_; }
  int ReadCell(int, int) override { return ' '; }
  void Tone(double, double) override {}
  void Bell() override {}
  void Flush() override {}
  // Every wait for a key (a prompt of the loader) is answered at once by Enter.
  Key PollKey() override { return Key::Character(13); }
  void WaitForInput(int) override {}

 private:
  int row_ = 1;
  int column_ = 1;
};

SilentConsole silent;

// Writes the menu files into a fresh temporary directory and makes it current.
// Selection n goes to file n % 20 and submenu n % 14, so every file holds
// selections of many submenus and the sort has real work to do.
// The directory goes when the benchmark ends.
struct BenchDir {
  std::string path;
  ~BenchDir() {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(path, ignored);
  }
};
BenchDir benchDir;

// The texts of the set: plain ASCII, or the same lines in UTF-8 with an
// accented letter, a dash or Cyrillic in every shown text (F01.MNU.. or U01.MNU..).
struct SetTexts {
  const char* prefix;
  const char* submenu;
  const char* selection;
  const char* note;
};
constexpr SetTexts kAscii{"F", "Submenu ", "Selection number ", " of the benchmark set"};
constexpr SetTexts kUtf8{"U", "Untermenü ", "Auswahl — Nummer ", " из набора"};

void WriteMenuFiles(const SetTexts& texts) {
  for (int f = 0; f < kFiles; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d", texts.prefix, f + 1);
    std::ofstream out(std::string(name) + ".MNU", std::ios::binary);
    if (f == 0) out << "*TIT=Benchmark menus\r\n*EXI=Done.\r\n";
    out << "*BEGIN\r\nECHO OFF\r\n*END\r\nCD \\\r\n";
    for (int n = f; n < kSelections; n += kFiles) {
      int menu = n % kSubmenus;
      out << "*\\" << texts.submenu << 100 + menu << "\\" << texts.selection << 1000 + n << "\r\n";
      out << "*NOT=Runs program " << n << texts.note << "\r\n";
      out << "CD \\PROGRAMS\\P" << n << "\r\nRUN" << n << " %1\r\n";
    }
  }
}

std::string MakeBenchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quendril-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return "";
  benchDir.path = pattern;
  std::filesystem::current_path(pattern);
  WriteMenuFiles(kAscii);
  WriteMenuFiles(kUtf8);
  return pattern;
}

std::string FileList(const SetTexts& texts) {
  static const std::string dir = MakeBenchDir();
  std::string list;
  for (int f = 0; f < kFiles; ++f) list += texts.prefix + std::string(f < 9 ? "0" : "") + std::to_string(f + 1) + " ";
  return list;
}

void UseSilentConsole() {
  TheMachine().console = &silent;
  TheMachine().environment.clear();
}

bool TreeIsFull() {
  return gStore.selectionCount == kSelections && gStore.menuCount == kSubmenus + 1 &&
         gStore.selections[kMaxSelections].path.Units().size() > 2;
}

void LoadSortAndBuildTree(benchmark::State& state, const SetTexts& texts) {
  UseSilentConsole();
  const std::string list = FileList(texts);
  for (auto _ : state) {
    ResetModel();
    ResetRandom();
    AddMenuFiles(list);
    LoadMenuFiles();
    BuildMenuTree();
    benchmark::DoNotOptimize(gStore.menuCount);
  }
  if (!TreeIsFull()) state.SkipWithError("the menu files did not fill the selection table");
}
void BM_LoadSortAndBuildTree(benchmark::State& state) { LoadSortAndBuildTree(state, kAscii); }
void BM_LoadSortAndBuildTreeUtf8(benchmark::State& state) { LoadSortAndBuildTree(state, kUtf8); }
BENCHMARK(BM_LoadSortAndBuildTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSortAndBuildTreeUtf8)->Unit(benchmark::kMicrosecond);

// The selection table as the loader leaves it before sorting: in reading order.
MenuStore UnsortedTable(const SetTexts& texts) {
  const TextEncoding encoding = texts.prefix == kUtf8.prefix ? TextEncoding::kUtf8 : TextEncoding::kCp437;
  MenuStore store;
  for (int f = 0; f < kFiles; ++f) {  // file by file, line by line, as the files are written
    for (int n = f; n < kSelections; n += kFiles) {
    Selection& s = store.selections[static_cast<size_t>(++store.selectionCount)];
    s.fullPath = "\\" + std::string(texts.submenu) + std::to_string(100 + n % kSubmenus) + "\\" + texts.selection +
                 std::to_string(1000 + n);
    s.path = ToDisplayText(s.fullPath, encoding);
    s.note = ToDisplayText("Runs program " + std::to_string(n) + texts.note, encoding);
    s.fileIndex = 1 + f;
    }
  }
  return store;
}

void SortAndBuildTree(benchmark::State& state, const SetTexts& texts) {
  UseSilentConsole();
  const MenuStore unsorted = UnsortedTable(texts);
  for (auto _ : state) {
    state.PauseTiming();
    ResetModel();
    gStore.selections = unsorted.selections;
    gStore.selectionCount = unsorted.selectionCount;
    state.ResumeTiming();
    ResetRandom();
    SortSelections(1, gStore.selectionCount);
    BuildMenuTree();
    benchmark::DoNotOptimize(gStore.menuCount);
  }
  if (!TreeIsFull()) state.SkipWithError("the table was not full");
}
void BM_SortAndBuildTree(benchmark::State& state) { SortAndBuildTree(state, kAscii); }
void BM_SortAndBuildTreeUtf8(benchmark::State& state) { SortAndBuildTree(state, kUtf8); }
BENCHMARK(BM_SortAndBuildTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortAndBuildTreeUtf8)->Unit(benchmark::kMicrosecond);

void BuildTreeOnly(benchmark::State& state, const SetTexts& texts) {
  UseSilentConsole();
  const MenuStore sorted = [&] {
    gStore = UnsortedTable(texts);
    ResetRandom();
    SortSelections(1, gStore.selectionCount);
    return gStore;
  }();
  for (auto _ : state) {
    state.PauseTiming();
    ResetModel();
    gStore.selections = sorted.selections;
    gStore.selectionCount = sorted.selectionCount;
    state.ResumeTiming();
    BuildMenuTree();
    benchmark::DoNotOptimize(gStore.menuCount);
  }
  if (!TreeIsFull()) state.SkipWithError("the table was not full");
}
void BM_BuildTreeOnly(benchmark::State& state) { BuildTreeOnly(state, kAscii); }
void BM_BuildTreeOnlyUtf8(benchmark::State& state) { BuildTreeOnly(state, kUtf8); }
BENCHMARK(BM_BuildTreeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildTreeOnlyUtf8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quendril

BENCHMARK_MAIN();
