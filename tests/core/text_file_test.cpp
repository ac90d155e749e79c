// The text-file layer on real files: DOS names resolved on Unix, error
// numbers, created names, drive mapping, reading DOS text files and writing
// with CR LF, including a full disk.
#include "core/text_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "core/error_trap.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

class TextFileTest : public QuendrilTest {
 protected:
  // The lines of a file read through the layer, checking the end-of-file contract.
  std::vector<std::string> ReadAll(const std::string& name) {
    std::vector<std::string> lines;
    int file = OpenTextFile(name, FileMode::kInput);
    EXPECT_NE(file, 0) << name;
    while (!TextFileEnded(file)) {
      std::string line = "unset";
      EXPECT_TRUE(ReadTextLine(file, line));
      lines.push_back(line);
      if (lines.size() > 10) break;
    }
    std::string kept = "kept";
    EXPECT_FALSE(ReadTextLine(file, kept));
    EXPECT_EQ(kept, "kept");
    CloseTextFile(file);
    return lines;
  }

  // The first line of the file that `name` opens, or "(none)".
  std::string FirstLine(const std::string& name) {
    int file = OpenTextFile(name, FileMode::kInput);
    if (file == 0) return "(none)";
    std::string line = "(empty file)";
    ReadTextLine(file, line);
    CloseTextFile(file);
    return line;
  }

  bool NothingPrinted() { return console_->RowBytes(1).find_first_not_of(' ') == std::string::npos; }
};

// The entries of a directory, sorted.
std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(TextFileTest, ComponentsMatchWithoutRegardToCase) {
  TempDir dir;
  // Each file holds its own real name, so reading it back shows which one opened.
  for (const char* name : {"MENUS/MAIN.MNU", "Work/admin.mnu", "both/README.MNU", "both/readme.mnu",
                           "both/ReadMe.mnu", "DATA", "data/x.mnu", "Sub Dir/Odd Name.MNU",
                           "cp/\x84NDERN.MNU"}) {
    dir.Write(name, std::string(name) + "\r\n");
  }
  struct Case {
    std::string name;
    std::string opens;
  } cases[] = {
      {"MENUS\\MAIN.MNU", "MENUS/MAIN.MNU"},
      {"menus\\main.mnu", "MENUS/MAIN.MNU"},
      {"Menus/Main.Mnu", "MENUS/MAIN.MNU"},
      {"WORK\\ADMIN.MNU", "Work/admin.mnu"},
      {".\\work\\\\ADMIN.MNU", "Work/admin.mnu"},           // doubled separator
      {"MENUS\\..\\WORK\\ADMIN.MNU", "Work/admin.mnu"},     // parent directory
      {"both\\readme.mnu", "both/readme.mnu"},              // exact match wins
      {"BOTH\\ReadMe.mnu", "both/ReadMe.mnu"},              // exact match wins
      {"both\\README.mnu", "both/README.MNU"},              // no exact: first in byte order
      {"Data\\X.MNU", "data/x.mnu"},                        // only a directory can hold a file
      {"SUB DIR\\ODD NAME.MNU", "Sub Dir/Odd Name.MNU"},
      {"CP\\\x84NDERN.MNU", "cp/\x84NDERN.MNU"},            // bytes above 127 match exactly
      {dir.path() + "\\menus\\main.mnu", "MENUS/MAIN.MNU"},  // absolute, mixed separators
      {dir.path() + "/\\MENUS\\MAIN.MNU", "MENUS/MAIN.MNU"},  // a PATH field ending in "/"
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLine(c.name), c.opens) << c.name;
  EXPECT_EQ(FirstLine("CP\\\x8eNDERN.MNU"), "(none)");  // no folding above 127
  EXPECT_TRUE(NothingPrinted());

  int error = -1;
  EXPECT_EQ(ResolveDosName("\\DEV\\NULL", false, error), "/dev/null");
  EXPECT_EQ(error, 0);
}

