#!/usr/bin/python3
"""Measures the real binary in pseudo-terminals beside `dialog --menu` and
`whiptail --menu` in the same run, the subjects taking turns in each round,
and prints each measure's median with the least and the most of the rounds,
and the ratio of quendril's figure to the best peer's (below 1.0: quendril
is ahead).

    bench/screen_bench.py [path/to/quendril] [--runs N] [--idle SECONDS] [--quick]
                          [--no-big] [--markdown]

Measures, at 80 x 25 on xterm-256color, with a 10-item menu and with the
700-item set (20 menu files, 686 selections in 14 submenus, the most the
selection table holds):
  - start-up to the last byte of the first screen, at 80 x 25 and at 300 x 100,
  - bytes written for one Down and for one PgDn key,
  - bytes written for the whole first screen, at 80 x 25 and at 300 x 100,
  - peak memory (VmHWM), at 80 x 25 and at 300 x 100 (10 items), read in
    rounds that start after a sync (a binary whose pages are not yet written
    back reads lower),
  - Escape at the root: the time from the key to the end of the process,
  - an idle period: CPU seconds and bytes written,
  - one resize of the first screen (700 items) from 80 x 25 to 100 x 30: the
    bytes from the new size until the screen is drawn again and quiet, and
    the repaints that took (clears of the whole screen, or every row written
    over without one),
and, for quendril alone, the bytes of one clock tick (the minute changing,
the clock started 1.5 s before it through libfaketime; without libfaketime,
the full run waits once for the wall clock's next minute), and a menu file
of 1,000,000 lines (10 selections of 100,000 command lines): start-up, and
the final Enter to the end of the process (writing 100,000 lines to the batch
file).

Two floors take the start-up at 80 x 25 and its peak memory in the same
rounds: programs that write one byte to the terminal and wait for a key,
compiled at run time with the system compiler, one in C (`cc -O2`) and one
in C++ with the C++ runtime linked in (`c++ -O2 -static-libstdc++
-static-libgcc`, as quendril is). Below the table: quendril's start-up as a
multiple of the C++ floor's, its peak memory beside the C floor's, and the
goals (each met or NOT met; none fails the run).

--quick runs everything once with a short idle period and a smaller big
file: CI uses it to prove the benchmark works, and checks no figure.
A peer that is not installed is left out, with a note. The emulated
terminal is the end-to-end tests' (python3-pyte, in Debian's python3).
"""
import argparse
import collections
import fcntl
import glob
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "e2e"))
try:
    # The end-to-end tests' emulated xterm: REP and the alternate screen as xterm has them.
    from pty_driver import _Screen, _Stream  # noqa: E402
except ImportError as missing:
    sys.exit("screen_bench: %s (Debian's python3 with python3-pyte: scripts/install-deps bench)" % missing)

TERM = "xterm-256color"
QUIET = 0.25          # no byte for this long: the screen is complete
KEY_QUIET = 0.15
DEADLINE = 20.0
DOWN = b"\x1bOB"      # application cursor mode, as an xterm sends after keypad on
PGDN = b"\x1b[6~"
RESIZED = (30, 100)   # rows, columns after the resize from 80 x 25
RESIZE_QUIET = 0.5    # after a repaint: long enough for a second one that a burst of signals brings
RESIZE_DEADLINE = 10.0
CLOCK_ROW = 2
# A Monday, 1.5 s before 10:41 turns to 10:42: one digit changes, as in
# nine minutes of ten.
FAKE_START = "@2026-01-05 10:41:58.5"
TICK_LEAD = 1.5
LARGE = (100, 300)    # rows, columns of the large terminal
# The goals printed below the table (none fails the run).
FLOOR_GOAL = {10: 1.5, 700: 2.0}  # items: start-up at 80 x 25 at most this times the C++ floor's
# Peak memory with 10 items: the terminal's size, the measure, at most these kB (1 MB = 1,000 kB).
PEAK_GOALS = [("80 x 25", "peak_10", 2000), ("300 x 100", "peak_300x100_10", 3000)]

