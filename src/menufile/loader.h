// LoadMenuFiles: finds, reads and sorts every listed menu file.
#pragma once

#include <string>
#include <vector>

#include "core/display_text.h"

namespace quendril {

/// Reads every listed menu file into the model and sorts the selections;
/// ends the program (with its message) when nothing could be loaded.
void LoadMenuFiles();
/// What reading one menu file carries from one line to the next.
struct MenuFileReading {
  /// The selection or function-key block open, for the finding of a block
  /// without command lines. Blocks end as the batch writer ends them.
  struct Block {
    int selection = 0;  // the selection whose block is open, by its entry; 0 for none
    int key = 0;        // the function key whose block is open; 0 for none
    int line = 0;
    bool hasCommands = false;
    bool IsOpen() const { return selection != 0 || key != 0; }
  };
  int countAtOpen = 0;   // the selection count when the file was opened
  Block block;
  int passwordLine = 0;  // the last password line of the most recent selection
  int noteLine = 0;      // the last note line of the most recent selection of this file
  // The prologue and the epilogue, as the batch writer finds them: after the
  // first line of the file that begins with "*BEG" or "*END", up to the next
  // asterisk line. For the findings at command lines that a choice copies.
  bool prologueSeen = false, epilogueSeen = false;
  bool inMarkedBlock = false;                    // the lines read now are the prologue's or the epilogue's
  TextEncoding encoding = TextEncoding::kCp437;  // the file's reading, decided before its first line
};
/// Applies one line, as read, of the current menu file (the findings' place
/// moves on by one line): a selection, a directive, or a password, which asks
/// for the file's password when no selection of the file came first and else
/// guards the last selection. False when the file's password was refused:
/// the rest of the file is then discarded.
bool ReadMenuLine(const std::string& raw, MenuFileReading& reading);
/// Ends a file read to its end: the findings of its last block.
void EndMenuFileReading(MenuFileReading& reading);
/// True when the named file can be opened for reading.
bool MenuFileExists(const std::string& name);
/// The search list when loading starts: the PATH separator followed by the
/// value of PATH, so that field t lies after the t-th separator; empty without PATH.
std::string CollectSearchList();
/// The names tried for a listed menu file along `search_list`, in order: the
/// name as listed, then each field's directory with the base name; the last
/// element is the bare base name that a failed search leaves.
std::vector<std::string> SearchCandidates(const std::string& name, const std::string& search_list);

}  // namespace quendril
