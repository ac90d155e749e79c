// DOS names on real files: components matched without regard to case, the
// error numbers of names that cannot be resolved, created names, drive
// mapping, base names and last separators.
#include "core/dos_names.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/error_trap.h"
#include "core/text_file.h"
#include "support/file_layer_fixture.h"

namespace quendril::testing {
namespace {

class DosNamesTest : public FileLayerTest {};

TEST_F(DosNamesTest, ComponentsMatchWithoutRegardToCase) {
  TempDir dir;
  // Each file holds its own real name, so reading it back shows which one opened.
  for (const char* name : {"MENUS/MAIN.MNU", "Work/admin.mnu", "both/README.MNU", "both/readme.mnu",
                           "both/ReadMe.mnu", "DATA", "data/x.mnu", "Sub Dir/Odd Name.MNU",
                           "cp/\x84NDERN.MNU"}) {
    dir.Write(name, std::string(name) + "\r\n");
  }
  struct Case {
    std::string name;
    std::string opens;
  } cases[] = {
      {"MENUS\\MAIN.MNU", "MENUS/MAIN.MNU"},
      {"menus\\main.mnu", "MENUS/MAIN.MNU"},
      {"Menus/Main.Mnu", "MENUS/MAIN.MNU"},
      {"WORK\\ADMIN.MNU", "Work/admin.mnu"},
      {".\\work\\\\ADMIN.MNU", "Work/admin.mnu"},           // doubled separator
      {"MENUS\\..\\WORK\\ADMIN.MNU", "Work/admin.mnu"},     // parent directory
      {"both\\readme.mnu", "both/readme.mnu"},              // exact match wins
      {"BOTH\\ReadMe.mnu", "both/ReadMe.mnu"},              // exact match wins
      {"both\\README.mnu", "both/README.MNU"},              // no exact: first in byte order
      {"Data\\X.MNU", "data/x.mnu"},                        // only a directory can hold a file
      {"SUB DIR\\ODD NAME.MNU", "Sub Dir/Odd Name.MNU"},
      {"CP\\\x84NDERN.MNU", "cp/\x84NDERN.MNU"},            // bytes above 127 match exactly
      {dir.path() + "\\menus\\main.mnu", "MENUS/MAIN.MNU"},  // absolute, mixed separators
      {dir.path() + "/\\MENUS\\MAIN.MNU", "MENUS/MAIN.MNU"},  // a PATH field ending in "/"
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLine(c.name), c.opens) << c.name;
  EXPECT_EQ(FirstLine("CP\\\x8eNDERN.MNU"), "(none)");  // no folding above 127
  EXPECT_TRUE(NothingPrinted());

  int error = -1;
  EXPECT_EQ(ResolveDosName("\\DEV\\NULL", false, error), "/dev/null");
  EXPECT_EQ(error, 0);
}

TEST_F(DosNamesTest, UnresolvableNamesGiveTheirErrorNumbers) {
  TempDir dir;
  dir.Write("MENUS/MAIN.MNU", "x\r\n");
  struct Case {
    std::string name;
    bool creating;
    int error;
  } cases[] = {
      {"MISSING.MNU", false, kErrFileNotFound},
      {"MENUS\\MISSING.MNU", false, kErrFileNotFound},
      {"NODIR\\X.MNU", false, kErrPathNotFound},
      {"NODIR\\X.MNU", true, kErrPathNotFound},
      {"NODIR\\DEEPER\\X.MNU", true, kErrPathNotFound},
      {"MENUS\\MAIN.MNU\\X", false, kErrPathNotFound},  // a file used as a directory
      {"C:\\MENUS\\MAIN.MNU", false, kErrPathNotFound},  // drive not mapped
      {"a:NAME.MNU", true, kErrPathNotFound},
      {"", false, kErrBadFileName},
      {"MENUS\\", true, kErrBadFileName},
      {"\\", false, kErrBadFileName},
      {"C:", false, kErrBadFileName},
      {std::string(300, 'N') + ".MNU", true, kErrBadFileName},
      {std::string("A\0B", 3), true, kErrBadFileName},
  };
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_EQ(ResolveDosName(c.name, c.creating, error), "") << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    // The open hands the same error to the trap, which lets it pass silently.
    EXPECT_EQ(OpenTextFile(c.name, c.creating ? FileMode::kOutput : FileMode::kInput), 0) << c.name;
  }
  EXPECT_TRUE(NothingPrinted());
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"MENUS"});
}

