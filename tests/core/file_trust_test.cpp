// Trust in a menu file by the way to it, on real files: another user's
// symbolic link in a shared directory.
#include "core/file_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "core/open_files.h"
#include "core/text_file.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

class FileTrustTest : public QuendrilTest {};

// Another user's symbolic link in a shared directory with the sticky bit (as
// /tmp) can point anywhere, at a file of this user's own too: a file reached
// through it is not trusted, whatever its target. Only root can give a link
// to another account; where the kernel's protected_symlinks is on it does not
// follow such a link at all, and the open fails instead.
TEST_F(FileTrustTest, AnotherUsersLinkInASharedDirectoryIsNotTrusted) {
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

// The check made at each open of a menu file: the name must still lead to the
// file that was opened, directly or through a link, or the file was swapped
// while it was being opened.
TEST_F(FileTrustTest, ANameThatNoLongerLeadsToTheOpenedFileIsNotTrusted) {
  TempDir dir;
  struct Case {
    const char* what;
    void (*change)();  // what happens to OPEN.MNU after its open
    bool replaced;
  };
  const Case cases[] = {
      {"unchanged", [] {}, false},
      {"another file renamed over it", [] { std::rename("OTHER.MNU", "OPEN.MNU"); }, true},
      {"removed", [] { unlink("OPEN.MNU"); }, true},
      {"a link to the opened file",
       [] {
         std::rename("OPEN.MNU", "MOVED.MNU");
         (void)symlink("MOVED.MNU", "OPEN.MNU");
       },
       false},
      {"a link to another file",
       [] {
         unlink("OPEN.MNU");
         (void)symlink("OTHER.MNU", "OPEN.MNU");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink("OPEN.MNU");
    unlink("MOVED.MNU");
    dir.Write("OPEN.MNU", "*\\Opened\r\n");
    dir.Write("OTHER.MNU", "*\\Other\r\n");
    struct stat opened;
    ASSERT_EQ(stat("OPEN.MNU", &opened), 0);
    c.change();
    EXPECT_EQ(WayDistrust("OPEN.MNU", opened), c.replaced ? "it was replaced while it was being opened" : "");
  }
}

}  // namespace
}  // namespace quendril::testing
