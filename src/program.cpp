// RunProgram: the start-up sequence from the screen probe to the main loop,
// the exit, and the catch that every other end of the program unwinds to.
#include "program.h"

#include <exception>
#include <new>

#include "batch/batch_directory.h"
#include "core/command_line.h"
#include "core/environment.h"
#include "core/error_trap.h"
#include "core/idle_timeout.h"
#include "core/machine.h"
#include "core/random.h"
#include "core/screen_layers.h"
#include "core/store.h"
#include "core/text_file.h"
#include "menufile/loader.h"
#include "screen/clock.h"
#include "screen/desktop.h"
#include "screen/menu_window.h"
#include "screen/screen_image.h"
#include "screen/screen_layout.h"
#include "tree/menu_tree.h"
#include "ui/keep_place.h"
#include "ui/menu_loop.h"

namespace quendril {

namespace {

void SetStartingValues() {
  ResetModel();  // tables empty, settings and the key-bar indicator at their starting values
}

void RunSequence(const std::vector<std::string>& arguments) {
  LoadFromCommandLine(arguments);
  DrawDesktop();
  // From here on a resize draws the desktop and the open windows again.
  const ScreenLayer menu_screen(
      [] {
        RedrawDesktop();
        ShowClock();
        RedrawMenuWindows();
      },
      true);
  BuildMenuTree();
  gStore.depth = 0;
  gStore.currentMenu = 1;
  OpenMenuWindow();
  ListMenuItems();
  OpenKeptPlace();
  RunMenuLoop();
  ShowExitMessage();
}

}  // namespace

void LoadFromCommandLine(const std::vector<std::string>& arguments) {
  int rows = 0, cols = 0;
  ProbeScreen(rows, cols);
  if (rows <= 0 || cols <= 0) {
    rows = 25;
    cols = 80;
  }
  SetStartingValues();
  gSettings.encodingRule = EncodingRuleOf(LookUpEnvironment(kEncodingVariable));
  gSettings.rows = rows;
  gSettings.cols = cols;
  gStore.screenImage.assign(static_cast<size_t>(rows) + 1, DisplayText());

  gSettings.commandLine = ExpandCommandLine(ReadCommandLine(arguments));
  AddMenuFiles(gSettings.commandLine);
  if (gStore.fileCount == 0) {
    gStore.fileCount = 1;
    gStore.files[1].name = FindDefaultMenuFile();
  }

  LoadMenuFiles();
  PlaceBatchFiles();
}

void ShowExitMessage() {
  Console& console = TheConsole();
  // In the terminal's own colours on a cleared screen, as the shell's
  // prompt that follows it.
  PrepareEndMessage(console);
  PrintMessageLine(gSettings.exitMessage);
  console.Flush();
}

int RunReportingFailure(const std::function<int()>& run, void (*restore)(), std::FILE* err) {
  try {
    return run();
  } catch (const std::exception& error) {
    restore();
    std::fprintf(err, "quendril: %s\n", error.what());
    return kExitCannotRun;
  }
}

int RunGuarded(void (*sequence)(const std::vector<std::string>&), const std::vector<std::string>& arguments) {
  ResetRandom();
  try {
    try {
      sequence(arguments);
    } catch (const IdleEnd&) {
      // A prompt waited out the idle timeout: the run ends as an idle menu
      // ends, with the exit screen, shown inside the guard as the menu's is.
      ShowExitMessage();
    } catch (const std::bad_alloc&) {
      OnRuntimeError(kErrOutOfMemory);
    } catch (const std::exception&) {
      // A failure of the library that no part turned into a number of its
      // own: reported as an unexpected error instead of aborting the program.
      OnRuntimeError(kErrIllegalFunction);
    }
  } catch (const ProgramEnd& end) {
    TheConsole().Flush();
    CloseAllTextFiles();
    return end.status;
  }
  CloseAllTextFiles();
  return kExitDone;
}

int RunProgram(const std::vector<std::string>& arguments) { return RunGuarded(RunSequence, arguments); }

}  // namespace quendril
