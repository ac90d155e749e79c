"""End-to-end: the screen follows the terminal. A resize lays the menu out
again at the new size; a terminal too small for it gets the sizes and a wait
that takes no processor time; a storm of resizes is drawn at its last size;
the terminal's cursor rests on the focus for screen readers; NO_COLOR sends no
colour; the end is in the terminal's own colours.

Run as: python3 live_screen_test.py BINARY [unittest arguments]. Every test
waits for what it checks and fails after a generous deadline.
"""

import os
import re
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import Session, run_tests  # noqa: E402

BINARY = None

MENU = "\r\n".join([
    "*TIT=Work menus",
    "*EXI=Menus closed.",
    "*FKE 1=Dir",
    "DIR /P",
    "*\\Utilities\\Disk\\Check disk",
    "CHKDSK C:",
    "*\\Utilities\\Editor",
    "*NOT=Edits a file",
    "EDIT %1",
    "*\\Utilities\\Locked",
    "*PAS=Kelvin",
    "LOCKED",
] + ["*\\Item %02d\r\nECHO %d" % (n, n) for n in range(1, 15)]) + "\r\n"

CLEAR = b"\x1b[H\x1b[2J"  # xterm's clear: one whole repaint


class LiveScreen(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        with open(os.path.join(self.dir.name, "QUENDRIL.MNU"), "w", newline="") as f:
            f.write(MENU)

    def start(self, env=None, term="xterm-256color", rows=25, cols=80):
        s = Session([BINARY], term=term, rows=rows, cols=cols, cwd=self.dir.name, env=env)
        self.addCleanup(s.close)
        s.wait_for("Work menus", timeout=10)
        s.wait_ready()
        return s

    def batch(self):
        with open(os.path.join(self.dir.name, "QDTEMP.BAT"), "rb") as f:
            return f.read()

    @staticmethod
    def bar(s):
        """The first cell of the highlight bar (1-based row, column); None when none shows."""
        for y in range(4, s.rows - 2):
            for x in range(s.cols):
                cell = s.screen.buffer[y][x]
                if cell.reverse or (cell.bg == "white" and cell.fg == "black"):
                    return y + 1, x + 1
        return None

    @staticmethod
    def cursor(s):
        return s.screen.cursor.y + 1, s.screen.cursor.x + 1

    def wait_cursor_on_bar(self, s, what):
        s.wait_until(lambda: self.bar(s) is not None and self.cursor(s) == self.bar(s),
                     "the cursor on the highlight bar after " + what)

    def laid_out(self, s, rows, cols):
        """The desktop drawn at rows x cols: the key bar on the bottom row, the
        shade to the last column, the header box, the highlight bar."""
        return (s.row(rows).startswith("F1Dir") and s.screen.display[rows - 3][cols - 1] in "▒░"
                and s.row(1).startswith("╓") and s.highlight() != "")

    @staticmethod
    def cpu_ticks(s):
        with open("/proc/%d/stat" % (s.target or s.pid)) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime and stime


class ResizeTest(LiveScreen):
    def test_grow_and_shrink_lay_the_menu_out_again_and_keep_the_place(self):
        s = self.start()
        s.key("Enter")  # Utilities
        s.wait_ready("Disk")
        s.key("Down")
        s.wait_ready("Editor")
        self.assertIn("Edits a file", s.row(24))
        s.resize(30, 100)
        s.wait_until(lambda: self.laid_out(s, 30, 100), "the menu laid out at 100 x 30")
        self.assertIn("Editor", s.highlight())
        self.assertIn("Edits a file", s.row(29), "the note on the new note row")
        self.assertTrue(any("Check disk" not in line and "Disk" in line for line in s.text()))
        self.wait_cursor_on_bar(s, "growing")
        s.resize(22, 80)
        s.wait_until(lambda: self.laid_out(s, 22, 80), "the menu laid out at 80 x 22")
        self.assertIn("Editor", s.highlight())
        self.assertIn("Edits a file", s.row(21))
        self.wait_cursor_on_bar(s, "shrinking")
        s.key("Escape")  # back to the root, on the new size
        s.wait_ready("Utilities")
        s.key("Down")
        s.wait_until(lambda: "Utilities" not in s.highlight(), "the next item")
        chosen = s.highlight()
        s.key("Enter")
        self.assertEqual(os.waitstatus_to_exitcode(s.wait_exit(timeout=10)), 0)
        number = int(chosen.split()[-1])
        self.assertEqual(self.batch(), b"ECHO %d\r\n" % number)

    def test_too_small_says_the_sizes_ignores_keys_and_comes_back_as_it_was(self):
        s = self.start()
        s.key("Down")
        s.wait_until(lambda: "Utilities" not in s.highlight(), "the second item")
        before = s.text()
        s.resize(20, 60)
        s.wait_for("Terminal too small: 80 x 22 needed, now 60 x 20.")
        line = next(line for line in s.text() if "Terminal too small" in line)
        self.assertEqual(line.index("Terminal"), (60 - len(line.strip())) // 2, "centred")
        # Keys and clicks while the menu cannot be seen choose nothing.
        s.key("Enter", "Escape", "Escape", " ")
        s.send("\x1b[<0;10;10M\x1b[<0;10;10m")
        ticks = self.cpu_ticks(s)
        deadline = time.monotonic() + 0.5  # a measurement of the wait, not a synchronisation
        while time.monotonic() < deadline:
            s.pump(0.05)
        self.assertLessEqual(self.cpu_ticks(s) - ticks, 2, "the wait for a larger terminal spins")
        self.assertFalse(s.exited(), "a key while too small ended the menu")
        s.resize(21, 100)
        s.wait_for("now 100 x 21.")
        s.resize(25, 80)
        s.wait_until(lambda: [l for i, l in enumerate(s.text()) if i != 1] ==
                     [l for i, l in enumerate(before) if i != 1], "the menu as it was")
        self.wait_cursor_on_bar(s, "coming back")
        s.key("Escape")
        self.assertEqual(os.waitstatus_to_exitcode(s.wait_exit(timeout=10)), 0)
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "QDTEMP.BAT")))

    def test_a_storm_of_resizes_is_drawn_at_its_last_size(self):
        s = self.start()
        s.key("Enter")
        s.wait_ready("Disk")
        seen = len(s.raw)
        # A resize every 5 ms: faster than the 25 ms of quiet after which the
        # program takes a burst, slower than it takes a signal in.
        sizes = [(24 + step % 7, 80 + step % 13) for step in range(30)] + [(30, 100)]
        moments = s.resize_burst(sizes, every=0.005)
        s.wait_until(lambda: self.laid_out(s, 30, 100), "the menu at the storm's last size")
        s.pump(0.3)
        repaints = s.raw[seen:].count(CLEAR)
        # A pause of 20 ms or more in this process (a loaded machine) may end a
        # burst, and so may every 250 ms it lasts: each may start another.
        pauses = sum(1 for before, after in zip(moments, moments[1:]) if after - before >= 0.02)
        allowed = 3 + pauses + int((moments[-1] - moments[0]) / 0.25)
        self.assertLessEqual(repaints, allowed, "a storm of %d resizes drew %d screens (%d pauses)"
                             % (len(sizes), repaints, pauses))
        self.assertIn("Disk", s.highlight())
        s.key("Escape", "Escape")
        self.assertEqual(os.waitstatus_to_exitcode(s.wait_exit(timeout=10)), 0)


