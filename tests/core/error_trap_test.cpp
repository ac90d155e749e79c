// The error trap: the five classes with their exact messages, ignorable
// errors passing silently, and the mapping of errno values onto the numbers.
#include "core/error_trap.h"

#include <cerrno>

#include "core/store.h"
#include "core/text_file.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

// Checks what a run does once an error number reaches OnRuntimeError, read back from the fixture's
// in-memory console and from real files. ErrorFromErrno turns a system error into a number,
// ClassifyError puts the number in a class, and the class decides whether OnRuntimeError returns
// or throws ProgramEnd. That exception marks the end of the program, so a test can go on and
// inspect the screen and files left behind. The last test drives PrintMessageLine alone, with the
// cursor placed by hand.
class ErrorTrapTest : public QuendrilTest {};

const std::string kBlankRow(80, ' ');

// A row as printed: `text` padded with blanks to the 80 columns.
std::string Row(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

TEST_F(ErrorTrapTest, EndingClassesPrintTheirMessagesAndEndTheProgram) {
  const std::string limits1 = "Error - You have exceeded Quendril limits!";
  const std::string limits2 = "You must use less selections or Menufiles.";
  // Exactly 80 characters, a full row. Row() subtracts the length from 80 without a sign, so a
  // text one character longer would wrap to a huge count and make std::string throw.
  const std::string contact =
      "Please report this error to the programmer at the Quendrilvantage issue tracker.";
  struct Case {
    int number;
    ErrorClass error_class;
    // Expected from row 1 down, without the padding that Row() adds.
    std::vector<std::string> lines;
  } cases[] = {
      {24, ErrorClass::kDevice, {"Device error"}},
      {25, ErrorClass::kDevice, {"Device error"}},
      {57, ErrorClass::kDevice, {"Device error"}},
      {68, ErrorClass::kDevice, {"Device error"}},
      {69, ErrorClass::kDevice, {"Device error"}},
      {72, ErrorClass::kDevice, {"Device error"}},
      {6, ErrorClass::kLimits, {limits1, limits2}},
      {7, ErrorClass::kLimits, {limits1, limits2}},
      {9, ErrorClass::kLimits, {limits1, limits2}},
      {14, ErrorClass::kLimits, {limits1, limits2}},
      {15, ErrorClass::kLimits, {limits1, limits2}},
      {16, ErrorClass::kLimits, {limits1, limits2}},
      {23, ErrorClass::kLimits, {limits1, limits2}},
      {61, ErrorClass::kDiskFull, {"Disk full"}},
      {62, ErrorClass::kUnexpected, {"Unexpected Error - 62 Line 0 ", contact}},
      {5, ErrorClass::kUnexpected, {"Unexpected Error - 5 Line 0 ", contact}},
      {11, ErrorClass::kUnexpected, {"Unexpected Error - 11 Line 0 ", contact}},
      {54, ErrorClass::kUnexpected, {"Unexpected Error - 54 Line 0 ", contact}},
      {1000, ErrorClass::kUnexpected, {"Unexpected Error - 1000 Line 0 ", contact}},
  };
  for (const Case& c : cases) {
    console_->Clear();
    // Text left in row 3 proves the clearing: the messages fill one or two rows, so the blank-row
    // loop below covers row 3 in each case.
    console_->MoveCursor(3, 5);
    console_->Write("what the screen showed");
    EXPECT_EQ(ClassifyError(c.number), c.error_class) << c.number;
    EXPECT_THROW(OnRuntimeError(c.number), ProgramEnd) << c.number;
    // On a cleared screen from the top, in the terminal's own colours.
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(console_->RowBytes(1 + static_cast<int>(i)), Row(c.lines[i])) << c.number;
    }
    // The cursor rests one row below the last message row. For number 5 that is row 3, so the
    // contact line, which fills its row to column 80, must not cost an extra row.
    EXPECT_EQ(console_->CursorRow(), 1 + static_cast<int>(c.lines.size())) << c.number;
    EXPECT_EQ(console_->CursorColumn(), 1) << c.number;
    for (int row = 1 + static_cast<int>(c.lines.size()); row <= 25; ++row) {
      EXPECT_EQ(console_->RowBytes(row), kBlankRow) << c.number << " row " << row;
    }
    EXPECT_EQ(console_->ColourRuns(1, 1, 80), "-1/-1x80") << c.number;
  }
}

TEST_F(ErrorTrapTest, ReportNamesTheContactSetting) {
  gSettings.contactText = "the help desk";
  EXPECT_THROW(OnRuntimeError(5), ProgramEnd);
  // Only the place comes from the setting; the closing full stop belongs to the message.
  EXPECT_EQ(console_->RowBytes(2), Row("Please report this error to the programmer at the help desk."));
}

TEST_F(ErrorTrapTest, IgnorableErrorsReturnAndPrintNothing) {
  for (int number : {52, 53, 55, 64, 67, 71, 75, 76}) {
    EXPECT_EQ(ClassifyError(number), ErrorClass::kIgnorable) << number;
    EXPECT_NO_THROW(OnRuntimeError(number)) << number;
  }
  // Checked once after the loop, since output from any of the numbers would still be on the
  // screen.
  EXPECT_EQ(console_->RowBytes(1), kBlankRow);
  EXPECT_EQ(console_->CursorRow(), 1);
  EXPECT_EQ(console_->CursorColumn(), 1);
}

