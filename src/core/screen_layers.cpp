// The stack of screen layers, laying the screen out again at a new console
// size, the wait while the console is too small, and the end message's screen.
#include "core/screen_layers.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/display_text.h"
#include "core/idle_timeout.h"
#include "core/machine.h"
#include "core/store.h"

namespace quendril {

namespace {

ScreenLayer* gTopLayer = nullptr;

// The too-small message, cut into rows of at most `width` columns at blanks
// (a word longer than a row is cut).
std::vector<std::string> TooSmallRows(int rows, int columns, int width) {
  const std::string message = "Terminal too small: " + std::to_string(kMinColumns) + " x " + std::to_string(kMinRows) +
                              " needed, now " + std::to_string(columns) + " x " + std::to_string(rows) + ".";
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < message.size()) {
    size_t end = message.find(' ', at);
    if (end == std::string::npos) end = message.size();
    std::string word = message.substr(at, end - at);
    at = end + 1;
    while (static_cast<int>(word.size()) > width) {
      if (!line.empty()) lines.push_back(std::exchange(line, std::string()));
      lines.push_back(word.substr(0, static_cast<size_t>(width)));
      word.erase(0, static_cast<size_t>(width));
    }
    if (word.empty()) continue;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(std::exchange(line, std::string()));
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The message alone on the screen, in the terminal's own colours, centred as
// far as it fits; the hidden cursor at its start.
void ShowTooSmall(Console& console, int rows, int columns) {
  const int height = std::max(rows, 1), width = std::max(columns, 1);
  const std::vector<std::string> lines = TooSmallRows(rows, columns, width);
  console.UseTerminalColours();
  console.Clear();
  const int top = std::max(1, (height - static_cast<int>(lines.size())) / 2 + 1);
  for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) <= height; ++i) {
    const int column = std::max(1, (width - static_cast<int>(lines[i].size())) / 2 + 1);
    console.MoveCursor(top + static_cast<int>(i), column);
    console.Write(DisplayText::FromCp437(lines[i]));
  }
  const int column = lines.empty() ? 1 : std::max(1, (width - static_cast<int>(lines[0].size())) / 2 + 1);
  console.Locate(top, column, false);
  console.Flush();
}

// Clicks made while the menu could not be seen are not meant for it.
void ForgetClicks() {
  MouseDriver* mouse = TheMachine().mouse;
  if (mouse == nullptr) return;
  for (int button = 0; button <= 1; ++button) {
    mouse->PressCount(button);
    mouse->ReleaseCount(button);
  }
}

// Waits, dropping keys, until the console changes size again.
void WaitForResize(Console& console, long long deadline_ms) {
  for (;;) {
    while (!console.PollKey().IsNone()) {
    }
    if (console.TakeResize()) return;
    console.WaitForInput(TimeLeftBeforeIdleEnd(deadline_ms));
  }
}

}  // namespace

ScreenLayer::ScreenLayer(std::function<void()> draw, bool menu_screen)
    : draw_(std::move(draw)), menu_screen_(menu_screen), below_(gTopLayer) {
  gTopLayer = this;
}

ScreenLayer::~ScreenLayer() { gTopLayer = below_; }

void DrawScreenLayers() {
  std::vector<ScreenLayer*> layers;
  for (ScreenLayer* layer = gTopLayer; layer != nullptr; layer = layer->below_) layers.push_back(layer);
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) (*layer)->draw_();
}

bool MenuScreenUp() {
  for (ScreenLayer* layer = gTopLayer; layer != nullptr; layer = layer->below_) {
    if (layer->menu_screen_) return true;
  }
  return false;
}

void FollowConsoleSize(Console& console, long long deadline_ms) {
  bool hidden = false;
  for (;;) {
    const int rows = console.Rows(), columns = console.Columns();
    if (rows >= kMinRows && columns >= kMinColumns) break;
    ShowTooSmall(console, rows, columns);
    hidden = true;
    WaitForResize(console, deadline_ms);
  }
  if (hidden) {
    ForgetClicks();
    // Without the menu screen to cover it, the message is cleared away
    // before the loader's prompts come back.
    if (!MenuScreenUp()) {
      console.SetColours(7, 0);
      console.Clear();
    }
  }
  gSettings.rows = console.Rows();
  gSettings.cols = console.Columns();
  gStore.screenImage.assign(static_cast<size_t>(gSettings.rows) + 1, DisplayText());
  DrawScreenLayers();
}

bool FollowAnyResize(Console& console, long long deadline_ms) {
  if (!console.TakeResize()) return false;
  FollowConsoleSize(console, deadline_ms);
  console.Flush();
  return true;
}

void PrepareEndMessage(Console& console) {
  console.UseTerminalColours();
  console.Clear();
  console.MoveCursor(1, 1);
}

}  // namespace quendril
