// The mouse as a relative pointing device: MouseSetUp switches it on, and
// MouseToKey turns each poll's vertical motion and button presses into the
// keyboard's Up, Down, Enter and Escape keys. The geometry is that of a
// 25-row screen: edge rows 1 and 25, centre row 12, centre column 40.
#include "ui/mouse_input.h"

#include "core/machine.h"
#include "core/store.h"
#include "core/console.h"

namespace quendril {

namespace {

constexpr int kUnitsPerCell = 8;
constexpr int kTopRow = 1;
constexpr int kBottomRow = 25;
constexpr int kCentreRow = 12;
constexpr int kCentreColumn = 40;
constexpr int kLeftButton = 0;
constexpr int kRightButton = 1;

int PointerRow(MouseDriver& mouse) {
  int x = 0, y = 0;
  mouse.GetPosition(x, y);
  return (y + kUnitsPerCell) / kUnitsPerCell;
}

void CentrePointer(MouseDriver& mouse) {
  mouse.SetPosition((kCentreColumn - 1) * kUnitsPerCell, (kCentreRow - 1) * kUnitsPerCell);
}

}  // namespace

void MouseSetUp() {
  MouseDriver* mouse = TheMachine().mouse;
  // Without a mouse in this terminal the directive leaves the mouse off.
  if (mouse == nullptr || !mouse->Enable()) return;
  gSettings.mouseRow = kCentreRow;
  CentrePointer(*mouse);
  // Forget clicks made before the mouse was switched on.
  mouse->PressCount(kLeftButton);
  mouse->PressCount(kRightButton);
  mouse->ReleaseCount(kLeftButton);
  mouse->ReleaseCount(kRightButton);
  gSettings.mouseFlag = 1;
}

void MouseToKey(Key& key) {
  key = Key();
  MouseDriver* mouse = TheMachine().mouse;
  if (mouse == nullptr) {
    gSettings.mouseFlag = 0;
    return;
  }
  int row = PointerRow(*mouse);
  int left = mouse->PressCount(kLeftButton);
  int right = mouse->PressCount(kRightButton);
  int& tracked = gSettings.mouseRow;

  if (tracked != row) {
    // Keep the pointer off the edge rows, moving the tracked row by the same
    // distance so that the pending motion survives, within 12 steps up and
    // 11 steps down.
    if (row == kTopRow) {
      CentrePointer(*mouse);
      if (tracked - row > kCentreRow) {
        tracked = 2 * kCentreRow;
      } else {
        tracked += kCentreRow - row;
      }
    } else if (row == kBottomRow) {
      CentrePointer(*mouse);
      if (row - tracked > kCentreRow - 1) {
        tracked = 1;
      } else {
        tracked += kCentreRow - row;
      }
    }
    row = PointerRow(*mouse);
  }

  if (tracked > row) {
    key = Key::Extended(kScanUp);
    --tracked;
  } else if (tracked < row) {
    key = Key::Extended(kScanDown);
    ++tracked;
  }

  if (left != 0) key = Key::Character(13);

  if (right == 0) {
    gSettings.mouseLatch = 1;
  } else if (gSettings.mouseLatch != 0) {
    key = Key::Character(27);
  } else {
    // A right click before the first quiet poll: the user does not want the mouse.
    gSettings.mouseFlag = 0;
    key = Key();
  }
}

}  // namespace quendril
