// Running the highlighted selection (after its password, when it has one)
// or a defined function key: both end in one call of the batch file writer.
#include "ui/run_selection.h"

#include <utility>

#include "batch/batch_writer.h"
#include "core/idle_timeout.h"
#include "core/machine.h"
#include "core/screen_layers.h"
#include "core/store.h"
#include "core/text.h"
#include "menufile/input_field.h"
#include "screen/screen_layout.h"
#include "ui/keep_place.h"

namespace quendril {

namespace {

int HighlightedEntry(int depth, int menu) {
  const Menu& m = gStore.menus[static_cast<size_t>(menu)];
  return m.items[static_cast<size_t>(gStore.windows[static_cast<size_t>(depth)].cursorItem)];
}

// The label's units, rebuilt into a selection line as they stand.
const std::string& LabelOf(int entry) { return gStore.selections[static_cast<size_t>(entry)].path.Units(); }

}  // namespace

std::string RebuildSelectionLine() {
  int d = gStore.depth;
  int m = gStore.currentMenu;
  std::string line = "\\";
  line += LabelOf(HighlightedEntry(d, m));
  while (gStore.menus[static_cast<size_t>(m)].parentMenu != 0) {
    --d;
    m = gStore.menus[static_cast<size_t>(m)].parentMenu;
    const std::string& label = LabelOf(HighlightedEntry(d, m));
    std::string outer = "\\";
    if (label.size() >= 2) outer.append(label, 1, label.size() - 2);  // without the triangles
    outer += line;
    line = std::move(outer);
  }
  std::string result = "*";
  result += line;
  return result;
}

std::string SelectionLine(int selection) {
  const std::string& full = gStore.selections[static_cast<size_t>(selection)].fullPath;
  if (full.empty()) return RebuildSelectionLine();
  std::string line = "*";
  line += full;
  return line;
}

bool RunSelection() {
  int s = HighlightedEntry(gStore.depth, gStore.currentMenu);
  const Selection& selection = gStore.selections[static_cast<size_t>(s)];
  std::string line = SelectionLine(s);
  if (!selection.password.empty() &&
      !AskSelectionPassword(selection.password, gStore.files[static_cast<size_t>(selection.fileIndex)].encoding)) {
    return false;
  }
  WriteBatchFile(selection.fileIndex, line, {}, PlaceToReport());
  return true;
}

bool RunFunctionKey(int key) {
  if (key < 1 || key > kFunctionKeys) return false;
  const FunctionKey& entry = gStore.keys[static_cast<size_t>(key)];
  if (entry.definingLine.empty()) return false;
  WriteBatchFile(entry.fileIndex, entry.definingLine, "F" + std::to_string(key), PlaceToReport());
  return true;
}

namespace {

// The password bar on the note row: shade, a bracketed space of
// kBarInside columns, shade; the prompt and the field inside the brackets.
constexpr int kBarShade = 14;                  // shade columns on each side
constexpr int kBarInside = 50;                 // columns between the brackets
constexpr int kBarOpen = kBarShade + 1;        // the "[" column
constexpr int kBarFirstInside = kBarOpen + 1;  // the first column inside
constexpr int kPromptColumn = 17;
constexpr int kFieldColumn = 45;
constexpr int kFieldWidth = 20;
constexpr int kInvalidColumn = 22;  // "Oops, Invalid Password!"

}  // namespace

bool AskSelectionPassword(const DisplayText& password, TextEncoding encoding) {
  Console& console = TheConsole();
  // The bar with its prompt, or with the message that the password was
  // wrong: drawn again, on the note row of the moment, after a resize.
  bool invalid = false;
  auto draw_bar = [&console, &invalid] {
    const int row = NoteRow();
    console.MoveCursor(row, 1);
    SetColours(console, kShadeColours);
    console.Write(DisplayText::FromCp437(Repeat(kShade, kBarShade) + "[" + std::string(kBarInside, ' ') + "]" +
                                         Repeat(kShade, kBarShade)));
    if (invalid) {
      SetColours(console, kNormalColours);  // the blanks never depend on what the field left
      console.MoveCursor(row, kBarFirstInside);
      console.Write(DisplayText::FromCp437(std::string(kBarInside, ' ')));
      SetColours(console, kAlertColours);
      console.MoveCursor(row, kInvalidColumn);
      console.ShowCursor(true);
      console.Write("Oops, Invalid Password!  <Press a key>");
      return;
    }
    console.MoveCursor(row, kPromptColumn);
    console.ShowCursor(true);
    console.Write("Please type your password:  ");
  };
  bool matches = false;
  {
    const ScreenLayer bar(draw_bar);
    draw_bar();
    const DisplayText typed = EditField("", NoteRow, kFieldColumn, kFieldWidth, encoding == TextEncoding::kUtf8);
    matches = PasswordMatches(typed, password, encoding);
    if (!matches && !typed.empty()) {
      invalid = true;
      draw_bar();
      console.Bell();
      WaitForKey(console);
    }
  }
  if (matches) {
    console.ShowCursor(false);
    return true;
  }
  SetColours(console, kShadeColours);
  console.MoveCursor(NoteRow(), kBarOpen);
  console.Write(DisplayText::FromCp437(Repeat(kShade, kBarInside + 2)));  // the brackets and what they held
  console.ShowCursor(false);
  console.Flush();
  return false;
}

}  // namespace quendril
