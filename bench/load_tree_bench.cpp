// Start-up cost of the largest menu set: 20 menu files whose 686 selections
// in 14 submenus fill the selection table (700 entries), loaded, sorted and
// built into the menu tree; and the sort and tree build alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/command_line.h"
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
  void Write(const std::string& text) override { column_ += static_cast<int>(text.size()); }
  void LineEnd() override { row_ = row_ < 25 ? row_ + 1 : 25, column_ = 1; }
  int CursorRow() override { return row_; }
  int CursorColumn() override { return column_; }
  int ReadCell(int, int) override { return ' '; }
  void Tone(double, double) override {}
  void Bell() override {}
  void Flush() override {}
  std::string PollKey() override { return ""; }
  void WaitForInput(int) override {}
  std::string WaitKey() override { return "\r"; }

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

std::string WriteMenuFiles() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quendril-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return "";
  benchDir.path = pattern;
  std::filesystem::current_path(pattern);
  std::string list;
  for (int f = 0; f < kFiles; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d", f + 1);
    list += std::string(name) + " ";
    std::ofstream out(std::string(name) + ".MNU", std::ios::binary);
    if (f == 0) out << "*TIT=Benchmark menus\r\n*EXI=Done.\r\n";
    out << "*BEGIN\r\nECHO OFF\r\n*END\r\nCD \\\r\n";
    for (int n = f; n < kSelections; n += kFiles) {
      int menu = n % kSubmenus;
      out << "*\\Submenu " << 100 + menu << "\\Selection number " << 1000 + n << "\r\n";
      out << "*NOT=Runs program " << n << " of the benchmark set\r\n";
      out << "CD \\PROGRAMS\\P" << n << "\r\nRUN" << n << " %1\r\n";
    }
  }
  return list;
}

const std::string& FileList() {
  static const std::string list = WriteMenuFiles();
  return list;
}

void UseSilentConsole() {
  TheMachine().console = &silent;
  TheMachine().environment.clear();
}

bool TreeIsFull() {
  return gStore.selectionCount == kSelections && gStore.menuCount == kSubmenus + 1 &&
         gStore.selections[kMaxSelections].path.size() > 2;
}

void BM_LoadSortAndBuildTree(benchmark::State& state) {
  UseSilentConsole();
  const std::string& list = FileList();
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
BENCHMARK(BM_LoadSortAndBuildTree)->Unit(benchmark::kMicrosecond);

// The selection table as the loader leaves it before sorting: in reading order.
MenuStore UnsortedTable() {
  MenuStore store;
  for (int f = 0; f < kFiles; ++f) {  // file by file, line by line, as the files are written
    for (int n = f; n < kSelections; n += kFiles) {
    Selection& s = store.selections[static_cast<size_t>(++store.selectionCount)];
    s.path = "\\Submenu " + std::to_string(100 + n % kSubmenus) + "\\Selection number " + std::to_string(1000 + n);
    s.fullPath = s.path;
    s.note = "Runs program " + std::to_string(n) + " of the benchmark set";
    s.fileIndex = 1 + f;
    }
  }
  return store;
}

void BM_SortAndBuildTree(benchmark::State& state) {
  UseSilentConsole();
  static const MenuStore unsorted = UnsortedTable();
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
BENCHMARK(BM_SortAndBuildTree)->Unit(benchmark::kMicrosecond);

void BM_BuildTreeOnly(benchmark::State& state) {
  UseSilentConsole();
  static const MenuStore sorted = [] {
    gStore = UnsortedTable();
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
BENCHMARK(BM_BuildTreeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quendril

BENCHMARK_MAIN();
