"""Drives the real binary in a pseudo-terminal and reads what a person would see.

A Session starts a program on a new pty of a given size and TERM, feeds all
it writes into a pyte screen (with the alternate screen emulated, so that a
program that draws on it and leaves it is caught), and offers keys, mouse
reports, signals, resizes, waits with timeouts and the terminal modes left
behind after the end.

    with Session([binary], cwd=tmp, term="xterm-256color", rows=25, cols=80) as s:
        s.wait_for("Main Menu")
        s.key("Down", "Enter")
        status = s.wait_exit()
        assert "Thank you" in s.row(1)
"""

import errno
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

import pyte

# What a terminal sends for each named key (normal cursor-key mode).
KEYS = {
    "Up": "\x1b[A", "Down": "\x1b[B", "Right": "\x1b[C", "Left": "\x1b[D",
    "Home": "\x1b[H", "End": "\x1b[F", "PgUp": "\x1b[5~", "PgDn": "\x1b[6~",
    "Ins": "\x1b[2~", "Del": "\x1b[3~", "ShiftTab": "\x1b[Z",
    "Enter": "\r", "Escape": "\x1b", "Backspace": "\x7f", "Tab": "\t",
    "F1": "\x1bOP", "F2": "\x1bOQ", "F3": "\x1bOR", "F4": "\x1bOS",
    "F5": "\x1b[15~", "F6": "\x1b[17~", "F7": "\x1b[18~", "F8": "\x1b[19~",
    "F9": "\x1b[20~", "F10": "\x1b[21~",
    "CtrlC": "\x03", "CtrlZ": "\x1a", "CtrlBackslash": "\x1c", "CtrlL": "\x0c",
}

# DEC private modes as pyte stores them.
MODE_MOUSE_ANY = 1003 << 5
MODE_MOUSE_SGR = 1006 << 5
MODE_MOUSE_BUTTONS = 1000 << 5
MODE_META = 1034 << 5


class _Screen(pyte.Screen):
    """A pyte screen that also keeps an alternate screen, as xterm does."""

    ALTERNATE = (47, 1047, 1049)

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.saved_main = None

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and any(m in self.ALTERNATE for m in modes) and self.saved_main is None:
            self.saved_main = ({y: dict(line) for y, line in self.buffer.items()}, self.cursor.x, self.cursor.y)
            self.buffer.clear()
            self.dirty.update(range(self.lines))
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and any(m in self.ALTERNATE for m in modes) and self.saved_main is not None:
            lines, x, y = self.saved_main
            self.saved_main = None
            self.buffer.clear()
            for row, line in lines.items():
                self.buffer[row].update(line)
            self.cursor.x, self.cursor.y = x, y
            self.dirty.update(range(self.lines))
        super().reset_mode(*modes, **kwargs)

    def select_graphic_rendition(self, *attrs, **kwargs):
        """As pyte, except that 90-97 are the bright foregrounds as xterm shows
        them, not bold: a terminal with 16 colours needs no bold for them."""
        plain = []
        for attr in attrs:
            if 90 <= attr <= 97:
                if plain:  # an empty SGR would reset everything, as CSI m does
                    super().select_graphic_rendition(*plain, **kwargs)
                plain = []
                self.cursor.attrs = self.cursor.attrs._replace(fg="bright" + pyte.graphics.FG_ANSI[attr - 60])
            else:
                plain.append(attr)
        if plain or not attrs:
            super().select_graphic_rendition(*plain, **kwargs)

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_drawn = data[-1]

    def repeat_last(self, count=1, *args, **kwargs):
        """REP (CSI n b): the last drawn character again, as xterm does."""
        if getattr(self, "last_drawn", None):
            self.draw(self.last_drawn * max(count, 1))

    @property
    def on_alternate(self):
        return self.saved_main is not None


class _Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")


class Timeout(AssertionError):
    pass


