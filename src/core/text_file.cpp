// Stub of the text-file layer: plain paths with "\" read as "/". Replaced by
// the DOS-name resolution.
#include "core/text_file.h"

#include <cerrno>
#include <cstdio>
#include <map>

#include "core/error_trap.h"

namespace quendril {

namespace {
struct OpenFile {
  std::FILE* handle = nullptr;
  bool ended = false;
};
std::map<int, OpenFile> open_files;
int next_number = 1;
}  // namespace

std::string ResolveDosName(const std::string& name, bool, int& error) {
  error = 0;
  if (name.empty()) {
    error = kErrBadFileName;
    return {};
  }
  std::string path = name;
  for (char& c : path) if (c == '\\') c = '/';
  return path;
}

int OpenTextFile(const std::string& name, FileMode mode) {
  int error = 0;
  std::string path = ResolveDosName(name, mode != FileMode::kInput, error);
  if (error != 0) {
    OnRuntimeError(error);
    return 0;
  }
  const char* how = mode == FileMode::kInput ? "rb" : mode == FileMode::kOutput ? "wb" : "ab";
  std::FILE* handle = std::fopen(path.c_str(), how);
  if (handle == nullptr) {
    OnRuntimeError(ErrorFromErrno(errno));
    return 0;
  }
  int number = next_number++;
  open_files[number] = OpenFile{handle, false};
  return number;
}

bool ReadTextLine(int file, std::string& line) {
  auto it = open_files.find(file);
  if (it == open_files.end()) {
    OnRuntimeError(kErrBadFileNumber);
    return false;
  }
  if (it->second.ended) return false;
  std::string text;
  int c;
  bool any = false;
  while ((c = std::fgetc(it->second.handle)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == 26) { it->second.ended = true; break; }
    text.push_back(static_cast<char>(c));
  }
  if (!any) { it->second.ended = true; return false; }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  line = text;
  return true;
}

bool TextFileEnded(int file) {
  auto it = open_files.find(file);
  if (it == open_files.end() || it->second.ended) return true;
  int c = std::fgetc(it->second.handle);
  if (c == EOF || c == 26) { it->second.ended = true; return true; }
  std::ungetc(c, it->second.handle);
  return false;
}

void WriteTextLine(int file, const std::string& line) {
  auto it = open_files.find(file);
  if (it == open_files.end()) {
    OnRuntimeError(kErrBadFileNumber);
    return;
  }
  std::string text = line + "\r\n";
  if (std::fwrite(text.data(), 1, text.size(), it->second.handle) != text.size() ||
      std::fflush(it->second.handle) != 0) {
    OnRuntimeError(ErrorFromErrno(errno));
  }
}

void CloseTextFile(int file) {
  auto it = open_files.find(file);
  if (it == open_files.end()) return;
  std::fclose(it->second.handle);
  open_files.erase(it);
}

void CloseAllTextFiles() {
  for (auto& [number, file] : open_files) std::fclose(file.handle);
  open_files.clear();
}

std::string BaseNameOf(const std::string& name) {
  int p = LastPathSeparator(name);
  return name.substr(static_cast<size_t>(p));
}

int LastPathSeparator(const std::string& name) {
  auto p = name.find_last_of("\\/");
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

}  // namespace quendril
