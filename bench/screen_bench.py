#!/usr/bin/env python3
"""Measures the real binary in a pseudo-terminal on menu files that fill the
selection table (686 selections in 14 submenus, 20 files): time to the drawn
root window, bytes written for one Down and one PgDn key, CPU seconds and
bytes written over an idle period, and peak memory.

    bench/screen_bench.py [path/to/quendril] [--idle SECONDS] [--dialog]

With --dialog it measures `dialog --menu` on the same 700 items in the same
run, side by side (Debian's dialog package must be installed).
"""
import argparse
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import tempfile
import termios
import time

ROWS, COLS = 25, 80
FRAME_CORNER = "╒".encode()  # top-left corner of a menu window


def write_menus(directory):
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


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def peak_memory_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class Session:
    def __init__(self, argv, directory):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(directory)
            env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                       QUENDRIL_SILENT="1")
            os.execvpe(argv[0], argv, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.output = bytearray()

    def read_for(self, seconds):
        """Reads what the program writes for `seconds`; returns the bytes."""
        got = bytearray()
        self.last_byte = getattr(self, "last_byte", None)
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                got += chunk
                self.last_byte = time.monotonic()
        self.output += got
        return bytes(got)

    def read_until(self, marker, timeout):
        start = time.monotonic()
        while time.monotonic() - start < timeout:
            self.read_for(0.005)
            if marker in self.output:
                return time.monotonic() - start
        raise RuntimeError("timed out waiting for %r" % marker)

    def key(self, data, settle=0.3):
        os.write(self.fd, data)
        return self.read_for(settle)


def measure(argv, directory, marker, idle_seconds):
    started = time.monotonic()
    session = Session(argv, directory)
    session.read_until(marker, 10)
    session.read_for(0.3)  # the rest of the first screen, then quiet
    figures = {"start": session.last_byte - started, "peak": peak_memory_kib(session.pid)}
    figures["down"] = len(session.key(b"\x1bOB"))  # application cursor mode, as an xterm sends after keypad on
    figures["pgdn"] = len(session.key(b"\x1b[6~"))
    cpu_before = cpu_seconds(session.pid)
    figures["idle_bytes"] = len(session.read_for(idle_seconds))
    figures["idle_cpu"] = cpu_seconds(session.pid) - cpu_before
    figures["alive"] = os.waitpid(session.pid, os.WNOHANG)[0] == 0
    if figures["alive"]:
        figures["peak"] = max(figures["peak"], peak_memory_kib(session.pid))
    if figures["alive"]:
        os.kill(session.pid, signal.SIGTERM)
        os.waitpid(session.pid, 0)
    return figures


def dialog_argv():
    argv = ["dialog", "--menu", "Choose", "20", "70", "12"]
    for menu in range(14):
        argv += ["M%02d" % menu, "Submenu %02d" % menu]
    for menu in range(14):
        for item in range(49):
            argv += ["S%02d-%02d" % (menu, item), "Selection %02d-%02d" % (menu, item)]
    return argv  # 14 + 686 = 700 items


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/quendril")
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--dialog", action="store_true")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    subjects = []
    with tempfile.TemporaryDirectory() as directory:
        names = write_menus(directory)
        subjects.append(("quendril", measure([binary] + names, directory, FRAME_CORNER, args.idle)))
        if args.dialog:
            subjects.append(("dialog --menu",
                             measure(dialog_argv(), directory, b"Submenu 00", args.idle)))
    rows = [("start to first full screen (s)", "start", "%.3f"),
            ("bytes for one Down key", "down", "%d"),
            ("bytes for one PgDn key", "pgdn", "%d"),
            ("idle %.0f s: CPU seconds" % args.idle, "idle_cpu", "%.3f"),
            ("idle %.0f s: bytes written" % args.idle, "idle_bytes", "%d"),
            ("peak memory (VmHWM, KiB)", "peak", "%d"),
            ("still running after the idle time", "alive", "%s")]
    print("%-32s" % "" + "".join("%16s" % name for name, _ in subjects))
    for label, key, form in rows:
        print("%-32s" % label + "".join("%16s" % (form % figures[key]) for _, figures in subjects))


if __name__ == "__main__":
    sys.exit(main())
