// quendril --check and --tree: the findings the loader's own code notes, in
// the compiler form and with the exit status for each, and the agreement
// between a finding and what a run of the same files shows.
#include "check.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/store.h"
#include "core/text.h"
#include "program.h"
#include "core/cp437.h"
#include "support/fixture.h"

namespace quendril::testing {
namespace {

class CheckTest : public QuendrilTest {
 protected:
  // Checks `arguments` and returns the printed findings.
  std::string Check(const std::vector<std::string>& arguments, int& status) {
    std::string out;
    status = CheckMenuFiles(arguments, out);
    return out;
  }
};

std::string Many(char c, int n) { return std::string(static_cast<size_t>(n), c); }

std::string Repeated(const std::string& text, int n) {
  std::string all;
  while (n-- > 0) all += text;
  return all;
}

std::string Selections(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "*\\S" + std::to_string(100 + i) + "\nX\n";
  return text;
}

std::string Keys(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "*FKE " + std::to_string(i) + "=K\nX\n";
  return text;
}

TEST_F(CheckTest, EachFindingHasItsLineAndStatus) {
  struct Case {
    const char* what;
    std::string menu;  // written as M.MNU, which is checked
    std::string findings;
    int status;
    std::string linked = {};  // written as N.MNU when not empty, for M.MNU to link
  } cases[] = {
      {"unknown directive", "*XYZ\n*COLOR=blue\n*\\A\nX\n",
       "M.MNU:1: error: unknown directive *XYZ: ignored\n"
       "M.MNU:2: error: unknown directive *COLOR: ignored\n",
       2},
      {"a word taken by its first three letters", "*TITEL=Hi\n*NOTSCAPE\n*\\A\nX\n*Titles=x\n",
       "M.MNU:1: warning: *TITEL is taken as *TITLE (by its first three letters)\n"
       "M.MNU:2: warning: *NOTSCAPE is taken as *NOTE (by its first three letters)\n"
       "M.MNU:2: warning: a note before the first selection is never shown\n"
       "M.MNU:5: warning: *Titles is taken as *TITLE (by its first three letters)\n",
       1},
      {"a digit in column 5", "*FKE 1=One\nX\n*FKE5=Five\nY\n*\\A\nX\n",
       "M.MNU:3: warning: column 5 is not part of the key number: this line binds F2 (for F5 write *FKEY5 or "
       "*FKE 5)\n",
       1},
      {"a finding after many command lines", "*\\A\nX\n" + Repeated("echo x\r\n\n", 3000) + "*XYZ\n",
       "M.MNU:6003: error: unknown directive *XYZ: ignored\n", 2},
      {"a linked file missing", "*\\A\nX\n*LIN=NONE\n", "M.MNU:3: error: linked menu file NONE.MNU not found\n", 2},
      {"a link to a loaded file", "*\\A\nX\n*JOIN M\n",
       "M.MNU:3: warning: M.MNU is already loaded: the link is dropped\n", 1},
      {"a selection without command lines", "*\\A\n*NOT=n\n\n*\\B\nX\n*FKE 1=K\n*END\n",
       "M.MNU:1: warning: \\A has no command lines\nM.MNU:6: warning: F1 has no command lines\n", 1},
      {"a note cut", "*\\A\n*NOT=" + Many('n', 80) + "\nX\n",
       "M.MNU:2: warning: note cut to its first 79 characters: \"" + Many('n', 79) + "\"\n", 1},
      {"a label cut", "*\\" + Many('l', 61) + "\nX\n",
       "M.MNU:1: warning: label cut to its first 60 characters: \"" + Many('l', 60) + "\"\n", 1},
      {"a menu name cut", "*\\" + Many('m', 59) + "\\A\nX\n",
       "M.MNU:1: warning: menu name cut to its first 58 characters: \"" + Many('m', 58) + "\"\n", 1},
      {"a title cut", "*TIT=" + Many('t', 73) + "\n*\\A\nX\n",
       "M.MNU:1: warning: title cut to its first 72 characters on a screen of 80 columns: \"" + Many('t', 72) + "\"\n",
       1},
      {"a key label cut", "*FKE 3=" + Many('k', 78) + "\nX\n*\\A\nX\n",
       "M.MNU:1: warning: key label cut to its first 77 characters in the key bar of 80 columns: \"" + Many('k', 77) +
           "\"\n",
       1},
      {"51 items in a menu", Selections(51), "M.MNU:101: error: limit of 50 items in a menu, passed in the root menu\n",
       2},
      {"a 21st window", "*\\1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\12\\13\\14\\15\\16\\17\\18\\19\\20\\X\nX\n",
       "M.MNU:1: error: limit of 20 open windows, passed at the menu ◄20► (it would end the run when opened)\n", 2},
      {"a 701st selection", Selections(701),
       "M.MNU:1401: error: limit of 700 selections and menu names, passed at \\S801\n", 2},
      {"key numbers out of range, rounded, bound twice, none free",
       "*FKE 11=X\n*FKE 2.5=Y\nX\n*FKE 2=Z\nX\n" + Keys(10) + "*FKE=None\n*\\A\nX\n",
       "M.MNU:1: warning: key number out of range (1 to 10): the line is ignored\n"
       "M.MNU:2: warning: the key number is rounded to 2: this binds F2\n"
       "M.MNU:4: warning: F2 is bound twice: this replaces the binding at M.MNU:2\n"
       "M.MNU:8: warning: F2 is bound twice: this replaces the binding at M.MNU:4\n"
       "M.MNU:26: warning: no function key is free: the line is ignored\n",
       1},
      {"passwords without effect", "*\\A\nX\n*FKE 1=K\n*PAS=k\nY\n*\\B\n*PAS=\nX\n*\\C\n*PAS=a\n*PAS=b\nX\n",
       "M.MNU:4: warning: function keys have no password: this one is the password of \\A (line 1)\n"
       "M.MNU:7: warning: empty password: \\B is not protected\n"
       "M.MNU:11: warning: the password of line 10 has no effect: this one replaces it\n",
       1},
      {"a file password is reported, not asked", "*PAS=secret\n*\\A\nX\n",
       "M.MNU:1: note: file password: the rest of the file loads only when it is given\n", 0},
      {"a reference not set here", "*TIT=%NOPE% menus\n*\\A %HERE%\nX\n",
       "M.MNU:1: warning: %NOPE% is not set here; it is replaced by nothing\n", 1},
      {"an output name cut", "*OUT=kiosk-output.bat /app\n*\\A\nX\n",
       "M.MNU:1: warning: output name KIOSK-OUTPUT.BAT is cut to KIOSK-OU.BAT\n", 1},
      {"an output name with a control character", "*OUT=o\x1bx.bat\n*\\A\nX\n",
       "M.MNU:1: error: the output name O\u2190X.BAT holds a control character: it is refused\n", 2},
      {"an output directory missing", "*OUT=NODIR\\GO.BAT\n*\\A\nX\n",
       "M.MNU:1: error: the directory of the output file NODIR\\GO.BAT does not exist\n", 2},
      {"no selection", "*TIT=Empty\n",
       "quendril: error: no menu information was found: no selection line in any file read\n", 2},
      // Among command lines that a run passes over unread: the check reads them all.
      {"a command line longer than a run writes", "*\\A\nX\necho y\necho '" + Many('x', 32767) + "'\n\n*\\B\nY\n",
       "M.MNU:4: warning: command line longer than 32767 bytes: a choice that would write it is refused\n", 1},
      {"a command line as long as a run writes", "*\\A\nX\n" + Many('x', 32767) + "\n", "", 0},
      {"a directive longer than a line", "*\\A\nX\n*NOT=" + Many('n', 40000) + "\n",
       "M.MNU:3: warning: note cut to its first 79 characters: \"" + Many('n', 79) +
           "\"\nM.MNU:3: warning: line longer than 32767 bytes: only its first 32767 are read\n",
       1},
      // A menu line after a tab is a command line: where a choice copies it, the shell runs it
      // and shows its text. A password never shows; blanks before a line are no tab.
      {"a menu line after a tab",
       "\t*TITLE=Kiosk\n*BEGIN\n\t*NOTE=p\n*\\A\n\t*PASSWORD=Kelvin\necho * and **\n  *NOTE=a real note\n\t*\\B\n"
       "*\\C\n \t*PASSWORDKelvin\n",
       "M.MNU:1: warning: *TITLE=... is taken as a command line (outside every block, it never runs); a directive "
       "must start in the first column\n"
       "M.MNU:3: warning: *NOTE=... runs as a command; a directive must start in the first column\n"
       "M.MNU:5: warning: *PASSWORD=... runs as a command; a directive must start in the first column\n"
       "M.MNU:8: warning: *\\B runs as a command; a selection line must start in the first column\n"
       "M.MNU:10: warning: *PAS... runs as a command; a directive must start in the first column\n",
       1},
      // The batch writer finds a selection's line again by its path, exactly as loaded (case and
      // doubled separators tell paths apart), and in the selection's own file.
      {"a path declared twice",
       "*\\Games\\Chess\necho 1\n*\\Games\\chess\necho 2\n*\\Games\\\\Chess\necho 3\n*\\Games\\Chess\necho 4\n"
       "*\\%HERE%\\Go\necho 5\n*\\here\\Go\necho 6\n*LIN=N\n",
       "M.MNU:7: warning: \\Games\\Chess is declared again (first at M.MNU:1): only the first block runs\n"
       "M.MNU:11: warning: \\here\\Go is declared again (first at M.MNU:9): only the first block runs\n"
       "N.MNU:3: warning: \\Games\\Chess is declared again (first at M.MNU:1): the menu lists it twice\n",
       1, "*\\Other\necho o\n*\\Games\\Chess\necho n\n"},
      {"a note replaced", "*\\A\n*NOTE=one\necho a\n*COMMENT=two\n*\\B\n*NOT=b\necho b\n",
       "M.MNU:4: warning: the note of line 2 has no effect: this one replaces it\n", 1},
      // One rule for every directive: a word longer than three letters is the start of the
      // directive's name, or it is reported.
      {"every directive's word",
       "*TITL=T\n*TIT=U\n*TITLE=V\n*\\A\n*PASWORD=pw\necho a\n*NOTES=n\n*EXITS=x\n*OUTPUTS=GO.BAT\n*MOUS\n*NOESC\n"
       "*FKEYS 1=k\nY\n*BEGINS\nP\n*ENDE\nE\n",
       "M.MNU:5: warning: *PASWORD is taken as *PASSWORD (by its first three letters)\n"
       "M.MNU:7: warning: *NOTES is taken as *NOTE (by its first three letters)\n"
       "M.MNU:8: warning: *EXITS is taken as *EXIT (by its first three letters)\n"
       "M.MNU:9: warning: *OUTPUTS is taken as *OUTPUT (by its first three letters)\n"
       "M.MNU:12: warning: *FKEYS is taken as *FKEY (by its first three letters)\n"
       "M.MNU:14: warning: *BEGINS is taken as *BEGIN (by its first three letters)\n"
       "M.MNU:16: warning: *ENDE is taken as *END (by its first three letters)\n",
       1},
      // Judged by each command's program, in the blocks a choice copies; a shell or an
      // interpreter only when it is started without a script or a command.
      {"programs that start a shell",
       "less /etc/motd\n*\\A\nless /etc/motd\nls -l | /usr/bin/less\nsudo -u guest vim notes\nLANG=C env -i man ls\n"
       "EDIT %1\npython3\nbash -l\nexec nice -n 5 python3.11 -i app.py\ngit log\nlesspipe x\neditor.sh\n"
       "sh -c 'ls'\nbash script.sh\necho less vim\necho ls | sh\nsh < input\ntop\nls # less\n",
       "M.MNU:3: warning: less can start a shell: a kiosk user can leave the menu through it\n"
       "M.MNU:4: warning: less can start a shell: a kiosk user can leave the menu through it\n"
       "M.MNU:5: warning: vim can start a shell: a kiosk user can leave the menu through it\n"
       "M.MNU:6: warning: man can start a shell: a kiosk user can leave the menu through it\n"
       "M.MNU:7: warning: EDIT can start a shell: a kiosk user can leave the menu through it\n"
       "M.MNU:8: warning: python3 can start a shell: a kiosk user can leave the menu through it\n"
       "M.MNU:9: warning: bash can start a shell: a kiosk user can leave the menu through it\n"
       "M.MNU:10: warning: python3.11 can start a shell: a kiosk user can leave the menu through it\n"
       "M.MNU:11: warning: git can start a shell: a kiosk user can leave the menu through it\n",
       1},
      // Sorted by file, in the order loaded, and line, not in the order found: the link's
      // finding comes after the linked file's, the cut label after the whole load; two
      // findings at one line keep the order found.
      {"findings in the order of their places", "*LIN=N NONE\n*\\%NOPE%" + Many('l', 61) + "\nX\n*XYZ\n",
       "M.MNU:1: error: linked menu file NONE.MNU not found\n"
       "M.MNU:2: warning: %NOPE% is not set here; it is replaced by nothing\n"
       "M.MNU:2: warning: label cut to its first 60 characters: \"" + Many('l', 60) + "\"\n"
       "M.MNU:4: error: unknown directive *XYZ: ignored\n"
       "N.MNU:1: error: unknown directive *QQQ: ignored\n",
       2, "*QQQ\n*\\B\nY\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("M.MNU", c.menu);
    if (!c.linked.empty()) dir.Write("N.MNU", c.linked);
    SetEnvironment({"HERE=here"});
    int status = -1;
    EXPECT_EQ(Check({"M"}, status), c.findings) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
  }
}

TEST_F(CheckTest, CleanFilesGiveNoFindings) {
  const std::string clean[] = {
      "*\\A\nX\n",
      "*TITLE=Work\n*EXIT=Bye\n*OUTPUT=GO.BAT /APP\n*MOUSE\n*NOESCAPE\n*BEGIN\nP\n*END\nE\n"
      "*FKEY1=One\nX\n*FKE 2=Two\nY\n*FKE=Three\nZ\n*\\Menu\\Item\n*NOTE=A note\n*PASSWORD=pw\nX\n"
      "*\\Other\n*NOT=%HERE%\nY\n*\\Third\n*COMMENT=c\nZ\n*LINK=TWO\n",
      "*TIT=Three letters\n*EXI=x\n*OUT=GO.BAT\n*BEG\nP\n*\\A\nX\n*JOI TWO\n",
  };
  for (const std::string& menu : clean) {
    TempDir dir;
    dir.Write("M.MNU", menu);
    dir.Write("TWO.MNU", "*\\Two\necho two\n");
    SetEnvironment({"HERE=here"});
    int status = -1;
    EXPECT_EQ(Check({"M"}, status), "") << menu;
    EXPECT_EQ(status, 0) << menu;
  }
}

TEST_F(CheckTest, FindingsOfTheCommandLineAndTheDefaultFile) {
  TempDir dir;
  dir.Write("M.MNU", "*\\A\nX\n");
  SetEnvironment({"HOME=" + dir.path()});
  int status = -1;
  EXPECT_EQ(Check({"%NOPE%", "M", "NONE", "m"}, status),
            "quendril: warning: %NOPE% in the command line is not set here; it is replaced by nothing\n"
            "quendril: error: menu file NONE.MNU not found\n"
            "quendril: warning: M.MNU is named twice: it loads once\n");
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Check({"NONE"}, status), "quendril: error: menu file NONE.MNU not found\n");
  EXPECT_EQ(status, 2);
  // No name: the run's own default lookup.
  EXPECT_EQ(Check({}, status), "quendril: error: no menu file named, and none of the default menu files exists: "
                               "Quendril.mnu " + dir.path() + "/.config/quendril/Quendril.mnu\n");
  EXPECT_EQ(status, 2);
  dir.Write(".config/quendril/Quendril.mnu", "*\\B\n");
  EXPECT_EQ(Check({}, status), dir.path() + "/.config/quendril/Quendril.mnu:1: warning: \\B has no command lines\n");
  EXPECT_EQ(status, 1);
}

TEST_F(CheckTest, TheTreeShowsTheMenusAsTheUserSeesThem) {
  TempDir dir;
  dir.Write("M.MNU", "*TIT=" + Many('t', 75) + "\n*OUT=GO.BAT /APP\n*FKE 2=Two\nX\n*FKE=\nY\n*\\B\\b\nX\n"
                     "*\\A\n*NOT=a note\n*PAS=pw\nX\n*\\B\\C\\c\nX\n*LIN=N\n*NOE\n*NOESCAPE\n");
  dir.Write("N.MNU", "*PAS=file\n*\\" + Many('l', 62) + "\nX\n");  // its items come behind its password
  std::string out, err;
  EXPECT_EQ(ShowMenuTree({"M"}, out, err), 1);
  EXPECT_EQ(out, Many('t', 72) +
                     "  [no escape: *NOESCAPE at M.MNU:16]\n"
                     "  ◄B►\n"
                     "    ◄C►\n"
                     "      c  >> GO.BAT\n"
                     "    b  >> GO.BAT\n"
                     "  A  [password]  >> GO.BAT\n"
                     "      note: a note\n"
                     "  " +
                     Many('l', 60) +
                     "  [file password]  > QDTEMP.BAT\n"
                     "Function-key bar:\n"
                     "  F1 (no label)  >> GO.BAT\n"
                     "  F2 Two  >> GO.BAT\n");
  EXPECT_EQ(err, "M.MNU:1: warning: title cut to its first 72 characters on a screen of 80 columns: \"" +
                     Many('t', 72) +
                     "\"\n"
                     "N.MNU:1: note: file password: the rest of the file loads only when it is given\n"
                     "N.MNU:2: warning: label cut to its first 60 characters: \"" +
                     Many('l', 60) + "\"\n");
}

TEST_F(CheckTest, TheSearchAlongPathIsTheRunsOwn) {
  TempDir dir;
  dir.Write("menus/W.MNU", "*\\A\nX\n*XYZ\n");
  SetEnvironment({"PATH=/nowhere:" + dir.path() + "/menus"});
  int status = -1;
  EXPECT_EQ(Check({"w", "/s"}, status), dir.path() + "/menus/W.MNU:3: error: unknown directive *XYZ: ignored\n");
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Check({"w"}, status), "quendril: error: menu file W.MNU not found\n");
  EXPECT_EQ(status, 2);
}

TEST_F(CheckTest, LinkedFilesAreCheckedAtTheirOwnLines) {
  TempDir dir;
  dir.Write("M.MNU", "*\\A\nX\n*LIN=TWO /S\n");
  dir.Write("TWO.MNU", "\n*XYZ\n*\\B\nY\n*LIN=M.MNU NONE\n");
  int status = -1;
  EXPECT_EQ(Check({"M"}, status),
            "TWO.MNU:2: error: unknown directive *XYZ: ignored\n"
            "TWO.MNU:5: warning: M.MNU is already loaded: the link is dropped\n"
            "TWO.MNU:5: error: linked menu file NONE.MNU not found\n");
  EXPECT_EQ(status, 2);
}

// A finding names the file as it lies on disk, so that an editor can open it:
// the run's capitals name no file on a file system that tells case apart.
TEST_F(CheckTest, FindingsNameTheFileAnEditorCanOpen) {
  TempDir dir;
  dir.Write("menus/work.mnu", "*XYZ\n*\\A\nX\n*LIN=tools\n");
  dir.Write("menus/tools.mnu", "*\\B\nY\n*QQQ\n");
  dir.Write("menus/Odd.Mnu", "*\\C\n");
  ASSERT_EQ(chmod("menus/Odd.Mnu", 0666), 0);
  for (const std::string& where : {std::string("menus"), dir.path() + "/menus"}) {
    int status = -1;
    EXPECT_EQ(Check({where + "/work"}, status),
              where + "/work.mnu:1: error: unknown directive *XYZ: ignored\n" +
              where + "/tools.mnu:3: error: unknown directive *QQQ: ignored\n");
    EXPECT_EQ(Check({where + "/odd"}, status),
              where + "/Odd.Mnu: error: menu file " + UpperCase(where) +
              "/ODD.MNU is not trusted: every user can write it; a run ends here\n");
    EXPECT_EQ(status, 2);
  }
  int status = -1;  // a file that is not there keeps its name
  EXPECT_EQ(Check({"menus/none"}, status), "quendril: error: menu file MENUS/NONE.MNU not found\n");
}

// A file that exists but cannot be read is an error that says why.
TEST_F(CheckTest, AFileThatCannotBeReadIsAnErrorWithItsReason) {
  TempDir dir;
  dir.Write("DIR.MNU/keep", "");
  dir.Write("M.MNU", "*\\A\nX\n*LIN=DIR\n");
  int status = -1;
  EXPECT_EQ(Check({"M"}, status), "M.MNU:3: error: linked menu file DIR.MNU cannot be read: Is a directory\n");
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Check({"DIR"}, status), "quendril: error: menu file DIR.MNU cannot be read: Is a directory\n");
  EXPECT_EQ(status, 2);
}

