"""End-to-end tests of the binary in a real pseudo-terminal.

Run as: python3 terminal_test.py BINARY [unittest arguments]. A test skips
only when the machine lacks a program it drives (tmux, GNU screen): it says so
on standard error, and under CI (the CI variable set) that fails the run. When
every test that ran was skipped the exit status is 77, which CTest reports as
a skip.

Every test waits on what it checks (the screen shows it, the program has
ended) and fails after a generous deadline; none relies on a pause.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_driver  # noqa: E402
from pty_driver import Session, Timeout, run_tests  # noqa: E402

BINARY = None


def program_variables():
    """The program's own environment variables, as its source names them."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
    names = set()
    for folder, _, files in os.walk(source):
        for name in files:
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                names.update(re.findall(r'"(QUENDRIL_[A-Z_]+)"', f.read()))
    assert names, "no variable found in " + source
    return tuple(sorted(names))

MENU = "\r\n".join([
    "*TIT=Work menus",
    "*EXI=Menus closed.",
    "*MOU",
    "*FKE 1=Dir",
    "DIR /P",
    "*\\Utilities\\Disk\\Check disk",
    "CHKDSK C:",
    "*\\Utilities\\Editor",
    "EDIT %1",
    "*\\Games",
    "PLAY",
]) + "\r\n"


class E2E(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "QUENDRIL.MNU"), "w", newline="") as f:
            f.write(MENU)

    def tearDown(self):
        self.dir.cleanup()

    def start(self, *args, command=None, **kw):
        """Starts the program with `args`, or another `command` (a list)."""
        kw.setdefault("cwd", self.dir.name)
        session = Session(command or [BINARY, *args], **kw)
        self.addCleanup(session.close)
        return session

    def assert_same_picture(self, before, after):
        """Screens equal but for row 2, whose clock may turn to the next minute meanwhile."""
        self.assertEqual([l for i, l in enumerate(after) if i != 1], [l for i, l in enumerate(before) if i != 1])

    def start_menu(self, **kw):
        """Starts on the test menu and waits until it is drawn whole."""
        s = self.start(**kw)
        s.wait_for("Work menus", timeout=10)
        s.wait_ready("Utilities")
        return s

    def wait_same_picture(self, s, expected, part=lambda lines: lines):
        """Waits until `part` of the screen's lines is `expected` but for the
        clock's row, then asserts it."""
        def same():
            got = part(s.text())
            return [l for i, l in enumerate(got) if i != 1] == [l for i, l in enumerate(expected) if i != 1]
        try:
            s.wait_until(same, "the expected picture")
        except Timeout:
            pass  # the assertion shows the difference
        self.assert_same_picture(expected, part(s.text()))


