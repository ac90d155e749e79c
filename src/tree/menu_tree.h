// BuildMenuTree: menus, items and labels derived from the sorted paths.
#pragma once

namespace quendril {

/// Fills the menu table from the sorted selections and turns paths into labels.
void BuildMenuTree();

}  // namespace quendril
