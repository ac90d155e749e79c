"""End-to-end: the installed program with few file descriptors, under each
limit from `ulimit -n 3` to `ulimit -n 12`.

The menu file links four others, one of them by a name in another case
(found by listing the directory), and a calling script's report is asked
for, so that a choice holds three files open at once. Under every limit the
run either comes up with all five files loaded and writes the batch file, or
ends with status 2 saying "Too many open files" and naming a file; it never
says "MenuFile not Found!" for a file that exists, never ends with the
internal error, and an old batch file stays as it was.

Two outcomes are the machine's, not the program's, and the test names each
limit where it met them on standard error: the dynamic loader needs a free
descriptor to start a program at all (status 127 at `ulimit -n 3`), and in a
sanitized build UndefinedBehaviorSanitizer's check of a class needs two
descriptors of its own (a pipe) the first time it meets the class, so it
reports a false "invalid vptr" where fewer are free. Whatever the build, at
least one limit must end with the message and one must write the file.

Run as: python3 descriptors_test.py BINARY [unittest arguments]
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import Session, run_tests  # noqa: E402

BINARY = None

# Started by the test's python: closes every descriptor but the terminal's
# three (whatever the test runner left open), lowers the limit, and becomes
# the program.
LAUNCH = (
    "import os, resource, sys\n"
    "soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)\n"
    "os.closerange(3, min(soft, 1 << 20))\n"
    "resource.setrlimit(resource.RLIMIT_NOFILE, (int(sys.argv[1]), hard))\n"
    "os.execv(sys.argv[2], sys.argv[2:])\n"
)

FILES = {
    "M.MNU": "*TIT=Few descriptors\r\n*LIN=A B C D\r\n*\\M\r\necho m\r\n",
    "A.MNU": "*BEGIN\r\necho prologue\r\n*\\A\r\necho a\r\n",
    "B.MNU": "*\\B\r\necho b\r\n",
    "c.mnu": "*\\C\r\necho c\r\n",  # linked as C: only a listing of the directory finds it
    "D.MNU": "*\\D\r\necho d\r\n",
}
# What a message may name: each file that a run opens.
NAMES = ("M.MNU", "A.MNU", "B.MNU", "C.MNU", "D.MNU", "QDTEMP.BAT", "report")


class FewDescriptorsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        for name, text in FILES.items():
            with open(self.path(name), "w", newline="") as f:
                f.write(text)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def read(self, name):
        with open(self.path(name), newline="") as f:
            return f.read()

    def run_under(self, limit):
        """Runs the menu under `limit` and chooses its first item; returns the
        outcome ("written", "message", "no start", "sanitizer") and the screen."""
        with open(self.path("QDTEMP.BAT"), "w", newline="") as f:
            f.write("OLD\r\n")
        report = self.path("report")
        with open(report, "w"):
            pass
        os.chmod(report, 0o600)
        s = Session([sys.executable, "-c", LAUNCH, str(limit), BINARY, "M"], cwd=self.dir.name,
                    env={"QUENDRIL_REPORT": report})
        self.addCleanup(s.close)
        s.wait_until(lambda: s.exited() or s.highlight() != "", "the menu or the end", timeout=15)
        came_up = not s.exited()
        if came_up:
            for label in ("A", "B", "C", "D", "M"):
                self.assertTrue(any(" %s " % label in line for line in s.text()),
                                "%s missing from the menu:\n%s" % (label, "\n".join(s.text())))
            s.key("Enter")
        status = os.waitstatus_to_exitcode(s.wait_exit(timeout=15))
        lines = s.text()
        screen = "\n".join(lines)
        # A message wrapped at the edge reads whole whether the wrap fell on a
        # space or inside a word: texts are compared without their blanks.
        joined = "".join(screen.split())

        def says(text):
            return "".join(text.split()) in joined

        if says("runtime error:") and says("<memory cannot be printed>"):
            return "sanitizer", screen
        if status == 127 and says("error while loading shared libraries"):
            return "no start", screen
        self.assertFalse(says("not Found"), screen)
        self.assertFalse(says("OOPS"), screen)
        if status == 0:
            self.assertTrue(came_up, screen)
            self.assertEqual(self.read("QDTEMP.BAT"), "echo prologue\r\necho a\r\n")
            self.assertNotEqual(self.read("report"), "", "a written round is reported")
            return "written", screen
        self.assertEqual(status, 2, screen)
        self.assertTrue(says("Too many open files"), screen)
        self.assertTrue(any(name in joined for name in NAMES), "no file named:\n" + screen)
        self.assertEqual(self.read("QDTEMP.BAT"), "OLD\r\n", "the old batch file stays")
        self.assertEqual(self.read("report"), "", "nothing is reported")
        return "message", screen

    def test_every_limit_comes_up_or_says_what_it_could_not_open(self):
        outcomes = {}
        for limit in range(3, 13):
            with self.subTest(limit=limit):
                outcomes[limit], _ = self.run_under(limit)
        print("by ulimit -n: " + ", ".join("%d %s" % item for item in sorted(outcomes.items())), file=sys.stderr)
        for limit, outcome in sorted(outcomes.items()):
            if outcome == "no start":
                print("not judged at ulimit -n %d: the dynamic loader could not start the program" % limit,
                      file=sys.stderr)
            elif outcome == "sanitizer":
                print("not judged at ulimit -n %d: the sanitizer's own check needs two free descriptors" % limit,
                      file=sys.stderr)
        self.assertIn("message", outcomes.values(), outcomes)
        self.assertIn("written", outcomes.values(), outcomes)


if __name__ == "__main__":
    run_tests(globals())