TEST_F(TextFileTest, UnresolvableNamesGiveTheirErrorNumbers) {
  TempDir dir;
  dir.Write("MENUS/MAIN.MNU", "x\r\n");
  struct Case {
    std::string name;
    bool creating;
    int error;
  } cases[] = {
      {"MISSING.MNU", false, kErrFileNotFound},
      {"MENUS\\MISSING.MNU", false, kErrFileNotFound},
      {"NODIR\\X.MNU", false, kErrPathNotFound},
      {"NODIR\\X.MNU", true, kErrPathNotFound},
      {"NODIR\\DEEPER\\X.MNU", true, kErrPathNotFound},
      {"MENUS\\MAIN.MNU\\X", false, kErrPathNotFound},  // a file used as a directory
      {"C:\\MENUS\\MAIN.MNU", false, kErrPathNotFound},  // drive not mapped
      {"a:NAME.MNU", true, kErrPathNotFound},
      {"", false, kErrBadFileName},
      {"MENUS\\", true, kErrBadFileName},
      {"\\", false, kErrBadFileName},
      {"C:", false, kErrBadFileName},
      {std::string(300, 'N') + ".MNU", true, kErrBadFileName},
      {std::string("A\0B", 3), true, kErrBadFileName},
  };
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_EQ(ResolveDosName(c.name, c.creating, error), "") << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    // The open hands the same error to the trap, which lets it pass silently.
    EXPECT_EQ(OpenTextFile(c.name, c.creating ? FileMode::kOutput : FileMode::kInput), 0) << c.name;
  }
  EXPECT_TRUE(NothingPrinted());
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"MENUS"});
}

TEST_F(TextFileTest, WhatCannotBeReadOpensNothingAndDoesNotHang) {
  TempDir dir;
  dir.Write("MENUS/MAIN.MNU", "x\r\n");
  ASSERT_EQ(mkfifo("PIPE.MNU", 0600), 0);
  for (const char* name : {"MENUS", "menus\\", "PIPE.MNU", "/dev/null"}) {
    EXPECT_EQ(OpenTextFile(name, FileMode::kInput), 0) << name;
  }
  // A directory is no output file either.
  EXPECT_EQ(OpenTextFile("MENUS", FileMode::kOutput), 0);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(OpenTextFile("menus", FileMode::kAppend), 0);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(OpenTextFile("menus", FileMode::kInput), 0);
  EXPECT_EQ(errno, EISDIR);  // the cause stays readable for a message
  EXPECT_EQ(OpenTextFile("NODIR\\QDTEMP.BAT", FileMode::kOutput), 0);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_TRUE(NothingPrinted());
  EXPECT_TRUE(std::filesystem::is_directory("MENUS"));
}

