"""End-to-end tests of the calling script's loop in a real pseudo-terminal:
only a choice leaves it.

- Ctrl-C and Ctrl-\\ as the script starts end nothing;
- Ctrl-C, Ctrl-\\ and Ctrl-Z during a command stop at most that command,
  started as a login would start the script (it leads the session) and from
  an interactive shell (whose prompt must not come back);
- a flood of Ctrl-C and Ctrl-\\ at every moment of a round, between commands
  and while the menu starts and ends;
- keys typed during a command are not taken by the next menu;
- a terminal made too small during a command gets a request, and the menu
  comes back when it is large enough;
- a full temporary directory (a small file-size limit) is said, with the
  file, and ends the loop without running anything;
- with --keep-place the next round opens the submenu of the choice with the
  highlight on it; without it, the root;
- with a second account (TwoAccounts, a system test: it makes the account
  quendril-e2e-other for its run and removes it at the end, so it runs only
  when asked for, as root with QUENDRIL_SYSTEM_TESTS=1, and skips loudly
  otherwise): a planted output file, a planted symbolic link, a planted pipe,
  a hard link to be appended to and a menu file that every user can write,
  each refused and harmless.

Run as: python3 calling_script_test.py BINDIR [unittest arguments], BINDIR
holding the installed quendril and quendril-menu; CTest runs the classes
Loop and TwoAccounts as two tests.
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import Session, Timeout, exit_status  # noqa: E402
from system_fixture import make_account, require_system_tests  # noqa: E402

BINDIR = None
OTHER_USER = "quendril-e2e-other"

WORK = "\r\n".join([
    "*TIT=Loop menus",
    "*EXI=Loop closed.",
    "*\\1 Wait",
    "touch started",
    "sleep 30",
    "touch finished",
    "*\\2 Nap",
    "touch started",
    "sleep 2",
    "touch finished",
    "*\\3 Second",
    "touch ran-second",
]) + "\r\n"


class Loop(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quendril-loop-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        with open(os.path.join(self.dir, "WORK.MNU"), "w", newline="") as f:
            f.write(WORK)

    def path(self, name):
        return os.path.join(self.dir, name)

    def wait_file(self, name, session, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.path(name)):
            if time.monotonic() > deadline:
                raise Timeout("%s never appeared; screen:\n%s" % (name, "\n".join(session.text())))
            session.pump(0.02)

    def start(self, how):
        """The calling script on WORK.MNU, leading its session as at a login,
        or typed into an interactive shell."""
        script = os.path.join(BINDIR, "quendril-menu")
        if how == "login":
            s = Session(["/bin/sh", script, "work"], cwd=self.dir)
        else:
            s = Session(["/bin/bash", "--norc", "--noprofile", "-i"], cwd=self.dir,
                        env={"PS1": "PROMPT> ", "HISTFILE": "/dev/null"})
            s.wait_for("PROMPT>")
            s.send("%s work; echo script-ended-$?\r" % script)
        self.addCleanup(s.close)
        s.wait_for("Loop menus", timeout=8)
        s.wait_ready()
        return s

    def menu_back(self, s, timeout=10.0):
        """Waits until the menu shows again after a command."""
        deadline = time.monotonic() + timeout
        while True:
            s.pump(0.05)
            if s.contains("Loop menus") and not s.contains("Loop closed."):
                s.wait_ready()
                return
            if time.monotonic() > deadline:
                raise Timeout("the menu did not come back; screen:\n%s" % "\n".join(s.text()))

    def leave(self, s, how):
        s.wait_ready()
        s.key("Escape")
        if how == "login":
            self.assertEqual(s.exit_code(timeout=8), 0)
        else:
            s.wait_for("script-ended-0", timeout=8)

    def test_break_keys_during_a_command_stop_at_most_the_command(self):
        cases = [
            # key, item (Down presses), the command ends by the key
            ("CtrlC", 0, True),
            ("CtrlBackslash", 0, True),
            ("CtrlZ", 1, False),  # ignored: the nap ends by itself
        ]
        for how in ("login", "shell"):
            for key, downs, ends in cases:
                with self.subTest(how=how, key=key):
                    for name in ("started", "finished"):
                        if os.path.exists(self.path(name)):
                            os.remove(self.path(name))
                    s = self.start(how)
                    s.key(*(["Down"] * downs), "Enter")
                    self.wait_file("started", s)
                    s.key(key)
                    self.menu_back(s, timeout=8)
                    self.assertEqual(os.path.exists(self.path("finished")), not ends)
                    self.assertFalse(s.contains("Stopped"), "\n".join(s.text()))
                    self.assertFalse(s.exited(), "the script ended")
                    self.assertFalse(any(line.startswith("PROMPT>") for line in s.text()),
                                     "the shell's prompt came back:\n" + "\n".join(s.text()))
                    self.leave(s, how)

    def test_a_flood_of_break_keys_at_every_moment_of_a_round(self):
        for how in ("login", "shell"):
            with self.subTest(how=how):
                s = self.start(how)
                s.key("Down", "Enter")  # the two-second nap
                end = time.monotonic() + 3.5  # its start, all of it, its end and the next menu's start
                while time.monotonic() < end:
                    s.send("\x03")
                    s.pump(0.004)
                    s.send("\x1c")
                    s.pump(0.004)
                self.menu_back(s, timeout=10)
                self.assertFalse(s.exited(), "the script ended")
                self.leave(s, how)

    def test_break_keys_as_the_script_starts_end_nothing(self):
        # Ctrl-C and Ctrl-\\ typed while the script starts (at a login, say),
        # here while it asks the password database for the login shell.
        tools = tempfile.mkdtemp(prefix="quendril-tools-")
        self.addCleanup(shutil.rmtree, tools, True)
        getent = shutil.which("getent")
        with open(os.path.join(tools, "getent"), "w") as f:
            f.write('#!/bin/sh\ntouch "%s/asked"\nsleep 1\nexec %s "$@"\n' % (self.dir, getent))
        os.chmod(os.path.join(tools, "getent"), 0o755)
        tmp = tempfile.mkdtemp(prefix="quendril-tmp-")
        self.addCleanup(shutil.rmtree, tmp, True)
        s = Session(["/bin/sh", os.path.join(BINDIR, "quendril-menu"), "work"], cwd=self.dir,
                    env={"TMPDIR": tmp, "PATH": tools + os.pathsep + os.environ.get("PATH", "")})
        self.addCleanup(s.close)
        self.wait_file("asked", s)
        s.key("CtrlC", "CtrlBackslash")
        s.wait_for("Loop menus", timeout=8)
        self.leave(s, "login")
        self.assertEqual(os.listdir(tmp), [], "the script left files behind")

    def test_keys_typed_during_a_command_are_not_taken_by_the_next_menu(self):
        s = self.start("login")
        s.key("Down", "Enter")  # the nap
        self.wait_file("started", s)
        s.key("Down", "Down", "Enter")  # would choose "3 Second" in the next round
        self.wait_file("finished", s)
        self.menu_back(s)
        self.leave(s, "login")
        self.assertFalse(os.path.exists(self.path("ran-second")), "typed-ahead keys chose an item")

    def test_a_terminal_too_small_at_the_restart_is_waited_for(self):
        s = self.start("login")
        s.key("Down", "Enter")
        self.wait_file("started", s)
        s.resize(20, 60)
        s.wait_for("at least 80 columns and 22 rows", timeout=10)
        self.assertFalse(s.exited(), "the loop ended on the small terminal")
        s.resize(25, 80)
        self.menu_back(s)
        self.leave(s, "login")

    def test_keep_place_opens_the_next_round_where_the_choice_was_made(self):
        # Root: <Tools>, Alpha; <Tools>: One, Two.
        with open(self.path("KEEP.MNU"), "w", newline="") as f:
            f.write("\r\n".join(["*TIT=Keep menus", "*EXI=Keep closed.", "*\\Alpha", "touch ran-alpha",
                                 "*\\Tools\\One", "touch ran-one", "*\\Tools\\Two", "touch ran-two"]) + "\r\n")
        cases = [
            # arguments, the highlight of the next round, whether <Tools> is open then
            (["--keep-place", "keep"], "Two", True),
            (["keep", "--keep-place"], "Two", True),
            (["keep"], "\u25c4Tools\u25ba", False),
        ]
        for arguments, highlight, open_tools in cases:
            with self.subTest(arguments=arguments):
                if os.path.exists(self.path("ran-two")):
                    os.remove(self.path("ran-two"))
                s = Session(["/bin/sh", os.path.join(BINDIR, "quendril-menu")] + arguments, cwd=self.dir)
                self.addCleanup(s.close)
                s.wait_for("Keep menus", timeout=8)
                s.wait_ready("Tools")
                s.key("Enter")  # opens <Tools>
                s.wait_ready("One")
                s.key("Down", "Enter")  # chooses Two
                self.wait_file("ran-two", s)
                s.wait_until(lambda: s.contains("Keep menus") and not s.contains("Keep closed.")
                             and s.highlight() != "", "the next round's highlight bar")
                self.assertEqual(s.highlight(), highlight, "\n".join(s.text()))
                self.assertEqual(s.contains("One"), open_tools, "\n".join(s.text()))
                s.key(*(["Escape"] * (2 if open_tools else 1)))
                self.assertEqual(s.exit_code(timeout=8), 0)
                self.assertFalse(os.path.exists(self.path("ran-one")) or os.path.exists(self.path("ran-alpha")),
                                 "the next round chose by itself")

    def test_a_full_temporary_directory_is_said_and_ends_the_loop(self):
        # A file-size limit of 1 KB: the round's batch file and its report,
        # larger than that, cannot be written.
        with open(self.path("BIG.MNU"), "w", newline="") as f:
            f.write("*TIT=Big menus\r\n*\\Big\r\n" + "touch big-ran\r\n" * 200)
        tmp = tempfile.mkdtemp(prefix="quendril-tmp-")
        self.addCleanup(shutil.rmtree, tmp, True)
        script = os.path.join(BINDIR, "quendril-menu")
        s = Session(["/bin/sh", "-c", 'ulimit -f 2 && exec /bin/sh "$0" big', script], cwd=self.dir,
                    env={"TMPDIR": tmp})
        self.addCleanup(s.close)
        s.wait_for("Big menus", timeout=8)
        s.wait_ready()
        s.key("Enter")
        self.assertEqual(s.exit_code(timeout=8), 2)
        self.assertTrue(s.contains("File too large: "), "\n".join(s.text()))
        self.assertFalse(os.path.exists(self.path("big-ran")), "a partial batch file ran")
        self.assertEqual(os.listdir(tmp), [], "the script left files behind")


class TwoAccounts(unittest.TestCase):
    """Another account prepares files in a directory both can write (sticky,
    as /tmp); the menu, run by this account, refuses them."""

    @classmethod
    def setUpClass(cls):
        require_system_tests("makes the account " + OTHER_USER)
        if os.geteuid() != 0:
            raise unittest.SkipTest("making a second account needs root")
        account = make_account(cls, OTHER_USER, "--system", "--no-create-home", "--shell", "/usr/sbin/nologin")
        cls.other = account.pw_uid

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quendril-shared-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.chmod(self.dir, 0o1777)
        self.victim = os.path.join(tempfile.mkdtemp(prefix="quendril-victim-"), "precious")
        self.addCleanup(shutil.rmtree, os.path.dirname(self.victim), True)
        with open(self.victim, "w") as f:
            f.write("precious\n")

    def planted(self, name, text=None, link=None, mode=0o666, pipe=False, second_name_of=None):
        path = os.path.join(self.dir, name)
        if link is not None:
            os.symlink(link, path)
            os.lchown(path, self.other, -1)
        elif pipe:
            os.mkfifo(path, mode)
            os.chown(path, self.other, -1)
        elif second_name_of is not None:
            # As the other account can make one where the kernel's hard-link
            # protection is off: made here by root, the file is the same.
            os.link(second_name_of, path)
        else:
            with open(path, "w", newline="") as f:
                f.write(text)
            os.chmod(path, mode)
            os.chown(path, self.other, -1)
        return path

    def run_menu(self, menu_text, menu_owner=None, menu_mode=0o644):
        menu = os.path.join(self.dir, "WORK.MNU")
        if os.path.exists(menu):
            os.remove(menu)
        with open(menu, "w", newline="") as f:
            f.write(menu_text)
        os.chmod(menu, menu_mode)
        if menu_owner is not None:
            os.chown(menu, menu_owner, -1)
        s = Session([os.path.join(BINDIR, "quendril"), "work"], cwd=self.dir)
        self.addCleanup(s.close)
        return s

    def choose(self, s):
        s.wait_for("Shared menus", timeout=8)
        s.wait_ready()
        s.key("Enter")
        return s.exit_code()

    def test_planted_output_files_are_refused(self):
        menu = "*TIT=Shared menus\r\n*\\Run\r\necho mine\r\n"
        appending = "*TIT=Shared menus\r\n*OUT=QDTEMP.BAT /APP\r\n*\\Run\r\necho mine\r\n"
        cases = [
            ("a file of the other account", menu, dict(text="echo planted\r\n"), "it belongs to another user"),
            ("a link to this account's file", menu, dict(link=None), "it is a symbolic link"),
            ("a dangling link", menu, dict(link="made-through-the-link"), "it is a symbolic link"),
            ("a pipe of the other account, to read what is written", menu, dict(pipe=True),
             "it belongs to another user"),
            ("a second name of this account's file, appended to", appending, dict(second_name_of=None),
             "it has another name, a hard link"),
        ]
        for what, menu_text, plant, reason in cases:
            with self.subTest(what):
                for name in os.listdir(self.dir):
                    os.remove(os.path.join(self.dir, name))
                if "link" in plant and plant["link"] is None:
                    plant = dict(link=self.victim)
                if "second_name_of" in plant:
                    plant = dict(second_name_of=self.victim)
                path = self.planted("QDTEMP.BAT", **plant)
                before = os.lstat(path)
                s = self.run_menu(menu_text)
                self.assertEqual(self.choose(s), 2)
                self.assertTrue(s.contains("Cannot write the batch file QDTEMP.BAT"), "\n".join(s.text()))
                self.assertTrue(s.contains(reason + "."), "\n".join(s.text()))
                after = os.lstat(path)
                self.assertEqual((after.st_ino, after.st_size, after.st_uid), (before.st_ino, before.st_size,
                                                                             before.st_uid))
                with open(self.victim) as f:
                    self.assertEqual(f.read(), "precious\n")
                self.assertFalse(os.path.exists(os.path.join(self.dir, "made-through-the-link")))
                self.assertEqual(sorted(os.listdir(self.dir)), ["QDTEMP.BAT", "WORK.MNU"])

    def test_menu_files_another_account_could_write_are_not_loaded(self):
        menu = "*TIT=Shared menus\r\n*\\Run\r\necho planted >>ran\r\n"
        cases = [
            ("the other account's file", dict(menu_owner=None, menu_mode=0o644), True,
             "it is owned by neither you nor root"),
            ("this account's file that every user can write", dict(menu_mode=0o666), False,
             "every user can write it"),
        ]
        for what, options, other_owned, reason in cases:
            with self.subTest(what):
                if other_owned:
                    options = dict(options, menu_owner=self.other)
                s = self.run_menu(menu, **options)
                self.assertEqual(s.exit_code(), 2)
                self.assertTrue(s.contains("MenuFile not Trusted!"), "\n".join(s.text()))
                self.assertTrue(any(reason in line for line in s.text()), "\n".join(s.text()))
                self.assertFalse(os.path.exists(os.path.join(self.dir, "QDTEMP.BAT")))


def main():
    global BINDIR
    if len(sys.argv) < 2:
        sys.exit("usage: calling_script_test.py BINDIR [unittest arguments]")
    BINDIR = os.path.abspath(sys.argv.pop(1))
    program = unittest.main(exit=False, verbosity=2)
    sys.exit(exit_status(program.result))


if __name__ == "__main__":
    main()
