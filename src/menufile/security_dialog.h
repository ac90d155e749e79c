// AskFilePassword: the menufile security dialog.
#pragma once

#include "core/display_text.h"

namespace quendril {

/// Asks for the password of the file being loaded; true when it was given,
/// false when the user skipped the file with an empty entry.
bool AskFilePassword(const DisplayText& password);

}  // namespace quendril
