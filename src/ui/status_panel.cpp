// The status panel: three pages in row 3 of the header box, each shown until
// a key, and the "#"-field number format they are printed with.
#include "ui/status_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include "core/idle_timeout.h"
#include "core/machine.h"
#include "core/screen_layers.h"
#include "core/store.h"
#include "screen/screen_layout.h"

namespace quendril {

namespace {

double (*gFreeMemoryMeasure)() = nullptr;

// Digits of a whole number with a comma between groups of three from the right.
std::string GroupDigits(const std::string& digits) {
  std::string grouped;
  int left = static_cast<int>(digits.size());
  for (char digit : digits) {
    grouped.push_back(digit);
    --left;
    if (left > 0 && left % 3 == 0) grouped.push_back(',');
  }
  return grouped;
}

// One number field: the value brought to the nearest whole number (a first
// cut digit of 5 or more rounds up), right-aligned in `width` positions;
// a number too wide for its field is printed whole after "%".
std::string FormatField(double value, int width, bool grouped) {
  bool negative = value < 0;
  double magnitude = std::fabs(value);
  double whole = std::floor(magnitude);
  if (magnitude - whole >= 0.5) whole += 1;
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", whole);
  std::string text = grouped ? GroupDigits(buffer) : std::string(buffer);
  if (negative && whole != 0) text.insert(text.begin(), '-');
  if (static_cast<int>(text.size()) > width) return "%" + text;
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

double MeasureHeapFreeBytes() {
#if defined(__GLIBC__)
  malloc_trim(0);
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.fordblks);  // fordblks already holds the fastbin space
#else
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0;
#endif
}

}  // namespace

std::string FormatNumbers(const std::string& format, const double* values, int count) {
  std::string out;
  int next = 0;
  size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '#') {
      out.push_back(format[i++]);
      continue;
    }
    // A field is a run of "#"; a comma between two "#" belongs to it.
    size_t end = i;
    bool grouped = false;
    while (end < format.size() &&
           (format[end] == '#' ||
            (format[end] == ',' && end + 1 < format.size() && format[end + 1] == '#'))) {
      grouped = grouped || format[end] == ',';
      ++end;
    }
    double value = next < count ? values[next] : 0;
    ++next;
    out += FormatField(value, static_cast<int>(end - i), grouped);
    i = end;
  }
  return out;
}

double FreeMemoryBytes() {
  return gFreeMemoryMeasure != nullptr ? gFreeMemoryMeasure() : MeasureHeapFreeBytes();
}

void SetFreeMemoryMeasure(double (*measure)()) { gFreeMemoryMeasure = measure; }

void ShowStatusPanel() {
  Console& console = TheConsole();
  int lastWritten = kStatusPanelLastColumn;
  std::string shown;  // the page up, drawn again after a resize
  // The page, with the cursor on its first character for screen readers.
  auto draw = [&console, &shown] {
    SetColours(console, kHeaderColours);
    console.MoveCursor(kStatusPanelRow, kStatusPanelColumn);
    console.Write(DisplayText::FromCp437(shown));
    const size_t text = shown.find_first_not_of(' ');
    console.MoveCursor(kStatusPanelRow, kStatusPanelColumn + static_cast<int>(text == std::string::npos ? 0 : text));
  };
  const ScreenLayer panel(draw);
  auto show = [&](const std::string& page) {
    shown = page;
    draw();
    lastWritten = std::max(lastWritten, kStatusPanelColumn + static_cast<int>(page.size()) - 1);
    WaitForKey(console);
  };

  const double kilobytes = FreeMemoryBytes() / 1024;
  show(FormatNumbers("         ###,###K Available", &kilobytes, 1));
  const double files = gStore.fileCount;
  show(FormatNumbers("       ### MenuFiles Loaded", &files, 1));
  const double counts[] = {static_cast<double>(gStore.selectionCount),
                           static_cast<double>(gStore.menuCount)};
  show(FormatNumbers("### Selections in ### Menus", counts, 2));

  // Give back the header text under the panel. A page pushed wider by a
  // "%" number covered more than the usual 27 columns; restore all of it.
  lastWritten = std::min(lastWritten, gSettings.cols);
  const int width = std::max(0, lastWritten - kStatusPanelColumn + 1);
  DisplayText restored;
  if (static_cast<int>(gStore.screenImage.size()) > kStatusPanelRow) {
    restored = gStore.screenImage[kStatusPanelRow].Slice(kStatusPanelColumn - 1, width);
  }
  // A row shorter than the panel is blank beyond its end.
  restored += DisplayText::FromCp437(std::string(static_cast<size_t>(width - restored.Columns()), ' '));
  // Right of the 80-column header box lies desktop shade, in its own colours.
  const int inBox = kHeaderWidth - kStatusPanelColumn + 1;
  SetColours(console, kHeaderColours);
  console.MoveCursor(kStatusPanelRow, kStatusPanelColumn);
  console.Write(restored.Slice(0, inBox));
  if (restored.Columns() > inBox) {
    SetColours(console, kShadeColours);
    console.Write(restored.Slice(inBox, restored.Columns() - inBox));
  }
}

}  // namespace quendril
