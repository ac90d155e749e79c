// The global model and its reset; the one capacity check of every table.
#include "core/store.h"

#include "core/error_trap.h"

namespace quendril {

MenuStore gStore;
Settings gSettings;

void ResetModel() {
  gStore = MenuStore();
  gSettings = Settings();
  gStore.keys[0].label = "OFF";
}

void EnsureRoom(int used, int capacity) {
  if (used >= capacity) OnRuntimeError(kErrSubscript);
}

}  // namespace quendril
