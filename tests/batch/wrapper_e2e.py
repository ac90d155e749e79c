#!/usr/bin/env python3
"""The real program under the calling script in a pseudo-terminal: a selection
in a submenu, then a function key, then Escape; the commands the menu wrote
run in between, and the menu comes back after each. Every step waits on what
it checks (the screen, the commands' file, the end) with a generous deadline.

Usage: wrapper_e2e.py path/to/quendril-menu path/to/quendril
"""
import glob
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from pty_driver import Session, Timeout  # noqa: E402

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

# Written once by each start of the program, in its header box.
HEADER = b"Cascading menus for the text console"


def wait_for_file(path, text, limit=10.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if os.path.exists(path) and open(path).read() == text:
            return True
        time.sleep(0.05)
    return False


def wait_menu(s, starts):
    """Waits until the program has started `starts` times and drawn its highlight."""
    s.wait_until(lambda: s.raw.count(HEADER) >= starts and s.highlight() != "", "menu start %d" % starts)


def main():
    wrapper, program = (os.path.abspath(p) for p in sys.argv[1:3])
    work = tempfile.mkdtemp(prefix="quendril-e2e-")
    failures = []
    s = None
    try:
        with open(os.path.join(work, "WORK.MNU"), "w", newline="") as f:
            f.write(MENU)
        s = Session(["/bin/sh", wrapper, "work"], term="xterm", cwd=work,
                    env={"QUENDRIL_PROGRAM": program, "TMPDIR": work})
        ran = os.path.join(work, "ran")

        wait_menu(s, 1)                        # the desktop and the root window
        s.key("Enter")                         # open Sub ...
        s.wait_ready("Deep")
        s.key("Enter")                         # ... open Deep ...
        s.wait_ready("Run me")
        s.key("Enter")                         # ... run "Run me"
        if not wait_for_file(ran, "prologue\nselection\n"):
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

        wait_menu(s, 2)                        # the menu again
        s.send(b"\x1bOQ")                      # F2
        if not wait_for_file(ran, "prologue\nselection\nprologue\nkey\n"):
            failures.append("the function key's commands did not run")

        wait_menu(s, 3)
        s.key("Escape")                        # Escape on the root menu
        try:
            status = s.exit_code(timeout=10)
        except Timeout:
            status = None
            failures.append("the wrapper did not end after Escape")
        if status not in (0, None):
            failures.append("wrapper status %r" % status)
        if not s.contains("Menu closed."):
            failures.append("the exit message is not on the terminal after Escape")
        if open(ran).read() != "prologue\nselection\nprologue\nkey\n":
            failures.append("something ran again after Escape: %r" % open(ran).read())
        leftovers = [n for n in os.listdir(work) if n not in ("WORK.MNU", "ran")]
        if leftovers:
            failures.append("temporary files left: %r" % leftovers)
    except Timeout as error:
        failures.append(str(error))
    finally:
        if s is not None:
            s.close()
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("end to end: selection, function key and Escape under the calling script")


if __name__ == "__main__":
    main()
