// The central error trap: every failure is a numbered error handed to
// OnRuntimeError, which lets the ignorable file errors pass and ends the
// program for every other class by printing its message and unwinding to
// RunProgram with a ProgramEnd exception.
#pragma once

#include <string>

#include "core/display_text.h"

namespace quendril {

// Error numbers in use. The numbers are shown to the user for unexpected errors.
constexpr int kErrIllegalFunction = 5;
constexpr int kErrOverflow = 6;
constexpr int kErrOutOfMemory = 7;
constexpr int kErrSubscript = 9;  // the limit error
constexpr int kErrStringTooLong = 15;
constexpr int kErrLineBuffer = 23;
constexpr int kErrDeviceTimeout = 24;
constexpr int kErrDeviceFault = 25;
constexpr int kErrBadFileNumber = 52;
constexpr int kErrFileNotFound = 53;
constexpr int kErrFileAlreadyOpen = 55;
constexpr int kErrDeviceIo = 57;
constexpr int kErrDiskFull = 61;
constexpr int kErrInputPastEnd = 62;
constexpr int kErrBadFileName = 64;
constexpr int kErrTooManyFiles = 67;
constexpr int kErrDeviceUnavailable = 68;
constexpr int kErrDiskNotReady = 71;
constexpr int kErrAccess = 75;
constexpr int kErrPathNotFound = 76;

// Exit statuses of a run.
constexpr int kExitDone = 0;       // the user made a choice or left the root menu
constexpr int kExitCannotRun = 1;  // the menu cannot run here (no fit terminal, bad arguments)
constexpr int kExitError = 2;      // the run ended on an error and its message

/// Thrown to end the program from anywhere below RunProgram; the message has
/// already been printed. RunProgram catches it, closes all files and returns
/// the status.
struct ProgramEnd {
  int status = kExitError;
};

enum class ErrorClass { kDevice, kLimits, kDiskFull, kIgnorable, kUnexpected };

/// The class of an error number, first match in the order of the trap's table.
ErrorClass ClassifyError(int number);

/// Handles error `number`: returns for the ignorable file errors (the caller
/// then passes over the failed operation), otherwise prints the class's
/// message at the cursor and throws ProgramEnd.
void OnRuntimeError(int number);

/// Handles error `number` of an operation on the file `file`: as
/// OnRuntimeError, but the device and disk-full messages name the file.
void OnFileError(int number, const std::string& file);

/// Ends the program on a failure of the file `file` that the numbers above
/// would hide (no descriptor free, a file past its size limit): prints the
/// system's reason for errno `error_number` and the file at the cursor, as
/// "Too many open files: M.MNU", and throws ProgramEnd.
[[noreturn]] void OnFileErrno(int error_number, const std::string& file);

/// The limit error (9) with one more line, "Limit: " and `limit`, the text
/// that names the limit and where it was passed (for example "50 items in a
/// menu, passed in the menu \Games"), then the menu-file line being read, if any.
[[noreturn]] void OnLimitError(const DisplayText& limit);

/// Prints a message at the cursor and ends its line, as the program's end
/// messages are printed: a message that would run past the right edge starts
/// on the next row, and one longer than a row goes on in the rows below, so
/// no message is cut at the edge of the screen.
void PrintMessageLine(const DisplayText& text);

/// Ends the program on an error (status 2) after a message that the caller has printed.
[[noreturn]] void EndProgram();

/// The error number for a failed file operation's errno, as the trap knows them.
int ErrorFromErrno(int error_number);

}  // namespace quendril
