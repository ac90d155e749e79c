// The global model and its reset; the one capacity check of every table.
#include "core/store.h"

#include <memory>
#include <new>

#include "core/error_trap.h"

namespace quendril {

MenuStore gStore;
Settings gSettings;

void ResetModel() {
  // Rebuilt in place: assigning a new MenuStore would put a temporary of
  // the whole model (over 130 KB) on the stack.
  // Default-initialised, not value-initialised: the tables' unused entries
  // are not zeroed, so their memory stays untouched.
  std::destroy_at(&gStore);
  ::new (static_cast<void*>(&gStore)) MenuStore;
  gSettings = Settings();
  gStore.keys[0].label = "OFF";
}

DisplayText NameToDisplay(std::string_view bytes) { return NameToDisplay(bytes, gSettings.encodingRule); }

void EnsureRoom(int used, int capacity) {
  if (used >= capacity) OnRuntimeError(kErrSubscript);
}

void RaiseLimitError(const DisplayText& limit) {
  OnLimitError(limit);
  throw ProgramEnd{kExitError};  // not reached: the trap ends the program
}

int SubmenuOf(int parent, int naming) {
  for (int m = 1; m <= gStore.menuCount; ++m) {
    const Menu& menu = gStore.menus[static_cast<size_t>(m)];
    if (menu.namingEntry == naming && menu.parentMenu == parent) return m;
  }
  return 0;
}

}  // namespace quendril
