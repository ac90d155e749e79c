// Keeping the place between rounds: the path of the highlighted item that the
// report hands to the calling script, and the walk that opens the menus along
// such a path again when the next round starts.
//
// A place is a path in the menu files' own bytes: a selection's as its
// selection line spells it without the asterisk (\Tools\Disk\Check), a
// submenu's as the path down to it closed by a "\" (\Tools\Disk\). Runs of
// "\" count as one, as they do in the menu tree.
#pragma once

#include <optional>
#include <string>

namespace quendril {

/// The variable with which a calling script asks for the place in the
/// report: the value 1 asks, any other leaves the report as it was.
inline constexpr const char* kKeepPlaceVariable = "QUENDRIL_KEEP_PLACE";
/// The variable that hands a round the place of the round before it.
inline constexpr const char* kPlaceVariable = "QUENDRIL_PLACE";

/// The place of the top window's highlighted item.
std::string HighlightedPlace();
/// HighlightedPlace when the calling script asked for it (kKeepPlaceVariable);
/// nothing otherwise.
std::optional<std::string> PlaceToReport();
/// With the root window open and listed, opens the submenus along the place
/// in kPlaceVariable and puts the highlight on its item. When the item is gone
/// but submenus on its path are there, the deepest of them opens with the
/// highlight on its first item; an empty, malformed or unknown place leaves
/// the root window as it is. It only moves the highlight: it never chooses.
void OpenKeptPlace();

}  // namespace quendril
