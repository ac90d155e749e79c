// SortSelections: the quicksort of the selection table by path.
#pragma once

namespace quendril {

/// Sorts selection-table entries lo..hi in ascending order of path.
void SortSelections(int lo, int hi);

}  // namespace quendril
