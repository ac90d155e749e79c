// The menu-file loader: the search along PATH, missing and repeated files,
// the prompt for a missing default file, reading each file's asterisk lines
// into the model, file passwords, and the final sort.
#include "menufile/loader.h"

#include <algorithm>
#include <optional>

#include "core/command_line.h"
#include "core/cp437.h"
#include "core/display_text.h"
#include "core/dos_names.h"
#include "core/environment.h"
#include "core/error_trap.h"
#include "core/file_trust.h"
#include "core/findings.h"
#include "core/idle_timeout.h"
#include "core/machine.h"
#include "core/screen_layers.h"
#include "core/store.h"
#include "core/text.h"
#include "core/text_file.h"
#include "menufile/command_findings.h"
#include "menufile/menu_line.h"
#include "menufile/security_dialog.h"
#include "tree/selection_sort.h"

namespace quendril {

namespace {

// The first file tried that exists but cannot be read, and why: what the
// messages for a file that is not found name instead of a missing one.
struct Unreadable {
  std::string name;
  std::string reason;  // the system's words, as "Permission denied"
};

// True when `name` can be opened for reading: `held` is then the open file,
// which the caller reads or closes. Otherwise the first such file that exists
// goes into `unreadable`.
bool ProbeMenuFile(const std::string& name, Unreadable& unreadable, int& held) {
  // The text-file layer opens only regular files for reading (a directory,
  // FIFO or device fails as an ignorable error), so the open alone decides.
  OpenFailure failure;
  held = OpenTextFile(name, FileMode::kInput, failure);
  if (held != 0) return true;
  if (!failure.missing && unreadable.reason.empty()) unreadable = Unreadable{name, failure.reason};
  return false;
}

MenuFileEntry& FileAt(int index) { return gStore.files[static_cast<size_t>(index)]; }

}  // namespace

bool MenuFileExists(const std::string& name) {
  Unreadable ignored;
  int held = 0;
  if (!ProbeMenuFile(name, ignored, held)) return false;
  CloseTextFile(held);
  return true;
}

std::string CollectSearchList() {
  // The variable named PATH itself: on Unix many others begin with those
  // four letters (PATH_LOCALE, PATHEXT), and none of them is a search path.
  const std::optional<std::string> path = FindEnvironmentValue("PATH", EnvironmentRules::kSearchPath);
  return path ? kPathListSeparator + *path : std::string();
}

namespace {

// Field `t` (from 1) of the search list; false when it does not exist.
bool SearchField(const std::string& list, int t, std::string& field) {
  size_t start = 0;
  for (int i = 0; i < t; ++i) {
    start = list.find(kPathListSeparator, start);
    if (start == std::string::npos) return false;
    ++start;
  }
  size_t end = list.find(kPathListSeparator, start);
  field = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

// A directory of the search list joined to a base name. The separator
// follows the directory's own style; an empty field gives the root.
std::string JoinSearchDirectory(const std::string& field, const std::string& base) {
  std::string directory = TrimRight(field);
  bool ends_with_separator = !directory.empty() && (directory.back() == '\\' || directory.back() == '/');
  if (!ends_with_separator) {
    bool unix_style = directory.find('/') != std::string::npos && directory.find('\\') == std::string::npos;
    directory += unix_style ? '/' : '\\';
  }
  return directory + base;
}

// A linked name that is not found as written is looked for in the directory
// of the menu file that links it, so that menu files kept together can link
// each other wherever they are started from. Names with a directory of their
// own (absolute, or with a drive) are taken as written only.
bool FindBesideLinkingFile(MenuFileEntry& entry, Unreadable& unreadable, int& held) {
  const std::string& name = entry.name;
  if (entry.linkDirectory.empty() || name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::string beside = entry.linkDirectory + name;
  if (!ProbeMenuFile(beside, unreadable, held)) return false;
  entry.name = beside;
  return true;
}

// Finds the entry's file; its name becomes the last candidate tried, or the
// bare base name when the search along PATH failed. When no candidate can be
// read but one exists, the name becomes that one's and `reason` says why it
// cannot be read; for a missing file `reason` is empty. A file found is held
// open as `held`: the file found is the file read, opened once.
bool FindMenuFile(MenuFileEntry& entry, const std::string& search_list, std::string& reason, int& held) {
  Unreadable unreadable;
  reason.clear();
  if (ProbeMenuFile(entry.name, unreadable, held)) return true;
  if (FindBesideLinkingFile(entry, unreadable, held)) return true;
  if (gSettings.searchPath) {
    std::vector<std::string> candidates = SearchCandidates(entry.name, search_list);
    for (size_t i = 1; i + 1 < candidates.size(); ++i) {
      if (ProbeMenuFile(candidates[i], unreadable, held)) {
        entry.name = candidates[i];
        return true;
      }
    }
    entry.name = candidates.back();
  }
  if (!unreadable.reason.empty()) {
    entry.name = unreadable.name;
    reason = unreadable.reason;
  }
  return false;
}

}  // namespace

std::vector<std::string> SearchCandidates(const std::string& name, const std::string& search_list) {
  std::vector<std::string> candidates{name};
  const std::string base = BaseNameOf(name);
  std::string field;
  for (int t = 1; SearchField(search_list, t, field); ++t) {
    candidates.push_back(JoinSearchDirectory(field, base));
  }
  candidates.push_back(base);
  return candidates;
}

namespace {

bool IsDuplicate(int index) {
  const std::string name = UpperCase(FileAt(index).name);
  for (int earlier = 1; earlier < index; ++earlier) {
    if (UpperCase(FileAt(earlier).name) == name) return true;
  }
  return false;
}

void BlankBottomRow() {
  Console& console = TheConsole();
  console.MoveCursor(gSettings.rows, 1);
  console.Write(DisplayText::FromCp437(Repeat(' ', gSettings.cols)));
}

// The loading status line is drawn for each file but sent to the screen only
// once this long has passed since loading began or since it was last sent: a
// load too fast to read it sends the first screen in one go, a slow one still
// shows how far it got.
constexpr long long kStatusFlushMs = 50;

// When loading began or the status line was last sent; read from the clock
// that only moves forward.
long long gStatusSentAt = 0;

long long LoadingClockMs() {
  Clock* clock = TheMachine().clock;
  return clock != nullptr ? clock->MonotonicMilliseconds() : 0;
}

// Sends what the status line shows when kStatusFlushMs have passed since
// loading began or since it was last sent.
void FlushStatusWhenDue() {
  const long long now = LoadingClockMs();
  if (now - gStatusSentAt < kStatusFlushMs) return;
  TheConsole().Flush();
  gStatusSentAt = now;
}

void ShowStatusLine(const std::string& name) {
  Console& console = TheConsole();
  // The name after "Loading information..." (22 columns); 40 blanks clear
  // the longest name shown before it.
  constexpr int kNameColumn = 23, kNameRoom = 40;
  console.MoveCursor(gSettings.rows, kNameColumn);
  console.Write(DisplayText::FromCp437(Repeat(' ', kNameRoom)));
  console.Locate(gSettings.rows, 1, true);
  console.Write("Loading information..." + NameToDisplay(name) + "...");
  FlushStatusWhenDue();
}

// A menu file that another user could have written is not read: its
// commands would run as this user. The run ends, as for a missing file.
[[noreturn]] void EndUntrusted(const std::string& name, const std::string& reason) {
  NoteFinding(Severity::kError,
              "menu file " + NameToDisplay(name) + " is not trusted: " + NameToDisplay(reason) + "; a run ends here");
  PrepareEndMessage(TheConsole());
  PrintMessageLine("MenuFile not Trusted!  " + NameToDisplay(name) + ": " + NameToDisplay(reason) + ".");
  EndProgram();
}

// A bad directive's report stands on the screen and no key has been asked
// for since: the desktop waits for one before it covers the report.
bool gReportUnanswered = false;

using OpenBlock = MenuFileReading::Block;

void CloseBlock(OpenBlock& block) {
  if (block.IsOpen() && !block.hasCommands) {
    const DisplayText what =
        block.key != 0 ? "F" + DecimalText(block.key) : gStore.selections[static_cast<size_t>(block.selection)].path;
    NoteFindingAt(TheFindings().file, block.line, Severity::kWarning, what + " has no command lines");
  }
  block = OpenBlock{};
}

// A password line after a selection line of this file: the password of the
// most recent selection. Findings where it has no effect.
void SetSelectionPassword(const std::string& line, TextEncoding encoding, const OpenBlock& block, int& password_line) {
  Selection& selection = gStore.selections[static_cast<size_t>(gStore.selectionCount)];
  const DisplayText password = ToDisplayText(DirectiveArgument(line), encoding);
  const DisplayText& path = selection.path;
  const int here = TheFindings().line;
  if (block.key != 0) {
    NoteFinding(Severity::kWarning, "function keys have no password: this one is the password of " + path + " (line " +
                                        DecimalText(selection.line) + ")");
  } else if (password.empty()) {
    NoteFinding(Severity::kWarning, "empty password: " + path + " is not protected");
  }
  if (password_line != 0) {
    NoteFinding(Severity::kWarning,
                "the password of line " + DecimalText(password_line) + " has no effect: this one replaces it");
  }
  password_line = here;
  selection.password = password;
}

// True when a command line read now is copied by some choice: it lies in a
// selection's or key's block, the prologue or the epilogue.
bool InCopiedBlock(const MenuFileReading& reading) { return reading.block.IsOpen() || reading.inMarkedBlock; }

// Every asterisk line ends a prologue or an epilogue; the first line that
// begins with "*BEG" ("*END") starts the one the batch writer copies.
void FollowMarkedBlocks(std::string_view upper_start, MenuFileReading& reading) {
  reading.inMarkedBlock = false;
  if (StartsWith(upper_start, "*BEG") && !reading.prologueSeen) {
    reading.prologueSeen = reading.inMarkedBlock = true;
  } else if (StartsWith(upper_start, "*END") && !reading.epilogueSeen) {
    reading.epilogueSeen = reading.inMarkedBlock = true;
  }
}

// A second note of the same selection replaces the first.
void CheckReplacedNote(MenuFileReading& reading) {
  const int here = TheFindings().line;
  if (reading.noteLine != 0 && gStore.selectionCount > 0) {
    NoteFinding(Severity::kWarning,
                "the note of line " + DecimalText(reading.noteLine) + " has no effect: this one replaces it");
  }
  reading.noteLine = here;
}

}  // namespace

bool ReadMenuLine(const std::string& raw, MenuFileReading& reading) {
  FindingLog& place = TheFindings();
  OpenBlock& block = reading.block;
  ++place.line;
  if (raw.find('*') == std::string::npos) {  // cheap test for command lines
    if (!block.hasCommands && raw.find_first_not_of(' ') != std::string::npos) block.hasCommands = true;
    if (Checking()) CheckCommandLine(raw, reading.encoding, InCopiedBlock(reading));
    return true;
  }
  std::string prepared;
  const std::string& line = PreparedMenuLine(raw, prepared);
  const TextEncoding encoding = LineEncoding(raw, line, reading.encoding);
  // Its first six letters, in capitals, tell what it ends and opens.
  char upper_bytes[6];
  const size_t upper_size = std::min<size_t>(line.size(), sizeof upper_bytes);
  for (size_t at = 0; at < upper_size; ++at) upper_bytes[at] = UpperCaseLetter(line[at]);
  const std::string_view upper_start(upper_bytes, upper_size);
  if (EndsChosenBlock(upper_start)) CloseBlock(block);
  const LineKind kind = ClassifyLine(line);
  if (kind != LineKind::kCommand) FollowMarkedBlocks(upper_start, reading);
  switch (kind) {
    case LineKind::kCommand:
      block.hasCommands = true;
      if (Checking()) CheckCommandLine(raw, encoding, InCopiedBlock(reading));
      break;
    case LineKind::kSelection:
      ApplySelectionLine(line, encoding);
      block = OpenBlock{gStore.selectionCount, 0, place.line, false};
      reading.passwordLine = 0;
      reading.noteLine = 0;
      break;
    case LineKind::kDirective:
      if (Checking()) CheckDirectiveWord(line);
      if (const std::string keyword = DirectiveKeyword(line); keyword != "PAS") {
        if (Checking() && (keyword == "NOT" || keyword == "COM")) CheckReplacedNote(reading);
        const DirectiveEffect effect = ApplyDirectiveLine(line, encoding);
        if (effect.reported) gReportUnanswered = true;
        if (effect.boundKey > 0) block = OpenBlock{0, effect.boundKey, place.line, false};
      } else if (gStore.selectionCount == reading.countAtOpen) {
        MenuFileEntry& file = FileAt(gStore.currentFile);
        if (file.passwordLine == 0) file.passwordLine = place.line;
        if (Checking()) {
          // Nothing is asked: the rest of the file is read as if the password were given.
          NoteFinding(Severity::kNote, "file password: the rest of the file loads only when it is given");
        } else if (gReportUnanswered = false; !AskFilePassword(ToDisplayText(DirectiveArgument(line), encoding))) {
          return false;
        }
      } else {
        SetSelectionPassword(line, encoding, block, reading.passwordLine);
      }
      break;
  }
  return true;
}

void EndMenuFileReading(MenuFileReading& reading) { CloseBlock(reading.block); }

namespace {

// The finding for a line longer than the reading keeps: a command line that
// long is refused by the batch writer, any other line is taken cut.
void NoteCutLine(const std::string& raw) {
  const DisplayText limit = DecimalText(kTextLineLimit);
  if (!StartsWith(TrimLeft(raw), "*")) {
    NoteFinding(Severity::kWarning,
                "command line longer than " + limit + " bytes: a choice that would write it is refused");
  } else {
    NoteFinding(Severity::kWarning, "line longer than " + limit + " bytes: only its first " + limit + " are read");
  }
}

// Reads the current entry's menu file, open as `file`, and closes it.
void ReadMenuFile(int file) {
  MenuFileEntry& entry = FileAt(gStore.currentFile);
  ShowStatusLine(entry.name);
  SetReadingPlace(entry.name, 0);
  if (std::string reason = TextFileDistrust(file); !reason.empty()) EndUntrusted(entry.name, reason);
  // The file's reading is decided once, from all of its bytes (unless the
  // environment forces it: then they are not read for it).
  const EncodingRule& rule = gSettings.encodingRule;
  entry.encoding = rule.forced ? rule.reading : ChooseEncoding(TextFileIsUtf8(file), rule);
  MenuFileReading reading;
  reading.countAtOpen = gStore.selectionCount;
  reading.encoding = entry.encoding;
  bool refused = false, cut = false;
  std::string raw;
  for (bool first = true; !refused && !TextFileEnded(file) && ReadTextLine(file, raw, cut); first = false) {
    if (first && reading.encoding == TextEncoding::kCp437 && StartsWith(raw, "\xEF\xBB\xBF")) {
      // The mark of a UTF-8 file with a broken byte, or of one forced to code
      // page 437: it stays, as code page 437 has it, and hides a first "*".
      NoteFindingAt(TheFindings().file, 1, Severity::kWarning,
                    "a UTF-8 byte-order mark begins a file read as code page 437 (its bytes are not all valid "
                    "UTF-8, or " +
                        DisplayText::FromCp437(kEncodingVariable) +
                        " says so): line 1 starts with \"\xEF\xBB\xBF\"");  // the mark's code page 437 characters
    }
    if (first) DropByteOrderMark(raw, reading.encoding);
    refused = !ReadMenuLine(raw, reading);
    if (cut) NoteCutLine(raw);
    // A line without "*" is a command line, and once its block has one the
    // next ones change nothing but the line count: they are only counted.
    // The check reads them all, for the lines too long to be written and
    // the findings at command lines.
    if (!refused && reading.block.hasCommands && !Checking()) {
      TheFindings().line += static_cast<int>(SkipLinesWithout(file, '*'));
    }
  }
  if (!refused) EndMenuFileReading(reading);  // refused: the rest of the file is discarded
  CloseTextFile(file);
  SetReadingPlace("", 0);
}

// The entries that the current file's link directives added remember its
// directory (the name up to its last separator; empty for a bare name).
void NoteLinkingFile(int count_before) {
  const std::string& linker = FileAt(gStore.currentFile).name;
  const std::string directory = linker.substr(0, static_cast<size_t>(LastPathSeparator(linker)));
  for (int i = count_before + 1; i <= gStore.fileCount; ++i) FileAt(i).linkDirectory = directory;
}

// The prompt for a missing default file; a comma asks for the line again.
std::string PromptForMenuFiles() {
  Console& console = TheConsole();
  BlankBottomRow();
  console.MoveCursor(gSettings.rows - 1, 1);
  for (;;) {
    const DisplayText prompt = "Quendril MenuFile(s):  ";
    // Written again after a resize, on its row counted from the bottom.
    const int from_bottom = console.Rows() - console.CursorRow();
    const ScreenLayer shown([&console, &prompt, from_bottom] {
      console.MoveCursor(std::max(1, console.Rows() - from_bottom), 1);
      console.Write(prompt);
    });
    console.Write(prompt);
    // Names are taken as the file system has them: UTF-8 for what is not ASCII.
    const DisplayText typed = console.InputLine();
    if (typed.Units().find(',') == std::string::npos) return typed.ToUtf8();
    console.Write("Redo from start");
    console.LineEnd();
  }
}

// What follows a file's name in its "MenuFile not Found!" message: nothing
// for a missing file, the reason for one that exists but cannot be read.
DisplayText NotReadSuffix(const std::string& reason) {
  return reason.empty() ? DisplayText() : ": " + NameToDisplay(reason);
}

// The only entry is missing: the prompt when it is the default file, else
// (or when nothing usable was typed) the final message, with `reason` when
// the file exists but cannot be read.
void HandleOnlyEntryMissing(const std::string& reason) {
  Console& console = TheConsole();
  gStore.fileCount = 0;
  if (UpperCase(FileAt(gStore.currentFile).name) == "QUENDRIL.MNU") {
    std::string typed = PromptForMenuFiles();
    gSettings.typedMenuFiles = typed;
    gStore.currentFile = 0;
    AddMenuFiles(typed);
  }
  if (gStore.fileCount > 0) return;
  const DisplayText said = gStore.currentFile == 0 ? DisplayText() : NotReadSuffix(reason);
  PrepareEndMessage(console);
  PrintMessageLine("MenuFile not Found!  " + NameToDisplay(FileAt(gStore.currentFile).name) + said);
  EndProgram();
}

void RemoveCurrentEntry(bool missing, const std::string& reason) {
  Console& console = TheConsole();
  if (missing) {
    BlankBottomRow();
    console.Locate(gSettings.rows - 1, 1, true);
    console.LineEnd();
    const DisplayText message = "MenuFile not Found!  " + NameToDisplay(FileAt(gStore.currentFile).name) +
                                NotReadSuffix(reason) + "  <Press a key>";
    // Written again on the bottom row after a resize.
    const ScreenLayer shown([&console, &message] {
      console.Locate(console.Rows(), 1, true);
      console.Write(message);
    });
    console.Write(message);
    console.Flush();
    WaitForKey(console);
    gReportUnanswered = false;
  }
  for (int i = gStore.currentFile; i < gStore.fileCount; ++i) FileAt(i) = FileAt(i + 1);
  FileAt(gStore.fileCount) = MenuFileEntry{};
  --gStore.fileCount;
  --gStore.currentFile;
}

// The findings of a file that is not read: missing, unreadable for
// `reason`, or listed before.
void NoteFileNotRead(const MenuFileEntry& entry, bool found, const std::string& reason) {
  const bool linked = !entry.listedIn.empty();
  DisplayText message;
  if (found) {
    message = NameToDisplay(entry.name) + DisplayText::FromCp437(linked ? " is already loaded: the link is dropped"
                                                                        : " is named twice: it loads once");
  } else if (!reason.empty()) {
    message = DisplayText::FromCp437(linked ? "linked menu file " : "menu file ") + NameToDisplay(entry.name) +
              " cannot be read: " + NameToDisplay(reason);
  } else if (!linked && gStore.fileCount == 1 && UpperCase(BaseNameOf(entry.name)) == "QUENDRIL.MNU") {
    message = "no menu file named, and none of the default menu files exists:";
    for (const std::string& candidate : DefaultMenuCandidates()) message += " " + NameToDisplay(candidate);
  } else {
    message =
        DisplayText::FromCp437(linked ? "linked menu file " : "menu file ") + NameToDisplay(entry.name) + " not found";
  }
  NoteFindingAt(entry.listedIn, entry.listedAt, found ? Severity::kWarning : Severity::kError, message);
}

// After a bad directive's report that asked for no key: one key before the
// desktop covers it.
void WaitAfterReport() {
  Console& console = TheConsole();
  const DisplayText prompt = "  <Press a key>";
  if (console.CursorColumn() - 1 + prompt.Columns() > gSettings.cols) console.LineEnd();
  console.ShowCursor(true);
  console.Write(prompt);
  console.Flush();
  WaitForKey(console);
}

}  // namespace

void LoadMenuFiles() {
  const std::string search_list = gSettings.searchPath ? CollectSearchList() : std::string();
  gStore.selectionCount = 0;
  gReportUnanswered = false;
  gStatusSentAt = LoadingClockMs();
  for (gStore.currentFile = 1; gStore.currentFile <= gStore.fileCount; ++gStore.currentFile) {
    MenuFileEntry& entry = FileAt(gStore.currentFile);
    entry.outputName = "QDTEMP.BAT";
    std::string reason;  // why a file that exists cannot be read
    int held = 0;        // the file found, open
    bool found = FindMenuFile(entry, search_list, reason, held);
    bool duplicate = IsDuplicate(gStore.currentFile);
    if (duplicate) CloseTextFile(held);
    if (!found || duplicate) NoteFileNotRead(entry, found, reason);
    if (found && !duplicate) {
      const int count_before = gStore.fileCount;
      ReadMenuFile(held);
      NoteLinkingFile(count_before);
    } else if (gStore.fileCount == 1) {
      HandleOnlyEntryMissing(reason);
    } else {
      RemoveCurrentEntry(!duplicate, reason);
    }
  }

  Console& console = TheConsole();
  if (gStore.selectionCount == 0) {
    NoteFinding(Severity::kError, "no menu information was found: no selection line in any file read");
    PrepareEndMessage(TheConsole());
    PrintMessageLine("Sorry, no menu information was found!");
    EndProgram();
  }
  console.Write("Sorting...");
  FlushStatusWhenDue();
  SortSelections(1, gStore.selectionCount);
  if (gReportUnanswered) WaitAfterReport();
}

}  // namespace quendril
