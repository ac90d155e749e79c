"""The installed package as a login menu: a test user whose login shell is
/usr/bin/quendril-menu, `su -` into the system-wide menu, a choice, logout,
and nothing left in the home; commands and arguments refused; a menu file in
the home does not replace the system-wide one.

Run as: python3 login_test.py PACKAGE_WORK_DIR (the directory where
tests/package/install_test.sh installed the package). A system test: it
makes the account quendril-e2e-login and writes the system-wide menu, and
removes both at its end, so it runs only when asked for, as root with
QUENDRIL_SYSTEM_TESTS=1; skips loudly otherwise (and fails instead in CI).
"""

import os
import pwd
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import Session, Timeout, exit_status  # noqa: E402
from system_fixture import SYSTEM_MENU, make_account, require_system_tests, write_system_menu  # noqa: E402

SHELL = "/usr/bin/quendril-menu"
USER = "quendril-e2e-login"
HEADER = b"Cascading menus for the text console"

MENU = "\r\n".join([
    "*TIT=Kiosk menu",
    "*EXI=Kiosk closed.",
    "*NOESCAPE",
    "*\\Where am I",
    "pwd >{out}/where",
    "id -un >>{out}/where",
    "*\\Leave\\Log out",
    "quendril-logout",
]) + "\r\n"

OWN_MENU = "*TIT=Own menu\r\n*\\Shell\r\nsh\r\n"


def tree(top):
    """Every path below `top`, relative, with its type: what a home holds."""
    found = set()
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(folder, name)
            found.add((os.path.relpath(path, top), os.path.isdir(path)))
    return found


def user_files_in(directory):
    """The test user's files in `directory`; others' files come and go meanwhile."""
    uid = pwd.getpwnam(USER).pw_uid
    found = []
    for name in os.listdir(directory):
        try:
            if os.lstat(os.path.join(directory, name)).st_uid == uid:
                found.append(name)
        except FileNotFoundError:
            pass  # removed by another process between the listing and the look
    return sorted(found)


class Login(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_system_tests("makes the account %s and writes %s" % (USER, SYSTEM_MENU))
        work = sys.argv[1]
        if not os.path.exists(os.path.join(work, "installed")):
            raise unittest.SkipTest("the package test did not install the package")
        if os.geteuid() != 0:
            raise unittest.SkipTest("making an account needs root")
        # Each step's undoing is registered as it is done, so that a failure
        # half-way through leaves nothing either (the class cleanups run in
        # reverse order, the account last).
        account = make_account(cls, USER, "-m", "-s", SHELL)
        cls.home = account.pw_dir
        cls.out = write_system_menu(cls, account, MENU, "quendril-login-")

    def su(self, *args):
        session = Session(["/bin/su", "-", USER, *args], lang="C")
        self.addCleanup(session.close)
        return session

    def wait_menu(self, s, starts, item="Where am I", timeout=15.0):
        deadline = time.monotonic() + timeout
        while s.raw.count(HEADER) < starts or not s.contains(item):
            if time.monotonic() > deadline:
                raise Timeout("menu start %d never showed %r; screen:\n%s" % (starts, item, "\n".join(s.text())))
            s.pump(0.05)

    def where(self):
        try:
            with open(os.path.join(self.out, "where")) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def log_out(self, s):
        s.key("Enter")  # ◄Leave►, listed before the selections
        s.wait_for("Log out")
        s.key("Enter")
        self.assertEqual(s.exit_code(timeout=15), 0)

    def test_su_into_the_menu_choose_and_log_out_leaves_the_home_as_it_was(self):
        before = tree(self.home)
        before_tmp = user_files_in("/tmp")  # a user id can be reused from an earlier run
        s = self.su()
        self.wait_menu(s, 1)
        s.key("Escape")  # refused: *NOESCAPE
        s.key("Down", "Enter")
        deadline = time.monotonic() + 15
        while self.where() != "%s\n%s\n" % (self.home, USER):
            if time.monotonic() > deadline:
                self.fail("the choice ran %r" % self.where())
            time.sleep(0.05)
        self.wait_menu(s, 2)
        self.log_out(s)
        self.assertEqual(tree(self.home), before, "the home changed")
        self.assertEqual(user_files_in("/tmp"), before_tmp, "left in /tmp")
        os.remove(os.path.join(self.out, "where"))

    def test_commands_and_arguments_are_refused(self):
        for args in (["-c", "id"], ["-c", "scp -t /tmp"], ["--", "/tmp/other.mnu"], ["--", "--help"], ["--", "-h"]):
            with self.subTest(args=args):
                result = subprocess.run(["su", "-", USER, *args], stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, timeout=15)
                self.assertEqual(result.returncode, 1)
                lines = (result.stdout + result.stderr).splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("only the menu", lines[0])
                self.assertNotIn("uid=", result.stdout)

    def test_a_menu_file_in_the_home_does_not_replace_the_system_wide_one(self):
        uid = pwd.getpwnam(USER).pw_uid
        had_config = os.path.exists(os.path.join(self.home, ".config"))
        planted = [os.path.join(self.home, "Quendril.mnu"),
                   os.path.join(self.home, ".config", "quendril", "Quendril.mnu")]
        for path in planted:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", newline="") as f:
                f.write(OWN_MENU)
            os.chown(path, uid, -1)
        try:
            s = self.su()
            self.wait_menu(s, 1)
            self.assertFalse(s.contains("Own menu"))
            self.log_out(s)
        finally:
            for path in planted:
                os.remove(path)
            shutil.rmtree(os.path.join(self.home, ".config") if not had_config
                          else os.path.join(self.home, ".config", "quendril"))


def main():
    program = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2)
    sys.exit(exit_status(program.result))


if __name__ == "__main__":
    main()
