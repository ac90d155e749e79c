// One line of a menu file: expanding its references, classifying it, and
// applying a directive or selection line to the model.
#pragma once

#include <string>

namespace quendril {

/// Expands %NAME% references in a trimmed asterisk line; inserted text is
/// searched again, within a bound that keeps self-references finite.
std::string ExpandLineReferences(const std::string& line);

}  // namespace quendril
