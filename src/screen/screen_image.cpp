// Stub: replaced by the real implementation.
#include "screen/screen_image.h"
#include "core/machine.h"

namespace quendril {
void ProbeScreen(int& rows, int& cols) {
  rows = TheConsole().Rows();
  cols = TheConsole().Columns();
}
void PutText(const std::string& text) { TheConsole().Write(text); }
}  // namespace quendril
