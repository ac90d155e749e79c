// The five error classes, their messages, the ends that give the system's own
// reason for a file, and the mapping of errno values.
#include "core/error_trap.h"

#include <cerrno>
#include <cstring>

#include <initializer_list>

#include "core/display_text.h"
#include "core/findings.h"
#include "core/machine.h"
#include "core/screen_layers.h"
#include "core/store.h"
#include "core/text_file.h"

namespace quendril {

// Numbers with no case of their own count as unexpected and so end the run: 5, which
// ErrorFromErrno gives for an errno it has no case for, and 62 both land there.
ErrorClass ClassifyError(int number) {
  switch (number) {
    case 24: case 25: case 57: case 68: case 69: case 72:
      return ErrorClass::kDevice;
    case 6: case 7: case 9: case 14: case 15: case 16: case 23:
      return ErrorClass::kLimits;
    case 61:
      return ErrorClass::kDiskFull;
    case 52: case 53: case 55: case 64: case 67: case 71: case 75: case 76:
      return ErrorClass::kIgnorable;
    default:
      return ErrorClass::kUnexpected;
  }
}

void PrintMessageLine(const DisplayText& text) {
  Console& console = TheConsole();
  // Until the settings hold a positive width, rows are 80 columns.
  const int width = gSettings.cols > 0 ? gSettings.cols : 80;
  const int column = console.CursorColumn();
  // The cursor column counts from 1, so column - 1 cells are taken: at column 61 of 80, a text of
  // 20 columns still fits and one of 21 moves down.
  if (column > 1 && column - 1 + text.Columns() > width) console.LineEnd();
  // Rows of the screen's width; a wide character that would be cut in half
  // at the end of a row starts the next one.
  DisplayText rest = text;
  // The body runs once even for an empty text, which thus still ends a line.
  do {
    DisplayText row = rest.FirstColumns(width);
    // With a width of 1 and a wide character next, FirstColumns drops it and gives nothing; taking
    // one unit anyway keeps the loop from running forever.
    if (row.empty() && !rest.empty()) row = rest.Slice(0, 1);
    console.Write(row);
    console.LineEnd();
    // Advances by what was written, not by the width: a wide character at columns 80 and 81 leaves
    // a row of 79 and must open the next one.
    rest = rest.Slice(row.Columns(), rest.Columns() - row.Columns());
  } while (!rest.empty());
}

namespace {

// These are arrays, not pointers, because DisplayText converts implicitly only from a character
// array.
constexpr char kLimitsLine[] = "Error - You have exceeded Quendril limits!";
constexpr char kLimitsAdvice[] = "You must use less selections or Menufiles.";

// Prints an end's lines at the cursor and notes them as one finding.
void PrintEndLines(std::initializer_list<DisplayText> lines) {
  PrepareEndMessage(TheConsole());
  DisplayText finding;
  for (const DisplayText& line : lines) {
    PrintMessageLine(line);
    if (!finding.empty()) finding += " ";
    finding += line;
  }
  NoteFinding(Severity::kError, finding);
}

}  // namespace

void OnRuntimeError(int number) { OnFileError(number, {}); }

void OnFileError(int number, const std::string& file) {
  const DisplayText named = file.empty() ? DisplayText() : ": " + NameToDisplay(file);
  switch (ClassifyError(number)) {
    case ErrorClass::kIgnorable:
      return;
    case ErrorClass::kDevice:
      PrintEndLines({"Device error" + named});
      break;
    case ErrorClass::kLimits:
      PrintEndLines({kLimitsLine, kLimitsAdvice});
      break;
    case ErrorClass::kDiskFull:
      PrintEndLines({"Disk full" + named});
      break;
    case ErrorClass::kUnexpected:
      PrintEndLines({"Unexpected Error - " + DecimalText(number) + " Line 0 ",
                     "Please report this error to the programmer at " + gSettings.contactText + "."});
      break;
  }
  EndProgram();
}

void OnFileErrno(int error_number, const std::string& file) {
  // No class is consulted here: EMFILE would become 67, which OnFileError passes over in silence,
  // but this way it ends the run.
  PrintEndLines(
      {DisplayText::FromCp437(std::strerror(error_number)) + (file.empty() ? "" : ": " + NameToDisplay(file))});
  EndProgram();
}

void OnLimitError(const DisplayText& limit) {
  const FindingLog& log = TheFindings();
  DisplayText where;
  if (!log.file.empty()) where = " (" + NameToDisplay(log.file) + " line " + DecimalText(log.line) + ")";
  // Printed line by line instead of through PrintEndLines, which would put the general advice into
  // the finding; here the finding names just the limit.
  PrepareEndMessage(TheConsole());
  PrintMessageLine(kLimitsLine);
  PrintMessageLine(kLimitsAdvice);
  PrintMessageLine("Limit: " + limit + where + ".");
  NoteFinding(Severity::kError, "limit of " + limit);
  EndProgram();
}

// Leaves by an exception, so it must not be called where none may escape, such as in a destructor.
void EndProgram() {
  CloseAllTextFiles();
  throw ProgramEnd{kExitError};
}

// The number picks the outcome through ClassifyError: ENOENT gives 53 and is passed over, ENOSPC
// gives 61 and ends the run as disk full, ENOMEM gives 7 and ends it with the limits message.
int ErrorFromErrno(int error_number) {
  switch (error_number) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: return kErrAccess;
    case ENOSPC: case EDQUOT: case EFBIG: return kErrDiskFull;
    case EIO: case EPIPE: return kErrDeviceIo;
    case EMFILE: case ENFILE: return kErrTooManyFiles;
    case ENAMETOOLONG: case EINVAL: case ELOOP: return kErrBadFileName;
    case EBADF: return kErrBadFileNumber;
    case EBUSY: case ETXTBSY: return kErrFileAlreadyOpen;
    case ENXIO: case ENODEV: return kErrDeviceUnavailable;
    case ETIMEDOUT: return kErrDeviceTimeout;
    case ENOMEM: return kErrOutOfMemory;
    default: return kErrIllegalFunction;
  }
}

}  // namespace quendril