class EndsTest(E2E):
    def test_exit_message_stays_visible_after_the_end(self):
        for term in ("xterm-256color", "linux", "tmux-256color"):
            with self.subTest(term=term):
                s = self.start_menu(term=term)
                s.key("Escape")
                self.assertEqual(s.exit_code(), 0)
                # The program's last words are on the terminal's normal
                # screen, at the top, with the cursor below.
                self.assertEqual(s.row(1), "Menus closed.")
                self.assertEqual(s.screen.cursor.y, 1)
                self.assertEqual(s.restored_problems(), [])

    def test_installed_example_menu_opens_a_submenu_and_leaves(self):
        examples = os.path.join(os.path.dirname(os.path.dirname(BINARY)), "share", "doc", "quendril", "examples")
        for name in ("EXAMPLE.MNU", "TOOLS.MNU"):
            shutil.copy(os.path.join(examples, name), self.dir.name)
        s = self.start("EXAMPLE")
        s.wait_for("Example menus", timeout=10)
        s.wait_ready("Calendar")
        s.key("Enter")  # the first item of the main menu is the submenu Calendar
        s.wait_for("This month")
        s.key("Escape")
        s.wait_until(lambda: not s.contains("This month"), "the submenu closed")
        s.wait_ready("Calendar")
        self.assertTrue(s.contains("Example menus"))
        s.key("Escape")
        self.assertEqual(s.exit_code(), 0)
        self.assertEqual(s.row(1), "Example menu closed.")
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "EXAMPLE.BAT")))
        self.assertEqual(s.restored_problems(), [])

    def test_a_message_mid_screen_ends_with_nothing_below_it(self):
        # Under a file-size limit of nothing, running a selection ends with
        # the error trap's message wherever the cursor stands.
        s = self.start_menu(command=["/bin/sh", "-c", 'ulimit -f 0 && exec "$0"', BINARY])
        s.key("End", "Enter")
        self.assertEqual(s.exit_code(), 2)
        rows = [i for i, line in enumerate(s.text()) if "File too large: QDTEMP.BAT" in line]
        self.assertEqual(len(rows), 1, "\n".join(s.text()))
        self.assertEqual(s.screen.cursor.y, rows[0] + 1)
        self.assertEqual([l.rstrip() for l in s.text()[rows[0] + 1:]], [""] * (len(s.text()) - rows[0] - 1))
        self.assertEqual(s.restored_problems(), [])

    def test_exit_status_tells_each_kind_of_end(self):
        cases = [
            ("Escape at the root", [], ["Escape"], 0, "Menus closed."),
            ("a choice", [], ["End", "Enter"], 0, "Menus closed."),
            ("the only file missing", ["NONE"], [], 2, "MenuFile not Found!  NONE.MNU"),
            ("a limit passed", ["F%d" % i for i in range(1, 22)], [], 2, "Limit: 20 menu files, passed at F21.MNU."),
            ("no menu information", ["EMPTY"], [], 2, "Sorry, no menu information was found!"),
            ("a batch file that cannot be written", ["NODIR"], ["Enter"], 2, "Cannot write the batch file"),
        ]
        if os.path.exists("/dev/full"):
            cases.append(("a full disk", ["FULL"], ["Enter"], 2, "Disk full"))
        for name, text in (("EMPTY", "echo\r\n"), ("NODIR", "*OUT=NODIR/GO.BAT\r\n"), ("FULL", "*OUT=/dev/full\r\n")):
            with open(os.path.join(self.dir.name, name + ".MNU"), "w", newline="") as f:
                f.write(text + ("*TIT=Work menus\r\n*\\A\r\necho a\r\n" if name != "EMPTY" else ""))
        for what, args, keys, status, words in cases:
            with self.subTest(what):
                s = self.start(*args)
                if keys:
                    s.wait_for("Work menus", timeout=10)
                    s.wait_ready()
                    s.key(*keys)
                self.assertEqual(s.exit_code(), status)
                self.assertTrue(s.contains(words), "\n".join(s.text()))
                self.assertEqual(s.restored_problems(), [])
        self.assertTrue(os.path.exists(os.path.join(self.dir.name, "QDTEMP.BAT")), "the choice wrote its file")

    def test_signals_from_outside_restore_the_terminal(self):
        # Every signal whose default action ends a process. Under the address
        # sanitizer the faults end through its report (status 1) instead.
        faults = (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL)
        table = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGABRT,
                 signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF,
                 signal.SIGXCPU, signal.SIGIO, signal.SIGPWR, signal.SIGSYS, signal.SIGTRAP,
                 signal.SIGRTMIN, signal.SIGRTMAX) + faults
        for number in table:
            with self.subTest(signal=signal.Signals(number).name if number in signal.Signals._value2member_map_
                              else number):
                s = self.start_menu()
                self.assertIn(1003 << 5, s.screen.mode, "the menu file's mouse directive switched reports on")
                self.assertTrue(s.screen.cursor.hidden, "the menu hides the cursor")
                s.signal(number)
                code = s.exit_code()
                self.assertEqual(s.restored_problems(), [])
                if number in faults:
                    self.assertNotEqual(code, 0)  # the sanitizer's report may fill the screen
                    continue
                self.assertEqual(code, -number)
                self.assertTrue(s.contains("Work menus"), "the last screen stays readable")

    def test_a_file_size_signal_is_ignored(self):
        s = self.start_menu()
        s.signal(signal.SIGXFSZ)
        # A signal is acted on before the program reads on: once Down has
        # moved the highlight, the signal has come and gone.
        s.key("Down")
        s.wait_ready("Games")
        self.assertFalse(s.exited(), "SIGXFSZ ended the program")
        s.key("Escape")
        self.assertEqual(s.exit_code(), 0)
        self.assertEqual(s.restored_problems(), [])

    def test_stop_gives_the_terminal_back_and_continue_takes_it_again(self):
        s = self.start_menu(job_control=True)
        s.signal(signal.SIGTSTP)
        s.wait_stopped()
        s.pump(0.2)
        self.assertEqual(s.restored_problems(), [], "while stopped")
        s.signal(signal.SIGCONT)
        s.wait_for("Work menus")
        deadline = time.monotonic() + 5
        while (1003 << 5) not in s.screen.mode or not s.screen.cursor.hidden:
            self.assertLess(time.monotonic(), deadline, "mouse reports and the hidden cursor came not back")
            s.pump(0.05)
        s.key("Down", "Escape")
        self.assertEqual(s.exit_code(), 0)
        self.assertEqual(s.row(1), "Menus closed.")
        self.assertEqual(s.restored_problems(), [])

    def test_stop_at_any_moment_of_the_end_leaves_the_terminal_restored(self):
        # A stop that arrives while the program gives the terminal back, or
        # just after: stopped or not, the terminal is back as it was.
        for delay in (0.0, 0.002, 0.005, 0.01, 0.02, 0.04):
            with self.subTest(delay=delay):
                s = self.start_menu(job_control=True)
                s.send("\x1b")
                time.sleep(delay)
                if not s.exited():
                    s.signal(signal.SIGTSTP)
                try:
                    s.wait_stopped(timeout=1)
                    s.pump(0.1)
                    self.assertEqual(s.restored_problems(), [], "while stopped")
                    s.signal(signal.SIGCONT)
                except Timeout:
                    pass  # it had ended before the stop came
                self.assertEqual(s.exit_code(), 0)
                self.assertEqual(s.restored_problems(), [])
                self.assertTrue(s.contains("Menus closed."))

    def test_typed_break_keys_are_keys_not_signals(self):
        s = self.start_menu()
        s.key("CtrlC", "CtrlZ", "CtrlBackslash", "Down")
        # Keys are read in order: once Down has moved the highlight, the
        # break keys before it have been read as keys.
        s.wait_ready("Games")
        self.assertFalse(s.exited(), "a typed break key ended the program")
        s.key("Escape")
        self.assertEqual(s.exit_code(), 0)
        self.assertEqual(s.row(1), "Menus closed.")