TEST_F(TextFileTest, CreatedFileKeepsItsNameUnlessACaseVariantExists) {
  struct Case {
    const char* existing;  // file present before, holding "OLD"; "" for none
    const char* name;
    FileMode mode;
    const char* written;  // the one file in its directory afterwards
    const char* content;
  } cases[] = {
      {"", "QDTEMP.BAT", FileMode::kOutput, "QDTEMP.BAT", "NEW\r\n"},
      {"", "QdTemp.Bat", FileMode::kAppend, "QdTemp.Bat", "NEW\r\n"},
      {"QDTEMP.BAT", "QDTEMP.BAT", FileMode::kOutput, "QDTEMP.BAT", "NEW\r\n"},
      {"qdtemp.bat", "QDTEMP.BAT", FileMode::kOutput, "qdtemp.bat", "NEW\r\n"},
      {"Qdtemp.Bat", "QDTEMP.BAT", FileMode::kAppend, "Qdtemp.Bat", "OLD\r\nNEW\r\n"},
      {"OUT/run.bat", "out\\RUN.BAT", FileMode::kOutput, "OUT/run.bat", "NEW\r\n"},
      {"OUT/run.bat", "out\\RUN.BAT", FileMode::kAppend, "OUT/run.bat", "OLD\r\nNEW\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (*c.existing) dir.Write(c.existing, "OLD\r\n");
    int file = OpenTextFile(c.name, c.mode);
    ASSERT_NE(file, 0) << c.name;
    WriteTextLine(file, "NEW");
    CloseTextFile(file);
    std::filesystem::path written = std::filesystem::path(dir.path()) / c.written;
    EXPECT_EQ(Listing(written.parent_path().string()),
              std::vector<std::string>{written.filename().string()})
        << c.name;
    EXPECT_EQ(dir.Read(c.written), c.content) << c.name;
  }
}

TEST_F(TextFileTest, DriveLettersMapThroughTheEnvironment) {
  TempDir dir;
  dir.Write("cdrive/Menus/Main.mnu", "C MAIN\r\n");
  dir.Write("floppy/NAME.MNU", "A NAME\r\n");
  SetEnvironment({"QUENDRIL_DRIVE_C=" + dir.path() + "/cdrive", "QUENDRIL_DRIVE_A=floppy/",
                  "QUENDRIL_DRIVE_E=" + dir.path() + "/nowhere"});
  struct Case {
    const char* name;
    const char* opens;
  } cases[] = {
      {"C:\\MENUS\\MAIN.MNU", "C MAIN"},
      {"c:/menus/main.mnu", "C MAIN"},
      {"C:MENUS\\MAIN.MNU", "C MAIN"},  // the drive's current directory is its mapped directory
      {"A:NAME.MNU", "A NAME"},
      {"a:\\name.mnu", "A NAME"},
      {"D:\\MENUS\\MAIN.MNU", "(none)"},  // unmapped drive
      {"E:\\MAIN.MNU", "(none)"},         // mapped to a directory that does not exist
      {"CDRIVE\\MENUS\\MAIN.MNU", "C MAIN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLine(c.name), c.opens) << c.name;
  int error = 0;
  ResolveDosName("E:\\MAIN.MNU", false, error);
  EXPECT_EQ(error, kErrPathNotFound);

  int file = OpenTextFile("C:\\QDTEMP.BAT", FileMode::kOutput);
  ASSERT_NE(file, 0);
  WriteTextLine(file, "ECHO C");
  CloseTextFile(file);
  EXPECT_EQ(dir.Read("cdrive/QDTEMP.BAT"), "ECHO C\r\n");
  EXPECT_TRUE(NothingPrinted());
}

TEST_F(TextFileTest, DosTextFilesReadLineByLine) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string content;
    Lines lines;
  } cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},
      {"A\n\r\n\nB\n", {"A", "", "", "B"}},
      {"", {}},
      {"\r\n", {""}},
      {"A\r\nB\r\n\x1a", {"A", "B"}},
      {"A\r\n\x1a" "B\r\n", {"A"}},
      {"A\x1a" "B", {"A"}},
      {"A\r\x1a", {"A"}},
      {"\x1a", {}},
      {"A\r", {"A"}},
      {"A\rB\r\n", {"A\rB"}},
      {"  *\\Tools \t\r\n", {"  *\\Tools \t"}},
      {std::string("A\0B\r\n\0\r\n", 8), {std::string("A\0B", 3), std::string(1, '\0')}},
      {"\xff\xfe\x01\x84\n", {"\xff\xfe\x01\x84"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    dir.Write("T.MNU", c.content);
    EXPECT_EQ(ReadAll("T.MNU"), c.lines) << ::testing::PrintToString(c.content);
  }
  EXPECT_TRUE(NothingPrinted());
}

TEST_F(TextFileTest, LongLinesKeepTheirFirst32767Bytes) {
  TempDir dir;
  // The first line ends with its CR as the last byte of a 64 KiB read and its LF in the next.
  dir.Write("LONG.MNU", std::string(65535, 'y') + "\r\n" + std::string(200000, 'x') + "\nNEXT\r\n");
  EXPECT_EQ(ReadAll("LONG.MNU"),
            (std::vector<std::string>{std::string(32767, 'y'), std::string(32767, 'x'), "NEXT"}));
}

TEST_F(TextFileTest, CarriageReturnAsTheLastByteOfARead) {
  // Short lines fill the first 64 KiB read up to "A" and a CR in its very last
  // byte; what follows the CR arrives with the next read, which is full, so
  // the read-ahead holds none of the first read's bytes any more.
  std::string before;
  while (before.size() + 100 <= 65534) before += std::string(99, 'p') + "\n";
  before += std::string(65534 - before.size() - 1, 'p') + "\n";
  std::string after;
  while (after.size() < 70000) after += std::string(199, 'w') + "\n";
  struct Case {
    std::string follows;  // the bytes after the CR
    std::string line;     // the line that "A" and the CR begin
    std::string next;     // the line after it ("(end)" at the end of the file)
  } cases[] = {
      {"B\n" + after, "A\rB", after.substr(0, after.find('\n'))},  // a CR before data is data
      {"\n" + after, "A", after.substr(0, after.find('\n'))},
      {"\x1a" + after, "A", "(end)"},
      {"", "A", "(end)"},
  };
  TempDir dir;
  ASSERT_EQ(before.size(), 65534u);
  for (const Case& c : cases) {
    dir.Write("T.MNU", before + "A\r" + c.follows);
    int file = OpenTextFile("T.MNU", FileMode::kInput);
    ASSERT_NE(file, 0);
    std::string line;
    size_t skipped = 0;
    while (skipped < before.size() && ReadTextLine(file, line)) skipped += line.size() + 1;
    ASSERT_EQ(skipped, before.size());
    ASSERT_TRUE(ReadTextLine(file, line));
    EXPECT_EQ(line, c.line) << ::testing::PrintToString(c.follows.substr(0, 2));
    std::string next = "(end)";
    if (!TextFileEnded(file)) ReadTextLine(file, next);
    EXPECT_EQ(next, c.next) << ::testing::PrintToString(c.follows.substr(0, 2));
    CloseTextFile(file);
  }
}

TEST_F(TextFileTest, TheEncodingCheckLeavesEveryLineToRead) {
  // Files of one read and of several: the check stops at the first byte that
  // is not UTF-8, or reads to the end, and the lines start at the beginning.
  const std::string lines = [] {
    std::string text;
    while (text.size() < 150000) text += "echo " + std::to_string(text.size()) + "\r\n";
    return text;
  }();
  struct Case {
    std::string content;
    bool utf8;
  } cases[] = {
      {"\xc3\xa9\r\n" + lines, true},              // valid, a byte above 127 in the first read
      {lines + "\xc3\xa9\r\n", true},              // ... only in the last read
      {"\xe9\r\n" + lines + "\xc3\xa9\r\n", false},  // not UTF-8 in the first read: the check stops there
      {lines, false},                              // plain ASCII
      {"\xe9\r\n", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    dir.Write("T.MNU", c.content);
    int file = OpenTextFile("T.MNU", FileMode::kInput);
    ASSERT_NE(file, 0);
    EXPECT_EQ(TextFileIsUtf8(file), c.utf8) << c.content.size();
    std::string line, all;
    while (ReadTextLine(file, line)) all += line + "\r\n";
    EXPECT_EQ(all, c.content) << c.content.size();
    CloseTextFile(file);
  }
}

TEST_F(TextFileTest, SkippingLinesWithoutAMarkPassesOverWhatReadingWouldRead) {
  // Skips and reads taken in turn meet exactly the lines that reading alone
  // meets, in order, and a line holding the mark is always read, never skipped.
  auto many = [](const std::string& ending) {
    std::string text;
    for (int n = 0; text.size() < 200000; ++n) {
      text += n % 997 == 0 ? "*\\Selection " : n % 1009 == 0 ? "data\rwith a CR " : "echo ";
      text += std::to_string(n) + ending;
      if (n % 101 == 0) text += ending;  // an empty line
    }
    return text;
  };
  const std::string contents[] = {
      "A\r\nB\r\n",
      "A\nB",
      "A\n\r\n\nB\n",
      "",
      "\r\n",
      "A\r\nB\r\n\x1a",
      "A\r\n\032B\r\n",
      "A\032B",
      "A\r\x1a",
      "\x1a",
      "A\r",
      "A\rB\r\n",
      "*A\nB\n*C\nD\n",
      "A\nB\n*\n",
      "*\n\n\nB\n",
      many("\r\n"),
      many("\n"),
      many("\n") + "last without LF",
      many("\r\n") + "\x1a" + many("\n"),
      many("\n") + std::string(70000, 'x') + "\n*\n" + many("\n"),  // a line longer than the read-ahead
      "A\n" + std::string(9000, '\n') + "*\n",                      // empty lines: every byte counts
  };
  TempDir dir;
  for (const std::string& content : contents) {
    SCOPED_TRACE(::testing::PrintToString(content.substr(0, 20)) + " of " + std::to_string(content.size()));
    dir.Write("T.MNU", content);
    std::vector<std::string> lines;
    int file = OpenTextFile("T.MNU", FileMode::kInput);
    ASSERT_NE(file, 0);
    for (std::string line; ReadTextLine(file, line);) lines.push_back(line);
    CloseTextFile(file);

    file = OpenTextFile("T.MNU", FileMode::kInput);
    size_t at = 0, skipped = 0;
    for (;;) {
      const size_t count = SkipLinesWithout(file, '*');
      ASSERT_LE(at + count, lines.size());
      for (size_t i = at; i < at + count; ++i) ASSERT_EQ(lines[i].find('*'), std::string::npos) << "line " << i + 1;
      at += count;
      skipped += count;
      if (TextFileEnded(file)) break;
      std::string line;
      ASSERT_TRUE(ReadTextLine(file, line));
      ASSERT_LT(at, lines.size());
      ASSERT_EQ(line, lines[at]) << "line " << at + 1;
      ++at;
    }
    EXPECT_EQ(at, lines.size());
    // In the long files nearly every line is skipped.
    if (content.size() > 100000) {
      EXPECT_GT(skipped, lines.size() * 9 / 10);
    }
    CloseTextFile(file);
  }
}

TEST_F(TextFileTest, LinesAreWrittenWithCrLfAndReachTheFileAtOnce) {
  TempDir dir;
  int file = OpenTextFile("OUT.BAT", FileMode::kOutput);
  ASSERT_NE(file, 0);
  WriteTextLine(file, "ECHO A  ");
  WriteTextLine(file, "");
  WriteTextLine(file, "%PATH%\x84");
  EXPECT_EQ(dir.Read("OUT.BAT"), "ECHO A  \r\n\r\n%PATH%\x84\r\n");  // before the close
  CloseTextFile(file);
  EXPECT_EQ(dir.Read("OUT.BAT"), "ECHO A  \r\n\r\n%PATH%\x84\r\n");

  file = OpenTextFile("out.bat", FileMode::kOutput);  // replaces
  CloseTextFile(file);
  EXPECT_EQ(dir.Read("OUT.BAT"), "");
}

TEST_F(TextFileTest, FullDiskEndsTheProgramWithDiskFull) {
  for (const char* name : {"/dev/full", "\\DEV\\FULL"}) {
    console_->Clear();
    int file = OpenTextFile(name, FileMode::kOutput);
    ASSERT_NE(file, 0) << name;
    EXPECT_THROW(WriteTextLine(file, "ECHO A"), ProgramEnd) << name;
    std::string said = std::string("Disk full: ") + name;  // the file as the program named it
    EXPECT_EQ(console_->RowBytes(1), said + std::string(80 - said.size(), ' '));
    EXPECT_EQ(console_->CursorRow(), 2);
    EXPECT_EQ(console_->CursorColumn(), 1);
    // The end closed every file: the number is no longer open.
    EXPECT_NO_THROW(WriteTextLine(file, "ECHO B"));
    EXPECT_EQ(console_->CursorRow(), 2);
  }
}

// A batch output that cannot be opened says why in its result, whatever
// errno holds afterwards.
TEST_F(TextFileTest, AFailedBatchOutputSaysWhy) {
  TempDir dir;
  dir.Write("SUB/KEEP", "");
  dir.Write("OLD.BAT", "OLD\r\n");
  ASSERT_EQ(symlink("ELSEWHERE", "LINK.BAT"), 0);
  ASSERT_EQ(mkfifo("PIPE.BAT", 0600), 0);
  struct Case {
    const char* name;
    bool append;
    int free;  // descriptors that can still be opened
    const char* why;
  } cases[] = {
      {"MISSING\\X.BAT", false, 10, "the directory does not exist"},
      {"SUB", false, 10, "it is a directory"},
      {"", false, 10, "the name is not valid"},
      {"LINK.BAT", false, 10, "it is a symbolic link"},
      {"PIPE.BAT", false, 10, "it is a pipe that no program reads"},  // no reader: never waited for
      {"PIPE.BAT", true, 10, "it is a pipe that no program reads"},
      {"/proc/self/status", false, 10, "no new file can be made in its directory"},
      {"OLD.BAT", false, 0, "Too many open files"},
      {"OLD.BAT", true, 0, "Too many open files"},
      {"NEW.BAT", false, 0, "Too many open files"},  // already the name's resolution
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.append ? " appended" : "") + ", " + std::to_string(c.free) + " free");
    if (std::string(c.name).rfind("/proc/", 0) == 0 && !std::filesystem::exists(c.name)) continue;
    std::uintmax_t offset = 0;
    std::string why = "unset";
    int file = 0;
    {
      FewDescriptors few(c.free);
      ASSERT_TRUE(few.ok());
      errno = 0;
      file = OpenBatchOutput(c.name, c.append, offset, why);
    }
    EXPECT_EQ(file, 0);
    EXPECT_EQ(why, c.why);
  }
  EXPECT_EQ(dir.Read("OLD.BAT"), "OLD\r\n");
  EXPECT_TRUE(NothingPrinted());
  std::uintmax_t offset = 0;
  std::string why = "unset";
  const int file = OpenBatchOutput("NEW.BAT", false, offset, why);
  EXPECT_NE(file, 0);
  EXPECT_EQ(why, "") << "an open that works says nothing";
  EXPECT_TRUE(CommitTextFile(file, why));
  EXPECT_FALSE(CommitTextFile(file, why)) << "a file committed is no longer open";
  EXPECT_FALSE(why.empty());
}