TEST_F(DosNamesTest, CreatedFileKeepsItsNameUnlessACaseVariantExists) {
  struct Case {
    const char* existing;  // file present before, holding "OLD"; "" for none
    const char* name;
    FileMode mode;
    const char* written;  // the one file in its directory afterwards
    const char* content;
  } cases[] = {
      {"", "QDTEMP.BAT", FileMode::kOutput, "QDTEMP.BAT", "NEW\r\n"},
      {"", "QdTemp.Bat", FileMode::kAppend, "QdTemp.Bat", "NEW\r\n"},
      {"QDTEMP.BAT", "QDTEMP.BAT", FileMode::kOutput, "QDTEMP.BAT", "NEW\r\n"},
      {"qdtemp.bat", "QDTEMP.BAT", FileMode::kOutput, "qdtemp.bat", "NEW\r\n"},
      {"Qdtemp.Bat", "QDTEMP.BAT", FileMode::kAppend, "Qdtemp.Bat", "OLD\r\nNEW\r\n"},
      {"OUT/run.bat", "out\\RUN.BAT", FileMode::kOutput, "OUT/run.bat", "NEW\r\n"},
      {"OUT/run.bat", "out\\RUN.BAT", FileMode::kAppend, "OUT/run.bat", "OLD\r\nNEW\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (*c.existing) dir.Write(c.existing, "OLD\r\n");
    int file = OpenTextFile(c.name, c.mode);
    ASSERT_NE(file, 0) << c.name;
    WriteTextLine(file, "NEW");
    CloseTextFile(file);
    std::filesystem::path written = std::filesystem::path(dir.path()) / c.written;
    EXPECT_EQ(Listing(written.parent_path().string()),
              std::vector<std::string>{written.filename().string()})
        << c.name;
    EXPECT_EQ(dir.Read(c.written), c.content) << c.name;
  }
}

TEST_F(DosNamesTest, DriveLettersMapThroughTheEnvironment) {
  TempDir dir;
  dir.Write("cdrive/Menus/Main.mnu", "C MAIN\r\n");
  dir.Write("floppy/NAME.MNU", "A NAME\r\n");
  SetEnvironment({"QUENDRIL_DRIVE_C=" + dir.path() + "/cdrive", "QUENDRIL_DRIVE_A=floppy/",
                  "QUENDRIL_DRIVE_E=" + dir.path() + "/nowhere"});
  struct Case {
    const char* name;
    const char* opens;
  } cases[] = {
      {"C:\\MENUS\\MAIN.MNU", "C MAIN"},
      {"c:/menus/main.mnu", "C MAIN"},
      {"C:MENUS\\MAIN.MNU", "C MAIN"},  // the drive's current directory is its mapped directory
      {"A:NAME.MNU", "A NAME"},
      {"a:\\name.mnu", "A NAME"},
      {"D:\\MENUS\\MAIN.MNU", "(none)"},  // unmapped drive
      {"E:\\MAIN.MNU", "(none)"},         // mapped to a directory that does not exist
      {"CDRIVE\\MENUS\\MAIN.MNU", "C MAIN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLine(c.name), c.opens) << c.name;
  int error = 0;
  ResolveDosName("E:\\MAIN.MNU", false, error);
  EXPECT_EQ(error, kErrPathNotFound);

  int file = OpenTextFile("C:\\QDTEMP.BAT", FileMode::kOutput);
  ASSERT_NE(file, 0);
  WriteTextLine(file, "ECHO C");
  CloseTextFile(file);
  EXPECT_EQ(dir.Read("cdrive/QDTEMP.BAT"), "ECHO C\r\n");
  EXPECT_TRUE(NothingPrinted());
}

TEST_F(DosNamesTest, BaseNameAndLastSeparatorTreatBothSeparatorsAlike) {
  struct Case {
    const char* name;
    int last;
    const char* base;
  } cases[] = {
      {"C:\\MENUS\\MAIN.MNU", 9, "MAIN.MNU"},
      {"/srv/menus/WORK.MNU", 11, "WORK.MNU"},
      {"dir/sub\\X.MNU", 8, "X.MNU"},
      {"A:NAME.MNU", 0, "A:NAME.MNU"},
      {"NAME", 0, "NAME"},
      {"\\ADMIN.MNU", 1, "ADMIN.MNU"},
      {"DIR\\", 4, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastPathSeparator(c.name), c.last) << c.name;
    EXPECT_EQ(BaseNameOf(c.name), c.base) << c.name;
  }
}

}  // namespace
}  // namespace quendril::testing
