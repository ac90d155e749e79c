"""End-to-end tests of what an administrator deploys: the calling script and
the program in a real pseudo-terminal, started as a user would start them.

- the default menu file's places, in order, as a table;
- a link found beside the menu file that links it;
- the idle timeout with a short setting, under *NOESCAPE, at a prompt, and in
  the script's wait for a larger terminal;
- leaving a locked menu with quendril-logout;
- -c refused;
- a failing command's message from sh, naming the menu file and the choice;
- the bundled example's look at its own batch file, under the script;
- the log lines, read back from a stand-in `logger` on PATH, and none by default;
- nothing left behind in the working directory or the temporary directory.

Run as: python3 kiosk_test.py BINDIR [unittest arguments], BINDIR holding the
installed quendril, quendril-menu and quendril-logout.
"""

import os
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import Session, Timeout, exit_status  # noqa: E402

BINDIR = None

LOCKED = "\r\n".join([
    "*TIT=Locked menu",
    "*EXI=Locked menu closed.",
    "*NOESCAPE",
    "*FKE 2=Two",
    "echo key >>ran",
    "*\\Run me",
    "echo chosen >>ran",
    "pwd >>ran",
    "*\\Sub\\Log out",
    "echo leaving >>ran",
    "quendril-logout",
    "echo after >>ran",
]) + "\r\n"


# Drawn once each time the program starts.
HEADER = b"Cascading menus for the text console"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write(text)


def menu(title):
    return "*TIT=%s\r\n*\\Item of %s\r\necho\r\n" % (title, title)


