// Safe outputs on real files: why an output batch file cannot be opened, and
// the undo of what is not committed, also at a signal at any moment.
#include "core/safe_output.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "support/file_layer_fixture.h"

namespace quendril::testing {
namespace {

class SafeOutputTest : public FileLayerTest {};

// A batch output that cannot be opened says why in its result, whatever
// errno holds afterwards.
TEST_F(SafeOutputTest, AFailedBatchOutputSaysWhy) {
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
TEST_F(SafeOutputTest, PendingOutputsAreUndoneAtASignal) {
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
TEST_F(SafeOutputTest, ASignalWhileAnOutputIsMadeOrUndoneLeavesNothingBehind) {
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

}  // namespace
}  // namespace quendril::testing
