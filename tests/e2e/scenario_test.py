"""What a user does with the menu, end to end, in one terminal type and size.

Run as: python3 scenario_test.py BINARY TERM COLSxROWS [unittest arguments].
Each test is one scenario of the table below; CTest runs the table once per
terminal type and size. Keys are sent as that terminal type sends them (its
terminfo entry), so a decoder that knows only xterm's keys fails under linux.

    scenario              what must hold
    start                 title, header, key bar on the last row, cursor hidden
    submenus              two levels open, each Escape closes one, the root is as before
    selection             the exact batch file: prologue, block, epilogue; exit 0
    function_keys         F1 and F10 as this terminal sends them run their blocks
    selection_password    a wrong one is refused and nothing runs; the right one runs
    file_password         the security dialog refuses, then accepts; the file's menu works
    escape_at_root        exit 0, no batch file, the exit message on row 1, terminal restored
    no_escape             Escape beeps and stays; a selection then ends the program
    resize                smaller, then back: what fits, then the whole screen; keys still work
    end_signals           SIGTERM and SIGHUP: terminal restored, last screen still readable
"""

import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terminal_test  # noqa: E402
from pty_driver import KEYS, exit_status  # noqa: E402

TERM = "xterm-256color"
ROWS, COLS = 25, 80

PROLOGUE, EPILOGUE = "@ECHO OFF\r\n", "CD \\\r\n"

MENUS = {
    "QUENDRIL.MNU": [
        "*TIT=Work menus", "*EXI=Menus closed.", "*MOU",
        "*BEGIN", "@ECHO OFF", "*END", "CD \\",
        "*FKE 1=Dir", "DIR /P",
        "*FKE 10=Ten", "VER",
        "*\\Utilities\\Disk\\Check disk", "CHKDSK C:",
        "*\\Utilities\\Editor", "EDIT %1",
        "*\\Games", "*PAS=Swordfish", "PLAY",
    ],
    "NOESC.MNU": ["*TIT=Kiosk", "*EXI=Kiosk closed.", "*NOE", "*\\Leave", "LOGOUT"],
    "LOCKED.MNU": ["*PAS=quendril", "*TIT=Locked menu", "*\\Hello", "ECHO Hello"],
}


def terminal_key(name):
    """What this terminal type sends for a key: its terminfo entry, else xterm's."""
    capability = {"F1": "kf1", "F10": "kf10", "Home": "khome", "End": "kend"}.get(name)
    if capability:
        sent = subprocess.run(["tput", "-T", TERM, capability], capture_output=True).stdout
        if sent:
            return sent
    return KEYS[name]