class SurroundingsTest(E2E):
    def test_unfit_surroundings_get_one_line_and_an_untouched_terminal(self):
        cases = [
            ({"term": "xterm-256color", "rows": 21, "cols": 80}, "at least 80 columns and 22 rows"),
            ({"term": "xterm-256color", "rows": 25, "cols": 79}, "at least 80 columns and 22 rows"),
            ({"term": "dumb"}, "place the cursor"),
            ({"term": "no-such-terminal"}, "unknown"),
            ({"term": "xterm-256color", "stdin_tty": False}, "must be a terminal"),
        ]
        for options, words in cases:
            with self.subTest(**{k: str(v) for k, v in options.items()}):
                s = self.start(**options)
                self.assertEqual(s.exit_code(), 1)
                self.assertNotIn(b"\x1b", s.raw, "nothing but the message reached the terminal")
                lines = s.raw.decode().strip().splitlines()
                self.assertEqual(len(lines), 1, s.raw)
                self.assertIn(words, lines[0])
                self.assertEqual(s.restored_problems(), [])

    def test_help_and_version_only_as_the_only_argument(self):
        for option in ("--version", "-V"):
            s = self.start(option)
            self.assertEqual(s.exit_code(), 0)
            self.assertRegex(s.raw.decode(), r"^quendril \d+\.\d+\.\d+\r?\n$")
        for option in ("--help", "-h"):
            s = self.start(option)
            self.assertEqual(s.exit_code(), 0)
            self.assertTrue(s.raw.decode().startswith("Usage: quendril"))
            self.assertNotIn(b"\x1b", s.raw)
            for variable in ("PATH", "HOME", "XDG_CONFIG_HOME", "TERM") + program_variables():
                self.assertIn(variable, s.raw.decode())
        # Among other arguments it is a menu-file name, as every word is.
        s = self.start("-h", "QUENDRIL")
        s.wait_for("MenuFile not Found!  -H.MNU  <Press a key>", timeout=8)
        s.key("Enter")
        s.wait_for("Work menus", timeout=10)
        s.wait_ready("Utilities")
        s.key("Escape")
        self.assertEqual(s.exit_code(), 0)