class FocusTest(LiveScreen):
    def test_the_cursor_rests_on_the_focus_after_each_kind_of_update(self):
        for term in ("xterm-256color", "vt100"):
            with self.subTest(term=term):
                s = self.start(term=term)
                self.wait_cursor_on_bar(s, "start-up")
                s.key("Down")
                self.wait_cursor_on_bar(s, "Down")
                second = s.highlight()
                s.key("PgDn")
                s.wait_until(lambda: s.highlight() not in ("", second), "the page down")
                self.wait_cursor_on_bar(s, "PgDn")
                s.key("Home", "Enter")
                s.wait_ready("Disk")
                self.wait_cursor_on_bar(s, "a submenu opened")
                s.key("Left")
                s.wait_ready("Utilities")
                self.wait_cursor_on_bar(s, "a submenu closed")
                s.key(" ")
                s.wait_for("K Available")
                page = s.screen.display[2][50:77]
                s.wait_until(lambda: self.cursor(s) == (3, 51 + len(page) - len(page.lstrip())),
                             "the cursor on the status panel's text")
                s.key(" ", " ", " ")
                self.wait_cursor_on_bar(s, "the status panel gone")
                s.key("Enter", "Down", "Down", "Enter")
                s.wait_for("Please type your password:")
                s.key("K", "e")
                s.wait_until(lambda: self.cursor(s) == (24, 47), "the cursor at the field's insertion point")
                s.key("Escape")  # a wrong password: the message waits for a key
                s.wait_for("Oops, Invalid Password!")
                s.key("Escape")
                s.wait_ready("Locked")
                self.wait_cursor_on_bar(s, "the password box gone")
                s.key("Escape", "Escape")
                self.assertEqual(os.waitstatus_to_exitcode(s.wait_exit(timeout=10)), 0)