TEST_F(CheckTest, AMenuFileOthersCouldHaveWrittenIsAnError) {
  TempDir dir;
  dir.Write("M.MNU", "*\\A\nX\n");
  ASSERT_EQ(chmod("M.MNU", 0666), 0);
  int status = -1;
  EXPECT_EQ(Check({"M"}, status),
            "M.MNU: error: menu file M.MNU is not trusted: every user can write it; a run ends here\n");
  EXPECT_EQ(status, 2);
  if (geteuid() != 0) return;  // only root can give a file away
  ASSERT_EQ(chmod("M.MNU", 0644), 0);
  ASSERT_EQ(chown("M.MNU", 12345, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(Check({"M"}, status),
            "M.MNU: error: menu file M.MNU is not trusted: it is owned by neither you nor root; a run ends here\n");
  EXPECT_EQ(status, 2);
}

TEST_F(CheckTest, AnOutputFileThatCannotBeWrittenIsAnError) {
  AsPlainUser plain;  // so that the permissions bind under root as well
  if (!plain.ok()) GTEST_SKIP() << "running as root without the right to put aside its file capabilities";
  TempDir dir;
  dir.Write("RO/keep", "");
  ASSERT_EQ(chmod("RO", 0555), 0);
  dir.Write("M.MNU", "*OUT=RO/GO.BAT\n*\\A\nX\n");
  int status = -1;
  EXPECT_EQ(Check({"M"}, status), "M.MNU:1: error: the output file RO/GO.BAT cannot be written here\n");
  EXPECT_EQ(status, 2);
}

TEST_F(CheckTest, TheCheckNeedsNoKeysAndLeavesTheConsoleUntouched) {
  TempDir dir;
  dir.Write("M.MNU", "*PAS=secret\n*XYZ\n*\\A\nX\n*LIN=NONE\n");
  console_->Write("before");
  int status = -1;
  Check({"M"}, status);  // a key wait on the test's console would fail the test
  EXPECT_EQ(status, 2);
  EXPECT_EQ(console_->RowBytes(1).substr(0, 6), "before");
  EXPECT_EQ(console_->keys_left(), 0u);
  EXPECT_EQ(&TheConsole(), console_.get());
}

// A finding and a run of the same file agree: the cut label the check quotes
// is the label the menu shows, the key a misplaced number binds is the key the
// bar shows, and the limit the check names is the one the run's end names.
TEST_F(CheckTest, FindingsAgreeWithWhatARunShows) {
  TempDir dir;
  dir.Write("M.MNU", "*FKE 1=One\nX\n*FKE5=Five\nY\n*\\" + Many('a', 55) + "bcdefgh\nX\n");
  int status = -1;
  const std::string findings = Check({"M"}, status);
  ASSERT_NE(findings.find("binds F2"), std::string::npos) << findings;
  const size_t quote = findings.find("characters: \"");
  ASSERT_NE(quote, std::string::npos) << findings;
  const std::string kept = findings.substr(quote + 13, 60);
  EXPECT_EQ(kept, Many('a', 55) + "bcdef");

  std::string screen;  // the menu as the run shows it, before the exit screen clears it
  console_->on_idle = [&] {
    if (!screen.empty()) return false;
    screen = console_->Screen();
    console_->Type({"\x1b"});
    return true;
  };
  EXPECT_EQ(RunProgram({"M"}), 0);
  EXPECT_NE(screen.find(kept + " "), std::string::npos) << screen;
  EXPECT_EQ(screen.find(kept + "g"), std::string::npos) << screen;
  EXPECT_NE(screen.find("F1One F2Five"), std::string::npos) << screen;

  dir.Write("M.MNU", Selections(51));
  const std::string limit = Check({"M"}, status);
  const std::string prefix = "M.MNU:101: error: limit of ";
  ASSERT_EQ(limit.substr(0, prefix.size()), prefix) << limit;
  console_->Clear();
  EXPECT_EQ(RunProgram({"M"}), 2);
  EXPECT_NE(console_->Screen().find("Limit: " + limit.substr(prefix.size(), limit.size() - prefix.size() - 1) +
                                    " (M.MNU line 101)."),
            std::string::npos)
      << console_->Screen();
}

// The findings of a UTF-8 file quote its characters: the file's name, the
// texts it shows and the raw parts of its lines alike. A label or menu name
// longer in bytes than its limit but not in columns is not cut.
TEST_F(CheckTest, FindingsOfAUtf8FileShowItsCharacters) {
  TempDir dir;
  auto times = [](const std::string& c, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += c;
    return text;
  };
  const std::string menu = "*BOGÜS=1\n*\\" + times("Ж", 61) + "\nX\n*\\" + times("Д", 40) + "\nX\n*\\" +
                           times("Ё", 40) + "\\Zwölf\nX\n*\\Größe\n*FKE 1=Ä\nX\n*FKE 1=Ö\nX\n";
  dir.Write("menü.mnu", menu);
  const std::string kept = times("Ж", 60);
  int status = -1;
  EXPECT_EQ(Check({"menü"}, status),
            "menü.mnu:1: error: unknown directive *BOGÜS: ignored\n"
            "menü.mnu:2: warning: label cut to its first 60 characters: \"" + kept + "\"\n"
            "menü.mnu:8: warning: \\Größe has no command lines\n"
            "menü.mnu:11: warning: F1 is bound twice: this replaces the binding at MENü.MNU:9\n");
  EXPECT_EQ(status, 2);

  // The limit's end names the line's characters and the file on the screen too.
  std::string many;
  for (int i = 1; i <= kMaxSelections + 1; ++i) {
    many += "*\\é" + std::to_string(i / 40) + "\\é" + std::to_string(i) + "\nX\n";
  }
  dir.Write("menü.mnu", many);
  const std::string limit = Check({"menü"}, status);
  const std::string line = std::to_string(2 * kMaxSelections + 1);
  const std::string prefix = "menü.mnu:" + line + ": error: limit of ";
  ASSERT_EQ(limit.substr(0, prefix.size()), prefix) << limit;
  EXPECT_NE(limit.find("passed at \\é17\\é701"), std::string::npos) << limit;
  console_->Clear();
  EXPECT_EQ(RunProgram({"menü"}), 2);
  EXPECT_NE(console_->Screen().find("Limit: " + limit.substr(prefix.size(), limit.size() - prefix.size() - 1) +
                                    " (MENü.MNU line " + line + ")."),
            std::string::npos)
      << console_->Screen();
}

// A cut that would halve a wide character leaves it out, and the finding
// counts the columns its quote keeps.
TEST_F(CheckTest, ACutFindingCountsTheColumnsItKeeps) {
  TempDir dir;
  auto times = [](const std::string& c, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += c;
    return text;
  };
  std::string menu = "*TITLE=x" + times("題", 36) + "\n*\\a" + times("漢", 30) + "\nX\n*NOTE=" + times("註", 40) + "\n";
  std::string keys;  // ten labels of 6 columns share the bar at 5 columns each
  for (int k = 1; k <= 10; ++k) {
    menu += "*FKE " + std::to_string(k) + "=" + times("键", 3) + "\nX\n";
    keys += "M.MNU:" + std::to_string(3 + 2 * k) + ": warning: key label cut to its first 4 characters in the key bar of 80 "
            "columns: \"" + times("键", 2) + "\"\n";
  }
  dir.Write("M.MNU", menu);
  int status = -1;
  EXPECT_EQ(Check({"M"}, status),
            "M.MNU:1: warning: title cut to its first 71 characters on a screen of 80 columns: \"x" +
                times("題", 35) + "\"\n"
            "M.MNU:2: warning: label cut to its first 59 characters: \"a" + times("漢", 29) + "\"\n"
            "M.MNU:4: warning: note cut to its first 78 characters: \"" + times("註", 39) + "\"\n" + keys);
  EXPECT_EQ(status, 1);
}

// The tree names output files as the screen would: a code page 437 name as
// its glyphs, a UTF-8 name as its characters, and a control byte never as itself.
TEST_F(CheckTest, TheTreeShowsOutputNamesAsCharacters) {
  TempDir dir;
  dir.Write("C.MNU", "*OUT=\x81\x1b[1m.BAT\r\n*\\A\r\necho\r\n");
  dir.Write("U.MNU", "*OUT=Dü.BAT\r\n*\\B\r\necho\r\n");
  std::string out, err;
  ShowMenuTree({"c", "u"}, out, err);
  EXPECT_EQ(out, "Main Menu\n  A  > ü←[1M.BAT\n  B  > Dü.BAT\n");
}

// A byte-order mark in a file read as code page 437 is part of its first
// line, where it hides a selection: the check says so.
TEST_F(CheckTest, AByteOrderMarkInACodePage437FileIsReported) {
  TempDir dir;
  dir.Write("B.MNU", "\xEF\xBB\xBF*\\Käse\r\necho\r\n*\\Br\xFCt\r\necho\r\n");  // \xFC is no UTF-8
  dir.Write("G.MNU", "\xEF\xBB\xBF*\\Käse\r\necho\r\n*\\Zwei\r\necho\r\n");
  int status = -1;
  const std::string finding =
      ": warning: a UTF-8 byte-order mark begins a file read as code page 437 (its bytes are not all valid UTF-8, "
      "or QUENDRIL_ENCODING says so): line 1 starts with \"∩╗┐\"\n";
  EXPECT_EQ(Check({"b"}, status), "B.MNU:1" + finding);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Check({"g"}, status), "");
  SetEnvironment({"QUENDRIL_ENCODING=cp437"});
  EXPECT_EQ(Check({"g"}, status), "G.MNU:1" + finding);
}

// A finding quotes a line of a code page 437 file in code page 437, also
// where its bytes could pass for UTF-8.
TEST_F(CheckTest, FindingsQuoteACodePage437LineAsCodePage437) {
  TempDir dir;
  dir.Write("C.MNU", "*\\\xC3\xBC\r\n*\xC3\xBC" "BER\r\n*\\Caf\x82\r\necho\r\n");  // \x82 is no UTF-8
  int status = -1;
  EXPECT_EQ(Check({"c"}, status),
            "C.MNU:1: warning: \\├╝ has no command lines\n"
            "C.MNU:2: error: unknown directive *├╝BER: ignored\n");
}

}  // namespace
}  // namespace quendril::testing
