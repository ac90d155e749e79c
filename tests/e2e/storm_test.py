"""A bounded storm against the real program: random keys, mouse reports,
resizes and signals, with liveness probes between them.

Run as: python3 storm_test.py BINARY [--seed N] [--scale F] [unittest arguments].
The seed is printed first; --seed N replays a storm input for input (the
program's timing may still differ). --scale multiplies the number of steps,
for a longer storm by hand.

The menu file keeps the run going whatever arrives: Escape at the root only
beeps (*NOESCAPE), and every selection asks for a password that the storm never
types, so no choice ends the run. Sound is on, so that a beep is an answer.

Each step sends a burst of random input, waits until the program has taken it
all in and sleeps in its wait for input (read from /proc, never a pause), and
then sends one probe whose answer is certain: Ctrl-L, SIGWINCH, SIGCONT or a
resize, each answered by a repaint; a stop and continue; or, where the terminal
shows the whole screen, a key that must change it, answered by its first byte.
The answer must come within a second. Every round ends with SIGTERM, and the
terminal must be as it was before.
"""

import fcntl
import os
import platform
import random
import re
import select
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import KEYS, Session, Timeout, exit_status  # noqa: E402

BINARY = None
SEED = None
SCALE = 1.0

ANSWER_LIMIT = 1.0  # seconds from a probe to its answer
BUSY_LIMIT = 10.0   # seconds the program may take to finish what it was sent
ESCAPE_WAIT_MS = 25  # how long the program waits for the rest of an escape sequence

# Terminal sizes as (rows, columns): the largest a storm sets, and the smallest the program starts in.
LARGEST = (300, 1000)
SMALLEST_USABLE = (22, 80)

# The system calls of the program's wait for input, by machine; the poll of
# x86_64 shows its timeout as the third argument.
POLL_CALLS = {"x86_64": {"7": 3, "271": None}, "aarch64": {"73": None}}

# How a repaint begins on xterm-256color (terminfo's clear): nothing else in a storm clears.
REPAINT = b"\x1b[H\x1b[2J"

# What begins a report of the address or the undefined-behaviour sanitizer.
SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"runtime error:", b"Sanitizer:")

# Nothing a storm types: the selections stay closed.
PASSWORD = "Sturmfrei-0"

# Signals that must change nothing: ignored by the program or by default.
IGNORED_SIGNALS = (signal.SIGXFSZ, signal.SIGPIPE, signal.SIGCHLD, signal.SIGURG)


def storm_menu():
    """The menu file: submenus four windows deep, a menu longer than a window,
    wide and combining characters; every menu has two items at least."""
    lines = ["*TITLE=Storm menus", "*EXIT=Storm over.", "*MOUSE", "*NOESCAPE"]

    def selection(path, note):
        lines.extend(["*\\" + path, "*NOTE=" + note, "*PASSWORD=" + PASSWORD, "echo chosen"])

    for n in range(1, 10):
        selection("Root item %02d" % n, "Root item %d of nine" % n)
    for n in range(1, 25):
        selection("Alpha\\Alpha item %02d" % n, "A long menu that scrolls" if n % 3 else "")
    selection("Alpha\\Inner\\Inner one", "Inside Alpha")
    selection("Alpha\\Inner\\Inner two", "Inside Alpha too")
    selection("Beta\\Beta item 1", "One window down")
    selection("Beta\\Beta item 2", "")
    selection("Beta\\Gamma\\Gamma item 1", "Two windows down")
    selection("Beta\\Gamma\\Gamma item 2", "")
    for n in range(1, 4):
        selection("Beta\\Gamma\\Delta\\Delta item %d" % n, "Three windows down")
    selection("Wide\\Grüße aus Köln", "Zwölf Boxkämpfer jagen Viktor")
    selection("Wide\\漢字のメニュー項目", "幅の広い文字")
    selection("Wide\\Ελληνικά και Русский", "Combining: e\u0301 a\u0308")
    labels = set()
    for line in lines:
        if line.startswith("*\\"):
            labels.update(line[2:].split("\\"))
    return "\r\n".join(lines) + "\r\n", labels


