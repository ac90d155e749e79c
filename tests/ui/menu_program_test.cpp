// A whole run from menu files to the exit message, driven through the menus
// by scripted keys.
#include <gtest/gtest.h>

#include "program.h"
#include "ui/menu_scenario.h"

namespace quendril::testing {
namespace {

class MenuProgramTest : public MenuLoopTest {};

TEST_F(MenuProgramTest, OpensASubmenuClosesItAndLeavesWithEscape) {
  TempDir dir;
  dir.Write("Quendril.mnu",
            "*TIT=Work menus\r\n"
            "*\\Utilities\\Disk\\Check disk\r\n"
            "*NOT=Checks drive C: for errors\r\n"
            "chkdsk c:\r\n"
            "*\\Editor\r\n"
            "edit\r\n");
  int depthInDisk = 0;
  std::string noteInDisk;
  console_->Type({kEnter, kEnter});  // <Utilities> sorts before Editor: open it, then <Disk>
  console_->on_idle = [&]() {
    if (depthInDisk != 0) return false;
    depthInDisk = gStore.depth;
    noteInDisk = console_->RowBytes(24, 1, 30);
    console_->Type({kEsc, kLeft, kEsc});
    return true;
  };
  EXPECT_EQ(RunProgram({}), 0);
  EXPECT_EQ(depthInDisk, 3);
  EXPECT_EQ(noteInDisk, "Checks drive C: for errors\xB1\xB1\xB1\xB1");
  EXPECT_NE(console_->Screen().find("Thank you for using Quendrilvantage!"), std::string::npos);
  EXPECT_FALSE(dir.Exists("QDTEMP.BAT")) << "leaving with Escape writes no batch file";
}

}  // namespace
}  // namespace quendril::testing
