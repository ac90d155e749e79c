// The rules every built menu tree keeps, checked after each build in the tests.
#pragma once

namespace quendril::testing {

/// Adds a GoogleTest failure for every rule that the menu tree in gStore breaks:
/// items in range and in label order, each selection listed once, each submenu
/// item backed by exactly one menu with the right parent, labels well formed,
/// menu and item counts within capacity, the root named by entry 0.
void ExpectTreeInvariants();

/// The number of the last menu-name entry (the selection count when there are none).
int LastMenuNameEntry();

}  // namespace quendril::testing