class Kiosk(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="quendril-kiosk-")
        self.root = self.dir.name
        self.work = os.path.join(self.root, "work")   # where the script is started
        self.tmp = os.path.join(self.root, "tmp")     # its TMPDIR
        os.makedirs(self.work)
        os.makedirs(self.tmp)
        self.env = {"TMPDIR": self.tmp, "PATH": BINDIR + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
                    "HOME": os.path.join(self.root, "home")}

    def tearDown(self):
        self.dir.cleanup()

    def start(self, argv, env=None, cwd=None):
        environment = dict(self.env)
        environment.update(env or {})
        session = Session(argv, env=environment, cwd=cwd or self.work)
        self.addCleanup(session.close)
        return session

    def script(self, *args, env=None):
        return self.start([os.path.join(BINDIR, "quendril-menu"), *args], env=env)

    def ran(self):
        try:
            with open(os.path.join(self.work, "ran")) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_ran(self, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.ran() != text:
            if time.monotonic() > deadline:
                self.fail("commands ran %r, not %r" % (self.ran(), text))
            time.sleep(0.05)

    def wait_menu(self, s, starts, item="Run me", timeout=10.0):
        """Waits until the program has started `starts` times and lists `item`
        (the screen of an earlier round may still show it until the next starts)."""
        deadline = time.monotonic() + timeout
        while s.raw.count(HEADER) < starts or not s.contains(item):
            if time.monotonic() > deadline:
                raise Timeout("menu start %d never showed %r; screen:\n%s" % (starts, item, "\n".join(s.text())))
            s.pump(0.05)

    def assert_nothing_left(self, *expected):
        self.assertEqual(sorted(os.listdir(self.work)), sorted(expected), "left in the working directory")
        self.assertEqual(os.listdir(self.tmp), [], "left in the temporary directory")

    def test_default_menu_file_places_in_order(self):
        # (files present, environment, the title that shows); "@" is the test's directory.
        home_menu = "home/.config/quendril/Quendril.mnu"
        cases = [
            (["work/Quendril.mnu", home_menu, "xdg/quendril/Quendril.mnu"], {"XDG_CONFIG_HOME": "@/xdg"},
             "work/Quendril.mnu"),
            (["work/QUENDRIL.MNU", home_menu], {}, "work/QUENDRIL.MNU"),
            ([home_menu, "xdg/quendril/Quendril.mnu"], {"XDG_CONFIG_HOME": "@/xdg"}, "xdg/quendril/Quendril.mnu"),
            ([home_menu], {}, home_menu),
            ([home_menu], {"XDG_CONFIG_HOME": "relative"}, home_menu),
            ([], {}, None),
        ]
        system = "/usr/local/etc/quendril/Quendril.mnu"
        for present, env, shown in cases:
            with self.subTest(present=present, env=env):
                if shown is None and os.path.exists(system):
                    self.skipTest("this machine has a system-wide menu: " + system)
                for name in present:
                    write(os.path.join(self.root, name), menu(name))
                environment = {k: v.replace("@", self.root) for k, v in env.items()}
                s = self.start([os.path.join(BINDIR, "quendril")], env=environment)
                if shown is None:
                    s.wait_for("Quendril MenuFile(s):")
                    s.send("\r")
                    s.wait_for("MenuFile not Found!")
                else:
                    s.wait_for("Item of " + shown)
                    s.key("Escape")
                self.assertEqual(s.exit_code(), 0 if shown else 2)
                for name in present:
                    os.remove(os.path.join(self.root, name))

    def test_link_is_found_beside_the_linking_file(self):
        write(os.path.join(self.root, "menus", "MAIN.MNU"), "*TIT=Main\r\n*\\Main item\r\necho\r\n*LIN=TOOLS\r\n")
        write(os.path.join(self.root, "menus", "TOOLS.MNU"), "*\\Linked tool\r\necho\r\n")
        for name in ("../menus/MAIN", os.path.join(self.root, "menus", "MAIN")):
            with self.subTest(name=name):
                s = self.start([os.path.join(BINDIR, "quendril"), name])
                s.wait_for("Linked tool")
                self.assertFalse(s.contains("not Found"))
                s.key("Escape")
                self.assertEqual(s.exit_code(), 0)

    def test_idle_timeout_ends_a_locked_menu(self):
        write(os.path.join(self.work, "LOCKED.MNU"), LOCKED)
        s = self.script("LOCKED", env={"QUENDRIL_IDLE_TIMEOUT": "1"})
        s.wait_for("Locked menu")
        started = time.monotonic()
        s.key("Escape")                 # refused under *NOESCAPE ...
        s.pump(0.3)
        self.assertFalse(s.exited())    # ... but a second without a key ends it
        self.assertEqual(s.exit_code(timeout=10), 0)
        self.assertGreaterEqual(time.monotonic() - started, 0.9)
        self.assertEqual(s.row(1), "Locked menu closed.")
        self.assertEqual(self.ran(), "")
        self.assert_nothing_left("LOCKED.MNU")

    def test_idle_timeout_ends_a_prompt(self):
        write(os.path.join(self.work, "REPORT.MNU"),
              "*EXI=Closed while asking.\r\n*XYZ\r\n*\\Run me\r\necho chosen >>ran\r\n")
        s = self.script("REPORT", env={"QUENDRIL_IDLE_TIMEOUT": "1"})
        s.wait_for("<Press a key>")     # the bad directive's report, before the menu
        started = time.monotonic()
        self.assertEqual(s.exit_code(timeout=10), 0)
        self.assertGreaterEqual(time.monotonic() - started, 0.9)
        self.assertEqual(s.row(1), "Closed while asking.")
        self.assertNotIn(HEADER, s.raw, "the menu never came")
        self.assertEqual(self.ran(), "")
        self.assert_nothing_left("REPORT.MNU")

    def test_idle_timeout_ends_the_wait_for_a_larger_terminal(self):
        write(os.path.join(self.work, "SMALL.MNU"), "*\\Shrink\r\necho small >>ran\r\nstty rows 10 cols 60\r\n")
        s = self.script("SMALL", env={"QUENDRIL_IDLE_TIMEOUT": "2"})
        self.wait_menu(s, 1, item="Shrink")
        s.key("Enter")
        s.wait_for("the terminal has 60 columns and 10 rows")
        started = time.monotonic()
        self.assertEqual(s.exit_code(timeout=10), 0)
        self.assertGreaterEqual(time.monotonic() - started, 1.5)
        self.assertEqual(s.raw.count(HEADER), 1, "the menu did not start again")
        self.assertEqual(self.ran(), "small\n")
        self.assert_nothing_left("SMALL.MNU", "ran")

    def test_logout_selection_ends_the_script_under_noescape(self):
        for path in (self.env["PATH"], "/usr/bin:/bin"):  # also where PATH does not hold the script
            with self.subTest(PATH=path):
                self.logout_ends_the_script(path)
                os.remove(os.path.join(self.work, "ran"))

    def logout_ends_the_script(self, path):
        write(os.path.join(self.work, "LOCKED.MNU"), LOCKED)
        s = self.script("LOCKED", env={"PATH": path})
        self.wait_menu(s, 1)
        s.key("Down", "Enter")          # Run me, below the submenu Sub
        self.wait_ran("chosen\n%s\n" % self.work)
        self.wait_menu(s, 2)
        s.key("Enter")                  # Sub
        s.wait_for("Log out")
        s.key("Enter")
        self.assertEqual(s.exit_code(timeout=10), 0)
        # The rest of the choice's commands ran; the menu did not come back.
        self.assertEqual(self.ran(), "chosen\n%s\nleaving\nafter\n" % self.work)
        self.assert_nothing_left("LOCKED.MNU", "ran")

    def test_bundled_example_shows_its_batch_file_under_the_script(self):
        # As the README starts it: the installed examples, run in their own
        # directory by the calling script, which keeps the batch file elsewhere.
        examples = os.path.join(os.path.dirname(BINDIR), "share", "doc", "quendril", "examples")
        for name in ("EXAMPLE.MNU", "TOOLS.MNU"):
            with open(os.path.join(examples, name), newline="") as f:
                write(os.path.join(self.work, name), f.read())
        s = self.script("EXAMPLE")
        self.wait_menu(s, 1, item="Show this batch file")
        s.key("End", "Enter")
        s.wait_for("Press Enter to return to the menu.")
        self.assertTrue(s.contains('echo "---- Quendrilvantage example ----"'), "\n".join(s.text()))
        self.assertFalse(s.contains("No such file"), "\n".join(s.text()))
        s.key("Enter")
        self.wait_menu(s, 2, item="Show this batch file")
        s.key("Escape")
        self.assertEqual(s.exit_code(timeout=10), 0)
        self.assert_nothing_left("EXAMPLE.MNU", "TOOLS.MNU")

    def test_a_failing_command_is_named_by_its_menu_file_and_choice(self):
        write(os.path.join(self.work, "FAIL.MNU"),
              "*\\Broken\r\necho running\r\nquendril-no-such-command\r\n"
              "printf 'Press Enter to return to the menu. '\r\nread answer\r\n")
        s = self.script("FAIL")
        self.wait_menu(s, 1, item="Broken")
        s.key("Enter")
        s.wait_for("Press Enter to return to the menu.")
        screen = "\n".join(s.text())
        self.assertTrue(any(line.startswith("FAIL.MNU *\\Broken: ") and "2: quendril-no-such-command" in line
                            for line in s.text()), screen)
        self.assertNotIn("quendril-commands", screen)
        s.key("Enter")
        self.wait_menu(s, 2, item="Broken")
        s.key("Escape")
        self.assertEqual(s.exit_code(timeout=10), 0)
        self.assert_nothing_left("FAIL.MNU")

    def test_commands_are_refused(self):
        for args in (["-c", "id"], ["-c", "scp -t /tmp"]):
            with self.subTest(args=args):
                result = subprocess.run([os.path.join(BINDIR, "quendril-menu"), *args], cwd=self.work,
                                        env=dict(os.environ, **self.env), stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, timeout=10)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn("only the menu", result.stderr)
                self.assert_nothing_left()

    def test_rounds_are_logged_only_when_switched_on(self):
        write(os.path.join(self.work, "LOCKED.MNU"), LOCKED)
        stub = os.path.join(self.root, "stub")
        log = os.path.join(self.root, "logged")
        write(os.path.join(stub, "logger"), '#!/bin/sh\nprintf "%%s|" "$@" >>%s\necho >>%s\n' % (log, log))
        os.chmod(os.path.join(stub, "logger"), stat.S_IRWXU)
        user = subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
        menu_path = os.path.join(self.work, "LOCKED.MNU")
        for setting, lines in ((None, []), ("1", [
                '-t|quendril|--|user="%s" menufile="%s" choice="*\\\\Run me"|' % (user, menu_path),
                '-t|quendril|--|user="%s" menufile="%s" choice="F2"|' % (user, menu_path),
                '-t|quendril|--|user="%s" menufile="%s" choice="*\\\\Sub\\\\Log out"|' % (user, menu_path)])):
            with self.subTest(QUENDRIL_LOG=setting):
                if os.path.exists(log):
                    os.remove(log)
                if os.path.exists(os.path.join(self.work, "ran")):
                    os.remove(os.path.join(self.work, "ran"))
                env = {"PATH": stub + ":" + self.env["PATH"]}
                if setting:
                    env["QUENDRIL_LOG"] = setting
                s = self.script("LOCKED", env=env)
                self.wait_menu(s, 1)
                s.key("Down", "Enter")
                self.wait_ran("chosen\n%s\n" % self.work)
                self.wait_menu(s, 2)
                s.key("F2")
                self.wait_ran("chosen\n%s\nkey\n" % self.work)
                self.wait_menu(s, 3)
                s.key("Enter")
                s.wait_for("Log out")
                s.key("Enter")
                self.assertEqual(s.exit_code(timeout=10), 0)
                logged = []
                if os.path.exists(log):
                    with open(log) as f:
                        logged = f.read().splitlines()
                self.assertEqual(logged, lines)


def main():
    global BINDIR
    BINDIR = os.path.abspath(sys.argv.pop(1))
    program = unittest.main(exit=False, verbosity=2)
    sys.exit(exit_status(program.result))


if __name__ == "__main__":
    main()
