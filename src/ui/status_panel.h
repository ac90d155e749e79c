// ShowStatusPanel: the three status pages in the header box, the numeric
// format they are printed with, and the free-memory figure of the first page.
#pragma once

#include <string>

namespace quendril {

/// Shows free memory, menu files, and selections and menus, one page per key,
/// then gives header row 3 back its text from the screen image.
void ShowStatusPanel();
/// Formats numbers into a format string of "#" fields ("###,###" groups digits).
std::string FormatNumbers(const std::string& format, const double* values, int count);

/// The free-memory figure in bytes: the free space of the program's own heap
/// after unused memory went back to the system.
double FreeMemoryBytes();
/// Replaces the free-memory measure (for tests); null restores the real one.
void SetFreeMemoryMeasure(double (*measure)());

}  // namespace quendril
