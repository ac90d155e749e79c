// Findings at command lines: a menu line that a tab makes a command line,
// shown with a password masked, and the one list of programs that let a
// kiosk user start a shell, judged by each command of a shell command line.
#include "menufile/command_findings.h"

#include <cctype>
#include <vector>

#include "core/findings.h"
#include "core/text.h"
#include "menufile/menu_line.h"

namespace quendril {

namespace {

// The programs that let their user run a shell, in one place; the list in
// docs/menu-files.md is the same. Base names in small letters.
//
// These give it through a command of their own (a pager's "!", an editor's
// ":sh", a mail reader's "!", git's pager and editor), whatever they are given.
// clang-format off
constexpr const char* kShellGivers[] = {
    "less", "more", "most", "pg",                                                 // pagers
    "vi", "vim", "vim.basic", "vim.tiny", "vimdiff", "nvim", "view", "ex", "ed",  // editors
    "nano", "emacs", "joe", "mcedit", "edit",
    "man",                                                                        // the manual
    "mail", "mailx", "mutt", "neomutt",                                           // mail
    "ftp", "sftp", "telnet", "ssh",                                               // file transfer, remote log-ins
    "lynx", "w3m", "mc", "ranger", "vifm", "nnn",                                 // browsers, file managers
    "screen", "tmux", "script", "gdb", "git", "irb",                              // multiplexers, a debugger, git, Ruby
};
// These are shells and interpreters: they give their prompt when started with
// no script or command to run.
constexpr const char* kShells[] = {
    "sh", "bash", "dash", "ash", "zsh", "ksh", "mksh", "csh", "tcsh", "fish",
    "python", "python2", "python3", "perl", "ruby", "lua", "node", "nodejs",
    "awk", "gawk", "mawk", "nawk", "tclsh", "wish",
};
// clang-format on

// How a program of the list gives its user a shell.
enum class Opens { kNever, kAlways, kWithoutScript };

// Words before the program that leave it the program run (the shell's own
// words among them), each with the letters of its options that take the next
// word as their value.
struct Prefix {
  const char* word;
  const char* valued;
};
constexpr Prefix kPrefixes[] = {
    {"exec", "a"},   {"env", "uCS"}, {"sudo", "ugCDhprtUT"}, {"doas", "uC"}, {"nice", "n"}, {"nohup", ""},
    {"command", ""}, {"time", "fo"}, {"busybox", ""},        {"!", ""},      {"{", ""},     {"if", ""},
    {"then", ""},    {"else", ""},   {"elif", ""},           {"while", ""},  {"until", ""}, {"do", ""},
};

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A word's base name: after its last "/" or "\" (a DOS path's separator).
std::string_view BaseName(std::string_view word) {
  const size_t at = word.find_last_of("/\\");
  return at == std::string_view::npos ? word : word.substr(at + 1);
}

bool IsAssignment(std::string_view word) {
  const size_t equals = word.find('=');
  if (equals == 0 || equals == std::string_view::npos || std::isdigit(static_cast<unsigned char>(word[0]))) {
    return false;
  }
  for (size_t i = 0; i < equals; ++i) {
    if (!std::isalnum(static_cast<unsigned char>(word[i])) && word[i] != '_') return false;
  }
  return true;
}

// One command of a shell command line: its words, quotes removed.
struct SimpleCommand {
  std::vector<std::string> words;
  bool inputGiven = false;  // its input is a pipe or a redirection, not the terminal
};

// Splits a command line at its unquoted "|", ";", "&", "(", ")", "$(" and
// "`"; redirections and their targets are left out, and "#" at the start
// of a word begins a comment.
std::vector<SimpleCommand> SplitCommands(std::string_view line) {
  std::vector<SimpleCommand> commands(1);
  std::string word;
  bool in_word = false, drop_next = false;
  char quote = 0;
  auto end_word = [&] {
    if (in_word && !drop_next) commands.back().words.push_back(word);
    if (in_word) drop_next = false;
    word.clear();
    in_word = false;
  };
  auto end_command = [&](bool piped) {
    end_word();
    drop_next = false;
    commands.emplace_back();
    commands.back().inputGiven = piped;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
      continue;
    }
    switch (c) {
      case '\'':
      case '"':
        quote = c;
        in_word = true;
        break;
      case ' ':
      case '\t': end_word(); break;
      case '|':
        if (next == '|') ++i;
        end_command(next != '|');
        break;
      case ';':
      case '&':
      case '(':
      case ')':
      case '`': end_command(false); break;
      case '<':
      case '>':
        // A number right before the sign is the redirected descriptor.
        if (in_word && word.find_first_not_of("0123456789") == std::string::npos) in_word = false;
        end_word();
        if (c == '<') commands.back().inputGiven = true;
        while (i + 1 < line.size() && std::string_view("<>&|-").find(line[i + 1]) != std::string_view::npos) ++i;
        drop_next = true;
        break;
      case '#':
        if (!in_word) return commands;
        word += c;
        break;
      case '$':
        if (next == '(') {
          ++i;
          end_command(false);
          break;
        }
        word += c;
        in_word = true;
        break;
      default:
        word += c;
        in_word = true;
        break;
    }
  }
  end_word();
  return commands;
}

