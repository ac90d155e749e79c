// The batch file writer: re-reads a menu file from its start for each of the
// prologue, the chosen block and the epilogue, and copies their command lines
// into the file's output batch file; then reports the written file to a
// calling script that asked for it.
#include "batch/batch_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/error_trap.h"
#include "core/environment.h"
#include "core/machine.h"
#include "core/store.h"
#include "core/text.h"
#include "core/text_file.h"
#include "menufile/menu_line.h"
#include "screen/screen_layout.h"

namespace quendril {

namespace {

// True for the lines that end a selection or function-key block.
bool EndsBlock(const std::string& upper) {
  return StartsWith(upper, "*\\") || StartsWith(upper, "*F") || StartsWith(upper, "*END") ||
         StartsWith(upper, "*BEGIN");
}

// Copies the block after the first line beginning with `marker` (the prologue
// or the epilogue) up to the next asterisk line.
void CopyMarkedBlock(int output, const std::string& menu_file, const char* marker) {
  int input = OpenTextFile(menu_file, FileMode::kInput);
  std::string line;
  bool found = false;
  while (!TextFileEnded(input) && ReadTextLine(input, line)) {
    if (StartsWith(UpperCase(TrimLeft(line)), marker)) {
      found = true;
      break;
    }
  }
  while (found && !TextFileEnded(input) && ReadTextLine(input, line)) {
    std::string text = TrimLeft(line);
    if (StartsWith(text, "*")) break;
    WriteTextLine(output, text);
  }
  CloseTextFile(input);
}

// Copies the block that starts at `wanted`; false when no line of the file is `wanted`.
bool CopyChosenBlock(int output, const std::string& menu_file, const std::string& wanted) {
  int input = OpenTextFile(menu_file, FileMode::kInput);
  std::string line;
  bool found = false;
  // Lines are compared as the loader saw them (trimmed, references expanded),
  // so the chosen line is found again even when it holds a reference.
  while (!TextFileEnded(input) && ReadTextLine(input, line)) {
    if (PrepareMenuLine(line) == wanted) {
      found = true;
      break;
    }
  }
  while (found && !TextFileEnded(input) && ReadTextLine(input, line)) {
    std::string text = TrimLeft(line);
    if (!StartsWith(text, "*")) WriteTextLine(output, text);
    if (EndsBlock(UpperCase(text))) break;
  }
  CloseTextFile(input);
  return found;
}

std::string ReasonForErrorNumber(int number) {
  switch (number) {
    case kErrPathNotFound: return "the directory does not exist";
    case kErrFileNotFound: return "the file does not exist";
    case kErrBadFileName: case kErrBadFileNumber: return "the name is not valid";
    case kErrAccess: return "access is denied";
    case kErrTooManyFiles: return "too many files are open";
    case kErrFileAlreadyOpen: return "the file is already open";
    case kErrDiskNotReady: return "the disk is not ready";
    default: return "error " + std::to_string(number);
  }
}

std::string ReasonForErrno(int error_number) {
  switch (error_number) {
    case 0: return "it cannot be opened";
    case ENOENT: case ENOTDIR: return "the directory does not exist";
    case EACCES: case EPERM: return "permission denied";
    case EROFS: return "the file system is read-only";
    case EISDIR: return "it is a directory";
    case ENAMETOOLONG: return "the name is too long";
    default: return std::strerror(error_number);
  }
}

// Ends the program with a message naming the batch file that cannot be
// written and why, so that a failed run does not look like a finished one.
[[noreturn]] void ReportUnwritableBatchFile(const MenuFileEntry& file, const std::string& reason) {
  Console& console = TheConsole();
  SetColours(console, kNormalColours);
  console.Clear();
  console.ShowCursor(true);
  PrintMessageLine("Cannot write the batch file " + file.outputName);
  PrintMessageLine("named in " + file.name + ": " + reason + ".");
  EndProgram();
}

[[noreturn]] void ReportUnwritableBatchFile(const MenuFileEntry& file, int saved_errno) {
  int error = 0;
  ResolveDosName(file.outputName, true, error);
  ReportUnwritableBatchFile(file, error != 0 ? ReasonForErrorNumber(error) : ReasonForErrno(saved_errno));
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

// The chosen line is not in its menu file (it changed on disk since loading).
[[noreturn]] void EndWithInternalError() {
  CloseAllTextFiles();
  // Written at the cursor, which may stand anywhere on the menu screen.
  PrintMessageLine("OOPS!  Quendril Internal Error!");
  EndProgram();
}

// The value of the report variable, taken exactly as set; empty when unset.
std::string ReportFileName() {
  return LookUpEnvironment(kReportVariable, EnvironmentRules::kVerbatim);
}

// Tells the calling script which file holds this run's lines and where they begin.
void WriteReport(const std::string& report, const std::string& batch_path, std::uintmax_t offset) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(batch_path, ignored);
  std::ofstream out(report, std::ios::binary | std::ios::trunc);
  out << offset << '\n' << (absolute.empty() ? batch_path : absolute.string()) << '\n';
}

}  // namespace

void WriteBatchFile(int file_index, const std::string& line) {
  if (file_index < 1 || file_index > kMaxMenuFiles) EndWithInternalError();
  const MenuFileEntry& file = gStore.files[static_cast<size_t>(file_index)];

  int resolve_error = 0;
  std::string batch_path = ResolveDosName(file.outputName, true, resolve_error);
  std::uintmax_t offset = 0;
  if (file.appendFlag && resolve_error == 0) {
    std::error_code missing;
    if (std::filesystem::is_regular_file(batch_path, missing)) {
      offset = std::filesystem::file_size(batch_path, missing);
      if (missing) offset = 0;
    }
  }

  if (int menu = resolve_error == 0 ? MenuFileAt(batch_path) : 0; menu != 0) {
    ReportUnwritableBatchFile(file, "it is the menu file " + gStore.files[static_cast<size_t>(menu)].name);
  }

  errno = 0;
  int output = OpenTextFile(file.outputName, file.appendFlag ? FileMode::kAppend : FileMode::kOutput);
  if (output == 0) ReportUnwritableBatchFile(file, errno);

  if (file.beginFlag) CopyMarkedBlock(output, file.name, "*BEG");
  if (!CopyChosenBlock(output, file.name, line)) EndWithInternalError();
  if (file.endFlag) CopyMarkedBlock(output, file.name, "*END");
  CloseAllTextFiles();

  std::string report = ReportFileName();
  if (!report.empty()) WriteReport(report, batch_path, offset);
}

}  // namespace quendril