// What a signal that ends the program undoes at once: the new file beside a
// replaced one goes, an appended file is cut back, a file the write made is
// removed. What is committed stays.
TEST_F(TextFileTest, PendingOutputsAreUndoneAtASignal) {
  TempDir dir;
  dir.Write("OLD.BAT", "OLD\r\n");
  dir.Write("LOG.BAT", "LOG\r\n");
  dir.Write("DONE.BAT", "BEFORE\r\n");
  std::uintmax_t offset = 0;
  std::string refusal;
  int replaced = OpenBatchOutput("old.bat", false, offset, refusal);
  int appended = OpenBatchOutput("LOG.BAT", true, offset, refusal);
  EXPECT_EQ(offset, 5u);
  int made = OpenBatchOutput("NEW.BAT", true, offset, refusal);
  int done = OpenBatchOutput("DONE.BAT", false, offset, refusal);
  ASSERT_TRUE(replaced != 0 && appended != 0 && made != 0 && done != 0) << refusal;
  for (int file : {replaced, appended, made, done}) WriteTextLine(file, "HALF WRITTEN");
  EXPECT_EQ(Listing(dir.path()).size(), 6u);  // the new files beside OLD.BAT and DONE.BAT
  std::string why;
  ASSERT_TRUE(CommitTextFile(done, why));
  UndoOutputsOnSignal();
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"DONE.BAT", "LOG.BAT", "OLD.BAT"}));
  EXPECT_EQ(dir.Read("OLD.BAT"), "OLD\r\n");
  EXPECT_EQ(dir.Read("LOG.BAT"), "LOG\r\n");
  EXPECT_EQ(dir.Read("DONE.BAT"), "HALF WRITTEN\r\n");
  CloseAllTextFiles();
  EXPECT_EQ(dir.Read("LOG.BAT"), "LOG\r\n");
}