class ScreenTest(E2E):
    def test_every_frame_of_the_curtain_reaches_the_terminal_in_order(self):
        # Replayed byte by byte, what the terminal got shows each curtain row
        # change in turn: the ≡ fronts closing in, then the shade spreading out.
        s = self.start_menu()
        screen = pty_driver._Screen(80, 25)
        stream = pty_driver._Stream(screen)
        shown = [" "] * 25
        changes = []
        for byte in s.raw[: s.raw.index("╓".encode())]:  # up to the header box
            stream.feed(bytes([byte]))
            for row in range(25):
                cell = screen.buffer[row][0].data
                if cell != shown[row] and cell in "≡▒":
                    shown[row] = cell
                    changes.append((cell, row + 1))
        closing = [row for pair in zip(range(1, 13), range(25, 13, -1)) for row in pair]
        spreading = [13] + [row for pair in zip(range(14, 26), range(12, 0, -1)) for row in pair]
        self.assertEqual(changes, [("≡", row) for row in closing] + [("▒", row) for row in spreading])

    def test_ctrl_l_repaints_and_is_no_key(self):
        s = self.start_menu()
        full = s.text()
        s.screen.reset()  # forget the picture: only a repaint brings it back
        s.key("CtrlL")
        self.wait_same_picture(s, full)

    def test_code_page_glyphs_and_c_locale_forms(self):
        s = self.start_menu()
        self.assertIn("▒", s.row(10))
        self.assertTrue(any("╒" in line for line in s.text()))
        s = self.start_menu(lang="C")
        for line in s.text():
            self.assertTrue(all(ord(ch) < 128 or ch in "─│┌┐└┘├┤┬┴┼▒░█◆·°±≤≥π£↑↓←→" for ch in line), line)
        self.assertTrue(any("┌" in line or "+" in line for line in s.text()))

    # What each terminal type shows for three cells: the header's frame
    # (bright magenta 13 on blue), the highlight bar (black on light grey) and a
    # key name in the key bar (black on light grey), as (fg, bg, bold, reverse).
    COLOURS = [
        ("xterm-256color", ("brightmagenta", "blue", False, False), ("black", "white", False, False)),
        ("tmux-256color", ("brightmagenta", "blue", False, False), ("black", "white", False, False)),
        ("xterm", ("magenta", "blue", True, False), ("black", "white", False, False)),
        ("screen", ("magenta", "blue", True, False), ("black", "white", False, False)),
        ("linux", ("magenta", "blue", True, False), ("black", "white", False, False)),
        ("vt100", ("default", "default", False, False), ("default", "default", False, True)),
    ]

    def test_colours_bold_and_reverse_video_by_terminal_type(self):
        def style(cell):
            return (cell.fg, cell.bg, cell.bold, cell.reverse)

        for term, frame, bar in self.COLOURS:
            with self.subTest(term=term):
                s = self.start_menu(term=term)
                row = next(n for n in range(1, 26) if "Utilities" in s.row(n))
                column = s.row(row).index("Utilities") + 1
                self.assertEqual(style(s.cell(1, 1)), frame)
                self.assertEqual(style(s.cell(row, column)), bar, "the highlight bar")
                self.assertEqual(style(s.cell(25, 1)), bar, "the key name F1")
                self.assertNotEqual(style(s.cell(25, 3)), bar, "the key's label looks like its name")
                self.assertNotEqual(style(s.cell(row + 1, column)), bar, "an item off the bar looks like the bar")


