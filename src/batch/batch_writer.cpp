// The batch file writer: re-reads a menu file from its start for each of the
// prologue, the chosen block and the epilogue, and copies their command lines
// into the file's output batch file; then reports the written file to a
// calling script that asked for it.
#include "batch/batch_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/display_text.h"
#include "core/dos_names.h"
#include "core/environment.h"
#include "core/error_trap.h"
#include "core/file_trust.h"
#include "core/machine.h"
#include "core/safe_output.h"
#include "core/screen_layers.h"
#include "core/store.h"
#include "core/text.h"
#include "core/text_file.h"
#include "menufile/menu_line.h"
#include "screen/screen_layout.h"

namespace quendril {

namespace {

// True when the first character after the leading blanks is an asterisk: the
// only lines that can be a marker, a selection line or a directive. Most lines
// of a long file are command lines, and this test spares them the copies.
bool IsAsteriskLine(const std::string& line) {
  size_t start = line.find_first_not_of(' ');
  return start != std::string::npos && line[start] == '*';
}

// Where the chosen lines go: the batch file and, when a calling script asked
// for it, the report, which carries the same bytes. They are gathered and
// written in pieces of kPiece bytes: a block of 100,000 lines takes a few
// dozen writes instead of one each.
struct Output {
  static constexpr size_t kPiece = 64 * 1024;
  int batch = 0;
  int report = 0;
  std::string pending;  // lines not written yet
};

void Flush(Output& output) {
  if (output.pending.empty()) return;
  std::string piece;
  piece.swap(output.pending);  // a failed write ends the program: nothing is written twice
  WriteTextBytes(output.batch, piece);
  if (output.report != 0) WriteTextBytes(output.report, piece);
}

void Emit(Output& output, const std::string& text) {
  output.pending += text;
  output.pending += "\r\n";
  if (output.pending.size() >= Output::kPiece) Flush(output);
}

// A menu file read again from its start, its lines counted.
struct MenuFileAgain {
  int input = 0;
  TextEncoding encoding = TextEncoding::kCp437;
  int line = 0;      // the number of the line read last
  bool cut = false;  // that line was longer than the reading keeps
};

// The menu file of `file` opened again for the copy; one that cannot be
// opened any more, or that another user could have changed since it was
// loaded, ends the program instead.
MenuFileAgain OpenMenuFileAgain(const MenuFileEntry& file);
[[noreturn]] void EndMenuFileChanged(const std::string& menu_file, const std::string& what);
[[noreturn]] void ReportUnwritableBatchFile(const MenuFileEntry& file, const std::string& reason);

// Reads the next line of a menu file opened again; its first line loses a
// byte-order mark as it did when the loader read it.
bool ReadMenuLine(MenuFileAgain& again, std::string& line) {
  if (TextFileEnded(again.input) || !ReadTextLine(again.input, line, again.cut)) return false;
  if (++again.line == 1) DropByteOrderMark(line, again.encoding);
  return true;
}

// Writes a command line of the copy. A line that the reading cut is refused
// with the whole choice: its lost end could be anything, the close of an
// open quote too, which would make the shell take the lines after it as part
// of it.
void EmitCommand(Output& output, const MenuFileEntry& file, const MenuFileAgain& again, const std::string& text) {
  if (again.cut) {
    ReportUnwritableBatchFile(
        file, "line " + std::to_string(again.line) + " is longer than " + std::to_string(kTextLineLimit) + " bytes");
  }
  Emit(output, text);
}

// Copies the block after the first line beginning with `marker` (the prologue
// or the epilogue) up to the next asterisk line.
void CopyMarkedBlock(Output& output, const MenuFileEntry& file, const char* marker) {
  MenuFileAgain again = OpenMenuFileAgain(file);
  std::string line;
  bool found = false;
  while (ReadMenuLine(again, line)) {
    if (IsAsteriskLine(line) && StartsWith(UpperCase(TrimLeft(line)), marker)) {
      found = true;
      break;
    }
  }
  while (found && ReadMenuLine(again, line)) {
    std::string text = TrimLeft(line);
    if (StartsWith(text, "*")) break;
    EmitCommand(output, file, again, text);
  }
  CloseTextFile(again.input);
}

// Copies the block that starts at `wanted`; a file without that line any
// more ends the program.
void CopyChosenBlock(Output& output, const MenuFileEntry& file, const std::string& wanted) {
  MenuFileAgain again = OpenMenuFileAgain(file);
  std::string line;
  bool found = false;
  // Lines are compared as the loader saw them (trimmed, references expanded),
  // so the chosen line is found again even when it holds a reference.
  while (ReadMenuLine(again, line)) {
    if ((IsAsteriskLine(line) || !StartsWith(wanted, "*")) && PrepareMenuLine(line) == wanted) {
      found = true;
      break;
    }
  }
  if (!found) EndMenuFileChanged(file.name, "the chosen line is no longer in it");
  while (ReadMenuLine(again, line)) {
    std::string text = TrimLeft(line);
    if (!StartsWith(text, "*")) EmitCommand(output, file, again, text);
    if (StartsWith(text, "*") && EndsChosenBlock(UpperCase(text))) break;
  }
  CloseTextFile(again.input);
}

// Ends the program on a cleared screen with `lines`, the cursor shown, so
// that a failed run does not look like a finished one.
[[noreturn]] void EndWithMessage(std::initializer_list<DisplayText> lines) {
  Console& console = TheConsole();
  PrepareEndMessage(console);
  console.ShowCursor(true);
  for (const DisplayText& line : lines) PrintMessageLine(line);
  EndProgram();
}

// Ends the program with a message naming the batch file that cannot be
// written and why, so that a failed run does not look like a finished one.
[[noreturn]] void ReportUnwritableBatchFile(const MenuFileEntry& file, const std::string& reason) {
  EndWithMessage({"Cannot write the batch file " + NameToDisplay(file.outputName),
                  "named in " + NameToDisplay(file.name) + ": " + NameToDisplay(reason) + "."});
}


// The loaded menu file that `batch_path` names, or 0. Opening it for output
// would empty it before it is read, and destroy it.
int MenuFileAt(const std::string& batch_path) {
  struct stat batch;
  if (batch_path.empty() || stat(batch_path.c_str(), &batch) != 0) return 0;
  for (int i = 1; i <= gStore.fileCount && i <= kMaxMenuFiles; ++i) {
    int error = 0;
    std::string path = ResolveDosName(gStore.files[static_cast<size_t>(i)].name, false, error);
    struct stat menu;
    if (error == 0 && stat(path.c_str(), &menu) == 0 && menu.st_dev == batch.st_dev &&
        menu.st_ino == batch.st_ino) {
      return i;
    }
  }
  return 0;
}

MenuFileAgain OpenMenuFileAgain(const MenuFileEntry& file) {
  OpenFailure failure;
  MenuFileAgain again{OpenTextFile(file.name, FileMode::kInput, failure), file.encoding};
  if (again.input == 0) {
    EndMenuFileChanged(file.name, failure.missing           ? "it no longer exists"
                                  : failure.error == EISDIR ? "it is a directory"
                                  : failure.irregular       ? "it is not a regular file"
                                                            : "it cannot be read (" + failure.reason + ")");
  }
  if (std::string reason = TextFileDistrust(again.input); !reason.empty()) {
    EndWithMessage({"MenuFile not Trusted!  " + NameToDisplay(file.name) + ": " + NameToDisplay(reason) + "."});
  }
  return again;
}

// What the loader read is no longer there to copy. The old batch file stays.
void EndMenuFileChanged(const std::string& menu_file, const std::string& what) {
  EndWithMessage(
      {"MenuFile " + NameToDisplay(menu_file) + " changed since it was loaded: " + NameToDisplay(what) + "."});
}

// Nothing better can be said: the writer was asked for a menu file that is
// not loaded.
[[noreturn]] void EndWithInternalError() {
  CloseAllTextFiles();
  PrepareEndMessage(TheConsole());
  PrintMessageLine("OOPS!  Quendril Internal Error!");
  EndProgram();
}

// The value of the report variable, taken exactly as set; empty when unset.
std::string ReportFileName() {
  return LookUpEnvironment(kReportVariable, EnvironmentRules::kVerbatim);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return absolute.empty() ? path : absolute.string();
}

// A report that cannot be written is said, and the run ends as an error:
// the calling script must not take it for the user leaving.
[[noreturn]] void ReportUnwritableReport(const std::string& report, const std::string& reason) {
  EndWithMessage({"Cannot write the report file " + NameToDisplay(report) + ": " + NameToDisplay(reason) + "."});
}

// A value of the report's head as one line that no value can end or change:
// a backslash is written "\\", and every control byte (below 32, and 127)
// "\0" and three octal digits, the form that printf's %b reads back.
std::string EscapeHeadValue(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (char c : value) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      escaped += "\\\\";
    } else if (IsControlByte(c)) {
      escaped += "\\0";
      escaped += static_cast<char>('0' + (byte >> 6));
      escaped += static_cast<char>('0' + ((byte >> 3) & 7));
      escaped += static_cast<char>('0' + (byte & 7));
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Opens the report and writes its head: where this round's lines begin in
// the batch file, the batch file, the menu file, the choice, the names typed
// at the prompt for menu files when they were asked for, the place when the
// caller gave one, and an empty line; the batch file's bytes follow as they
// are written. Each value is escaped, so the head is always these lines and
// the empty line is always its end.
int OpenReport(const std::string& report, const std::string& batch_path, std::uintmax_t offset,
               const MenuFileEntry& file, const std::string& choice, const std::optional<std::string>& place) {
  std::string reason;
  int number = OpenPrivateOutput(report, reason);
  if (number == 0) ReportUnwritableReport(report, reason);
  int error = 0;
  std::string menu_path = ResolveDosName(file.name, false, error);
  std::string head = "offset=" + std::to_string(offset) + "\nbatch=" + EscapeHeadValue(AbsolutePath(batch_path)) +
                     "\nmenufile=" + EscapeHeadValue(AbsolutePath(error == 0 ? menu_path : file.name)) +
                     "\nchoice=" + EscapeHeadValue(choice) + "\n";
  if (!gSettings.typedMenuFiles.empty()) head += "names=" + EscapeHeadValue(gSettings.typedMenuFiles) + "\n";
  if (place) head += "place=" + EscapeHeadValue(*place) + "\n";
  WriteTextBytes(number, head + "\n");
  return number;
}

}  // namespace

void WriteBatchFile(int file_index, const std::string& line, const std::string& choice,
                    const std::optional<std::string>& place) {
  if (file_index < 1 || file_index > kMaxMenuFiles) EndWithInternalError();
  const MenuFileEntry& file = gStore.files[static_cast<size_t>(file_index)];

  // A control character in a name comes from a value (%NAME%), never from a
  // name anyone meant: a line feed or an escape would reach the shell, the log
  // and the terminal with the name.
  if (HoldsControlByte(file.outputName)) ReportUnwritableBatchFile(file, "the name holds a control character");
  int resolve_error = 0;
  std::string batch_path = ResolveDosName(file.outputName, true, resolve_error);
  if (int menu = resolve_error == 0 ? MenuFileAt(batch_path) : 0; menu != 0) {
    // The reason is read as a name: the file's name keeps its own characters.
    ReportUnwritableBatchFile(file, "it is the menu file " + gStore.files[static_cast<size_t>(menu)].name);
  }

  // Until both are complete, every end of the program leaves the old batch
  // file as it was and the report empty.
  Output output;
  std::uintmax_t offset = 0;
  std::string why;
  output.batch = OpenBatchOutput(file.outputName, file.appendFlag, offset, why);
  if (output.batch == 0) ReportUnwritableBatchFile(file, why);
  std::string report = ReportFileName();
  if (!report.empty()) {
    output.report = OpenReport(report, batch_path, offset, file, choice.empty() ? line : choice, place);
  }

  if (file.beginFlag) CopyMarkedBlock(output, file, "*BEG");
  CopyChosenBlock(output, file, line);
  if (file.endFlag) CopyMarkedBlock(output, file, "*END");
  Flush(output);
  if (!CommitTextFile(output.batch, why)) ReportUnwritableBatchFile(file, why);
  if (output.report != 0 && !CommitTextFile(output.report, why)) ReportUnwritableReport(report, why);
  CloseAllTextFiles();
}

}  // namespace quendril
