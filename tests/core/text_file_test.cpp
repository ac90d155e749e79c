// Text files on real files: opening and its failures, reading DOS text
// files line by line (CR LF or LF, Ctrl-Z, long lines, the encoding check,
// skipping lines), writing with CR LF, including a full disk, and running out
// of descriptors.
#include "core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/error_trap.h"
#include "support/file_layer_fixture.h"

namespace quendril::testing {
namespace {

class TextFileTest : public FileLayerTest {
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
};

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

}  // namespace
}  // namespace quendril::testing