class Scenarios(terminal_test.E2E):
    def setUp(self):
        super().setUp()
        for name, lines in MENUS.items():
            with open(os.path.join(self.dir.name, name), "w", newline="") as f:
                f.write("\r\n".join(lines) + "\r\n")

    def open_menu(self, *args, title="Work menus", **kw):
        kw.setdefault("term", TERM)
        kw.setdefault("rows", ROWS)
        kw.setdefault("cols", COLS)
        s = self.start(*args, **kw)
        s.wait_for(title, timeout=10)
        s.wait_ready()  # the window open and listed
        return s

    def batch(self, name="QDTEMP.BAT"):
        with open(os.path.join(self.dir.name, name), "rb") as f:
            return f.read()

    def assert_ended(self, s, message="Menus closed."):
        self.assertEqual(s.exit_code(), 0)
        self.assertEqual(s.row(1), message)
        self.assertEqual(s.restored_problems(), [])

    def test_start(self):
        s = self.open_menu()
        self.assertIn("Quendrilvantage", s.row(2))
        self.assertTrue(s.row(ROWS).startswith("F1Dir"), s.row(ROWS))
        self.assertTrue(s.contains("Ten"))
        self.assertTrue(s.contains("Utilities") and s.contains("Games"))
        self.assertTrue(s.screen.cursor.hidden)
        self.assertFalse(s.exited())

    def test_submenus(self):
        s = self.open_menu()
        root = s.text()
        s.key("Enter")
        s.wait_for("Editor")
        s.key("Enter")
        s.wait_for("Check disk")
        s.key("Escape")
        s.wait_until(lambda: not s.contains("Check disk"), "the inner submenu closed")
        self.assertTrue(s.contains("Editor"))
        s.key("Escape")
        s.wait_until(lambda: not s.contains("Editor"), "the outer submenu closed")
        s.wait_ready("Utilities")
        self.wait_same_picture(s, root)
        self.assertFalse(s.exited())

    def test_selection(self):
        s = self.open_menu()
        s.key("Enter", "Enter")
        s.wait_for("Check disk")
        s.wait_ready("Check disk")
        s.key("Enter")
        self.assert_ended(s)
        self.assertEqual(self.batch(), (PROLOGUE + "CHKDSK C:\r\n" + EPILOGUE).encode())

    def test_function_keys(self):
        for key, block in (("F1", "DIR /P\r\n"), ("F10", "VER\r\n")):
            with self.subTest(key=key):
                s = self.open_menu()
                s.key(terminal_key(key))
                self.assert_ended(s)
                self.assertEqual(self.batch(), (PROLOGUE + block + EPILOGUE).encode())

    def test_selection_password(self):
        s = self.open_menu()
        s.key("Down", "Enter")
        s.wait_for("Please type your password:")
        s.key("swordfsh", "Enter")
        s.wait_for("Oops, Invalid Password!")
        s.key("x")
        s.wait_until(lambda: not s.contains("Oops, Invalid Password!"), "the message taken away")
        self.assertFalse(s.exited(), "a wrong password ran the selection")
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "QDTEMP.BAT")))
        s.key("Enter")
        s.wait_for("Please type your password:")
        s.key("SWORDFISH", "Enter")
        self.assert_ended(s)
        self.assertEqual(self.batch(), (PROLOGUE + "PLAY\r\n" + EPILOGUE).encode())

    def test_file_password(self):
        s = self.start("LOCKED", term=TERM, rows=ROWS, cols=COLS)
        s.wait_for("This Menufile is protected by a password!", timeout=8)
        self.assertTrue(s.contains("LOCKED.MNU"))
        s.key("guess", "Enter")
        s.wait_for("Invalid Password!")
        s.key("x")
        s.key("Quendril", "Enter")
        s.wait_for("Locked menu")
        s.wait_ready("Hello")
        s.key("Enter")
        self.assertEqual(s.exit_code(), 0)
        self.assertEqual(self.batch(), b"ECHO Hello\r\n")
        self.assertEqual(s.restored_problems(), [])

    def test_escape_at_root(self):
        s = self.open_menu()
        s.key("Escape")
        self.assert_ended(s)
        self.assertEqual(s.screen.cursor.y, 1, "the shell's prompt goes right below the message")
        self.assertEqual(s.row(2), "")
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "QDTEMP.BAT")))

    def test_no_escape(self):
        s = self.open_menu("NOESC", title="Kiosk", env={"QUENDRIL_SILENT": ""})
        seen = len(s.raw)
        s.key("Escape")
        # The beep comes only from an Escape refused: the menu stays.
        s.wait_until(lambda: b"\x07" in s.raw[seen:] or s.exited(), "the beep for the refused Escape")
        self.assertFalse(s.exited(), "Escape left the root menu despite the directive")
        self.assertIn(b"\x07", s.raw[seen:], "no beep for the refused Escape")
        self.assertTrue(s.contains("Leave"))
        s.key("Enter")
        self.assert_ended(s, "Kiosk closed.")
        self.assertEqual(self.batch(), b"LOGOUT\r\n")

    def test_resize(self):
        s = self.open_menu()
        s.key("Enter")
        s.wait_for("Editor")
        full = s.text()
        # Too narrow for the menu: the sizes are said, and the menu comes
        # back as it was at its size.
        s.resize(ROWS, 60)
        s.wait_for("Terminal too small: 80 x 22 needed, now 60 x %d." % ROWS)
        s.resize(ROWS, COLS)
        self.wait_same_picture(s, full)
        s.key("Down", "Enter")  # Editor
        self.assert_ended(s)
        self.assertEqual(self.batch(), (PROLOGUE + "EDIT %1\r\n" + EPILOGUE).encode())

    def test_end_signals(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal.Signals(number).name):
                s = self.open_menu()
                s.key("Enter")
                s.wait_for("Editor")
                if TERM.startswith("xterm"):
                    self.assertIn(1003 << 5, s.screen.mode, "the mouse directive switched reports on")
                s.signal(number)
                self.assertEqual(s.exit_code(), -number)
                self.assertEqual(s.restored_problems(), [])
                self.assertTrue(s.contains("Work menus") and s.contains("Editor"), "the last screen is gone")
                self.assertEqual(s.screen.cursor.y, ROWS - 1, "the cursor is not on the bottom row")


def main():
    global TERM, ROWS, COLS
    terminal_test.BINARY = os.path.abspath(sys.argv[1])
    TERM = sys.argv[2]
    COLS, ROWS = (int(n) for n in sys.argv[3].split("x"))
    program = unittest.main(argv=[sys.argv[0]] + sys.argv[4:], exit=False)
    sys.exit(exit_status(program.result))


if __name__ == "__main__":
    main()
