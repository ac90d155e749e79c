// The program's one in-memory model: the menu-file, selection, menu, window
// and function-key tables with their counts, ScreenImage, and the scalar
// Settings. Tables are numbered from 1 and allocated once at full capacity;
// EnsureRoom raises the limit error before any table would overflow.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/display_text.h"

namespace quendril {

constexpr int kMaxMenuFiles = 20;
constexpr int kMaxSelections = 700;  // selections and menu-name entries together
constexpr int kMaxMenus = 150;
constexpr int kMaxItems = 50;
constexpr int kMaxWindows = 20;
constexpr int kSavedRows = 15;
constexpr int kFunctionKeys = 10;
constexpr int kNoteLimit = 79;
constexpr int kLabelLimit = 60;
constexpr int kMenuNameLimit = 58;
constexpr int kBaseNameLimit = 8;

struct MenuFileEntry {
  std::string name;         // as listed; replaced by the name it was found under
  std::string outputName;   // output batch file, "QDTEMP.BAT" when loading starts
  bool beginFlag = false;   // the file has a prologue block
  bool endFlag = false;     // the file has an epilogue block
  bool appendFlag = false;  // append to the output batch file instead of replacing
  std::string linkDirectory;  // directory of the menu file that linked it; empty when not linked
  std::string listedIn;       // the menu file whose link listed it; empty for the command line
  int listedAt = 0;           // the line of that link
  TextEncoding encoding = TextEncoding::kCp437;  // how the loader read the file's text
  int passwordLine = 0;  // the line of its file password (before its first selection); 0 for none
};

struct Selection {
  DisplayText path;      // path while loading and sorting; the label after the tree build
  DisplayText note;      // at most 79 columns
  int fileIndex = 0;     // menu-file entry it was read from; 0 for menu-name entries
  DisplayText password;  // empty when none
  std::string fullPath;  // the path as loaded, in the file's own bytes, kept after the
                         // tree build so the batch writer can find long or expanded lines again
  int line = 0;          // the line of its menu file it was read from
};

struct Menu {
  int namingEntry = 0;  // selection-table entry naming the menu; 0 for the root
  int parentMenu = 0;   // 0 for the root
  int itemCount = 0;
  std::array<int, kMaxItems + 1> items{};  // items 1..itemCount
};

struct MenuWindow {
  int cursorItem = 0;
  int topItem = 0;
  int width = 0;       // inner width: the longest label
  int topRow = 0;      // row of the top border
  int leftColumn = 0;  // column of the left border
  std::array<DisplayText, kSavedRows> savedRows;  // rows 0..14 under window and shadow
};

struct FunctionKey {
  DisplayText label;         // entry 0: the key-bar indicator "OFF" / "ON"
  std::string definingLine;  // the directive line that bound the key; empty = not defined
  int fileIndex = 0;         // 0 while the key is not bound
  int line = 0;              // the line of its menu file that bound it
};

/// A table of `Size` entries whose memory is set aside once, at full
/// capacity; an entry is made when it is first reached, so that the memory
/// of entries never used is never touched. Entries keep their place.
template <typename T, std::size_t Size>
class Table {
 public:
  Table() = default;
  Table(const Table& other) { *this = other; }
  Table& operator=(const Table& other) {
    if (this == &other) return *this;
    for (std::size_t at = 0; at < other.made_; ++at) (*this)[at] = other.Item(at);
    for (std::size_t at = other.made_; at < made_; ++at) Item(at) = T{};
    return *this;
  }
  ~Table() {
    for (std::size_t at = 0; at < made_; ++at) std::destroy_at(&Item(at));
  }

  static constexpr std::size_t size() { return Size; }
  T& operator[](std::size_t at) {
    if (at >= made_) [[unlikely]] Make(at);
    return Item(at);
  }
  const T& operator[](std::size_t at) const {
    static const T kUnused{};
    return at < made_ ? Item(at) : kUnused;
  }

 private:
  T& Item(std::size_t at) { return *std::launder(reinterpret_cast<T*>(storage_) + at); }
  const T& Item(std::size_t at) const { return *std::launder(reinterpret_cast<const T*>(storage_) + at); }
  [[gnu::noinline, gnu::cold]] void Make(std::size_t at) {
    if (at >= Size) std::abort();  // beyond the capacity
    for (; made_ <= at; ++made_) std::construct_at(reinterpret_cast<T*>(storage_) + made_);
  }

  std::size_t made_ = 0;  // entries 0..made_-1 exist
  alignas(T) unsigned char storage_[Size * sizeof(T)];
};

struct MenuStore {
  std::array<MenuFileEntry, kMaxMenuFiles + 1> files;  // 1..20; entry 0 carries nothing
  int fileCount = 0;
  int currentFile = 1;

  Table<Selection, kMaxSelections + 1> selections;  // entry 0: title from the tree build on
  int selectionCount = 0;

  Table<Menu, kMaxMenus + 1> menus;  // 1..150; menu 1 is the root
  int menuCount = 0;

  std::array<MenuWindow, kMaxWindows + 1> windows;  // level 0 holds only zeros
  int depth = 0;
  int currentMenu = 1;

  std::array<FunctionKey, kFunctionKeys + 1> keys;  // 1..10 are F1..F10

  std::vector<DisplayText> screenImage;  // rows 0..rows; row 0 carries nothing
};

struct Settings {
  DisplayText exitMessage = "Thank you for using Quendrilvantage!";
  DisplayText title = "Main Menu";
  std::string titleFile;  // where the title directive in force stands; empty for the default
  int titleLine = 0;
  bool noEscape = false;
  std::string noEscapeFile;  // where the first no-escape directive stands
  int noEscapeLine = 0;
  int mouseFlag = 0;
  int mouseRow = 0;
  int mouseLatch = 0;
  bool searchPath = false;
  bool insertMode = true;
  int rows = 25;
  int cols = 80;
  std::string commandLine;
  // What the user typed at the prompt for menu files (no name was given and
  // no default file exists); the report hands it to the calling script.
  std::string typedMenuFiles;
  // How menu files and names are read, decided once from the environment
  // when the program starts.
  EncodingRule encodingRule;
  // Where the report of an unexpected error tells the user to turn.
  DisplayText contactText = "the Quendrilvantage issue tracker";
};

/// The global model and settings, read and written directly by every part.
extern MenuStore gStore;
extern Settings gSettings;

/// Empties every table and gives every setting its starting value.
void ResetModel();

/// The submenu of menu `parent` that the entry `naming` names (its item in
/// `parent`); 0 when there is none.
int SubmenuOf(int parent, int naming);

/// A file name or other text of unknown encoding as a display text, read by
/// the rule in force (gSettings.encodingRule).
DisplayText NameToDisplay(std::string_view bytes);

/// Raises the limit error (9) when a table holding `used` entries has no room
/// for one more under `capacity`; returns only when there is room.
void EnsureRoom(int used, int capacity);

/// Raises the limit error with the line that names the limit and where it
/// was passed; does not return.
[[noreturn]] void RaiseLimitError(const DisplayText& limit);

/// EnsureRoom that names the limit: `limit()` gives the text (for example
/// "50 items in a menu, passed in the menu \Games") and is called only when
/// the table is full.
template <typename Describe>
void EnsureRoom(int used, int capacity, Describe&& limit) {
  if (used >= capacity) RaiseLimitError(limit());
}

}  // namespace quendril
