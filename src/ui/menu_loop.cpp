// RunMenuLoop: one cycle per key (note line, highlight bar, the wait, undoing
// both, the key table), the navigation arithmetic, OpenSubmenu and Beep.
#include "ui/menu_loop.h"

#include <algorithm>
#include <string>

#include "core/display_text.h"
#include "core/idle_timeout.h"
#include "core/machine.h"
#include "core/screen_layers.h"
#include "core/store.h"
#include "core/text.h"
#include "screen/clock.h"
#include "screen/menu_window.h"
#include "screen/screen_layout.h"
#include "ui/mouse_input.h"
#include "ui/run_selection.h"
#include "ui/status_panel.h"

namespace quendril {

namespace {

MenuWindow& TopWindow() { return gStore.windows[gStore.depth]; }
Menu& CurrentMenu() { return gStore.menus[gStore.currentMenu]; }

// The selection-table entry of the highlighted item; 0 for a menu without items.
int HighlightedValue() {
  const Menu& menu = CurrentMenu();
  int cursor = TopWindow().cursorItem;
  if (cursor < 1 || cursor > menu.itemCount) return 0;
  return menu.items[cursor];
}

bool IsSubmenu(int value) { return value > gStore.selectionCount; }

// The first cell of the highlighted item's label in the top window: where
// the cursor rests while the menu waits, for screen readers to follow.
void PlaceCursorOnItem() {
  const MenuWindow& window = TopWindow();
  TheConsole().MoveCursor(window.topRow + kFirstItemRow + window.cursorItem - window.topItem,
                          window.leftColumn + kItemColumn);
}

// The highlighted item's label padded with blanks to the window width, in
// the given colours, at its row in the top window. Not recorded in the
// screen image: the characters are those ListMenuItems recorded there.
void DrawItemBar(ColourPair colours) {
  int value = HighlightedValue();
  if (value == 0) return;
  const MenuWindow& window = TopWindow();
  // Cut like ListMenuItems cuts it, so the bar covers exactly the item's text.
  const DisplayText label = gStore.selections[value].path.FirstColumns(std::max(0, window.width));
  int padding = window.width - label.Columns();
  Console& console = TheConsole();
  SetColours(console, colours);
  PlaceCursorOnItem();
  console.Write(label + DisplayText::FromCp437(std::string(static_cast<size_t>(padding), ' ')));
}

// The note of the highlighted item on the note line and the highlight bar,
// the cursor left on the item; `note` is the note shown.
void DrawNoteAndBar(const DisplayText& note) {
  Console& console = TheConsole();
  SetColours(console, kNormalColours);
  console.MoveCursor(NoteRow(), 1);
  console.Write(note);
  DrawItemBar(kHighlightColours);
  SetColours(console, kNormalColours);
  if (HighlightedValue() != 0) PlaceCursorOnItem();
}

// Waits for a key while keeping the clock current, polling the mouse before
// the keyboard. The first pass shows the cycle's drawing in one flush. When
// no key is there the wait blocks on the input until a key or mouse report
// arrives or the clock's text can next change; after a wake, a pass that
// finds no key flushes the clock before blocking again. With the mouse on,
// a pass that finds nothing is followed by one more before blocking: the
// keyboard read may just have taken in a mouse report that only the next
// mouse poll can see. With an idle timeout the wait ends with no key at the
// deadline (`deadline_ms` on the clock's monotonic scale; 0 for none), and
// blocks no longer than until the deadline or the clock's next change.
Key WaitForMenuKey(long long deadline_ms) {
  Console& console = TheConsole();
  bool woke = false;
  bool polledAgain = false;
  for (bool first = true;; first = false) {
    ShowClock();
    if (first) console.Flush();
    Key key;
    if (gSettings.mouseFlag != 0) MouseToKey(key);
    if (key.IsNone()) key = console.PollKey();
    // A resize is laid out before a key that came after it acts.
    if (FollowAnyResize(console, deadline_ms) && key.IsNone()) continue;
    if (!key.IsNone()) return key;
    if (gSettings.mouseFlag != 0 && !polledAgain) {
      polledAgain = true;
      continue;
    }
    if (woke) console.Flush();
    int timeout = 60000;
    Clock* clock = TheMachine().clock;
    if (clock != nullptr) timeout = clock->MillisecondsToNextMinute();
    if (deadline_ms > 0 && clock != nullptr) {
      const long long left = deadline_ms - clock->MonotonicMilliseconds();
      if (left <= 0) return {};
      timeout = static_cast<int>(std::min<long long>(timeout, left));
    }
    console.WaitForInput(std::max(1, timeout));
    woke = true;
    polledAgain = false;
  }
}

void MoveUp() {
  MenuWindow& window = TopWindow();
  int count = CurrentMenu().itemCount;
  window.cursorItem = std::max(1, window.cursorItem - 1);
  if (window.topItem > window.cursorItem && window.cursorItem <= count) {
    --window.topItem;
    ListMenuItems();
  }
}

void MoveDown() {
  MenuWindow& window = TopWindow();
  int count = CurrentMenu().itemCount;
  window.cursorItem = std::min(count, window.cursorItem + 1);
  if (window.topItem + kPage < window.cursorItem && window.cursorItem <= count) {
    ++window.topItem;
    ListMenuItems();
  }
}

void PageUp() {
  MenuWindow& window = TopWindow();
  if (window.cursorItem != window.topItem) {
    window.cursorItem = window.topItem;  // to the first item row; rows stay as they are
    return;
  }
  window.cursorItem -= kPage;
  window.topItem -= kPage;
  if (window.topItem < 1) window.topItem = window.cursorItem = 1;
  ListMenuItems();
}

void PageDown() {
  MenuWindow& window = TopWindow();
  int count = CurrentMenu().itemCount;
  if (window.cursorItem != window.topItem + kPage) {
    window.cursorItem = window.topItem + kPage;
  } else {
    window.topItem += kPage;
    if (window.topItem > count - kPage) window.topItem = count - kPage;
    if (window.topItem < 1) window.topItem = 1;
    window.cursorItem = window.topItem + kPage;
  }
  if (window.cursorItem > count) window.cursorItem = count;
  ListMenuItems();
}

void GoHome() {
  MenuWindow& window = TopWindow();
  window.cursorItem = 1;
  window.topItem = 1;
  ListMenuItems();
}

void GoEnd() {
  MenuWindow& window = TopWindow();
  int count = CurrentMenu().itemCount;
  window.cursorItem = count;
  window.topItem = std::max(1, count - kPage);
  ListMenuItems();
}

// Acts on an ordinary key; true when the loop is to end.
bool ActOnOrdinaryKey(unsigned char key) {
  switch (key) {
    case kKeyEscape:
      if (gStore.currentMenu > 1) {
        CloseMenuWindow();
      } else if (gSettings.noEscape) {
        Beep();
      } else {
        return true;
      }
      return false;
    case kKeyEnter: {
      int value = HighlightedValue();
      if (value == 0) {
        Beep();
      } else if (IsSubmenu(value)) {
        OpenSubmenu();
      } else if (RunSelection()) {
        return true;
      }
      return false;
    }
    case kKeySpace:
      ShowStatusPanel();
      return false;
    default:
      Beep();
      return false;
  }
}

// Acts on an extended key; true when the loop is to end.
bool ActOnExtendedKey(int scan) {
  if (scan >= kScanF1 && scan <= kScanF10) return RunFunctionKey(scan - (kScanF1 - 1));
  switch (scan) {
    case kScanHome: GoHome(); break;
    case kScanUp: MoveUp(); break;
    case kScanPgUp: PageUp(); break;
    case kScanLeft:
      if (gStore.currentMenu > 1) CloseMenuWindow();
      break;
    case kScanRight:
      if (IsSubmenu(HighlightedValue())) OpenSubmenu();
      break;
    case kScanEnd: GoEnd(); break;
    case kScanDown: MoveDown(); break;
    case kScanPgDn: PageDown(); break;
    default: Beep(); break;
  }
  return false;
}

}  // namespace

void Beep() { TheConsole().Tone(300, 0.4); }

void OpenSubmenu() {
  int parent = gStore.currentMenu;
  int value = HighlightedValue();
  const int found = SubmenuOf(parent, value);
  if (found == 0) {
    // Only a broken tree gets here; opening the same menu again would stack
    // a window that matches no item.
    Beep();
    return;
  }
  gStore.currentMenu = found;
  OpenMenuWindow();
  ListMenuItems();
}

void RunMenuLoop() {
  Console& console = TheConsole();
  const long long idle_ms = IdleTimeoutMs();  // read once, not at every key
  bool done = false;
  while (!done) {
    const int value = HighlightedValue();
    const DisplayText note = value == 0 ? DisplayText() : gStore.selections[value].note;
    Key key;
    {
      const ScreenLayer bar([&note] { DrawNoteAndBar(note); });
      DrawNoteAndBar(note);
      key = WaitForMenuKey(IdleDeadline(idle_ms));
    }

    SetColours(console, kShadeColours);
    console.MoveCursor(NoteRow(), 1);
    console.Write(DisplayText::FromCp437(Repeat(kShade, note.Columns() + 1)));
    DrawItemBar(kNormalColours);

    if (key.IsNone()) {
      done = true;  // idle for the whole timeout: ends as Escape at the root, *NOESCAPE or not
    } else if (key.IsExtended()) {
      done = ActOnExtendedKey(key.scan());
    } else {
      done = ActOnOrdinaryKey(key.character());  // a Unicode key (never typed here) beeps as 0
    }
  }
}

}  // namespace quendril
