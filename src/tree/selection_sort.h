// SortSelections: the quicksort of the selection table by path, and the path
// ordering that the sort and the menu tree share.
#pragma once

#include "core/display_text.h"

namespace quendril {

/// Sorts selection-table entries lo..hi in ascending order of path; hi < lo
/// is an empty range. Draws one random number per range of three or more.
void SortSelections(int lo, int hi);

/// Orders two paths byte by byte (unsigned, no case folding, a prefix first),
/// reading every run of side-by-side separators as one separator, so that
/// \A\\B and \A\B are the same key. Paths with Unicode characters go by
/// CompareDisplayTexts: by code point, after every code-page-437 character.
/// Returns <0, 0 or >0.
int ComparePaths(const DisplayText& a, const DisplayText& b);

/// The path with every run of side-by-side separators made one separator.
DisplayText CollapseSeparators(const DisplayText& path);

}  // namespace quendril
