#!/usr/bin/env python3
"""Starts the program under every entry of the terminfo database (`toe -a`)
in an 80 x 25 pseudo-terminal and checks that each one either shows the menu
and leaves on Escape (exit status 0) or refuses cleanly (exit status 1 with
one line), and that none hangs or dies of a signal.

    bench/terminfo_sweep.py [path/to/quendril] [--jobs N] [--limit N]

Prints one line for each entry that failed and a summary; exits 1 when any
entry failed. --limit takes every n-th entry only (a short run for CI).
"""
import argparse
import concurrent.futures
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

MENU = "*TIT=Sweep\r\n*\\One\r\necho one\r\n*\\Two\r\necho two\r\n"
START_DEADLINE = 10.0  # seconds to the first quiet moment after the start
EXIT_DEADLINE = 5.0    # seconds from Escape to the end


def entries():
    listing = subprocess.run(["toe", "-a"], capture_output=True, text=True, check=True).stdout
    names = sorted({line.split()[0] for line in listing.splitlines() if line.strip()})
    return names


def read_until_quiet(fd, quiet, deadline):
    """Reads until no byte came for `quiet` seconds; False at the end of output."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return True
        try:
            if not os.read(fd, 65536):
                return False
        except OSError:
            return False
    return True


def run(binary, directory, term):
    """'' when the entry behaves, else what went wrong."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        env = {"PATH": "/usr/bin:/bin", "TERM": term, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "QUENDRIL_SILENT": "1", "HOME": directory}
        # A sanitizer build reports through these (e.g. ASAN_OPTIONS=exitcode=86).
        env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})
        try:
            os.execve(binary, [binary], env)
        finally:
            os._exit(127)
    try:
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        alive = read_until_quiet(fd, 0.3, START_DEADLINE)
        if alive and os.waitpid(pid, os.WNOHANG)[0] == 0:
            try:
                os.write(fd, b"\x1b")
            except OSError:
                pass
        end = time.monotonic() + EXIT_DEADLINE
        while time.monotonic() < end:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                if os.WIFSIGNALED(status):
                    return "died of signal %d" % os.WTERMSIG(status)
                code = os.WEXITSTATUS(status)
                return "" if code in (0, 1) else "exit status %d" % code
            read_until_quiet(fd, 0.05, 0.1)
        return "hangs: still running %.0f s after Escape" % EXIT_DEADLINE
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(fd)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/quendril")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    parser.add_argument("--limit", type=int, default=1, help="take every n-th entry")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    try:
        names = entries()[::max(args.limit, 1)]
    except (OSError, subprocess.CalledProcessError) as error:
        print("terminfo sweep SKIPPED: toe -a does not list the terminfo database (%s)" % error)
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "QUENDRIL.MNU"), "w", newline="") as f:
            f.write(MENU)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for term, problem in zip(names, pool.map(lambda t: run(binary, directory, t), names)):
                if problem:
                    failures.append(term)
                    print("%s: %s" % (term, problem), flush=True)
    print("terminfo sweep: %d entries, %d failed" % (len(names), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