TEST_F(ErrorTrapTest, EndingClosesEveryFileAndKeepsWhatWasWritten) {
  TempDir dir;
  int file = OpenTextFile("OUT.BAT", FileMode::kOutput);
  ASSERT_NE(file, 0);
  // The file is deliberately left open, so the line can reach the disk only if the ending itself
  // closes the file.
  WriteTextLine(file, "ECHO KEPT");
  EXPECT_THROW(OnRuntimeError(kErrSubscript), ProgramEnd);
  WriteTextLine(file, "ECHO LOST");  // no longer open: passed over
  EXPECT_EQ(dir.Read("OUT.BAT"), "ECHO KEPT\r\n");
  // Ending again, with the file already closed, must still throw.
  EXPECT_THROW(EndProgram(), ProgramEnd);
}

// Several errno values share one number, such as EACCES, EPERM, EROFS and EISDIR, so the number
// does not tell which one occurred.
TEST_F(ErrorTrapTest, ErrnoValuesMapOntoTheSystemsNumbers) {
  struct Case {
    int error_number;
    int number;
  } cases[] = {
      {ENOENT, kErrFileNotFound},   {ENOTDIR, kErrPathNotFound},   {EACCES, kErrAccess},
      {EPERM, kErrAccess},          {EROFS, kErrAccess},           {EISDIR, kErrAccess},
      {ENOSPC, kErrDiskFull},       {EDQUOT, kErrDiskFull},        {EFBIG, kErrDiskFull},
      {EIO, kErrDeviceIo},          {EPIPE, kErrDeviceIo},         {EMFILE, kErrTooManyFiles},
      {ENFILE, kErrTooManyFiles},   {ENAMETOOLONG, kErrBadFileName}, {EINVAL, kErrBadFileName},
      {ELOOP, kErrBadFileName},     {EBADF, kErrBadFileNumber},    {EBUSY, kErrFileAlreadyOpen},
      {ETXTBSY, kErrFileAlreadyOpen}, {ENXIO, kErrDeviceUnavailable}, {ENODEV, kErrDeviceUnavailable},
      {ETIMEDOUT, kErrDeviceTimeout}, {ENOMEM, kErrOutOfMemory},   {EPROTO, kErrIllegalFunction},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorFromErrno(c.error_number), c.number) << c.error_number;
  // The classes keep their effect: a file that is missing or cannot be opened
  // lets the program go on, a failing device or a full disk ends it.
  for (int e : {ENOENT, ENOTDIR, EACCES, EISDIR, EMFILE, ENAMETOOLONG, EBADF, EBUSY}) {
    EXPECT_EQ(ClassifyError(ErrorFromErrno(e)), ErrorClass::kIgnorable) << e;
  }
  EXPECT_EQ(ClassifyError(ErrorFromErrno(EIO)), ErrorClass::kDevice);
  EXPECT_EQ(ClassifyError(ErrorFromErrno(ENOSPC)), ErrorClass::kDiskFull);
}

TEST_F(ErrorTrapTest, MessagesGoOnInTheNextRowInsteadOfBeingCut) {
  // The b belongs in column 80 and the c in the next row, so the letters show exactly where the
  // text is split.
  const std::string long_text = std::string(79, 'a') + "bc";  // 81 characters
  struct Case {
    int column;        // where the cursor stands
    std::string text;
    std::vector<std::string> rows;  // rows 10.. as shown, trailing blanks dropped
    int cursor_row;
  } cases[] = {
      {1, "Disk full", {"Disk full"}, 11},
      {70, "Disk full", {std::string(69, ' ') + "Disk full"}, 11},   // ends in column 78: fits
      {73, "Disk full", {"", "Disk full"}, 12},                     // would reach column 81
      {1, long_text, {std::string(79, 'a') + "b", "c"}, 12},
      {1, "", {""}, 11},
  };
  for (const Case& c : cases) {
    // A fresh console for each case keeps rows 10 and 11 free of the previous text.
    UseConsole(25, 80);
    console_->MoveCursor(10, c.column);
    PrintMessageLine(DisplayText::FromCp437(c.text));
    for (size_t i = 0; i < c.rows.size(); ++i) {
      std::string shown = console_->RowBytes(10 + static_cast<int>(i));
      // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
      // is erased and compares equal to "".
      shown.erase(shown.find_last_not_of(' ') + 1);
      EXPECT_EQ(shown, c.rows[i]) << c.text << " at column " << c.column;
    }
    // From column 73 the nine characters of "Disk full" would end in column 81, so the text moves
    // whole to row 11 and the cursor ends in row 12.
    EXPECT_EQ(console_->CursorRow(), c.cursor_row) << c.text;
    EXPECT_EQ(console_->CursorColumn(), 1) << c.text;
  }
}

}  // namespace
}  // namespace quendril::testing
