#!/usr/bin/env python3
"""The real program under the calling script in a pseudo-terminal: a selection
in a submenu, then a function key, then Escape; the commands the menu wrote
run in between, and the menu comes back after each.

Usage: wrapper_e2e.py path/to/quendril-menu path/to/quendril
"""
import fcntl
import glob
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

MENU = (
    "*TIT=E2E\r\n"
    "*EXI=Menu closed.\r\n"
    "*BEGIN\r\n"
    "echo prologue >>ran\r\n"
    "*\\Sub\\Deep\\Run me\r\n"
    "   echo selection >>ran   \r\n"
    "*FKE 2=Two\r\n"
    "echo key >>ran\r\n"
)


def drain(fd, quiet=0.8, limit=20.0):
    """Reads what the terminal shows until it has been quiet for `quiet` seconds."""
    data = b""
    deadline = time.time() + limit
    last = time.time()
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
            last = time.time()
        elif time.time() - last > quiet:
            break
    return data


def wait_for(path, text, limit=10.0):
    deadline = time.time() + limit
    while time.time() < deadline:
        if os.path.exists(path) and open(path).read() == text:
            return True
        time.sleep(0.1)
    return False


def main():
    wrapper, program = (os.path.abspath(p) for p in sys.argv[1:3])
    work = tempfile.mkdtemp(prefix="quendril-e2e-")
    failures = []
    try:
        with open(os.path.join(work, "WORK.MNU"), "w", newline="") as f:
            f.write(MENU)
        env = dict(os.environ, TERM="xterm", QUENDRIL_PROGRAM=program, QUENDRIL_SILENT="1",
                   LINES="25", COLUMNS="80", TMPDIR=work)
        master, slave = pty.openpty()
        os.set_blocking(master, True)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        proc = subprocess.Popen(["sh", wrapper, "work"], cwd=work, env=env, stdin=slave,
                                stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)
        ran = os.path.join(work, "ran")

        drain(master)                          # the desktop and the root window
        for key in (b"\r", b"\r", b"\r"):       # open Sub, open Deep, run "Run me"
            os.write(master, key)
            drain(master, quiet=0.4)
        if not wait_for(ran, "prologue\nselection\n"):
            failures.append("the selection's commands did not run")
        # The batch file is made in the script's private directory, not in
        # the working directory, and lives until the script ends.
        made = glob.glob(os.path.join(work, "quendril.*", "QDTEMP.BAT"))
        if len(made) != 1:
            failures.append("no batch file in the private directory: %r" % os.listdir(work))
        else:
            batch = open(made[0], "rb").read()
            if batch != b"echo prologue >>ran\r\necho selection >>ran   \r\n":
                failures.append("batch file bytes: %r" % batch)
        if os.path.exists(os.path.join(work, "QDTEMP.BAT")):
            failures.append("QDTEMP.BAT was made in the working directory")

        drain(master)                          # the menu again
        os.write(master, b"\x1bOQ")            # F2
        if not wait_for(ran, "prologue\nselection\nprologue\nkey\n"):
            failures.append("the function key's commands did not run")

        drain(master)
        os.write(master, b"\x1b")              # Escape on the root menu
        screen = drain(master)
        try:
            status = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            status = None
            failures.append("the wrapper did not end after Escape")
        if status not in (0, None):
            failures.append("wrapper status %r" % status)
        if b"Menu closed." not in screen:
            failures.append("the exit message is not on the terminal after Escape")
        if open(ran).read() != "prologue\nselection\nprologue\nkey\n":
            failures.append("something ran again after Escape: %r" % open(ran).read())
        leftovers = [n for n in os.listdir(work) if n not in ("WORK.MNU", "ran")]
        if leftovers:
            failures.append("temporary files left: %r" % leftovers)
        os.close(master)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("end to end: selection, function key and Escape under the calling script")


if __name__ == "__main__":
    main()