# The floors: one byte to the terminal, then a wait for a key (Enter), as a
# menu waits, so that the peak memory can be read while the process lives.
FLOOR_C = r"""#include <unistd.h>
int main(void) {
  char key;
  if (write(1, "x", 1) != 1) return 1;
  return read(0, &key, 1) < 0;
}
"""
# A string of run-time length, so that the C++ runtime's code is called and
# linked in, not folded away by the compiler.
FLOOR_CXX = r"""#include <string>
#include <unistd.h>
int main(int, char** argv) {
  std::string name(argv[0]);
  char key;
  if (write(1, name.data(), 1) != 1) return 1;
  return read(0, &key, 1) < 0;
}
"""


def write_big_menus(directory, selections, lines_each):
    with open(os.path.join(directory, "BIG.MNU"), "w") as f:
        for s in range(selections):
            f.write("*\\Selection %02d\n" % s)
            block = "".join("echo selection %d line %d\n" % (s, n) for n in range(lines_each))
            f.write(block)
    return ["BIG.MNU"]


def write_menus_700(directory):
    """20 files, 686 selections spread over 14 submenus of 49 each."""
    names = []
    selections = [(m, s) for m in range(14) for s in range(49)]
    per_file = [selections[i::20] for i in range(20)]
    for index, chunk in enumerate(per_file):
        name = "BENCH%02d.MNU" % index
        names.append(name)
        with open(os.path.join(directory, name), "w") as f:
            for menu, item in chunk:
                f.write("*\\Submenu %02d\\Selection %02d-%02d\n" % (menu, menu, item))
                f.write("*NOT=Runs selection %d of submenu %d\n" % (item, menu))
                f.write("echo %d %d\n" % (menu, item))
    return names


def write_menus_10(directory):
    with open(os.path.join(directory, "TEN.MNU"), "w") as f:
        for item in range(10):
            f.write("*\\Selection %02d\n" % item)
            f.write("*NOT=Runs selection %d\n" % item)
            f.write("echo %d\n" % item)
    return ["TEN.MNU"]


def peer_items(count):
    if count == 10:
        return [("S%02d" % i, "Selection %02d" % i) for i in range(10)]
    items = [("M%02d" % m, "Submenu %02d" % m) for m in range(14)]
    items += [("S%02d-%02d" % (m, i), "Selection %02d-%02d" % (m, i)) for m in range(14) for i in range(49)]
    return items  # 14 + 686 = 700


def peer_argv(program, count):
    argv = [program, "--menu", "Choose", "20", "70", "12"]
    for tag, item in peer_items(count):
        argv += [tag, item]
    return argv


def compile_floors(directory):
    """Compiles the two floors into `directory` with the system compiler and
    returns [(name, path)]; ends the run when a compiler is missing or fails,
    or when the C++ floor holds no code of the C++ runtime."""
    floors = [("C floor", "floor_c", ".c", FLOOR_C, ["cc", "-O2"]),
              ("C++ floor", "floor_cxx", ".cpp", FLOOR_CXX,
               ["c++", "-O2", "-static-libstdc++", "-static-libgcc"])]
    out = []
    for name, stem, suffix, source, command in floors:
        program = os.path.join(directory, stem)
        source_path = program + suffix
        with open(source_path, "w") as f:
            f.write(source)
        if shutil.which(command[0]) is None:
            sys.exit("screen_bench: no %s for the %s (scripts/install-deps build)" % (command[0], name))
        built = subprocess.run(command + ["-o", program, source_path], capture_output=True, text=True)
        if built.returncode != 0:
            sys.exit("screen_bench: %s failed on the %s:\n%s" % (command[0], name, built.stderr))
        out.append((name, program))
    with open(out[1][1], "rb") as f:
        image = f.read()
    if b"basic_string" not in image or b"libstdc++.so" in image:
        sys.exit("screen_bench: the C++ floor does not hold the C++ runtime linked in")
    return out


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_memory_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class RepaintScreen(_Screen):
    """An emulated terminal of rows x cols that counts the repaints since
    start_counting(): clears of the whole screen (clears with nothing written
    between them are one), or, for a program that repaints without clearing,
    rewrites of all the rows that the screen had when counting started."""

    def __init__(self, rows, cols):
        super().__init__(cols, rows)
        self.stream = _Stream(self)
        self.start_counting()

    def start_counting(self):
        """From here on counts repaints anew."""
        self.repaints = 0
        self.whole = self.lines      # the rows a rewrite without a clear covers
        self.cleared = False         # the program clears to repaint: rows written are its drawing
        self.written = False         # something was written since the last clear
        self.rows_written = set()    # since the last rewrite, for a program that does not clear

    def feed(self, data):
        """Shows what a program wrote."""
        self.stream.feed(data)

    def row_text(self, row):
        """Row `row` (1-based) as text."""
        return self.display[row - 1]

    def _wrote_rows(self, first, last):
        self.written = True
        if self.cleared:
            return
        self.rows_written.update(range(first, last + 1))
        if len(self.rows_written) >= self.whole:
            self.repaints += 1
            self.rows_written = set()

    def draw(self, data):
        first = self.cursor.y
        super().draw(data)
        if data:
            self._wrote_rows(first, self.cursor.y)

    def erase_in_line(self, how=0, private=False):
        super().erase_in_line(how, private)
        self._wrote_rows(self.cursor.y, self.cursor.y)

    def erase_characters(self, count=None):
        super().erase_characters(count)
        self._wrote_rows(self.cursor.y, self.cursor.y)

    def insert_characters(self, count=None):
        super().insert_characters(count)
        self._wrote_rows(self.cursor.y, self.cursor.y)

    def delete_characters(self, count=None):
        super().delete_characters(count)
        self._wrote_rows(self.cursor.y, self.cursor.y)

    def insert_lines(self, count=None):
        super().insert_lines(count)
        self._wrote_rows(self.cursor.y, self.lines - 1)

    def delete_lines(self, count=None):
        super().delete_lines(count)
        self._wrote_rows(self.cursor.y, self.lines - 1)

    def erase_in_display(self, how=0, *args, **kwargs):
        at_home = (self.cursor.y, self.cursor.x) == (0, 0)
        written = self.written  # before the erase of the cursor's own row
        super().erase_in_display(how, *args, **kwargs)
        if how in (2, 3) or (how == 0 and at_home):
            if written or not self.cleared:
                self.repaints += 1
            self.cleared = True
            self.written = False


