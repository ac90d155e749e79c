// Sequential DOS text files: the table of open files, reading lines (CR LF
// or LF, Ctrl-Z at the end, no line past kLineLimit) through a read-ahead,
// and writing lines with CR LF so that every failure shows at the write that
// caused it. Every failure goes to the error trap.
#include "core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "core/error_trap.h"
#include "core/open_files.h"

namespace quendril {

namespace {

// A longer line keeps its first kLineLimit bytes; the rest of it is dropped.
constexpr size_t kLineLimit = kTextLineLimit;
constexpr size_t kReadChunk = 65536;
constexpr char kCtrlZ = 26;

// The open files by number, from 1 on; a number is not given twice in a run.
std::map<int, OpenFile> open_files;
int next_number = 1;

// Refills the read-ahead when it is used up; false at the end of the data.
bool FillBuffer(OpenFile& file) {
  if (file.start < file.end) return true;
  if (file.ended) return false;
  if (file.whole) {  // its end was seen when it was read whole
    file.ended = true;
    return false;
  }
  if (!file.buffer) file.buffer.reset(new char[kReadChunk]);  // not zero-filled: read() fills it
  for (;;) {
    ssize_t got = read(file.fd, file.buffer.get(), kReadChunk);
    if (got > 0) {
      file.start = 0;
      file.end = static_cast<size_t>(got);
      file.next_lf = file.next_cr = file.next_ctrl_z = kUnknown;
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    file.ended = true;
    if (got < 0) OnRuntimeError(ErrorFromErrno(errno));
    return false;
  }
}

// Opens `path`; returns the descriptor, with `info` the file it opened, or -1
// with errno set, and `irregular` set when input was refused for not being a
// regular file. Non-blocking during the open so that a FIFO cannot hang the
// program.
int OpenDescriptor(const std::string& path, FileMode mode, bool& irregular, struct stat& info) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case FileMode::kInput: flags |= O_RDONLY; break;
    case FileMode::kOutput: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case FileMode::kAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  // Menu files are read only from regular files (a directory, FIFO or device
  // would give no lines or never end); output may also go to a character
  // device or a FIFO, never to a directory or block device.
  bool usable = mode == FileMode::kInput
                    ? S_ISREG(info.st_mode)
                    : S_ISREG(info.st_mode) || S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
  if (!usable) {
    close(fd);
    irregular = !S_ISDIR(info.st_mode);
    errno = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
    return -1;
  }
  // O_NONBLOCK means nothing for regular files; devices and FIFOs get
  // ordinary blocking writes back.
  if (!S_ISREG(info.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Closes an open file, undoing a pending output first.
void CloseOpenFile(OpenFile& file) {
  UndoPending(file);
  close(file.fd);
}

// The file looked up last: a file is read a line at a time, and each line
// asks for it more than once. Entries of the map keep their place until
// erased, which forgets it.
int g_found_number = -1;
OpenFile* g_found = nullptr;

void ForgetFound() {
  g_found_number = -1;
  g_found = nullptr;
}

// The position of the next `c` at or after the read position, or the end of
// the buffered bytes; `cached` keeps the last answer, since CR and Ctrl-Z are
// rare in a file of LF lines and each buffer is then searched only once.
size_t NextOf(const OpenFile& file, char c, size_t& cached) {
  if (cached != kUnknown && cached >= file.start && cached <= file.end) return cached;
  const char* from = file.buffer.get() + file.start;
  const void* found = std::memchr(from, c, file.end - file.start);
  cached = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - file.buffer.get()) : file.end;
  return cached;
}

// The first LF, CR or Ctrl-Z from the read position on, or the end of the
// buffered bytes.
const char* FirstLineStop(OpenFile& file) {
  size_t stop = NextOf(file, '\n', file.next_lf);
  stop = std::min(stop, NextOf(file, '\r', file.next_cr));
  stop = std::min(stop, NextOf(file, kCtrlZ, file.next_ctrl_z));
  return file.buffer.get() + stop;
}

// True at the end of the file's data or at its Ctrl-Z.
bool Ended(OpenFile& open) {
  if (open.ended || !FillBuffer(open)) return true;
  if (open.buffer[open.start] == kCtrlZ) open.ended = true;
  return open.ended;
}

// Appends bytes to a line, keeping at most kLineLimit of them.
void AppendCapped(std::string& text, const char* begin, const char* end) {
  size_t room = text.size() < kLineLimit ? kLineLimit - text.size() : 0;
  size_t count = static_cast<size_t>(end - begin);
  text.append(begin, count < room ? count : room);
}

// The number of LF bytes in [begin, end), sixteen at a time: a file of a
// million lines is counted in about the time it takes to read it.
size_t CountLineFeeds(const char* begin, const char* end) {
  typedef unsigned char Bytes16 __attribute__((vector_size(16)));
  const Bytes16 lf = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  size_t count = 0;
  while (end - begin >= 16) {
    // Each lane counts up to 255 before the lanes are added up.
    Bytes16 lanes = {};
    for (int round = 0; round < 255 && end - begin >= 16; ++round, begin += 16) {
      Bytes16 bytes;
      std::memcpy(&bytes, begin, sizeof bytes);
      lanes -= reinterpret_cast<Bytes16>(bytes == lf);  // a match is all ones: minus -1
    }
    for (int lane = 0; lane < 16; ++lane) count += lanes[lane];
  }
  for (; begin < end; ++begin) count += *begin == '\n';
  return count;
}

}  // namespace

int AddOpenFile(int fd, FileMode mode, const std::string& name, const struct stat& info) {
  int number = next_number++;
  OpenFile& file = open_files[number];
  file.fd = fd;
  file.mode = mode;
  file.name = name;
  file.info = info;
  return number;
}

OpenFile* FindOpenFile(int file, bool for_input) {
  OpenFile* found = g_found;
  if (file != g_found_number || found == nullptr) {
    auto it = open_files.find(file);
    if (it == open_files.end()) return nullptr;
    found = &it->second;
    g_found_number = file;
    g_found = found;
  }
  if ((found->mode == FileMode::kInput) != for_input) return nullptr;
  return found;
}

OpenFile* FindOpenFile(int file) {
  auto it = open_files.find(file);
  return it == open_files.end() ? nullptr : &it->second;
}

void EraseOpenFile(int file) {
  ForgetFound();
  open_files.erase(file);
}

int OpenTextFile(const std::string& name, FileMode mode) {
  OpenFailure ignored;
  return OpenTextFile(name, mode, ignored);
}

int OpenTextFile(const std::string& name, FileMode mode, OpenFailure& failure) {
  failure = OpenFailure{};
  int error = 0, cause = 0;
  std::string path = ResolveName(name, mode != FileMode::kInput, error, cause);
  if (error == kErrTooManyFiles) OnFileErrno(cause, name);
  if (error != 0) {
    OnRuntimeError(error);
    failure.missing = true;
    failure.error = error == kErrBadFileName ? EINVAL : error == kErrPathNotFound ? ENOTDIR : ENOENT;
    failure.reason = std::strerror(failure.error);
    errno = failure.error;
    return 0;
  }
  bool irregular = false;
  struct stat info {};
  int fd = OpenDescriptor(path, mode, irregular, info);
  if (fd < 0) {
    cause = errno;
    // Without a descriptor nothing can be said about the file: it may well exist.
    if (cause == EMFILE || cause == ENFILE) OnFileErrno(cause, name);
    OnRuntimeError(ErrorFromErrno(cause));
    failure.missing = cause == ENOENT || cause == ENOTDIR;
    failure.irregular = irregular;
    failure.error = cause;
    failure.reason = irregular ? "Not a regular file" : std::strerror(cause);
    errno = cause;
    return 0;
  }
  int number = AddOpenFile(fd, mode, name, info);
  if (mode == FileMode::kInput) FindOpenFile(number)->distrust = WayDistrust(path, info);
  return number;
}

size_t SkipLinesWithout(int file, char mark) {
  OpenFile* open = FindOpenFile(file, true);
  size_t skipped = 0;
  if (open == nullptr) return skipped;
  // The read position is always at the start of a line.
  while (!open->ended && FillBuffer(*open)) {
    const char* base = open->buffer.get();
    const char* from = base + open->start;
    const char* stop = base + NextOf(*open, kCtrlZ, open->next_ctrl_z);
    if (const void* marked = std::memchr(from, mark, static_cast<size_t>(stop - from))) {
      stop = static_cast<const char*>(marked);
    }
    // Whole lines end at the last LF before the stop. A CR only ever ends a
    // line before an LF, a Ctrl-Z or the end of the file, so in between the
    // lines are exactly the LFs.
    const void* last_lf = memrchr(from, '\n', static_cast<size_t>(stop - from));
    if (last_lf == nullptr) break;
    const char* after = static_cast<const char*>(last_lf) + 1;
    skipped += CountLineFeeds(from, after);
    open->start = static_cast<size_t>(after - base);
    if (open->start < open->end) break;  // a line for ReadTextLine comes next
  }
  return skipped;
}

bool ReadTextLine(int file, std::string& line) {
  bool cut = false;
  return ReadTextLine(file, line, cut);
}

bool ReadTextLine(int file, std::string& line, bool& cut) {
  cut = false;
  OpenFile* open = FindOpenFile(file, true);
  if (open == nullptr) {
    OnRuntimeError(kErrBadFileNumber);
    return false;
  }
  if (Ended(*open)) return false;
  std::string& text = line;  // its storage is reused from line to line
  text.clear();
  while (FillBuffer(*open)) {
    // Take the run of plain bytes at once, up to a line end or a Ctrl-Z.
    const char* begin = open->buffer.get() + open->start;
    const char* end = open->buffer.get() + open->end;
    const char* stop = FirstLineStop(*open);
    if (text.size() + static_cast<size_t>(stop - begin) > kLineLimit) cut = true;
    AppendCapped(text, begin, stop);
    open->start += static_cast<size_t>(stop - begin);
    if (stop == end) continue;
    char c = *stop;
    if (c == kCtrlZ) {
      open->ended = true;
      break;
    }
    ++open->start;
    if (c == '\n') break;
    // A CR ends the line before LF, Ctrl-Z or the end of the file; elsewhere it is data.
    if (!FillBuffer(*open)) break;
    char next = open->buffer[open->start];
    if (next == kCtrlZ) continue;
    if (next == '\n') {
      ++open->start;
      break;
    }
    // The CR itself, not *stop: the refill may have overwritten the buffer.
    static constexpr char kCarriageReturn = '\r';
    if (text.size() >= kLineLimit) cut = true;
    AppendCapped(text, &kCarriageReturn, &kCarriageReturn + 1);
  }
  return true;
}

bool TextFileIsUtf8(int file) {
  OpenFile* open = FindOpenFile(file, true);
  if (open == nullptr || open->ended || open->start != 0 || open->end != 0) return false;
  Utf8Check check;
  size_t chunks = 0, first_size = 0;
  while (FillBuffer(*open)) {
    std::string_view chunk(open->buffer.get() + open->start, open->end - open->start);
    if (++chunks == 1) first_size = chunk.size();
    size_t ctrl_z = chunk.find(kCtrlZ);
    check.Feed(chunk.substr(0, ctrl_z));
    open->start = open->end;
    if (ctrl_z != std::string_view::npos || check.Failed()) break;
  }
  if (chunks == 1) {
    // The whole file is in the read-ahead (most menu files are): the lines
    // are read from it without reading the file again; the end of the data
    // shows when they are used up.
    open->start = 0;
    open->end = first_size;
    open->whole = open->ended;
    open->ended = false;
  } else {
    // Back to the start for the lines; a file that cannot seek reads as ended.
    open->start = open->end = 0;
    open->ended = lseek(open->fd, 0, SEEK_SET) != 0;
  }
  open->next_lf = open->next_cr = open->next_ctrl_z = kUnknown;
  return check.IsUtf8();
}

void DropByteOrderMark(std::string& first_line, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8 && first_line.compare(0, 3, "\xEF\xBB\xBF") == 0) first_line.erase(0, 3);
}

bool TextFileEnded(int file) {
  OpenFile* open = FindOpenFile(file, true);
  return open == nullptr || Ended(*open);
}

void WriteTextLine(int file, const std::string& line) { WriteTextBytes(file, line + "\r\n"); }

void WriteTextBytes(int file, const std::string& text) {
  OpenFile* open = FindOpenFile(file, false);
  if (open == nullptr) {
    OnRuntimeError(kErrBadFileNumber);
    return;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(open->fd, text.data() + done, text.size() - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EFBIG) OnFileErrno(EFBIG, open->name);  // past the file-size limit, not a full disk
    OnFileError(put == 0 ? kErrDiskFull : ErrorFromErrno(errno), open->name);
    return;
  }
}

void CloseTextFile(int file) {
  auto it = open_files.find(file);
  if (it == open_files.end()) return;
  CloseOpenFile(it->second);
  ForgetFound();
  open_files.erase(it);
}

void CloseAllTextFiles() {
  for (auto& [number, file] : open_files) CloseOpenFile(file);
  ForgetFound();
  open_files.clear();
}

}  // namespace quendril
