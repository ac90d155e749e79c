// The test fixture: a fresh model, the in-memory console, a fixed clock and
// an empty environment; and temporary directories holding menu files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "core/display_text.h"
#include "support/memory_console.h"

namespace quendril {

/// A display text in a failed expectation: its characters and its unit bytes.
inline void PrintTo(const DisplayText& text, std::ostream* out) {
  *out << '"' << text.ToUtf8() << "\" " << ::testing::PrintToString(text.Units());
}

}  // namespace quendril

namespace quendril::testing {

class QuendrilTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /// Replaces the console with one of another size.
  void UseConsole(int rows, int cols);
  void SetEnvironment(const std::vector<std::string>& entries);

  std::unique_ptr<MemoryConsole> console_;
  FixedClock clock_;
};

/// While it lives, a process running as root meets file permissions as any
/// other user does: the capabilities that override them (CAP_DAC_OVERRIDE,
/// CAP_DAC_READ_SEARCH, CAP_FOWNER) leave its effective set and come back at
/// the end. For another user it does nothing. `ok()` is false only when root
/// could not put them aside; the test then skips and says so.
class AsPlainUser {
 public:
  AsPlainUser();
  ~AsPlainUser();
  AsPlainUser(const AsPlainUser&) = delete;
  AsPlainUser& operator=(const AsPlainUser&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = true;
  bool dropped_ = false;
  unsigned saved_[2] = {0, 0};
};

/// While it lives, the process can open only `free` more descriptors (the
/// soft RLIMIT_NOFILE lowered), as under a small `ulimit -n`; the limit comes
/// back at the end. UBSan's check of an object's class needs two descriptors
/// of its own (a pipe) the first time it meets the class: the console's and
/// the clock's are met here, and a test calls no member of its fixture while
/// this lives.
class FewDescriptors {
 public:
  explicit FewDescriptors(int free);
  ~FewDescriptors();
  FewDescriptors(const FewDescriptors&) = delete;
  FewDescriptors& operator=(const FewDescriptors&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  unsigned long saved_ = 0;
};

/// A temporary directory that is the current directory while it lives.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  /// Writes `content` to the file `name` (relative to the directory), making directories.
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string old_cwd_;
};

}  // namespace quendril::testing