class Session:
    """One program in its own pseudo-terminal of rows x cols."""

    def __init__(self, argv, directory, rows, cols, env_extra=None):
        env = dict(os.environ, TERM=TERM, LANG="C.UTF-8", LC_ALL="C.UTF-8", QUENDRIL_SILENT="1")
        env.pop("QUENDRIL_REPORT", None)
        env.update(env_extra or {})
        program = shutil.which(argv[0]) or argv[0]
        self.fd, slave = os.openpty()
        # The size is there before the program starts, as in a terminal window.
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        slave_path = os.ttyname(slave)
        # posix_spawn, not a fork of this interpreter: the program starts in a
        # fraction of a millisecond and about as fast each time, so that the
        # floor under every subject's start-up is low and steady. In its new
        # session the terminal it opens becomes its controlling terminal.
        here = os.getcwd()
        os.chdir(directory)
        try:
            self.started = time.monotonic()
            self.pid = os.posix_spawn(program, argv, env, setsid=True, file_actions=[
                (os.POSIX_SPAWN_OPEN, 0, slave_path, os.O_RDWR, 0),
                (os.POSIX_SPAWN_DUP2, 0, 1),
                (os.POSIX_SPAWN_DUP2, 0, 2),
            ])
        finally:
            os.chdir(here)
            os.close(slave)
        self.last_byte = None
        self.closed = False
        self.status = None

    def _read(self, timeout):
        """One read of what is there within `timeout`; the bytes, or None at the end."""
        if self.closed:
            return None
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return b""
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            self.closed = True
            return None
        self.last_byte = time.monotonic()
        return chunk

    def read_until_quiet(self, quiet, deadline=DEADLINE):
        """Reads until no byte came for `quiet` seconds after the first one."""
        got = bytearray()
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            chunk = self._read(quiet if got else end - time.monotonic())
            if chunk is None:
                break
            if not chunk:
                if got:
                    break
                continue
            got += chunk
        return bytes(got)

    def read_for(self, seconds):
        got = bytearray()
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                break
            chunk = self._read(left)
            if chunk is None:
                break
            got += chunk
        return bytes(got)

    def read_until_repainted(self, screen, quiet, deadline):
        """Feeds what comes into `screen` until no byte came for `quiet`
        seconds after its first repaint, or `deadline` seconds have passed."""
        got = bytearray()
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            chunk = self._read(quiet if screen.repaints else end - time.monotonic())
            if chunk is None:
                break
            if not chunk:
                if screen.repaints:
                    break
                continue
            got += chunk
            screen.feed(chunk)
        return bytes(got)

    def key(self, data):
        os.write(self.fd, data)
        return self.read_until_quiet(KEY_QUIET, deadline=5)

    def resize(self, rows, cols):
        """Gives the terminal a new size; the kernel sends the program SIGWINCH."""
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def time_to_exit(self, data, deadline=DEADLINE):
        """Sends `data` and returns the seconds until the process has ended."""
        sent = time.monotonic()
        os.write(self.fd, data)
        end = sent + deadline
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                return time.monotonic() - sent
            self._read(0.0005)
        raise RuntimeError("the program did not end within %.0f s of the key" % deadline)

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.fd)