// A signal at any moment of making or undoing an output, here a timer's in a
// child that makes and drops outputs in a loop, finds each one either not
// made yet or known to its undo: none is left behind.
TEST_F(TextFileTest, ASignalWhileAnOutputIsMadeOrUndoneLeavesNothingBehind) {
  TempDir dir;
  dir.Write("OLD.BAT", "OLD\r\n");
  for (int round = 0; round < 80; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct sigaction action {};
      action.sa_handler = [](int) {
        UndoOutputsOnSignal();
        _exit(0);
      };
      sigaction(SIGALRM, &action, nullptr);
      itimerval timer{};
      timer.it_value.tv_usec = 50 + round * 13;
      setitimer(ITIMER_REAL, &timer, nullptr);
      for (;;) {
        for (bool append : {false, true}) {
          std::uintmax_t offset = 0;
          std::string why;
          int file = OpenBatchOutput(append ? "NEW.BAT" : "OLD.BAT", append, offset, why);
          if (file == 0) _exit(2);
          CloseTextFile(file);
        }
      }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(Listing(dir.path()), std::vector<std::string>{"OLD.BAT"}) << "round " << round;
  }
  EXPECT_EQ(dir.Read("OLD.BAT"), "OLD\r\n");
}

TEST_F(TextFileTest, FilesThatAreNotOpenAreIgnored) {
  TempDir dir;
  dir.Write("IN.MNU", "LINE\r\n");
  int input = OpenTextFile("IN.MNU", FileMode::kInput);
  int output = OpenTextFile("OUT.BAT", FileMode::kOutput);
  ASSERT_NE(input, 0);
  ASSERT_NE(output, 0);
  std::string line = "kept";
  for (int file : {0, -1, 999, output}) {
    EXPECT_FALSE(ReadTextLine(file, line)) << file;
    EXPECT_TRUE(TextFileEnded(file)) << file;
  }
  for (int file : {0, 999, input}) WriteTextLine(file, "LOST");
  EXPECT_EQ(line, "kept");
  EXPECT_TRUE(ReadTextLine(input, line));
  EXPECT_EQ(line, "LINE");
  CloseTextFile(input);
  CloseTextFile(input);  // a second close does nothing
  EXPECT_FALSE(ReadTextLine(input, line));
  CloseAllTextFiles();
  WriteTextLine(output, "LOST");
  EXPECT_EQ(dir.Read("OUT.BAT"), "");
  EXPECT_EQ(dir.Read("IN.MNU"), "LINE\r\n");
  EXPECT_TRUE(NothingPrinted());
}

