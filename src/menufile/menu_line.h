// One line of a menu file: trimming, expanding its references, classifying
// it, finding a directive's argument, and applying a directive or selection
// line to the model.
#pragma once

#include <string>

#include "core/display_text.h"

namespace quendril {

/// Most references one asterisk line expands; further ones stay as written.
constexpr int kMaxLineReplacements = 256;
/// Longest text a line may grow to by expansion; a reference whose value
/// would make it longer than this stops the expansion there.
constexpr size_t kMaxExpandedLine = 32767;

enum class LineKind { kCommand, kSelection, kDirective };

/// Expands %NAME% references in a trimmed asterisk line; inserted text is
/// searched again, within the two bounds above.
std::string ExpandLineReferences(const std::string& line);

/// A raw file line as the loader sees it: trimmed, and with its references
/// expanded when it begins with "*". The batch writer compares lines by it.
std::string PrepareMenuLine(const std::string& raw);
/// The same line, without a copy where preparing changes nothing: `raw`
/// itself, or `prepared` filled with the prepared line.
const std::string& PreparedMenuLine(const std::string& raw, std::string& prepared);

/// The kind of a trimmed line: command (no leading "*"), selection ("*\")
/// or directive (any other asterisk line).
LineKind ClassifyLine(const std::string& line);

/// A directive's keyword: columns 2 to 4, upper-cased (shorter when the line is).
std::string DirectiveKeyword(const std::string& line);

/// The 0-based position of a line's separator: its first "=", else its
/// first blank; npos when it holds neither.
size_t DirectiveSeparator(const std::string& line);

/// A directive's argument: the text after the separator, leading blanks
/// removed; the whole line when it has no separator.
std::string DirectiveArgument(const std::string& line);
/// The same argument as a view into `line`.
std::string_view DirectiveArgumentView(const std::string& line);

/// The key number of a function-key line (columns 6 up to the separator,
/// read as a decimal, rounded half to even); 0 when it holds no number.
/// Returns -1 for a number too large to be a key at all. `rounded`, when
/// given, tells whether the number had a fraction that rounding dropped.
int FunctionKeyNumber(const std::string& line, bool* rounded = nullptr);

/// True for an upper-cased, trimmed line that ends a selection or function-key
/// block: one that begins with "*\", "*F", "*END" or "*BEGIN".
bool EndsChosenBlock(std::string_view upper);

/// The output name made from an output-name argument (already upper-cased):
/// "/APP" sets `append` and is dropped, the text is cut at its first blank,
/// the base name cut to 8 and the extension to 4 characters.
std::string CutOutputName(const std::string& argument, bool& append);

/// How one prepared asterisk line of a file read in `file_encoding` is read:
/// as the file, except that a code page 437 line written in ASCII (`raw`)
/// whose %NAME% values brought in UTF-8 reads as UTF-8, so that the values
/// show as the characters they are.
TextEncoding LineEncoding(const std::string& raw, const std::string& line, TextEncoding file_encoding);

/// Stores a selection line of the current file as the next selection: its
/// path as a display text read in `encoding`, and the line's own bytes for
/// the batch writer; raises the limit error when the table is full.
void ApplySelectionLine(const std::string& line, TextEncoding encoding = TextEncoding::kCp437);

/// What a directive line did beyond the model, for the loader.
struct DirectiveEffect {
  int boundKey = 0;       // the function key it bound, 1 to 10; 0 for none
  bool reported = false;  // it printed the bad-directive report
};

/// Takes the effect of a directive line other than the password directive,
/// which the loader handles; texts that are shown are read in `encoding`,
/// names and defining lines stay the line's bytes. A bad directive prints its report.
DirectiveEffect ApplyDirectiveLine(const std::string& line, TextEncoding encoding = TextEncoding::kCp437);

/// The directive that the three-letter rule takes `keyword` for, as its
/// full word ("TITLE" for "TIT"); empty for a bad directive.
std::string DirectiveWord(const std::string& keyword);

/// Notes a finding when a directive line's word is longer than three letters
/// and not the start of the directive that the three-letter rule takes it for.
void CheckDirectiveWord(const std::string& line);

}  // namespace quendril
