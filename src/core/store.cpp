// The global model and its reset; the one capacity check of every table.
#include "core/store.h"

#include <memory>

#include "core/error_trap.h"

namespace quendril {

MenuStore gStore;
Settings gSettings;

void ResetModel() {
  // Rebuilt in place: assigning a new MenuStore would put a temporary of
  // the whole model (over 130 KB) on the stack.
  std::destroy_at(&gStore);
  std::construct_at(&gStore);
  gSettings = Settings();
  gStore.keys[0].label = "OFF";
}

void EnsureRoom(int used, int capacity) {
  if (used >= capacity) OnRuntimeError(kErrSubscript);
}

void RaiseLimitError(const std::string& limit) {
  OnLimitError(limit);
  throw ProgramEnd{kExitError};  // not reached: the trap ends the program
}

}  // namespace quendril