// Without a free descriptor nothing can be said about a name, so no open
// may pass for a missing file: it ends the program with the system's reason
// and the name, whether the open found none free or the listing of a
// directory that looks for a case variant.
TEST_F(TextFileTest, RunningOutOfDescriptorsEndsNamingTheFile) {
  TempDir dir;
  dir.Write("A.MNU", "A\r\n");
  dir.Write("sub/lower.mnu", "L\r\n");
  struct Case {
    const char* name;
    FileMode mode;
  } cases[] = {
      {"A.MNU", FileMode::kInput},           // the open itself
      {"SUB\\LOWER.MNU", FileMode::kInput},  // the listings that find the case variants
      {"MISSING.MNU", FileMode::kInput},     // it may exist: the listing could not tell
      {"NEW.BAT", FileMode::kOutput},
      {"A.MNU", FileMode::kAppend},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console_->Clear();
    bool ended = false;
    {
      FewDescriptors none(0);
      ASSERT_TRUE(none.ok());
      try {
        OpenTextFile(c.name, c.mode);
      } catch (const ProgramEnd& end) {
        ended = end.status == kExitError;
      }
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(console_->RowBytes(1).substr(0, 21 + std::string(c.name).size()),
              std::string("Too many open files: ") + c.name);
  }
  // One free descriptor is enough for one file at a time.
  FewDescriptors one(1);
  ASSERT_TRUE(one.ok());
  for (int round = 0; round < 3; ++round) EXPECT_EQ(FirstLine("sub\\LOWER.MNU"), "L");
}

// A failed open of input says why in the system's words, and whether the
// name names nothing at all.
TEST_F(TextFileTest, AFailedInputOpenSaysWhy) {
  TempDir dir;
  dir.Write("DIR/KEEP", "");
  ASSERT_EQ(mkfifo("PIPE.MNU", 0600), 0);
  ASSERT_EQ(symlink("LOOP.MNU", "LOOP.MNU"), 0);
  struct Case {
    std::string name;
    bool missing, irregular;
    const char* reason;
  } cases[] = {
      {"MISSING.MNU", true, false, "No such file or directory"},
      {"NODIR\\X.MNU", true, false, "Not a directory"},
      {"", true, false, "Invalid argument"},
      {"DIR", false, false, "Is a directory"},
      {"PIPE.MNU", false, true, "Not a regular file"},
      {"/dev/null", false, true, "Not a regular file"},
      {"LOOP.MNU", false, false, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFailure failure;
    failure.reason = "unset";
    EXPECT_EQ(OpenTextFile(c.name, FileMode::kInput, failure), 0);
    EXPECT_EQ(failure.missing, c.missing);
    EXPECT_EQ(failure.irregular, c.irregular);
    EXPECT_EQ(failure.reason, c.reason);
  }
  OpenFailure failure;
  failure.missing = true;
  dir.Write("GOOD.MNU", "G\r\n");
  const int file = OpenTextFile("good.mnu", FileMode::kInput, failure);
  EXPECT_NE(file, 0);
  EXPECT_FALSE(failure.missing) << "an open that works leaves no failure";
  EXPECT_EQ(failure.reason, "");
  EXPECT_TRUE(NothingPrinted());
}

// A line is cut at the limit; the reading says so, and only for a line that
// really lost bytes (a CR before the line end is no byte of the line).
TEST_F(TextFileTest, ALineCutAtTheLimitSaysSo) {
  const std::string full(kTextLineLimit, 'x');
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::pair<size_t, bool>> lines;  // each line's length and whether it was cut
  } cases[] = {
      {"exactly the limit, CR LF", full + "\r\nB\r\n", {{kTextLineLimit, false}, {1, false}}},
      {"exactly the limit, last line", full, {{kTextLineLimit, false}}},
      {"exactly the limit, a CR before Ctrl-Z", full + "\r\x1a", {{kTextLineLimit, false}}},
      {"one byte more", full + "y\nB", {{kTextLineLimit, true}, {1, false}}},
      {"a CR that is data, one byte more", full + "\rB\n", {{kTextLineLimit, true}}},
      {"longer than the read-ahead", std::string(100000, 'z') + "\nB\n", {{kTextLineLimit, true}, {1, false}}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("T.MNU", c.content);
    int file = OpenTextFile("T.MNU", FileMode::kInput);
    ASSERT_NE(file, 0);
    std::vector<std::pair<size_t, bool>> lines;
    std::string line;
    for (bool cut = true; ReadTextLine(file, line, cut);) lines.emplace_back(line.size(), cut);
    EXPECT_EQ(lines, c.lines);
    CloseTextFile(file);
  }
}

// Another user's symbolic link in a shared directory with the sticky bit (as
// /tmp) can point anywhere, at a file of this user's own too: a file reached
// through it is not trusted, whatever its target. Only root can give a link
// to another account; where the kernel's protected_symlinks is on it does not
// follow such a link at all, and the open fails instead.
TEST_F(TextFileTest, AnotherUsersLinkInASharedDirectoryIsNotTrusted) {
  if (geteuid() != 0) {
    if (std::getenv("CI") != nullptr) FAIL() << "CI must run this test as root (it gives links to another account)";
    GTEST_SKIP() << "needs root: only root can give a symbolic link to another account";
  }
  const bool kernel_refuses = [] {
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int value = 0;
    return setting >> value && value != 0;
  }();
  constexpr uid_t kOther = 54321;
  TempDir dir;
  dir.Write("MINE.MNU", "*\\Mine\r\n");
  dir.Write("menus/IN.MNU", "*\\In\r\n");
  for (const auto& [name, mode] :
       {std::pair<const char*, mode_t>{"shared", 01777}, {"open", 0777}, {"sticky", 01755}}) {
    ASSERT_EQ(mkdir(name, 0700), 0);
    ASSERT_EQ(chmod(name, mode), 0);
  }
  const std::string reason = "it is reached through another user's symbolic link in a shared directory";
  struct Case {
    const char* link;
    const char* target;
    uid_t owner;
    const char* name;  // what is opened
    bool distrusted;
  } cases[] = {
      {"shared/L.MNU", "../MINE.MNU", kOther, "SHARED\\L.MNU", true},
      {"shared/R.MNU", "../MINE.MNU", 0, "shared/r.mnu", false},       // root's own link
      {"open/L.MNU", "../MINE.MNU", kOther, "open/L.MNU", false},      // no sticky bit: not such a directory
      {"sticky/L.MNU", "../MINE.MNU", kOther, "sticky/L.MNU", false},  // not every user can write it
      {"shared/DIR", "../menus", kOther, "shared/DIR/IN.MNU", true},   // a directory on the way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(symlink(c.target, c.link), 0);
    ASSERT_EQ(lchown(c.link, c.owner, static_cast<gid_t>(-1)), 0);
    const int file = OpenTextFile(c.name, FileMode::kInput);
    if (kernel_refuses && c.distrusted) {
      EXPECT_EQ(file, 0) << "the kernel follows no such link";
      continue;
    }
    ASSERT_NE(file, 0);
    EXPECT_EQ(TextFileDistrust(file), c.distrusted ? reason : "");
    EXPECT_EQ(MenuFileDistrust(c.name), c.distrusted ? reason : "");
    CloseTextFile(file);
  }
}

TEST_F(TextFileTest, BaseNameAndLastSeparatorTreatBothSeparatorsAlike) {
  struct Case {
    const char* name;
    int last;
    const char* base;
  } cases[] = {
      {"C:\\MENUS\\MAIN.MNU", 9, "MAIN.MNU"},
      {"/srv/menus/WORK.MNU", 11, "WORK.MNU"},
      {"dir/sub\\X.MNU", 8, "X.MNU"},
      {"A:NAME.MNU", 0, "A:NAME.MNU"},
      {"NAME", 0, "NAME"},
      {"\\ADMIN.MNU", 1, "ADMIN.MNU"},
      {"DIR\\", 4, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastPathSeparator(c.name), c.last) << c.name;
    EXPECT_EQ(BaseNameOf(c.name), c.base) << c.name;
  }
}

}  // namespace
}  // namespace quendril::testing
