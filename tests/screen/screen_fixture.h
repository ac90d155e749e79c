// The screen tests' fixture: a console of a chosen size with the settings
// and an empty ScreenImage of the same size, and a console that keeps a
// snapshot of the screen at every flush.
#pragma once

#include <string>
#include <vector>

#include "core/store.h"
#include "support/fixture.h"

namespace quendril::testing {

/// A memory console that records, at every flush, the cursor row and the
/// character in column 1 of that row.
class FlushRecordingConsole : public MemoryConsole {
 public:
  using MemoryConsole::MemoryConsole;
  struct Step {
    int row;
    int first;  // the character in column 1 of that row
  };
  void Flush() override {
    MemoryConsole::Flush();
    steps.push_back({CursorRow(), CursorRow() >= 1 && CursorRow() <= Rows() ? ReadCell(CursorRow(), 1) : -1});
    images.push_back(gStore.screenImage);
  }
  std::vector<Step> steps;
  std::vector<std::vector<DisplayText>> images;
};

class ScreenTest : public QuendrilTest {
 protected:
  void SetUp() override {
    QuendrilTest::SetUp();
    UseScreen(25, 80);
  }
  /// A fresh console of `rows` x `cols`, with the settings and ScreenImage sized to it.
  void UseScreen(int rows, int cols) {
    UseConsole(rows, cols);
    SizeModel(rows, cols);
  }
  /// Like UseScreen, with a console that records every flush.
  FlushRecordingConsole& UseRecordingScreen(int rows, int cols) {
    auto recording = std::make_unique<FlushRecordingConsole>(rows, cols);
    FlushRecordingConsole& result = *recording;
    console_ = std::move(recording);
    TheMachine().console = console_.get();
    SizeModel(rows, cols);
    return result;
  }
  /// Every cell of the screen as "ch/fg/bg", for comparing whole screens.
  std::vector<std::string> Cells() const {
    std::vector<std::string> cells;
    for (int row = 1; row <= gSettings.rows; ++row) {
      for (int column = 1; column <= gSettings.cols; ++column) {
        const Cell& cell = console_->At(row, column);
        cells.push_back(std::to_string(cell.ch) + "/" + std::to_string(cell.fg) + "/" + std::to_string(cell.bg));
      }
    }
    return cells;
  }

 private:
  static void SizeModel(int rows, int cols) {
    gSettings.rows = rows;
    gSettings.cols = cols;
    gStore.screenImage.assign(static_cast<size_t>(rows) + 1, DisplayText());
  }
};

}  // namespace quendril::testing
