// The model: capacities with entry 0, starting values, and the one capacity
// check that raises the limit error.
#include "core/store.h"

#include <memory>

#include "core/error_trap.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

class StoreTest : public QuendrilTest {};

// Entry 0 exists beside entries 1 to the capacity, so each table size here is one more than its
// highest usable number: 21 files means indexes 0 to 20.
TEST_F(StoreTest, TablesHoldTheirCapacityPlusEntryZero) {
  EXPECT_EQ(gStore.files.size(), 21u);
  EXPECT_EQ(gStore.selections.size(), 701u);
  EXPECT_EQ(gStore.menus.size(), 151u);
  EXPECT_EQ(gStore.menus[1].items.size(), 51u);
  EXPECT_EQ(gStore.windows.size(), 21u);
  EXPECT_EQ(gStore.windows[1].savedRows.size(), 15u);
  EXPECT_EQ(gStore.keys.size(), 11u);
  // These limits are plain constants, with no entry 0 to add.
  EXPECT_EQ(kNoteLimit, 79);
  EXPECT_EQ(kLabelLimit, 60);
  EXPECT_EQ(kMenuNameLimit, 58);
  EXPECT_EQ(kBaseNameLimit, 8);
}

// The reference to entry 1 is taken before entry 700 is touched and must stay valid, so a table
// may not move its entries when a higher one is reached.
TEST_F(StoreTest, TableEntriesKeepTheirPlaceAndCopyWhole) {
  Selection& first = gStore.selections[1];
  first.path = "\\A";
  gStore.selections[700].path = "\\Z";  // reaching the last entry moves none before it
  EXPECT_EQ(&first, &gStore.selections[1]);
  EXPECT_EQ(first.path, "\\A");
  // The const reference forces read-only access: entry 150, untouched by this test, must read as a
  // fresh menu without first being written.
  const MenuStore& model = gStore;
  EXPECT_EQ(model.menus[150].itemCount, 0) << "an entry never reached reads as a new one";
  auto made = std::make_unique<MenuStore>(gStore);
  MenuStore& copy = *made;
  EXPECT_EQ(copy.selections[1].path, "\\A");
  EXPECT_EQ(copy.selections[700].path, "\\Z");
  // Making the copy differ first lets the assignment below prove itself; without this the path
  // would already be \A.
  copy.selections[1].path = "\\B";
  copy = gStore;
  EXPECT_EQ(copy.selections[1].path, "\\A");
}

// Every field set here gets a value other than its starting one and is checked after ResetModel,
// so a reset that skips it fails.
TEST_F(StoreTest, ResetGivesEveryStartingValue) {
  gStore.files[3].name = "X.MNU";
  gStore.fileCount = 3;
  gStore.currentFile = 2;
  gStore.selections[700].path = "\\X";
  gStore.selectionCount = 700;
  gStore.depth = 4;
  gStore.currentMenu = 9;
  gStore.windows[0].topRow = 5;
  gStore.keys[0].label = "ON";
  gStore.keys[10].definingLine = "*F10";
  gSettings.exitMessage = "";
  gSettings.title = "T";
  gSettings.noEscape = true;
  gSettings.insertMode = false;
  gSettings.searchPath = true;
  gSettings.mouseFlag = 1;
  gSettings.commandLine = "WORK";

  ResetModel();
  EXPECT_EQ(gSettings.exitMessage, "Thank you for using Quendrilvantage!");
  // Entry 0 of the keys starts as "OFF" while entry 1 starts empty, so blanking the whole table
  // alike would be wrong.
  EXPECT_EQ(gStore.keys[0].label, "OFF");
  EXPECT_EQ(gSettings.title, "Main Menu");
  EXPECT_TRUE(gSettings.insertMode);
  EXPECT_FALSE(gSettings.noEscape);
  EXPECT_FALSE(gSettings.searchPath);
  EXPECT_EQ(gSettings.mouseFlag, 0);
  EXPECT_EQ(gSettings.mouseRow, 0);
  EXPECT_EQ(gSettings.mouseLatch, 0);
  EXPECT_EQ(gSettings.commandLine, "");
  EXPECT_EQ(gSettings.contactText, "the Quendrilvantage issue tracker");
  EXPECT_EQ(gStore.currentFile, 1);
  EXPECT_EQ(gStore.fileCount, 0);
  EXPECT_EQ(gStore.files[3].name, "");
  EXPECT_EQ(gStore.selectionCount, 0);
  EXPECT_EQ(gStore.selections[700].path, "");
  EXPECT_EQ(gStore.menuCount, 0);
  EXPECT_EQ(gStore.depth, 0);
  EXPECT_EQ(gStore.currentMenu, 1);
  EXPECT_EQ(gStore.windows[0].topRow, 0);
  EXPECT_EQ(gStore.keys[10].definingLine, "");
  EXPECT_EQ(gStore.keys[10].fileIndex, 0);
  EXPECT_EQ(gStore.keys[1].label, "");
}

// The count passed in is what is already held: with a capacity of 20, 19 passes and 20 throws.
TEST_F(StoreTest, EnsureRoomRaisesTheLimitErrorOnlyAtCapacity) {
  struct Case {
    int capacity;
  } cases[] = {{kMaxMenuFiles}, {kMaxSelections}, {kMaxMenus}, {kMaxItems}, {kMaxWindows}};
  for (const Case& c : cases) {
    EXPECT_NO_THROW(EnsureRoom(0, c.capacity)) << c.capacity;
    EXPECT_NO_THROW(EnsureRoom(c.capacity - 1, c.capacity)) << c.capacity;
    // A blank first row shows that the two passing calls printed nothing.
    EXPECT_EQ(console_->RowBytes(1), std::string(80, ' ')) << c.capacity;
    EXPECT_THROW(EnsureRoom(c.capacity, c.capacity), ProgramEnd) << c.capacity;
    EXPECT_EQ(console_->RowBytes(1).substr(0, 42), "Error - You have exceeded Quendril limits!");
    EXPECT_EQ(console_->RowBytes(2).substr(0, 42), "You must use less selections or Menufiles.");
    // Without this the next capacity would find the old message where it expects a blank row.
    console_->Clear();
  }
}

}  // namespace
}  // namespace quendril::testing