class Utf8Test(E2E):
    """A menu file written in UTF-8, in a UTF-8 locale and in the C locale."""

    UTF8_MENU = "\r\n".join([
        "\ufeff*TIT=Menü für Jürgen — Café",
        "*\\Привет мир", "echo Привет мир €",
        "*\\漢字テスト", "echo 漢字",
        "",
    ])

    def start_utf8_menu(self, **kw):
        with open(os.path.join(self.dir.name, "U.MNU"), "w", encoding="utf-8", newline="") as f:
            f.write(self.UTF8_MENU)
        s = self.start("u", **kw)
        s.wait_for("Caf", timeout=8)
        s.pump(0.3)  # the window's opening rows
        return s

    def test_characters_show_in_columns_and_the_batch_file_gets_the_bytes(self):
        s = self.start_utf8_menu()
        text = "\n".join(s.text())
        # The window is as wide as its title in columns: 22, plus its frame.
        self.assertIn("╒" + "═" * 24 + "╕", text)
        self.assertIn("│ Menü für Jürgen — Café │", text)
        self.assertIn("│ Привет мир             │", text)
        top = next(i for i, line in enumerate(s.text()) if "╒" in line) + 1
        left = s.text()[top - 1].index("╒") + 1
        # The wide characters fill two cells each, and the frame stands where it should.
        row = top + 4
        self.assertEqual(s.cell(row, left + 2).data, "漢")
        self.assertEqual(s.cell(row, left + 4).data, "字")
        self.assertEqual(s.cell(row, left + 25).data, "│")
        s.key("Enter")
        self.assertEqual(s.exit_code(), 0)
        with open(os.path.join(self.dir.name, "QDTEMP.BAT"), "rb") as f:
            self.assertEqual(f.read(), "echo Привет мир €\r\n".encode("utf-8"))

    def test_the_c_locale_shows_ascii_stand_ins_in_the_same_columns(self):
        s = self.start_utf8_menu(lang="C")
        lines = s.text()
        for line in lines:
            self.assertTrue(all(ord(ch) < 128 or ch in "─│┌┐└┘├┤┬┴┼▒░█◆·°±≤≥π£↑↓←→" for ch in line), line)
        self.assertTrue(any("Menu fur Jurgen ? Cafe" in line for line in lines), "\n".join(lines))
        self.assertTrue(any("?????? ???" in line for line in lines), "\n".join(lines))

    def test_a_typed_character_is_one_mask_and_one_backspace(self):
        # Typed on a UTF-8 terminal: É is two bytes, € (which code page 437
        # lacks) three; each is one character of the field.
        with open(os.path.join(self.dir.name, "P.MNU"), "w", encoding="utf-8", newline="") as f:
            f.write("*\\Café\r\n*PAS=Café€\r\necho open\r\n")
        s = self.start("p")
        s.wait_for("Café", timeout=8)
        s.pump(0.3)
        s.key("Enter")
        s.wait_for("password")
        s.send("CAFÉ€")
        s.wait_for("*****")
        self.assertFalse(s.contains("******"))
        s.key("Backspace")
        s.wait_until(lambda: not s.contains("*****"), "one mask character less")
        self.assertTrue(s.contains("****"))
        s.send("€")
        s.key("Enter")
        self.assertEqual(s.exit_code(), 0)
        with open(os.path.join(self.dir.name, "QDTEMP.BAT"), "rb") as f:
            self.assertEqual(f.read(), b"echo open\r\n")

    def test_nothing_but_text_reaches_the_terminal(self):
        # Escapes, a bell, C1 controls (U+009B is the one-byte CSI), bidirectional
        # controls, line and paragraph separators and joiners in a label: the
        # terminal gets their stand-ins only, and the frame keeps its shape.
        label = ("a\x1b[31mb\x07c\u009b31md\u0085e\u202eF\u202cg\u2066h\u2069i\u200fj"
                 "\u2028k\u2029l\u00adm\ufeffn\U0001F468\u200d\U0001F469 o")
        with open(os.path.join(self.dir.name, "C.MNU"), "w", encoding="utf-8", newline="") as f:
            f.write("*\\" + label + "\r\n*\\Zwei\r\n")
        for term in ("xterm-256color", "linux"):
            for lang in ("C.UTF-8", "C"):
                with self.subTest(term=term, lang=lang):
                    s = self.start("c", term=term, lang=lang)
                    s.wait_for("Zwei", timeout=8)
                    s.pump(0.3)
                    sent = s.raw.decode("utf-8" if lang != "C" else "latin-1")
                    for code in "\x07\x85\x9b\u202e\u202c\u2066\u2069\u200f\u2028\u2029\u00ad\ufeff\u200d":
                        self.assertNotIn(code, sent, "U+%04X reached the terminal" % ord(code))
                    self.assertNotIn("\x1b[31mb", sent)
                    if lang == "C":
                        self.assertEqual([b for b in s.raw if b >= 0x80], [], "bytes beyond ASCII in the C locale")
                    # Cell by cell: the right border stands in one column on every row of the window.
                    top = next(n for n in range(1, s.rows + 1) if "Main Menu" in s.row(n)) - 1
                    left = next(c for c in range(1, s.cols + 1) if s.cell(top, c).data in "╒┌")
                    right = next(c for c in range(left + 1, s.cols + 1) if s.cell(top, c).data in "╕┐")
                    bottom = next(n for n in range(top + 1, s.rows + 1) if s.cell(n, left).data in "╘└")
                    for row in range(top, bottom + 1):
                        self.assertIn(s.cell(row, right).data, "╕┐│╡┤╛┘", "row %d: %s" % (row, s.row(row)))
                        self.assertIn(s.cell(row, left).data, "╒┌│╞├╘└", "row %d: %s" % (row, s.row(row)))
                    s.key("Escape")
                    self.assertEqual(s.exit_code(), 0)


