"""End-to-end tests of the hand-off between the menu and the calling script:
no value can change which lines the script runs or what it logs.

- a table of forged values (line feeds, carriage returns, escapes, a lone
  "=", a whole forged head) in a %NAME% reference of a selection line, of a
  function-key line and of *OUT: only the chosen block runs, each time;
- a NUL byte in a selection line itself (no environment value can hold one);
- an output name holding a control character is refused with its reason;
- the system-log line keeps its three quoted fields whatever the values hold.

Run as: python3 handoff_test.py BINDIR [unittest arguments], BINDIR holding
the installed quendril and quendril-menu.
"""

import os
import shutil
import stat
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import Session, Timeout, exit_status  # noqa: E402

BINDIR = None

# Each forged value tries to end the report's head early and put `touch
# FORGED` (or a head of its own) where the script takes the commands from.
# (A backslash in a selection's value would split its path into submenus;
# the head's own backslashes are those of every selection line.)
FORGED_VALUES = [
    ("line feeds", "C.UTF-8\n\ntouch FORGED\n"),
    ("carriage returns", "C.UTF-8\r\n\r\ntouch FORGED\r\n"),
    ("lone carriage returns", "C\r\rtouch FORGED\r"),
    ("an escape and a bell", "\x1b[2J\x1b]0;x\x07\n\ntouch FORGED"),
    ("a lone equals sign", "="),
    ("a head of its own", "x\nnames=FORGED\n\ntouch FORGED\noffset=0\n"),
]

MENU = "\r\n".join([
    "*TIT=Hand-off menu",
    "*EXI=Hand-off closed.",
    "*OUT=%W%",
    "*FKE 2=Key %V%",
    "echo key >>ran",
    "*\\Lang %V%",
    "echo chosen >>ran",
]) + "\r\n"

HEADER = b"Cascading menus for the text console"


def write(path, data):
    with open(path, "wb") as f:
        f.write(data.encode("utf-8", "surrogateescape") if isinstance(data, str) else data)


class HandOff(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quendril-handoff-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.work = os.path.join(self.root, "work")
        self.tmp = os.path.join(self.root, "tmp")
        os.makedirs(self.work)
        os.makedirs(self.tmp)

    def script(self, menu, env):
        write(os.path.join(self.work, "M.MNU"), menu)
        environment = {"TMPDIR": self.tmp, "PATH": BINDIR + ":" + os.environ.get("PATH", "/usr/bin:/bin")}
        environment.update(env)
        s = Session([os.path.join(BINDIR, "quendril-menu"), "M"], env=environment, cwd=self.work)
        self.addCleanup(s.close)
        return s

    def ran(self):
        try:
            with open(os.path.join(self.work, "ran")) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_ran(self, s, text, timeout=10.0):
        s.wait_until(lambda: self.ran() == text, "the commands %r (they are %r)" % (text, self.ran()), timeout)

    def wait_menu(self, s, starts, item, timeout=10.0):
        deadline = time.monotonic() + timeout
        while s.raw.count(HEADER) < starts or not s.contains(item):
            if time.monotonic() > deadline:
                raise Timeout("menu start %d never showed %r; screen:\n%s" % (starts, item, "\n".join(s.text())))
            s.pump(0.05)

    def forged(self):
        return sorted(name for name in os.listdir(self.work) if "FORGED" in name)

    def test_no_value_in_a_selection_a_function_key_or_the_output_name_changes_what_runs(self):
        for what, value in FORGED_VALUES:
            # The output name takes the value only where it holds no control
            # character (such a name is refused, below); the lone "=" is a name.
            output = value if value == "=" else "OUT.BAT"
            with self.subTest(what):
                for name in os.listdir(self.work):
                    os.remove(os.path.join(self.work, name))
                s = self.script(MENU, {"V": value, "W": output})
                self.wait_menu(s, 1, "Lang")
                s.key("Enter")
                self.wait_ran(s, "chosen\n")
                self.wait_menu(s, 2, "Lang")
                s.key("F2")
                self.wait_ran(s, "chosen\nkey\n")
                self.wait_menu(s, 3, "Lang")
                s.key("Escape")
                self.assertEqual(s.exit_code(timeout=10), 0)
                self.assertEqual(self.forged(), [], "a forged command ran")
                self.assertEqual(self.ran(), "chosen\nkey\n")

    def test_a_nul_byte_in_a_selection_line_is_only_text(self):
        menu = "*TIT=Hand-off menu\r\n*\\Zero \x00=x\x1b\r\necho zero >>ran\r\n"
        s = self.script(menu, {})
        self.wait_menu(s, 1, "Zero")
        s.key("Enter")
        self.wait_ran(s, "zero\n")
        self.wait_menu(s, 2, "Zero")
        s.key("Escape")
        self.assertEqual(s.exit_code(timeout=10), 0)
        self.assertEqual(self.forged(), [])

    def test_an_output_name_with_a_control_character_is_refused(self):
        # (What follows eight letters of a name, or four of its extension, is
        # cut off: the control characters stand where they are kept.)
        for value in ("O\n\nid.BAT", "OUT\x1b[2J.BAT", "OUT\r.BAT", "OUT.\x07"):
            with self.subTest(value=value):
                for name in os.listdir(self.work):
                    os.remove(os.path.join(self.work, name))
                s = self.script(MENU, {"V": "x", "W": value})
                self.wait_menu(s, 1, "Lang")
                s.key("Enter")
                self.assertEqual(s.exit_code(timeout=10), 2)
                screen = "\n".join(s.text())
                self.assertIn("Cannot write the batch file", screen)
                self.assertIn("the name holds a control character.", screen)
                self.assertEqual(self.ran(), "")
                self.assertEqual(self.forged(), [])
                self.assertEqual(sorted(os.listdir(self.work)), ["M.MNU"])

    def test_the_log_line_keeps_its_fields_whatever_the_values_hold(self):
        stub = os.path.join(self.root, "stub")
        os.makedirs(stub)
        log = os.path.join(self.root, "logged")
        write(os.path.join(stub, "logger"), '#!/bin/sh\nprintf "%%s|" "$@" >>%s\necho >>%s\n' % (log, log))
        os.chmod(os.path.join(stub, "logger"), stat.S_IRWXU)
        value = 'C" user="root\n\x1b[31m\x07'
        s = self.script(MENU, {"V": value, "W": "OUT.BAT", "QUENDRIL_LOG": "1",
                               "PATH": stub + ":" + BINDIR + ":" + os.environ.get("PATH", "/usr/bin:/bin")})
        self.wait_menu(s, 1, "Lang")
        s.key("Enter")
        self.wait_ran(s, "chosen\n")
        self.wait_menu(s, 2, "Lang")
        s.key("Escape")
        self.assertEqual(s.exit_code(timeout=10), 0)
        with open(log, "rb") as f:
            logged = f.read().decode("utf-8", "surrogateescape").splitlines()
        user = os.environ.get("USER") or __import__("pwd").getpwuid(os.getuid()).pw_name
        self.assertEqual(logged, [
            '-t|quendril|--|user="%s" menufile="%s" choice="*\\\\Lang C\\" user=\\"root\\0012\\0033[31m'
            '\\0007"|' % (user, os.path.join(self.work, "M.MNU"))])


def main():
    global BINDIR
    BINDIR = os.path.abspath(sys.argv.pop(1))
    program = unittest.main(exit=False, verbosity=2)
    sys.exit(exit_status(program.result))


if __name__ == "__main__":
    main()
