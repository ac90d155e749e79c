// Stub: replaced by the real implementation.
#include "tree/selection_sort.h"

namespace quendril {
void SortSelections(int, int) {}
}  // namespace quendril