class ColourTest(LiveScreen):
    def test_no_color_sends_no_colour(self):
        for value, coloured in (("1", False), ("", True)):
            with self.subTest(NO_COLOR=value):
                s = self.start(env={"NO_COLOR": value})
                raw = s.raw.decode("utf-8", "replace")
                has_colour = any(30 <= int(p) <= 49 or 90 <= int(p) <= 107
                                 for sgr in re.findall(r"\x1b\[([0-9;]*)m", raw)
                                 for p in sgr.split(";") if p)
                self.assertEqual(has_colour, coloured, "colour sequences with NO_COLOR=%r" % value)
                if not coloured:
                    row, col = self.bar(s)
                    self.assertTrue(s.cell(row, col).reverse, "the highlight in reverse video")
                    self.assertTrue(s.cell(25, 1).reverse, "the key names in reverse video")
                s.key("Escape")
                self.assertEqual(os.waitstatus_to_exitcode(s.wait_exit(timeout=10)), 0)

    def test_the_end_is_in_the_terminals_own_colours(self):
        s = self.start()
        s.key("Escape")
        s.wait_exit(timeout=10)
        s.read_to_the_end()
        self.assertEqual(s.row(1), "Menus closed.")
        for row in (1, 2, 12, 25):
            for col in (1, 5, 80):
                cell = s.cell(row, col)
                self.assertEqual((cell.fg, cell.bg, cell.reverse), ("default", "default", False),
                                 "row %d column %d" % (row, col))


class EndMessageTest(LiveScreen):
    def test_end_messages_are_alone_on_a_cleared_screen(self):
        # The limits error while loading, and a batch file that cannot be
        # written after a choice on the menu screen.
        for name in ("F%d" % n for n in range(1, 22)):
            with open(os.path.join(self.dir.name, name + ".MNU"), "w", newline="") as f:
                f.write("*\\%s\r\necho %s\r\n" % (name, name))
        with open(os.path.join(self.dir.name, "OUT.MNU"), "w", newline="") as f:
            f.write("*OUT=NOWHERE/X.BAT\r\n*\\Go\r\necho go\r\n")
        cases = (
            (["F%d" % n for n in range(1, 22)], None, "Error - You have exceeded Quendril limits!"),
            (["OUT"], "Go", "Cannot write the batch file NOWHERE/X.BAT"),
        )
        for args, item, first in cases:
            with self.subTest(first=first):
                s = Session([BINARY, *args], cwd=self.dir.name)
                self.addCleanup(s.close)
                if item is not None:
                    s.wait_ready(item)
                    s.key("Enter")
                self.assertEqual(os.waitstatus_to_exitcode(s.wait_exit(timeout=10)), 2)
                s.read_to_the_end()
                self.assertEqual(s.row(1), first)
                screen = "\n".join(s.text())
                for left_over in ("Loading information", "\u2592", "\u2550"):
                    self.assertNotIn(left_over, screen, "the screen under the message was not cleared")
                cell = s.cell(1, 1)
                self.assertEqual((cell.fg, cell.bg), ("default", "default"))


if __name__ == "__main__":
    run_tests(globals())
