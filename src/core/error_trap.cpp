// The five error classes, their messages, and the mapping of errno values.
#include "core/error_trap.h"

#include <cerrno>

#include "core/machine.h"
#include "core/store.h"
#include "core/text_file.h"

namespace quendril {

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

void PrintMessageLine(const std::string& text) {
  Console& console = TheConsole();
  const size_t width = static_cast<size_t>(gSettings.cols > 0 ? gSettings.cols : 80);
  const size_t column = static_cast<size_t>(console.CursorColumn());
  if (column > 1 && column - 1 + text.size() > width) console.LineEnd();
  size_t at = 0;
  do {
    console.Write(text.substr(at, width));
    console.LineEnd();
    at += width;
  } while (at < text.size());
}

void OnRuntimeError(int number) { OnFileError(number, {}); }

void OnFileError(int number, const std::string& file) {
  const std::string named = file.empty() ? std::string() : ": " + file;
  switch (ClassifyError(number)) {
    case ErrorClass::kIgnorable:
      return;
    case ErrorClass::kDevice:
      PrintMessageLine("Device error" + named);
      break;
    case ErrorClass::kLimits:
      PrintMessageLine("Error - You have exceeded Quendril limits!");
      PrintMessageLine("You must use less selections or Menufiles.");
      break;
    case ErrorClass::kDiskFull:
      PrintMessageLine("Disk full" + named);
      break;
    case ErrorClass::kUnexpected:
      PrintMessageLine("Unexpected Error - " + std::to_string(number) + " Line 0 ");
      PrintMessageLine("Please report this error to the programmer at " + gSettings.contactText + ".");
      break;
  }
  EndProgram();
}

void EndProgram() {
  CloseAllTextFiles();
  throw ProgramEnd{kExitError};
}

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
