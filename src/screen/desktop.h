// DrawDesktop: the shaded field, the header box and the function-key bar.
#pragma once

namespace quendril {

/// Draws the whole desktop; leaves colours 7 on 0 and the cursor hidden.
void DrawDesktop();

}  // namespace quendril
