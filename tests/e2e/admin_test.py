"""End-to-end tests of the administrator's face: quendril --check and --tree
with standard input and output that are no terminal, the tree of the bundled
examples against the checked-in text, and the exit status of the calling
script in a real pseudo-terminal.

Run as: python3 admin_test.py BINARY [unittest arguments]. Set
QUENDRIL_UPDATE_EXPECTED=1 to write the expected trees anew from this build.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import Session, run_tests  # noqa: E402

BINARY = None
EXPECTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "expected")
# The examples refer to %HOME% and %SHELL%: fixed here so the tree is the same everywhere.
FIXED_ENV = {"PATH": "/usr/bin:/bin", "HOME": "/home/example", "SHELL": "/bin/sh", "LANG": "C.UTF-8"}


class AdminTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, text):
        with open(os.path.join(self.dir.name, name), "w", newline="") as f:
            f.write(text)

    def run_quendril(self, *args):
        """Runs the binary with no terminal at all: input from /dev/null, output to pipes."""
        return subprocess.run([BINARY, *args], cwd=self.dir.name, env=FIXED_ENV, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)

    def test_check_needs_no_terminal_and_tells_by_its_status(self):
        self.write("CLEAN.MNU", "*TITLE=Clean\r\n*\\A\r\necho a\r\n")
        self.write("WARN.MNU", "*TITEL=Oops\n*\\A\necho a\n")
        self.write("BAD.MNU", "*\\A\necho a\n*XYZ\n*LINK=NONE\n")
        cases = [
            (["CLEAN"], 0, ""),
            (["WARN"], 1, "WARN.MNU:1: warning: *TITEL is taken as *TITLE (by its first three letters)\n"),
            (["bad"], 2, "BAD.MNU:3: error: unknown directive *XYZ: ignored\n"
                         "BAD.MNU:4: error: linked menu file NONE.MNU not found\n"),
            (["NONE"], 2, "quendril: error: menu file NONE.MNU not found\n"),
        ]
        for args, status, findings in cases:
            with self.subTest(args=args):
                done = self.run_quendril("--check", *args)
                self.assertEqual(done.stdout.decode(), findings)
                self.assertEqual(done.stderr, b"")
                self.assertEqual(done.returncode, status)
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["BAD.MNU", "CLEAN.MNU", "WARN.MNU"],
                         "the check writes no file")

    def test_tree_of_the_bundled_examples(self):
        examples = os.path.join(os.path.dirname(os.path.dirname(BINARY)), "share", "doc", "quendril", "examples")
        for name in ("EXAMPLE.MNU", "TOOLS.MNU", "LOCKED.MNU"):
            shutil.copy(os.path.join(examples, name), self.dir.name)
            os.chmod(os.path.join(self.dir.name, name), 0o644)
        for top, status in (("EXAMPLE", 0), ("LOCKED", 0)):
            with self.subTest(top=top):
                done = self.run_quendril("--tree", top)
                got = done.stdout.decode() + "".join("stderr: %s\n" % line
                                                     for line in done.stderr.decode().splitlines())
                path = os.path.join(EXPECTED, top + ".tree")
                if os.environ.get("QUENDRIL_UPDATE_EXPECTED"):
                    with open(path, "w") as f:
                        f.write(got)
                with open(path) as f:
                    self.assertEqual(got, f.read())
                self.assertEqual(done.returncode, status)

    def test_calling_script_passes_the_status_on(self):
        script = os.path.join(os.path.dirname(BINARY), "quendril-menu")
        self.write("GOOD.MNU", "*\\A\r\necho a\r\n")
        cases = [(["GOOD"], "Main Menu", 0), (["NONE"], "MenuFile not Found!  NONE.MNU", 2)]
        for args, words, status in cases:
            with self.subTest(args=args):
                s = Session([script, *args], cwd=self.dir.name)
                self.addCleanup(s.close)
                s.wait_for(words, timeout=8)
                if status == 0:
                    s.wait_ready()
                    s.key("Escape")
                self.assertEqual(s.exit_code(), status)
        done = subprocess.run([script, "GOOD"], cwd=self.dir.name, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(done.returncode, 1, "no terminal: the menu cannot run")


if __name__ == "__main__":
    run_tests(globals())
