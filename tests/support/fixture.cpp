// The test fixture and temporary directories.
#include "support/fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/random.h"
#include "core/store.h"
#include "core/text_file.h"

namespace quendril::testing {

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
  console_ = std::make_unique<MemoryConsole>(rows, cols);
  TheMachine().console = console_.get();
}

void QuendrilTest::SetEnvironment(const std::vector<std::string>& entries) {
  TheMachine().environment = entries;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quendril-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
  old_cwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::current_path(old_cwd_, ignored);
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