// The position of the program among a command's words: after assignments
// and prefixes with their options.
size_t ProgramPosition(const std::vector<std::string>& words) {
  size_t i = 0;
  while (i < words.size()) {
    if (IsAssignment(words[i])) {
      ++i;
      continue;
    }
    const std::string name = LowerCase(BaseName(words[i]));
    const Prefix* prefix = nullptr;
    for (const Prefix& p : kPrefixes) {
      if (name == p.word) prefix = &p;
    }
    if (prefix == nullptr) break;
    for (++i; i < words.size() && words[i].size() > 1 && words[i][0] == '-'; ++i) {
      if (words[i] == "--") {
        ++i;
        break;
      }
      if (words[i].size() == 2 && std::string_view(prefix->valued).find(words[i][1]) != std::string_view::npos) ++i;
    }
  }
  return i;
}

Opens HowProgramOpensShell(std::string name) {
  if (name.size() > 4 && (name.ends_with(".exe") || name.ends_with(".com"))) name.resize(name.size() - 4);
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* giver : kShellGivers) {
      if (name == giver) return Opens::kAlways;
    }
    for (const char* shell : kShells) {
      if (name == shell) return Opens::kWithoutScript;
    }
    // Then without a version: python3.12, lua5.4, tclsh8.6.
    const size_t end = name.find_last_not_of("0123456789.");
    if (end == std::string::npos || end + 1 == name.size()) break;
    name.resize(end + 1);
  }
  return Opens::kNever;
}

// True when a shell or interpreter whose arguments start at `at` gives its
// prompt: its input is the terminal, and no script or command is named,
// or "-i" asks for the prompt anyway.
bool StartsPrompt(const SimpleCommand& command, size_t at) {
  if (command.inputGiven) return false;
  for (size_t i = at; i < command.words.size(); ++i) {
    const std::string& word = command.words[i];
    if (word == "-") continue;                                                // the script is the terminal
    if (word.size() < 2 || (word[0] != '-' && word[0] != '+')) return false;  // a script
    if (StartsWith(word, "--")) {
      if (StartsWith(word, "--command") || StartsWith(word, "--eval")) return false;
      continue;
    }
    if (word.find('i') != std::string::npos) return true;
    if (word.find_first_of("ce") != std::string::npos) return false;  // sh -c, perl -e: a command
  }
  return true;
}

// A menu line that stands after a tab, as the finding shows it: a selection
// line whole, a directive as its word and "..." for the rest, so that no
// password is ever shown.
DisplayText ShownMenuLine(const std::string& line, TextEncoding encoding) {
  if (line.size() > 1 && line[1] == '\\') return ToDisplayText(line, encoding);
  size_t end = 1;
  while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
  // A password line without a separator is a password whole: only its keyword shows.
  if (DirectiveKeyword(line) == "PAS" && DirectiveSeparator(line) == std::string::npos) end = 4;
  std::string shown = line.substr(0, end);
  if (end < line.size()) shown += line[end] == '=' || line[end] == ' ' ? std::string(1, line[end]) + "..." : "...";
  return ToDisplayText(shown, encoding);
}

}  // namespace

std::string ShellOpeningProgram(std::string_view command) {
  for (const SimpleCommand& simple : SplitCommands(command)) {
    const size_t at = ProgramPosition(simple.words);
    if (at >= simple.words.size()) continue;
    const std::string_view base = BaseName(simple.words[at]);
    const Opens opens = HowProgramOpensShell(LowerCase(base));
    if (opens == Opens::kAlways || (opens == Opens::kWithoutScript && StartsPrompt(simple, at + 1))) {
      return std::string(base);
    }
  }
  return {};
}

void CheckCommandLine(const std::string& raw, TextEncoding encoding, bool runs) {
  // Only blanks go before a menu line; after any other white space it is a command line.
  const size_t start = raw.find_first_not_of(" \t\v\f\r");
  if (start == std::string::npos) return;
  const std::string text = TrimRight(std::string_view(raw).substr(start));
  if (text[0] == '*') {
    const DisplayText what =
        DisplayText::FromCp437(text.size() > 1 && text[1] == '\\' ? "a selection line" : "a directive");
    const DisplayText taken = DisplayText::FromCp437(
        runs ? " runs as a command; " : " is taken as a command line (outside every block, it never runs); ");
    NoteFinding(Severity::kWarning, ShownMenuLine(text, encoding) + taken + what + " must start in the first column");
    return;
  }
  if (!runs) return;
  const std::string program = ShellOpeningProgram(text);
  if (!program.empty()) {
    NoteFinding(Severity::kWarning,
                ToDisplayText(program, encoding) + " can start a shell: a kiosk user can leave the menu through it");
  }
}

}  // namespace quendril