class Session:
    def __init__(self, argv, term="xterm-256color", rows=25, cols=80, env=None, cwd=None,
                 lang="C.UTF-8", stdin_tty=True, job_control=False):
        self.rows, self.cols = rows, cols
        self.screen = _Screen(cols, rows)
        self.stream = _Stream(self.screen)
        if "UTF-8" not in lang.upper().replace("UTF8", "UTF-8"):
            self.stream.use_utf8 = False  # bytes as Latin-1, line drawing by charset switching
        self.raw = b""
        self.status = None
        environment = {k: v for k, v in os.environ.items() if not k.startswith("QUENDRIL")}
        environment.update({"TERM": term, "LANG": lang, "LC_ALL": lang, "QUENDRIL_SILENT": "1"})
        environment.pop("COLUMNS", None)
        environment.pop("LINES", None)
        environment.update(env or {})
        self.master, self.slave = os.openpty()
        self.resize(rows, cols, signal_child=False)
        attributes = termios.tcgetattr(self.slave)
        attributes[0] |= termios.ICRNL | termios.IXON
        attributes[1] |= termios.OPOST | termios.ONLCR
        attributes[3] |= termios.ECHO | termios.ICANON | termios.ISIG | termios.IEXTEN
        termios.tcsetattr(self.slave, termios.TCSANOW, attributes)
        self.modes_before = termios.tcgetattr(self.slave)
        # With job_control, the program runs as a shell's foreground job: in a
        # process group of its own below a session leader that waits for it,
        # so that a stop really stops it (a session leader's own group is
        # orphaned, and the kernel does not stop those). The leader stays
        # out of the way and ends as the program ended.
        self.target = None
        ready_read, ready_write = os.pipe() if job_control else (None, None)
        self.pid = os.fork()
        if self.pid == 0:  # the child: the pty becomes its controlling terminal
            try:
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                if job_control:
                    job = os.fork()
                    if job != 0:
                        os.setpgid(job, job)
                        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                        os.tcsetpgrp(self.slave, job)
                        os.write(ready_write, b"%d\n" % job)
                        _, status = os.waitpid(job, 0)
                        if os.WIFSIGNALED(status):
                            number = os.WTERMSIG(status)
                            signal.signal(number, signal.SIG_DFL)
                            os.kill(os.getpid(), number)
                        os._exit(os.waitstatus_to_exitcode(status) & 0xFF)
                    os.setpgid(0, 0)
                    while os.tcgetpgrp(self.slave) != os.getpid():
                        time.sleep(0.001)
                if stdin_tty:
                    os.dup2(self.slave, 0)
                else:
                    null = os.open(os.devnull, os.O_RDONLY)
                    os.dup2(null, 0)
                os.dup2(self.slave, 1)
                os.dup2(self.slave, 2)
                os.close(self.master)
                if cwd:
                    os.chdir(cwd)
                os.execve(argv[0], argv, environment)
            finally:
                os._exit(127)
        if job_control:
            os.close(ready_write)
            with os.fdopen(ready_read) as ready:
                self.target = int(ready.readline())

    # --- input ---
    def send(self, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        os.write(self.master, data)

    def key(self, *names, pause=0.05):
        """Sends keys by name (see KEYS) or as literal text, one at a time."""
        for name in names:
            self.send(KEYS.get(name, name))
            self.pump(pause)

    def mouse(self, row, col, button=None, release=False):
        """Sends one SGR mouse report: motion (no button), or a press/release."""
        if button is None:
            code, final = 35, "M"
        else:
            code, final = {"left": 0, "middle": 1, "right": 2}[button], ("m" if release else "M")
        self.send("\x1b[<%d;%d;%d%s" % (code, col, row, final))

    def click(self, row, col, button="left"):
        self.mouse(row, col, button)
        self.mouse(row, col, button, release=True)

    def signal(self, number):
        os.kill(self.target or self.pid, number)

    def resize(self, rows, cols, signal_child=True):
        """Changes the pty's size (the kernel sends SIGWINCH) and the screen's."""
        self.rows, self.cols = rows, cols
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.screen.resize(rows, cols)

    def resize_burst(self, sizes, every=0.0):
        """Changes the pty's size to each of `sizes` (rows, cols) in turn, a
        change each `every` seconds, as a window dragged larger does (the
        rhythm of the input, not a wait for the program), and the screen's to
        the last; returns the moment of each change."""
        moments = []
        for rows, cols in sizes:
            if moments and every > 0:
                time.sleep(max(0.0, moments[-1] + every - time.monotonic()))
            moments.append(time.monotonic())
            fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.rows, self.cols = sizes[-1]
        self.screen.resize(*sizes[-1])
        return moments

    # --- output ---
    def pump(self, seconds=0.0):
        """Reads what the program wrote for up to `seconds`; returns when idle."""
        deadline = time.monotonic() + seconds
        while self._read_once(max(0.0, deadline - time.monotonic())):
            pass

    def _read_once(self, timeout):
        """Takes in what the program wrote within `timeout`; False when it wrote
        nothing, or the terminal is closed on its side."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError as error:
            if error.errno == errno.EIO:
                return False
            raise
        if not data:
            return False
        self.raw += data
        self.stream.feed(data)
        return True

    def text(self):
        """The screen as lines of text."""
        return list(self.screen.display)

    def row(self, number):
        """Row `number` (1-based) as text, trailing blanks removed."""
        return self.screen.display[number - 1].rstrip()

    def cell(self, row, col):
        """The pyte character of a cell (1-based): .data, .fg, .bg, .reverse, .bold."""
        return self.screen.buffer[row - 1][col - 1]

    def contains(self, text):
        return any(text in line for line in self.screen.display)

    def wait_for(self, text, timeout=5.0):
        """Waits until `text` shows anywhere on the screen; raises Timeout."""
        deadline = time.monotonic() + timeout
        while not self.contains(text):
            if time.monotonic() > deadline:
                raise Timeout("%r never showed; screen:\n%s" % (text, "\n".join(self.text())))
            self.pump(0.05)
            if self.exited() and not self.contains(text):
                self.read_to_the_end()
                if not self.contains(text):
                    raise Timeout("program ended before %r showed; screen:\n%s" % (text, "\n".join(self.text())))

    def wait_stopped(self, timeout=5.0):
        """Waits until the program (started with job_control) is stopped; raises Timeout."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                with open("/proc/%d/stat" % self.target) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except OSError:
                state = "gone"
            if state == "T":
                return
            if state in ("gone", "Z") or self.exited():
                raise Timeout("program ended instead of stopping; screen:\n%s" % "\n".join(self.text()))
            if time.monotonic() > deadline:
                raise Timeout("program did not stop")
            self.pump(0.01)

    def wait_until(self, condition, what, timeout=10.0):
        """Reads the program's output until `condition()` holds; raises Timeout,
        naming `what` and showing the screen, when it still fails at the deadline."""
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise Timeout("%s never came; screen:\n%s" % (what, "\n".join(self.text())))
            if self.exited():
                self.read_to_the_end()
                if not condition():
                    raise Timeout("the program ended before %s; screen:\n%s" % (what, "\n".join(self.text())))
                return
            self.pump(0.05)

    def highlight(self):
        """The text under the highlight bar (black on light grey, or reverse
        video where the terminal has no colours) between the header box and
        the note line; empty when no bar shows."""
        for y in range(4, self.rows - 2):
            line = self.screen.buffer[y]
            cells = [line[x] for x in range(self.cols)
                     if line[x].reverse or (line[x].bg == "white" and line[x].fg == "black")]
            if cells:
                return "".join(cell.data for cell in cells).strip()
        return ""

    def wait_ready(self, item=None, timeout=10.0):
        """Waits until the menu has drawn its highlight bar, which it does
        last, once a window is open and listed: on `item` when given."""
        self.wait_until(lambda: self.highlight() != "" and (item is None or item in self.highlight()),
                        "the highlight bar" + (" on %r" % item if item else ""), timeout)

    def read_to_the_end(self, quiet=2.0):
        """After the end: takes the terminal's final modes, lets go of this
        side's hold on the terminal and reads everything the program wrote,
        until the terminal reports that no one holds it any more. Only when
        another process still holds it does `quiet` seconds without output end
        the reading."""
        if self.slave is not None:
            self.final_modes = termios.tcgetattr(self.slave)
            os.close(self.slave)
            self.slave = None
        while self._read_once(quiet):
            pass

    def exited(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.status = status
        return self.status is not None

    def wait_exit(self, timeout=5.0):
        """Waits for the end; returns the wait status (see os.waitstatus_to_exitcode)."""
        deadline = time.monotonic() + timeout
        while not self.exited():
            if time.monotonic() > deadline:
                raise Timeout("program did not end; screen:\n%s" % "\n".join(self.text()))
            self.pump(0.05)
        self.read_to_the_end()
        return self.status

    def exit_code(self, timeout=5.0):
        """The exit status, or minus the signal that ended the program."""
        return os.waitstatus_to_exitcode(self.wait_exit(timeout))

    # --- the terminal after the end ---
    def modes_after(self):
        return termios.tcgetattr(self.slave) if self.slave is not None else self.final_modes

    def restored_problems(self):
        """What the program left changed: modes, mouse reports, cursor, alternate screen."""
        problems = []
        before, after = self.modes_before, self.modes_after()
        for index, name in ((0, "iflag"), (1, "oflag"), (2, "cflag"), (3, "lflag")):
            if before[index] != after[index]:
                problems.append("%s %#o, was %#o" % (name, after[index], before[index]))
        if before[6] != after[6]:
            problems.append("control characters %r, were %r" % (after[6], before[6]))
        for mode, name in ((MODE_MOUSE_ANY, "1003"), (MODE_MOUSE_SGR, "1006"), (MODE_MOUSE_BUTTONS, "1000"),
                           (MODE_META, "meta 1034")):
            if mode in self.screen.mode:
                problems.append("mouse mode %s still on" % name)
        if self.screen.cursor.hidden:
            problems.append("cursor hidden")
        if self.screen.on_alternate:
            problems.append("still on the alternate screen")
        return problems

    def close(self):
        if not self.exited():
            # Hang up, as a closed terminal window does, so that the calling
            # script and the menu end on their own and remove their temporary
            # files; what still runs after a while is killed with its group.
            try:
                os.close(self.master)
            except OSError:
                pass
            self.master = None
            deadline = time.monotonic() + 3.0
            while not self.exited() and time.monotonic() < deadline:
                time.sleep(0.02)
            if not self.exited():
                for kill in (os.killpg, os.kill):
                    try:
                        kill(self.pid, signal.SIGKILL)
                    except (ProcessLookupError, PermissionError):
                        pass
                os.waitpid(self.pid, 0)
        for fd in (self.master, self.slave):
            try:
                if fd is not None:
                    os.close(fd)
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def exit_status(result):
    """The exit status of an end-to-end run from its unittest result: 1 when a
    test failed; every skip is named on standard error, and under CI a skip
    (or a run in which nothing ran) fails too; 77, CTest's skip, when nothing
    but skips ran; otherwise 0."""
    if not result.wasSuccessful():
        return 1
    for test, why in result.skipped:
        print("SKIPPED: %s: %s" % (test, why), file=sys.stderr)
    if not result.testsRun:
        print("SKIPPED: no test ran", file=sys.stderr)
    if (result.skipped or not result.testsRun) and os.environ.get("CI"):
        print("FAILED instead: CI must run every end-to-end test", file=sys.stderr)
        return 1
    if not result.testsRun or len(result.skipped) == result.testsRun:
        return 77
    return 0


def run_tests(namespace):
    """Runs a test script's tests: the first argument names the program under
    test, which becomes the script's BINARY (in `namespace`, its globals); the
    rest go to unittest. Exits with exit_status."""
    import unittest
    namespace["BINARY"] = os.path.abspath(sys.argv[1])
    program = unittest.main(module=namespace["__name__"], argv=[sys.argv[0]] + sys.argv[2:], exit=False)
    sys.exit(exit_status(program.result))