def run_at_80x25(argv, directory, idle):
    session = Session(argv, directory, 25, 80)
    try:
        first = session.read_until_quiet(QUIET)
        if not first:
            raise RuntimeError("%s wrote nothing" % argv[0])
        figures = {"start": session.last_byte - session.started, "start_bytes": len(first)}
        figures["down"] = len(session.key(DOWN))
        figures["pgdn"] = len(session.key(PGDN))
        if idle:
            before = cpu_seconds(session.pid)
            figures["idle_bytes"] = len(session.read_for(idle))
            figures["idle_cpu"] = cpu_seconds(session.pid) - before
        figures["peak"] = peak_memory_kib(session.pid)
        session.key(b"\x1b[5~")  # PgUp: back to the first item before leaving
        figures["escape"] = session.time_to_exit(b"\x1b")
        return figures
    finally:
        session.close()


def run_resize(argv, directory):
    """Bytes and repaints from resizing the first screen from 80 x 25 to
    RESIZED: from the new size (the kernel's SIGWINCH) until the subject has
    repainted and then written nothing for RESIZE_QUIET."""
    session = Session(argv, directory, 25, 80)
    try:
        screen = RepaintScreen(25, 80)
        first = session.read_until_quiet(QUIET)
        if not first:
            raise RuntimeError("%s wrote nothing" % argv[0])
        screen.feed(first)
        rows, cols = RESIZED
        screen.start_counting()
        screen.resize(rows, cols)
        session.resize(rows, cols)
        drawn = session.read_until_repainted(screen, RESIZE_QUIET, RESIZE_DEADLINE)
        return {"resize_bytes": len(drawn), "resize_repaints": screen.repaints}
    finally:
        session.close()


