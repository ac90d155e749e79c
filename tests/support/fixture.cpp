// The test fixture and temporary directories.
#include "support/fixture.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/machine.h"
#include "core/random.h"
#include "core/store.h"
#include "core/text_file.h"

namespace quendril::testing {

// Gives each test a known state and undoes it afterwards. SetUp points the global Machine at the
// console and clock the fixture owns, and TearDown replaces that Machine before they are
// destroyed. The other classes change the process itself (capabilities, descriptor limit, current
// directory) in the constructor and put it back in the destructor.
void QuendrilTest::SetUp() {
  ResetModel();
  ResetRandom();
  console_ = std::make_unique<MemoryConsole>();
  Machine& machine = TheMachine();
  machine.console = console_.get();
  machine.mouse = nullptr;
  machine.clock = &clock_;
  machine.environment.clear();
  machine.systemMenuDirectory.clear();  // no menu of the machine's own reaches a test
}

void QuendrilTest::TearDown() {
  CloseAllTextFiles();
  TheMachine() = Machine{};
  TheMachine().systemMenuDirectory.clear();
}

void QuendrilTest::UseConsole(int rows, int cols) {
  // This destroys the old console, with any keys typed to it, while the Machine still points at
  // it; the next line must follow at once.
  console_ = std::make_unique<MemoryConsole>(rows, cols);
  TheMachine().console = console_.get();
}

void QuendrilTest::SetEnvironment(const std::vector<std::string>& entries) {
  TheMachine().environment = entries;
}

namespace {

constexpr unsigned kOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// Version 3 spreads the capability bits over two 32-bit words, hence the array of two; pid 0 in
// the header means the calling thread.
bool GetCapabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

AsPlainUser::AsPlainUser() {
  if (geteuid() != 0) return;
  __user_cap_data_struct data[2] = {};
  if (!GetCapabilities(data)) {
    ok_ = false;
    return;
  }
  saved_[0] = data[0].effective;
  saved_[1] = data[1].effective;
  // Only the effective set shrinks; the permitted set keeps the three, which is what lets the
  // destructor raise them again.
  data[0].effective &= ~kOverrides;  // the three live in the first word
  ok_ = SetCapabilities(data);
  dropped_ = ok_;
}

AsPlainUser::~AsPlainUser() {
  if (!dropped_) return;
  __user_cap_data_struct data[2] = {};
  if (!GetCapabilities(data)) return;
  data[0].effective = saved_[0];
  data[1].effective = saved_[1];
  SetCapabilities(data);
}

FewDescriptors::FewDescriptors(int free) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  saved_ = limit.rlim_cur;
  // The limit stands at the (free + 1)-th descriptor number not in use: the
  // `free` unused numbers below it are all that an open can still take.
  int fd = 0;
  // With free = 2 and 0, 1, 2 and 5 open, 3 and 4 are counted, 5 is passed over and the loop stops
  // at 6; a limit of 6 leaves just 3 and 4 to open.
  for (int unused = 0; static_cast<rlim_t>(fd) < limit.rlim_cur; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && unused++ == free) break;
  }
  if (static_cast<rlim_t>(fd) >= limit.rlim_cur) return;
  if (TheMachine().console != nullptr) TheConsole().CursorColumn();  // see the header
  if (TheMachine().clock != nullptr) TheMachine().clock->MonotonicMilliseconds();  // the loader reads it
  limit.rlim_cur = static_cast<rlim_t>(fd);
  // Only the soft limit moves, so raising it back needs no privilege.
  ok_ = setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

FewDescriptors::~FewDescriptors() {
  rlimit limit{};
  if (!ok_ || getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = static_cast<rlim_t>(saved_);
  setrlimit(RLIMIT_NOFILE, &limit);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quendril-test-XXXXXX").string();
  // mkdtemp fills in the X's in place, so `made` points into `pattern` and is copied to path_.
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
  old_cwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::current_path(old_cwd_, ignored);
  // A test may have taken rights away from the directory; without them remove_all could not empty
  // it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
  std::filesystem::path file = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << content;
}

// A missing file reads as an empty string, just like an empty one; Exists tells them apart.
std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(std::filesystem::path(path_) / name);
}

}  // namespace quendril::testing