MENU, LABELS = storm_menu()


def sgr_mouse(code, col, row, release=False):
    return b"\x1b[<%d;%d;%d%s" % (code, col, row, b"m" if release else b"M")


def x10_mouse(code, col, row):
    """The legacy report: three bytes offset by 32, so no cell beyond 223."""
    return b"\x1b[M" + bytes([32 + code, 32 + min(col, 223), 32 + min(row, 223)])


class Storm:
    """One program under a storm: its session, the random source, what was
    sent lately, and the answer times of the probes."""

    def __init__(self, test, rng, rows, cols):
        self.test = test
        self.rng = rng
        self.screen_size = (rows, cols)  # the program's screen keeps its size at start
        self.recent = []                 # the last events, for a failure's report
        self.step = 0
        self.answers = []                # (probe, terminal size, answer, whole answer), seconds
        self.feed = b""                  # read but not yet shown to the screen emulator
        self.slowest_busy = 0.0
        arch = platform.machine()
        self.poll_calls = POLL_CALLS.get(arch)
        sanitizers = {
            "ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"])),
            "UBSAN_OPTIONS": ":".join(filter(None, [os.environ.get("UBSAN_OPTIONS", ""),
                                                    "halt_on_error=1", "print_stacktrace=1"])),
        }
        self.s = Session([BINARY], cwd=test.dir.name, rows=rows, cols=cols, job_control=True,
                         env=dict(sanitizers, QUENDRIL_SILENT=""))
        test.addCleanup(self.s.close)
        flags = fcntl.fcntl(self.s.master, fcntl.F_GETFL)
        fcntl.fcntl(self.s.master, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        self.check_proc()

    # --- reporting ---
    def fail(self, what):
        screen = "\n".join(line[:120].rstrip() for line in self.s.text()[:40])
        marks = [at for at in (self.s.raw.find(m) for m in SANITIZER_MARKS) if at >= 0]
        sanitizer = ""
        if marks:  # the report as text, from the source position that comes before the mark
            escapes = rb"\x1b(\[[0-?]*[ -/]*[@-~]|[()][0-9A-Za-z]|.)"
            report = re.sub(escapes, b"", self.s.raw[max(0, min(marks) - 400):])
            sanitizer = report.decode("utf-8", "replace")[:3000]
        self.test.fail("%s\nseed %d, program screen %dx%d, step %d; replay: %s %s --seed %d %s\n"
                       "last events:\n  %s\n%sscreen:\n%s" % (
                           what, SEED, self.screen_size[1], self.screen_size[0], self.step,
                           os.path.basename(__file__), BINARY, SEED, self.test.id().split(".", 1)[1],
                           "\n  ".join(self.recent[-25:]), sanitizer and "sanitizer:\n%s\n" % sanitizer, screen))

    def within(self, wait, what):
        """Runs one of the harness's waits; its timeout fails with this storm's report."""
        try:
            return wait()
        except Timeout as error:
            reason = str(error).split("\n")[0]
        self.fail("%s: %s" % (what, reason))

    def note(self, event):
        self.recent.append("%d: %s" % (self.step, event))
        del self.recent[:-50]

    def size_text(self):
        return "%dx%d" % (self.s.cols, self.s.rows)

    # --- the program's side ---
    def pid(self):
        return self.s.target

    def check_proc(self):
        """The wait for input is recognised from /proc; without it nothing here can tell."""
        for name in ("stat", "syscall" if self.poll_calls else "wchan"):
            try:
                with open("/proc/%d/%s" % (self.pid(), name)) as f:
                    f.read()
            except OSError as error:
                self.test.skipTest("/proc/PID/%s is not readable here (%s): the storm cannot tell when the "
                                   "program waits for input" % (name, error))

    def waiting_for_input(self):
        """Whether the program sleeps in its wait for input with nothing unread:
        not running, not stopped, not waiting for the rest of an escape
        sequence, and no byte of input left in the terminal for it."""
        try:
            with open("/proc/%d/stat" % self.pid()) as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "S":
                    return False
            if self.poll_calls:
                with open("/proc/%d/syscall" % self.pid()) as f:
                    fields = f.read().split()
                if not fields or fields[0] not in self.poll_calls:
                    return False
                argument = self.poll_calls[fields[0]]
                if argument is not None:
                    timeout = int(fields[argument], 16) & 0xFFFFFFFF
                    timeout = timeout - (1 << 32) if timeout >= 1 << 31 else timeout
                    if 0 <= timeout <= ESCAPE_WAIT_MS:
                        return False
            else:
                with open("/proc/%d/wchan" % self.pid()) as f:
                    if "poll" not in f.read():
                        return False
        except (OSError, IndexError, ValueError):
            return False
        unread = struct.unpack("i", fcntl.ioctl(self.s.slave, termios.FIONREAD, b"\0\0\0\0"))[0]
        return unread == 0

    def read_available(self, timeout=0.0):
        """Reads what the program wrote within `timeout`; True when it wrote something."""
        ready, _, _ = select.select([self.s.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.s.master, 1 << 20)
        except BlockingIOError:
            return False
        except OSError:
            return False  # the program's side of the terminal is closed
        self.s.raw += data
        self.feed += data
        return bool(data)

    def show(self):
        """Hands what was read to the screen emulator (slow for large screens:
        never between a probe and its answer)."""
        if self.feed:
            self.s.stream.feed(self.feed)
            self.feed = b""

    def check_alive(self):
        if self.s.exited():
            while self.read_available():
                pass
            self.show()
            self.fail("the program ended (wait status %#x) in the storm" % self.s.status)
        if any(mark in self.s.raw[-200000:] for mark in SANITIZER_MARKS):
            self.fail("a sanitizer reported an error")

    def settle(self):
        """Waits until the program has taken in everything sent and sleeps in
        its wait for input, seen twice in a row with nothing written between
        (the terminal hands input on a moment after it is written); returns
        how long that took."""
        start = time.monotonic()
        idle_since = None
        while True:
            wrote = False
            while self.read_available():
                wrote = True
            self.check_alive()
            now = time.monotonic()
            if not wrote and self.waiting_for_input():
                if idle_since is not None and now - idle_since >= 0.002:
                    break
                if idle_since is None:
                    idle_since = now
            else:
                idle_since = None
            if now - start > BUSY_LIMIT:
                self.fail("the program was still busy %.0f s after the last input" % BUSY_LIMIT)
            if self.read_available(0.001):
                idle_since = None
        busy = idle_since - start
        self.slowest_busy = max(self.slowest_busy, busy)
        self.show()
        return busy

    # --- input ---
    def send(self, data, event=None):
        self.note(event or repr(data))
        deadline = time.monotonic() + BUSY_LIMIT
        while data:
            try:
                written = os.write(self.s.master, data)
                data = data[written:]
            except BlockingIOError:
                # The terminal's input is full: read on, so that the program is not held up writing.
                if time.monotonic() > deadline:
                    self.fail("the program took no input for %.0f s" % BUSY_LIMIT)
                self.read_available(0.01)

    def send_signal(self, number):
        self.note("signal %s" % signal.Signals(number).name)
        self.s.signal(number)

    def resize(self, rows, cols):
        """Sets the terminal's size (the kernel signals a change) and signals as a terminal does."""
        self.note("resize to %dx%d" % (cols, rows))
        self.show()  # what came before belongs to the old size
        fcntl.ioctl(self.s.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.s.signal(signal.SIGWINCH)
        self.s.resize(rows, cols)  # the emulator's screen; the terminal has its size already

    def random_size(self):
        rng = self.rng
        kind = rng.random()
        if kind < 0.15:
            return rng.randint(1, SMALLEST_USABLE[0] - 1), rng.randint(1, SMALLEST_USABLE[1] - 1)
        if kind < 0.25:
            return rng.randint(21, 23), rng.randint(79, 81)
        if kind < 0.55:
            return self.screen_size
        if kind < 0.65:
            return LARGEST
        if kind < 0.85:
            return rng.randint(22, 80), rng.randint(80, 250)
        return rng.randint(22, LARGEST[0]), rng.randint(80, LARGEST[1])

    def mouse_cell(self):
        return self.rng.randint(1, self.s.cols), self.rng.randint(1, self.s.rows)

    def mouse_burst(self):
        """A click, a drag, a wheel turn or plain motion, in the SGR or the legacy form."""
        rng = self.rng
        sgr = rng.random() < 0.7
        col, row = self.mouse_cell()
        button = rng.choice((0, 0, 1, 2))  # left, middle, right (Enter, nothing, Escape)
        modifiers = rng.choice((0, 0, 0, 4, 8, 16))
        gesture = rng.choice(("click", "drag", "wheel", "motion"))
        if gesture == "click":
            if sgr:
                data = sgr_mouse(button | modifiers, col, row) + sgr_mouse(button | modifiers, col, row, True)
            else:
                data = x10_mouse(button | modifiers, col, row) + x10_mouse(3, col, row)
        elif gesture == "drag":
            cells = [self.mouse_cell() for _ in range(rng.randint(1, 6))]
            if sgr:
                data = sgr_mouse(button, col, row) + b"".join(sgr_mouse(32 | button, c, r) for c, r in cells)
                data += sgr_mouse(button, *cells[-1], release=True)
            else:
                data = x10_mouse(button, col, row) + b"".join(x10_mouse(32 | button, c, r) for c, r in cells)
                data += x10_mouse(3, *cells[-1])
        elif gesture == "wheel":
            code = 64 | rng.randint(0, 1) | modifiers
            data = b"".join((sgr_mouse if sgr else x10_mouse)(code, col, row) for _ in range(rng.randint(1, 5)))
        else:
            cells = [self.mouse_cell() for _ in range(rng.randint(1, 8))]
            data = b"".join((sgr_mouse if sgr else x10_mouse)(35, c, r) for c, r in cells)
        self.send(data, "mouse %s %s %r" % ("sgr" if sgr else "x10", gesture, data))

    BURST_KEYS = ("Up", "Down", "Left", "Right", "PgUp", "PgDn", "Home", "End", "Enter", "Escape", "Tab",
                  "ShiftTab", "Ins", "Del", "Backspace", "F1", "F5", "F10", "CtrlC", "CtrlZ", "CtrlBackslash")
    MORE_KEYS = (" ", "x", "Q", "7", "é", "漢", "\x1b[1;5A", "\x1b[1;2B", "\x1b[1;3H", "\x1bOA", "\x1b[3;5~")

    def burst(self):
        """A few random inputs, sent without waiting for their answers."""
        rng = self.rng
        for _ in range(rng.randint(0, 6)):
            kind = rng.random()
            if kind < 0.45:
                names = [rng.choice(self.BURST_KEYS) for _ in range(rng.randint(1, 4))]
                self.send("".join(KEYS[n] for n in names).encode(), "keys " + " ".join(names))
            elif kind < 0.50:
                key = rng.choice(self.MORE_KEYS)
                self.send(key.encode(), "key %r" % key)
            elif kind < 0.80:
                self.mouse_burst()
            elif kind < 0.86:
                self.send_signal(rng.choice(IGNORED_SIGNALS))
            elif kind < 0.90:
                self.send(b"\x0c", "CtrlL")
            elif kind < 0.94:
                self.send_signal(rng.choice((signal.SIGWINCH, signal.SIGCONT)))
            else:
                # A window dragged at its corner: sizes in quick succession.
                for _ in range(rng.randint(1, 5)):
                    self.resize(*self.random_size())

    # --- probes ---
    def whole_screen_shown(self):
        return self.s.rows >= self.screen_size[0] and self.s.cols >= self.screen_size[1]

    def highlighted_label(self):
        """The label under the highlight bar when the menu shows one, else None."""
        text = self.s.highlight().strip("◄►")
        return text if text in LABELS else None

    def measure(self, name, act, repaint=False):
        """Does `act` and waits for its answer: the first byte written after
        it, or with `repaint` the screen's clearing that begins a repaint."""
        start = time.monotonic()
        offset = len(self.s.raw)
        act()
        if repaint:
            answered = lambda: self.s.raw.find(REPAINT, offset) >= 0  # noqa: E731
        else:
            answered = lambda: len(self.s.raw) > offset  # noqa: E731
        for limit in (ANSWER_LIMIT, BUSY_LIMIT):
            while not answered() and time.monotonic() - start < limit:
                self.read_available(max(0.0, limit - (time.monotonic() - start)))
            if answered():
                break
            self.check_alive()
        answer = time.monotonic() - start
        if answer > ANSWER_LIMIT:
            self.fail("the probe %s at %s got no %s within %.1f s (%s)" % (
                name, self.size_text(), "repaint" if repaint else "answer", ANSWER_LIMIT,
                "it came after %.2f s" % answer if answered() else "none in %.0f s" % BUSY_LIMIT))
        whole = answer + self.settle()
        self.answers.append((name, self.size_text(), answer, whole))

    def probe(self):
        """One input whose answer is certain, timed."""
        # With sound on, Enter, Escape and Tab change what the terminal shows, or beep, in every
        # state a storm can leave: the menu, a password field, its message, the status panel.
        # Home Down and End Up move the bar whichever item it was on. One draw whatever the
        # program shows, so that a seed sends the same inputs again.
        kind = self.rng.choice(("CtrlL", "SIGWINCH", "SIGCONT", "resize", "resize", "stop",
                                "Enter", "Escape", "Tab", "Enter", "Escape", "Tab",
                                "Home Down", "End Up", "Home Down", "End Up"))
        if kind in ("Home Down", "End Up") and self.highlighted_label() is None:
            kind = "Tab"  # no bar: not in the menu itself
        if kind in ("Enter", "Escape", "Tab", "Home Down", "End Up") and not self.whole_screen_shown():
            kind = "CtrlL"  # what a key changes may lie beyond the terminal
        if kind == "CtrlL":
            self.measure(kind, lambda: self.send(b"\x0c", "probe CtrlL"), repaint=True)
        elif kind in ("SIGWINCH", "SIGCONT"):
            self.measure(kind, lambda: self.send_signal(getattr(signal, kind)), repaint=True)
        elif kind == "resize":
            rows, cols = self.random_size()
            self.measure("resize to %dx%d" % (cols, rows), lambda: self.resize(rows, cols), repaint=True)
        elif kind == "stop":
            self.stop_and_continue()
        else:
            data = "".join(KEYS[n] for n in kind.split()).encode()
            self.measure(kind, lambda: self.send(data, "probe " + kind))

    def stop_and_continue(self):
        """SIGTSTP stops the program with the terminal given back; SIGCONT takes it again."""
        self.send_signal(signal.SIGTSTP)
        self.within(lambda: self.s.wait_stopped(timeout=BUSY_LIMIT), "SIGTSTP did not stop the program")
        while self.read_available():  # stopped: everything it wrote is there
            pass
        self.show()
        problems = self.s.restored_problems()
        if problems:
            self.fail("stopped, the program left the terminal changed: %s" % problems)
        self.measure("SIGCONT after a stop", lambda: self.send_signal(signal.SIGCONT), repaint=True)

    # --- the whole storm ---
    def start(self):
        self.within(lambda: self.s.wait_ready(timeout=BUSY_LIMIT * 2), "the menu never came")
        self.settle()

    def run(self, steps):
        self.start()
        for self.step in range(1, steps + 1):
            self.burst()
            self.settle()
            self.probe()
        self.end()

    def end(self):
        """The whole screen shown once more, then SIGTERM: the terminal is as before."""
        self.step += 1
        self.measure("resize back", lambda: self.resize(*self.screen_size), repaint=True)
        self.measure("CtrlL", lambda: self.send(b"\x0c", "probe CtrlL"), repaint=True)
        if not self.s.contains("Quendrilvantage"):
            self.fail("after the storm the header box is not on the screen")
        self.send_signal(signal.SIGTERM)
        code = self.within(lambda: self.s.exit_code(timeout=BUSY_LIMIT), "SIGTERM did not end the program")
        self.test.assertEqual(code, -signal.SIGTERM, "the end after SIGTERM (seed %d)" % SEED)
        self.test.assertEqual(self.s.restored_problems(), [], "the terminal after the end (seed %d)" % SEED)
        self.test.assertTrue(self.s.contains("Quendrilvantage"), "the last screen stays readable")
        for mark in SANITIZER_MARKS:
            self.test.assertNotIn(mark, self.s.raw, "seed %d" % SEED)
        self.test.assertFalse(os.path.exists(os.path.join(self.test.dir.name, "QDTEMP.BAT")),
                              "no selection ran (seed %d)" % SEED)

    def summary(self, title):
        """Prints the answer times, by probe and with the largest terminal apart."""
        answers = [a[2] for a in self.answers]
        lines = ["%s: %d steps, %d probes; answer median %.1f ms, max %.1f ms; whole answer max %.1f ms; "
                 "longest busy stretch %.1f ms" % (
                     title, self.step, len(self.answers), statistics.median(answers) * 1000, max(answers) * 1000,
                     max(a[3] for a in self.answers) * 1000, self.slowest_busy * 1000)]
        largest = "%dx%d" % LARGEST[::-1]
        groups = {}
        for name, size, answer, whole in self.answers:
            groups.setdefault((name.split(" to ")[0], size == largest), []).append((answer, whole))
        for (name, at_largest), values in sorted(groups.items()):
            lines.append("  %-22s %-17s n=%-3d answer max %7.1f ms   whole answer max %7.1f ms" % (
                name, "terminal " + largest if at_largest else "", len(values),
                max(v[0] for v in values) * 1000, max(v[1] for v in values) * 1000))
        print("\n".join(lines), file=sys.stderr)


class StormTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        with open(os.path.join(self.dir.name, "QUENDRIL.MNU"), "w", encoding="utf-8", newline="") as f:
            f.write(MENU)

    def storm(self, rows, cols, steps):
        rng = random.Random("%d:%s" % (SEED, self.id()))
        storm = Storm(self, rng, rows, cols)
        storm.run(max(1, int(steps * SCALE)))
        storm.summary("%s (seed %d, screen %dx%d)" % (self.id().rsplit(".", 1)[1], SEED, cols, rows))

    def test_storm_at_the_usual_size(self):
        self.storm(25, 80, 250)

    def test_storm_at_the_largest_size(self):
        # Every repaint here draws 300,000 cells.
        self.storm(LARGEST[0], LARGEST[1], 25)

    def test_storm_at_a_random_size(self):
        rng = random.Random("%d:size" % SEED)
        self.storm(rng.randint(SMALLEST_USABLE[0], 100), rng.randint(SMALLEST_USABLE[1], 300), 80)


def main():
    global BINARY, SEED, SCALE
    args = sys.argv[1:]
    BINARY = os.path.abspath(args.pop(0))
    SEED = int.from_bytes(os.urandom(4), "big")
    while args and args[0] in ("--seed", "--scale"):
        option, value = args.pop(0), args.pop(0)
        if option == "--seed":
            SEED = int(value)
        else:
            SCALE = float(value)
    print("storm seed %d (replay: %s %s --seed %d)" % (SEED, os.path.basename(__file__), BINARY, SEED),
          file=sys.stderr)
    program = unittest.main(argv=[sys.argv[0]] + args, exit=False)
    sys.exit(exit_status(program.result))


if __name__ == "__main__":
    main()
