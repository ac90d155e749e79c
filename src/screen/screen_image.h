// ProbeScreen, ScreenImage and PutText: the screen's size and the copy of
// the characters that windows save and restore.
#pragma once

#include "core/display_text.h"

namespace quendril {

/// The console's size, 0 for what it cannot tell.
void ProbeScreen(int& rows, int& cols);
/// Writes `text` at the cursor in the current colours and records it in ScreenImage.
/// The recorded part is clipped at the last column; an empty text changes nothing.
void PutText(const DisplayText& text);

}  // namespace quendril
