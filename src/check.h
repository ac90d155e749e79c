// The administrator's face of the program: `quendril --check` and
// `quendril --tree` load menu files with the run's own start-up and loader,
// on a console that shows nothing and asks nothing, and report what loading met.
#pragma once

#include <string>
#include <vector>

namespace quendril {

/// Loads the menu files that `arguments` name, as a run would, and prints one
/// line per finding ("FILE:LINE: error: ...") to `out` (the caller prints it:
/// C++ streams would bring the whole locale library into the program). Returns 0 when it
/// found nothing, 1 when only warnings (or notes), 2 on any error.
int CheckMenuFiles(const std::vector<std::string>& arguments, std::string& out);

/// Loads the menu files as a run would and prints the menu tree as the user
/// will see it to `out`: the title (marked when Escape does not leave), menus
/// indented in the order shown, each selection with its note, password
/// markers (its own, its file's) and output file, then the function keys.
/// Findings go to `err`, as by CheckMenuFiles, whose status it returns.
int ShowMenuTree(const std::vector<std::string>& arguments, std::string& out, std::string& err);

}  // namespace quendril
