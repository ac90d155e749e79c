#!/usr/bin/env python3
"""Measures the real binary in pseudo-terminals beside `dialog --menu` and
`whiptail --menu` in the same run, and prints each measure with the ratio of
quendril's figure to the best peer's (below 1.0: quendril is ahead).

    bench/screen_bench.py [path/to/quendril] [--runs N] [--idle SECONDS] [--quick]
                          [--no-big] [--markdown]

Measures, at 80 x 25 on xterm-256color, with a 10-item menu and with the
700-item set (20 menu files, 686 selections in 14 submenus, the most the
selection table holds):
  - start-up to the last byte of the first screen (median of --runs),
  - bytes written for one Down and for one PgDn key,
  - bytes written for the whole first screen, at 80 x 25 and at 300 x 100,
  - peak memory (VmHWM),
  - Escape at the root: the time from the key to the end of the process,
  - an idle period: CPU seconds and bytes written,
and, for quendril alone, a menu file of 1,000,000 lines (10 selections of
100,000 command lines): start-up, and the final Enter to the end of the
process (writing 100,000 lines to the batch file).

--quick runs everything once with a short idle period and a smaller big
file: CI uses it to prove the benchmark works, and checks no figure.
A peer that is not installed is left out, with a note.
"""
import argparse
import fcntl
import os
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

TERM = "xterm-256color"
QUIET = 0.25          # no byte for this long: the screen is complete
KEY_QUIET = 0.15
DEADLINE = 20.0
DOWN = b"\x1bOB"      # application cursor mode, as an xterm sends after keypad on
PGDN = b"\x1b[6~"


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


class Session:
    """One program in its own pseudo-terminal of rows x cols."""

    def __init__(self, argv, directory, rows, cols):
        env = dict(os.environ, TERM=TERM, LANG="C.UTF-8", LC_ALL="C.UTF-8", QUENDRIL_SILENT="1")
        env.pop("QUENDRIL_REPORT", None)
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

    def key(self, data):
        os.write(self.fd, data)
        return self.read_until_quiet(KEY_QUIET, deadline=5)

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


def start_bytes_at(argv, directory, rows, cols):
    session = Session(argv, directory, rows, cols)
    try:
        return len(session.read_until_quiet(QUIET))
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


def median_of(runs, key):
    values = [r[key] for r in runs if key in r]
    return statistics.median(values) if values else None


def measure(name, argv_for, directory, runs, idle):
    """Every figure of one subject: {measure: value}."""
    out = {}
    for count in (10, 700):
        argv = argv_for(count)
        results = [run_at_80x25(argv, directory, idle if (count == 700 and i == 0) else 0) for i in range(runs)]
        for key in ("start", "down", "pgdn", "peak", "escape", "start_bytes"):
            out["%s_%d" % (key, count)] = median_of(results, key)
        if count == 700:
            out["idle_cpu"] = median_of(results, "idle_cpu")
            out["idle_bytes"] = median_of(results, "idle_bytes")
    out["start_bytes_300x100"] = start_bytes_at(argv_for(700), directory, 100, 300)
    print("  measured %s" % name, file=sys.stderr, flush=True)
    return out


ROWS = [
    ("start-up to the last byte, 10 items", "start_10", "ms"),
    ("start-up to the last byte, 700 items", "start_700", "ms"),
    ("bytes for one Down, 10 items", "down_10", "B"),
    ("bytes for one Down, 700 items", "down_700", "B"),
    ("bytes for one PgDn, 10 items", "pgdn_10", "B"),
    ("bytes for one PgDn, 700 items", "pgdn_700", "B"),
    ("start-up bytes, 80 x 25", "start_bytes_700", "B"),
    ("start-up bytes, 300 x 100", "start_bytes_300x100", "B"),
    ("peak memory (VmHWM), 10 items", "peak_10", "kB"),
    ("peak memory (VmHWM), 700 items", "peak_700", "kB"),
    ("Escape at the root to exit", "escape_700", "ms"),
    ("idle: CPU seconds", "idle_cpu", "s"),
    ("idle: bytes", "idle_bytes", "B"),
]


def shown(value, unit):
    if value is None:
        return "-"
    if unit == "ms":
        return "%.2f ms" % (value * 1000)
    if unit == "s":
        return "%.3f" % value
    return "{:,}".format(int(value)) + ("" if unit == "B" else " " + unit)


def ratio(ours, peers):
    known = [p for p in peers if p is not None]
    if ours is None or not known:
        return "-"
    best = min(known)
    if best == 0:
        return "=" if ours == 0 else "inf"
    return "%.2f" % (ours / best)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/quendril")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--idle", type=float, default=5.0)
    parser.add_argument("--quick", action="store_true", help="one run, short idle, small big file (CI)")
    parser.add_argument("--no-big", action="store_true", help="leave out the 1,000,000-line menu file")
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    if args.quick:
        args.runs, args.idle = 1, 0.5
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        print("screen_bench: no program at %s" % binary, file=sys.stderr)
        return 2

    subjects = []
    with tempfile.TemporaryDirectory() as directory:
        names = {10: write_menus_10(directory), 700: write_menus_700(directory)}
        subjects.append(("quendril", measure("quendril", lambda n: [binary] + names[n], directory,
                                             args.runs, args.idle)))
        for peer in ("dialog", "whiptail"):
            path = shutil.which(peer)
            if path is None:
                print("screen_bench: %s is not installed; left out (scripts/install-deps bench)" % peer,
                      file=sys.stderr)
                continue
            subjects.append(("%s --menu" % peer, measure(peer, lambda n, p=path: peer_argv(p, n), directory,
                                                         args.runs, args.idle)))
        big = None
        if not args.no_big:
            selections, lines = (10, 10000) if args.quick else (10, 100000)
            write_big_menus(directory, selections, lines)
            trials = [run_big(binary, directory) for _ in range(args.runs)]
            big = (selections * lines, lines, statistics.median(t[0] for t in trials),
                   statistics.median(t[1] for t in trials))

    names_row = [name for name, _ in subjects]
    header = ["measure"] + names_row + ["quendril / best"]
    lines = []
    for label, key, unit in ROWS:
        values = [figures.get(key) for _, figures in subjects]
        label_shown = label.replace("idle", "idle %g s" % args.idle) if label.startswith("idle") else label
        lines.append([label_shown] + [shown(v, unit) for v in values] + [ratio(values[0], values[1:])])
    print(("| " + " | ".join(header) + " |") if args.markdown else "  ".join("%-22s" % h for h in header))
    if args.markdown:
        print("|---" * len(header) + "|")
    for line in lines:
        if args.markdown:
            print("| " + " | ".join(line) + " |")
        else:
            print("%-40s" % line[0] + "".join("%16s" % cell for cell in line[1:]))
    print("runs: %d (medians), %s, pseudo-terminal" % (args.runs, TERM))
    if big is not None:
        total, written, start, enter = big
        print("menu file of {:,} lines: start-up {:.2f} ms; final Enter to the end "
              "(writes {:,} lines) {:.2f} ms".format(total, start * 1000, written, enter * 1000))
    return 0


if __name__ == "__main__":
    sys.exit(main())
