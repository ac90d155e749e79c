// DrawDesktop: the shaded field, the header box and the function-key bar.
#pragma once

#include <cstddef>

namespace quendril {

// The texts of the header box, written from row 2 column 4 and row 3 columns 4 and 59.
inline constexpr char kProductLine[] = "Quendrilvantage  v2.2";
inline constexpr char kTagLine[] = "Cascading menus for the text console";
inline constexpr char kCopyrightLine[] = "(c) 2026 its makers";

/// Draws the whole desktop, one frame per curtain row and one for the header
/// box with the key bar; leaves colours 7 on 0 and the cursor hidden.
void DrawDesktop();

/// Draws the desktop as DrawDesktop leaves it, at once, with no sound and
/// no flush: the screen laid out again after a resize.
void RedrawDesktop();

/// The width in columns every key label is cut to in the function-key bar, so that the
/// bar fits the row; npos when the labels fit as they are.
size_t KeyBarLabelWidth();

}  // namespace quendril