class TerminalsTest(E2E):
    """The program inside the terminal multiplexers, on an xterm-like terminal."""

    def multiplexed(self, which):
        name = "quendril-e2e-%d" % os.getpid()
        inner = "%s; echo status=$?; sleep 30" % BINARY
        if which == "tmux":
            conf = os.path.join(self.dir.name, "tmux.conf")
            with open(conf, "w") as f:
                f.write("set -g status off\nset -g default-terminal tmux-256color\nset -sg escape-time 10\n")
            argv = [which, "-L", name, "-f", conf, "new-session", "/bin/sh", "-c", inner]
            stop = [which, "-L", name, "kill-server"]
        else:
            conf = os.path.join(self.dir.name, "screenrc")
            with open(conf, "w") as f:
                f.write("startup_message off\nmaptimeout 10\nterm screen\n")
            argv = [which, "-c", conf, "-S", name, "/bin/sh", "-c", inner]
            stop = [which, "-S", name, "-X", "quit"]
        path = shutil.which(which)
        if path is None:
            self.skipTest(which + " is not installed (scripts/install-deps test installs it)")
        s = self.start(command=[path] + argv[1:], term="xterm-256color")
        self.addCleanup(subprocess.run, stop, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return s

    def test_menu_keys_and_mouse_inside_tmux_and_screen(self):
        for which in ("tmux", "screen"):
            with self.subTest(multiplexer=which):
                batch = os.path.join(self.dir.name, "QDTEMP.BAT")
                if os.path.exists(batch):
                    os.remove(batch)
                s = self.multiplexed(which)
                s.wait_for("Work menus", timeout=10)
                s.wait_ready("Utilities")
                self.assertTrue(any("╒" in line and "╕" in line for line in s.text()), "no window frame")
                self.assertTrue(s.row(25).startswith("F1Dir"), s.row(25))
                s.key("Enter")  # keys pass through: Utilities opens ...
                s.wait_for("Editor")
                # ... and closes. Left, not Escape: GNU screen 4.09 holds a lone
                # Escape back until the next key arrives.
                s.key("Left")
                s.wait_until(lambda: not s.contains("Editor"), "the submenu closed")
                s.wait_ready("Utilities")
                s.mouse(5, 5)
                s.mouse(6, 5)  # one row down: Games
                s.wait_ready("Games")
                s.click(6, 5)
                s.wait_for("status=0")
                self.assertEqual(s.row(1), "Menus closed.")
                with open(batch, newline="") as f:
                    self.assertEqual(f.read(), "PLAY\r\n")


class MouseTest(E2E):
    def test_motion_moves_the_highlight_and_a_left_click_runs(self):
        for term in ("xterm-256color", "vte-256color"):
            with self.subTest(term=term):
                batch = os.path.join(self.dir.name, "QDTEMP.BAT")
                if os.path.exists(batch):
                    os.remove(batch)
                s = self.start_menu(term=term)
                self.assertIn(1003 << 5, s.screen.mode, "the menu file's mouse directive switched reports on")
                # The pointer starts at row 12 whatever the terminal says first.
                s.mouse(5, 5)
                s.mouse(6, 5)  # one row down: Games
                s.wait_ready("Games")
                s.click(6, 5)
                self.assertEqual(s.exit_code(), 0)
                with open(batch, newline="") as f:
                    self.assertEqual(f.read(), "PLAY\r\n")


def wheel(code, legacy=False, row=5, col=5):
    """One wheel report at a fixed cell (so that it carries no motion): 64 up,
    65 down, 66 and 67 sideways; SGR, or the legacy form offset by 32."""
    if legacy:
        return b"\x1b[M" + bytes([32 + code, 32 + col, 32 + row])
    return b"\x1b[<%d;%d;%dM" % (code, col, row)


class WheelTest(E2E):
    ITEMS = ("Alpha", "Bravo", "Charlie", "Delta")

    def start_wheel_menu(self, mouse):
        lines = ["*TIT=Wheel menus"] + (["*MOU"] if mouse else [])
        for item in self.ITEMS:
            lines += ["*\\" + item, "echo " + item]
        with open(os.path.join(self.dir.name, "WHEEL.MNU"), "w", newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")
        s = self.start("WHEEL")
        s.wait_for("Wheel menus", timeout=10)
        s.wait_ready("Alpha")
        return s

    def highlight_after(self, s, *reports):
        """The highlighted item once the menu has taken in `reports`: a Space
        after them opens the status panel, which shows only after they were
        read; three Enters close it, and the bar comes back where it stands."""
        header = s.row(3)
        s.send(b"".join(reports) + b" ")
        s.wait_for("Available")
        s.send("\r\r\r")
        s.wait_until(lambda: s.row(3) == header, "the header row without the status panel")
        s.wait_ready()
        return s.highlight()

    def test_wheel_moves_the_highlight_one_item_a_notch_and_sideways_moves_nothing(self):
        s = self.start_wheel_menu(mouse=True)
        self.assertIn(1003 << 5, s.screen.mode, "the mouse directive switched reports on")
        for report, item in ((wheel(65), "Bravo"), (wheel(65), "Charlie"), (wheel(64), "Bravo"),
                             (wheel(65, legacy=True), "Charlie"), (wheel(64, legacy=True), "Bravo")):
            s.send(report)
            s.wait_ready(item)
        for code in (66, 67):
            for legacy in (False, True):
                with self.subTest(code=code, legacy=legacy):
                    self.assertEqual(self.highlight_after(s, wheel(code, legacy), wheel(code, legacy)), "Bravo")
        # In the status panel a notch is a key like any other: the next page,
        # and after the last the header row's own text.
        header = s.row(3)
        s.send(" ")
        s.wait_for("Available")
        for report, shown in ((wheel(65), "MenuFiles Loaded"), (wheel(64), "Selections in"), (wheel(65), header)):
            s.send(report)
            s.wait_until(lambda: shown in s.row(3), repr(shown) + " on the header row")
        self.assertEqual(self.highlight_after(s), "Bravo", "the notch that closed the panel did nothing else")
        self.assertFalse(s.exited(), "a wheel report counted as a button")
        s.key("Escape")
        self.assertEqual(s.exit_code(), 0)
        self.assertEqual(s.restored_problems(), [])

    def test_without_the_mouse_directive_a_wheel_report_is_no_key(self):
        s = self.start_wheel_menu(mouse=False)
        self.assertNotIn(1003 << 5, s.screen.mode, "no mouse directive, no mouse reports")
        self.assertEqual(self.highlight_after(s, wheel(65), wheel(65), wheel(65, legacy=True)), "Alpha")
        # What follows a dropped report is read as ever: Down.
        self.assertEqual(self.highlight_after(s, wheel(65), wheel(65, legacy=True), b"\x1b[B"), "Bravo")
        s.key("Escape")
        self.assertEqual(s.exit_code(), 0)


if __name__ == "__main__":
    run_tests(globals())
