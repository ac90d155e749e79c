// Fuzzes what a terminal sends: the bytes through the key decoder as the
// console consumes them (in pieces, as reads deliver them), and every mouse
// report into the mouse tracker. No input may crash or stall the decoding,
// and the tracker's pointer stays on the screen.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/cp437.h"
#include "core/display_text.h"
#include "core/key.h"
#include "screen/terminal_input.h"

namespace {

// Decodes `bytes` as the console does: an incomplete sequence waits for the
// next piece, and at the end of the input it is final.
void DecodeAll(std::string_view bytes, bool utf8, size_t piece, quendril::MouseTracker& mouse, int rows, int columns) {
  std::string pending;
  size_t fed = 0;
  while (fed < bytes.size() || !pending.empty()) {
    if (fed < bytes.size()) {
      const size_t take = std::min(piece, bytes.size() - fed);
      pending.append(bytes.substr(fed, take));
      fed += take;
    }
    const bool final = fed == bytes.size();
    const bool text_entry = (piece & 1) != 0;  // characters beyond code page 437 are keys too
    for (;;) {
      quendril::InputEvent event = quendril::DecodeInput(pending, utf8, final, text_entry);
      if (event.kind == quendril::InputEvent::kNone) break;
      if (event.kind == quendril::InputEvent::kIncomplete) {
        if (final) std::abort();  // final input must always be decoded
        break;
      }
      if (event.length == 0 || event.length > pending.size()) std::abort();
      if (event.kind == quendril::InputEvent::kKey) {
        // A Unicode key only in text entry, never one that code page 437 has, and it fills one or two cells.
        const quendril::Key key = event.key;
        const int cells = quendril::ToDisplayText(key.Utf8(), quendril::TextEncoding::kUtf8).Columns();
        const bool character = key.IsUnicode() && text_entry && quendril::Cp437FromCodePoint(key.code_point()) < 0 &&
                               cells >= 1 && cells <= 2;
        if (!key.IsCharacter() && !key.IsExtended() && !character) std::abort();
      }
      if (event.kind == quendril::InputEvent::kMouse) {
        mouse.Apply(event.mouse);
        int x = 0, y = 0;
        mouse.GetPosition(x, y);
        if (x < 0 || y < 0 || x >= columns * 8 || y >= rows * 8) std::abort();
        (void)mouse.PressCount(event.mouse.button & 1);
        (void)mouse.ReleaseCount(event.mouse.button & 1);
      }
      pending.erase(0, event.length);
    }
    if (final) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // The first bytes choose the form: UTF-8 or not, the size of each read,
  // the screen's size and a pointer set by the program.
  const bool utf8 = (data[0] & 1) != 0;
  const size_t piece = 1 + data[1] % 16;
  const int rows = 22 + data[2] % 40;
  const int columns = 80 + data[2] % 60;
  quendril::MouseTracker mouse;
  mouse.SetBounds(rows, columns);
  if ((data[0] & 2) != 0) mouse.SetPosition((columns / 2) * 8, (rows / 2) * 8);
  std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
  DecodeAll(bytes, utf8, piece, mouse, rows, columns);
  return 0;
}
