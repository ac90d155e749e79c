// A key's UTF-8 form for a typed character beyond code page 437.
#include "core/key.h"

#include "core/display_text.h"

namespace quendril {

std::string Key::Utf8() const {
  std::string bytes;
  if (IsUnicode()) AppendUtf8(bytes, value_);
  return bytes;
}

}  // namespace quendril
