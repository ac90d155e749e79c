// The command line, its %NAME% expansion and the list parser AddMenuFiles.
#include "core/command_line.h"

#include "core/dos_names.h"
#include "core/environment.h"
#include "core/findings.h"
#include "core/machine.h"
#include "core/store.h"
#include "core/text.h"
#include "core/text_file.h"

namespace quendril {

std::string ReadCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += arguments[i];
  }
  return UpperCase(TrimLeft(line));
}

std::string ExpandCommandLine(const std::string& command_line) {
  std::string line = command_line;
  size_t p1 = line.find('%');
  while (p1 != std::string::npos) {
    size_t p2 = line.find('%', p1 + 1);
    if (p2 == std::string::npos) break;
    std::string name = line.substr(p1 + 1, p2 - p1 - 1);
    if (name.find(' ') != std::string::npos) {
      p1 = p2;
      continue;
    }
    std::string value = LookUpEnvironment(name);
    if (Checking() && value.empty() && !name.empty()) {
      NoteFinding(Severity::kWarning,
                  "%" + NameToDisplay(name) + "% in the command line is not set here; it is replaced by nothing");
    }
    line = UpperCase(line.substr(0, p1) + value + line.substr(p2 + 1));
    p1 = line.find('%', p1 + value.size());
  }
  return line;
}

std::vector<std::string> DefaultMenuCandidates() {
  const std::string& system = TheMachine().systemMenuDirectory;
  // An account whose login shell is the menu gets the administrator's menu
  // only: a file that such a user can put into the home directory (by file
  // transfer) must not replace it.
  if (!LookUpEnvironment(kLoginVariable).empty()) {
    return {system.empty() ? std::string(kDefaultMenuFile) : system + "/" + kDefaultMenuFile};
  }
  std::vector<std::string> candidates{kDefaultMenuFile};
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory
  // rules say; the configuration directory is then the one under HOME.
  std::string config = LookUpEnvironment("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') {
    std::string home = LookUpEnvironment("HOME");
    config = home.empty() ? std::string() : home + "/.config";
  }
  if (!config.empty()) candidates.push_back(config + "/quendril/" + kDefaultMenuFile);
  if (!system.empty()) candidates.push_back(system + "/" + kDefaultMenuFile);
  return candidates;
}

std::string FindDefaultMenuFile() {
  for (const std::string& candidate : DefaultMenuCandidates()) {
    int file = OpenTextFile(candidate, FileMode::kInput);
    if (file == 0) continue;
    CloseTextFile(file);
    return candidate;
  }
  // For a login menu the missing system-wide file is reported by its name:
  // asking for names would let the user load any file.
  if (!LookUpEnvironment(kLoginVariable).empty()) return DefaultMenuCandidates().back();
  return kDefaultMenuFile;
}

namespace {

// The position of "/S" as a word of its own: at the start or after a blank,
// and followed by a blank or the end. A Unix path such as /srv/menus holds
// "/S" inside a word, which must stay a name.
size_t FindSearchSwitch(const std::string& list) {
  for (size_t at = list.find("/S"); at != std::string::npos; at = list.find("/S", at + 1)) {
    bool starts_word = at == 0 || list[at - 1] == ' ';
    bool ends_word = at + 2 == list.size() || list[at + 2] == ' ';
    if (starts_word && ends_word) return at;
  }
  return std::string::npos;
}

// ".MNU" added when the base name has no extension; the base name cut to 8.
std::string NormaliseMenuFileName(const std::string& name) {
  const size_t base_start = static_cast<size_t>(LastPathSeparator(name));
  std::string result = name;
  size_t dot = result.find('.', base_start);
  if (dot == std::string::npos) {
    dot = result.size();
    result += ".MNU";
  }
  if (dot - base_start > static_cast<size_t>(kBaseNameLimit)) {
    result = result.substr(0, base_start + kBaseNameLimit) + result.substr(dot);
  }
  return result;
}

}  // namespace

void AddMenuFiles(const std::string& list) {
  std::string names = list;
  size_t search_switch = FindSearchSwitch(names);
  if (search_switch != std::string::npos) {
    gSettings.searchPath = true;
    names.erase(search_switch);
  }
  size_t start = 0;
  while (start <= names.size()) {
    size_t blank = names.find(' ', start);
    if (blank == std::string::npos) blank = names.size();
    std::string name = names.substr(start, blank - start);
    start = blank + 1;
    if (name.empty()) continue;
    EnsureRoom(gStore.fileCount, kMaxMenuFiles, [&] {
      return DecimalText(kMaxMenuFiles) + " menu files, passed at " + NameToDisplay(NormaliseMenuFileName(name));
    });
    ++gStore.fileCount;
    MenuFileEntry& entry = gStore.files[static_cast<size_t>(gStore.fileCount)];
    entry.name = NormaliseMenuFileName(name);
    entry.listedIn = TheFindings().file;
    entry.listedAt = TheFindings().line;
  }
}

}  // namespace quendril