def fake_clock():
    """The environment that starts a program's clock at FAKE_START through
    libfaketime (its monotonic clock stays true), or None without libfaketime."""
    for library in sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1")):
        return {"LD_PRELOAD": library, "FAKETIME": FAKE_START, "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
    return None


def wait_for_minute_edge(lead):
    """Sleeps until `lead` seconds before the wall clock's next minute."""
    left = 60 - time.time() % 60
    if left < lead + 0.5:
        left += 60
    time.sleep(left - lead)


def run_tick(argv, directory, clock_env):
    """Bytes written when the clock's minute changes, the program started
    TICK_LEAD seconds before it (by `clock_env`, or by waiting for the wall
    clock when that is None): from the first screen's end until the clock's
    row shows the new minute and the output is quiet."""
    if clock_env is None:
        wait_for_minute_edge(TICK_LEAD)
    session = Session(argv, directory, 25, 80, clock_env)
    try:
        screen = RepaintScreen(25, 80)
        screen.feed(session.read_until_quiet(QUIET))
        before = screen.row_text(CLOCK_ROW)
        tick = session.read_until_quiet(KEY_QUIET, deadline=TICK_LEAD + DEADLINE)
        screen.feed(tick)
        if screen.row_text(CLOCK_ROW) == before:
            raise RuntimeError("the clock did not change within %.0f s of the first screen: %r"
                               % (TICK_LEAD + DEADLINE, before.strip()))
        return len(tick)
    finally:
        session.close()


def run_first_screen(argv, directory, rows, cols):
    """Start-up to the last byte, the bytes and the peak memory of the first
    screen in a terminal of rows x cols."""
    session = Session(argv, directory, rows, cols)
    try:
        first = session.read_until_quiet(QUIET)
        if not first:
            raise RuntimeError("%s wrote nothing" % argv[0])
        return {"start": session.last_byte - session.started, "start_bytes": len(first),
                "peak": peak_memory_kib(session.pid)}
    finally:
        session.close()


def run_floor(argv, directory):
    """Start-up to the last byte and peak memory of a floor at 80 x 25: its
    memory is read while it waits for the key that ends it."""
    session = Session(argv, directory, 25, 80)
    try:
        if not session.read_until_quiet(QUIET):
            raise RuntimeError("%s wrote nothing" % argv[0])
        figures = {"start": session.last_byte - session.started, "peak": peak_memory_kib(session.pid)}
        session.time_to_exit(b"\r")
        return figures
    finally:
        session.close()


def run_big(binary, directory):
    session = Session([binary, "BIG.MNU"], directory, 25, 80)
    try:
        session.read_until_quiet(QUIET)
        start = session.last_byte - session.started
        enter = session.time_to_exit(b"\r")
        return start, enter
    finally:
        session.close()


Subject = collections.namedtuple("Subject", "name argv_for kind")  # kind: "ours", "peer" or "floor"


def measure(subjects, directory, runs, idle, clock_env, tick_rounds):
    """Every figure of every subject in every round, {name: {measure: [value
    of each round]}}. Each measure takes the subjects in turn, quendril, the
    peers, the floors, before the next measure does (A B C, A B C), so that a
    change in the machine's load falls on all of them alike. The floors take
    the start-up at 80 x 25 and its peak memory; the clock tick is quendril's
    (the first subject) alone, in the first `tick_rounds` rounds."""
    samples = {subject.name: collections.defaultdict(list) for subject in subjects}
    menus = [subject for subject in subjects if subject.kind != "floor"]

    def take(subject, figures, suffix):
        for key, value in figures.items():
            samples[subject.name][key + suffix].append(value)

    for i in range(runs):
        # A binary whose pages are not yet written back (a fresh build, the
        # floors just compiled) reads up to 150 kB lower in VmHWM.
        os.sync()
        for count in (10, 700):
            for subject in subjects:
                argv = subject.argv_for(count)
                if subject.kind == "floor":
                    figures = run_floor(argv, directory)
                else:
                    idle_now = idle if (count == 700 and i == 0) else 0
                    figures = run_at_80x25(argv, directory, idle_now)
                take(subject, figures, "_%d" % count)
        rows, cols = LARGE
        for count in (10, 700):
            for subject in menus:
                figures = run_first_screen(subject.argv_for(count), directory, rows, cols)
                take(subject, figures, "_%dx%d_%d" % (cols, rows, count))
        for subject in menus:
            resize = run_resize(subject.argv_for(700), directory)
            if not resize["resize_repaints"]:
                # Ours must lay the screen out again; a peer that does not is shown so.
                message = "%s did not draw its screen again within %.0f s of a resize" % (
                    subject.name, RESIZE_DEADLINE)
                if subject.kind == "ours":
                    raise RuntimeError(message)
                print("screen_bench: " + message, file=sys.stderr)
            take(subject, resize, "")
        if i < tick_rounds:
            tick = run_tick(subjects[0].argv_for(10), directory, clock_env)
            samples[subjects[0].name]["tick_bytes"].append(tick)
        print("  round %d of %d" % (i + 1, runs), file=sys.stderr, flush=True)
    return samples


ROWS = [
    ("start-up to the last byte, 10 items", "start_10", "ms"),
    ("start-up to the last byte, 700 items", "start_700", "ms"),
    ("start-up to the last byte, 300 x 100, 10 items", "start_300x100_10", "ms"),
    ("start-up to the last byte, 300 x 100, 700 items", "start_300x100_700", "ms"),
    ("bytes for one Down, 10 items", "down_10", "B"),
    ("bytes for one Down, 700 items", "down_700", "B"),
    ("bytes for one PgDn, 10 items", "pgdn_10", "B"),
    ("bytes for one PgDn, 700 items", "pgdn_700", "B"),
    ("start-up bytes, 80 x 25", "start_bytes_700", "B"),
    ("start-up bytes, 300 x 100", "start_bytes_300x100_700", "B"),
    ("peak memory (VmHWM), 10 items", "peak_10", "kB"),
    ("peak memory (VmHWM), 700 items", "peak_700", "kB"),
    ("peak memory (VmHWM), 300 x 100, 10 items", "peak_300x100_10", "kB"),
    ("Escape at the root to exit", "escape_700", "ms"),
    ("idle: CPU seconds", "idle_cpu_700", "s"),
    ("idle: bytes", "idle_bytes_700", "B"),
    ("bytes for one resize, 80 x 25 to 100 x 30", "resize_bytes", "B"),
    ("repaints for that resize (most in a round)", "resize_repaints", ""),
    ("bytes for one clock tick (a minute)", "tick_bytes", "B"),
]
NOT_COMPARED = {"resize_repaints"}  # a count to read, not a cost to lower
MOST = {"resize_repaints"}          # the most of any round, not the median


def number(value, unit):
    """`value` as the table writes it, without its unit."""
    if unit == "ms":
        return "%.2f" % (value * 1000)
    if unit == "s":
        return "%.3f" % value
    return "{:,}".format(int(value))


def shown(value, unit):
    """`value` as the table writes it, with its unit where that is not bytes or a count."""
    if value is None:
        return "-"
    return number(value, unit) + (" " + unit if unit in ("ms", "kB") else "")


def shown_with_spread(values, unit):
    """The median of the rounds' `values` with the least and the most beside
    it, as in "4.31 ms (4.10-4.80)"; "-" without any."""
    if not values:
        return "-"
    return "%s (%s-%s)" % (shown(statistics.median(values), unit), number(min(values), unit),
                           number(max(values), unit))


def ratio(ours, peers):
    known = [p for p in peers if p is not None]
    if ours is None or not known:
        return "-"
    best = min(known)
    if best == 0:
        return "=" if ours == 0 else "inf"
    return "%.2f" % (ours / best)


def goal_line(what, ours, bound, unit, strict=False, note=""):
    """Whether quendril's figure `ours` is at most `bound` (below it when
    `strict`); a goal to read, which fails no run."""
    if ours is None or bound is None:
        return "goal: %s: not measured" % what
    met = ours < bound if strict else ours <= bound
    return "goal: %s: %s (%s against %s%s)" % (
        what, "met" if met else "NOT met", shown(ours, unit), shown(bound, unit), note)


def print_table(header, lines, markdown):
    """The table, in Markdown or in columns as wide as their widest cell."""
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|---" * len(header) + "|")
        for line in lines:
            print("| " + " | ".join(line) + " |")
        return
    widths = [max(len(line[c]) for line in [header] + lines) for c in range(len(header))]
    for line in [header] + lines:
        print("  ".join(cell.ljust(widths[0]) if c == 0 else cell.rjust(widths[c])
                        for c, cell in enumerate(line)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/quendril")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--idle", type=float, default=5.0)
    parser.add_argument("--quick", action="store_true", help="one run, short idle, small big file (CI)")
    parser.add_argument("--no-big", action="store_true", help="leave out the 1,000,000-line menu file")
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    if args.quick:
        args.runs, args.idle = 1, 0.5
    clock_env = fake_clock()
    if clock_env is not None:
        tick_rounds = args.runs
    else:
        # The wall clock's next minute is waited for once, in the full run only.
        tick_rounds = 0 if args.quick else 1
        how = "left out" if args.quick else "measured once, at the wall clock's next minute"
        print("screen_bench: libfaketime is not installed (scripts/install-deps bench); "
              "the clock tick is " + how, file=sys.stderr)
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        print("screen_bench: no program at %s" % binary, file=sys.stderr)
        return 2

    with tempfile.TemporaryDirectory() as directory:
        names = {10: write_menus_10(directory), 700: write_menus_700(directory)}
        subjects = [Subject("quendril", lambda n: [binary] + names[n], "ours")]
        for peer in ("dialog", "whiptail"):
            path = shutil.which(peer)
            if path is None:
                print("screen_bench: %s is not installed; left out (scripts/install-deps bench)" % peer,
                      file=sys.stderr)
                continue
            subjects.append(Subject("%s --menu" % peer, lambda n, p=path: peer_argv(p, n), "peer"))
        floor_directory = os.path.join(directory, "floors")
        os.mkdir(floor_directory)
        for name, path in compile_floors(floor_directory):
            subjects.append(Subject(name, lambda n, p=path: [p], "floor"))
        samples = measure(subjects, directory, args.runs, args.idle, clock_env, tick_rounds)
        big = None
        if not args.no_big:
            selections, lines = (10, 10000) if args.quick else (10, 100000)
            write_big_menus(directory, selections, lines)
            trials = [run_big(binary, directory) for _ in range(args.runs)]
            big = (selections * lines, lines, [t[0] for t in trials], [t[1] for t in trials])

    ours = subjects[0]
    peers = [subject for subject in subjects if subject.kind == "peer"]
    c_floor, cxx_floor = [subject for subject in subjects if subject.kind == "floor"]

    def figure(subject, key):
        values = samples[subject.name].get(key) if subject else None
        return statistics.median(values) if values else None

    def best_peer(key):
        known = [figure(peer, key) for peer in peers if figure(peer, key) is not None]
        return min(known) if known else None

    def cell(subject, key, unit):
        values = samples[subject.name].get(key)
        if key in MOST:
            return shown(max(values) if values else None, unit)
        return shown_with_spread(values, unit)

    # The floors after the ratio, which compares quendril with the peers only.
    header = (["measure"] + [s.name for s in [ours] + peers] + ["quendril / best"]
              + [c_floor.name, cxx_floor.name])
    lines = []
    for label, key, unit in ROWS:
        label_shown = label.replace("idle", "idle %g s" % args.idle) if label.startswith("idle") else label
        compared = "-" if key in NOT_COMPARED else ratio(figure(ours, key), [figure(p, key) for p in peers])
        lines.append([label_shown] + [cell(s, key, unit) for s in [ours] + peers] + [compared]
                     + [cell(s, key, unit) for s in (c_floor, cxx_floor)])
    print_table(header, lines, args.markdown)
    print("runs: %d (medians, the least and the most of the rounds in brackets), %s, pseudo-terminal"
          % (args.runs, TERM))

    for count in (10, 700):
        key = "start_%d" % count
        start, floor = figure(ours, key), figure(cxx_floor, key)
        # Each round's own multiple too: the floor runs in the same round,
        # moments after quendril, so the machine's load moves both alike.
        multiples = [a / b for a, b in zip(samples[ours.name][key], samples[cxx_floor.name][key]) if b > 0]
        print("floor: start-up, %d items: quendril %.2f x the C++ floor (%s against %s; "
              "round by round %.2f x, %.2f-%.2f)"
              % (count, start / floor, shown(start, "ms"), shown(floor, "ms"), statistics.median(multiples),
                 min(multiples), max(multiples)))
    for count in (10, 700):
        peak, floor = figure(ours, "peak_%d" % count), figure(c_floor, "peak_%d" % count)
        print("floor: peak memory, %d items: quendril %s beside the C floor's %s (%s more)"
              % (count, shown(peak, "kB"), shown(floor, "kB"), shown(peak - floor, "kB")))

    for count in (10, 700):
        key = "start_300x100_%d" % count
        print(goal_line("start-up at 300 x 100, %d items, quendril < best peer" % count,
                        figure(ours, key), best_peer(key), "ms", strict=True))
    whiptail = next((peer for peer in peers if peer.name.startswith("whiptail")), None)
    key = "start_bytes_300x100_700"
    print(goal_line("start-up bytes at 300 x 100, quendril <= whiptail --menu",
                    figure(ours, key), figure(whiptail, key), "B"))
    for count in (10, 700):
        times, floor = FLOOR_GOAL[count], figure(cxx_floor, "start_%d" % count)
        print(goal_line("start-up at 80 x 25, %d items, quendril <= %g x the C++ floor" % (count, times),
                        figure(ours, "start_%d" % count), floor * times, "ms",
                        note=", %g x %s" % (times, shown(floor, "ms"))))
    for size, key, bound in PEAK_GOALS:
        print(goal_line("peak memory at %s, 10 items, quendril <= %.1f MB" % (size, bound / 1000),
                        figure(ours, key), bound, "kB"))
    print(goal_line("bytes for one resize, quendril <= best peer",
                    figure(ours, "resize_bytes"), best_peer("resize_bytes"), "B"))
    if big is not None:
        total, written, starts, enters = big
        print("menu file of {:,} lines: start-up {}; final Enter to the end (writes {:,} lines) {}".format(
            total, shown_with_spread(starts, "ms"), written, shown_with_spread(enters, "ms")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
