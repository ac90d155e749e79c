"""What the end-to-end tests that change the machine share (they use the
installed package, make accounts, start a private sshd): they run only when
asked for, with QUENDRIL_SYSTEM_TESTS=1 as root (CTest label "system"), and
an account they make lives for one test class and is removed at its end,
whatever happened in between; one left by a run that was killed is replaced.
"""

import grp
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ASK = "QUENDRIL_SYSTEM_TESTS"
# In the accounts' comment field, for an administrator who comes across one.
ACCOUNT_COMMENT = "Quendrilvantage test account, removed by its test"


def require_system_tests(what):
    """Raises SkipTest, saying how to ask, unless QUENDRIL_SYSTEM_TESTS=1 asks
    for the tests that change the machine; `what` says what this one does."""
    if os.environ.get(ASK) != "1":
        raise unittest.SkipTest("not asked for: it %s; to run it, as root: %s=1 scripts/test" % (what, ASK))


def processes(where):
    """The ids of the processes for which `where(pid)` holds; a process that
    ends while it is looked at is left out."""
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if where(int(name)):
                    found.append(int(name))
            except (FileNotFoundError, ProcessLookupError):
                pass
    return found


def owner_of(pid):
    return os.stat("/proc/%d" % pid).st_uid


def wait_gone(where, what, timeout=10.0):
    """Waits until no process for which `where(pid)` holds is left; kills, by
    their ids, those still there at the deadline, and names them."""
    deadline = time.monotonic() + timeout
    while processes(where) and time.monotonic() < deadline:
        time.sleep(0.05)
    left = processes(where)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if left:
        print("killed %s still running: %s" % (what, left), file=sys.stderr)


def make_account(test_class, name, *options):
    """Makes the account `name` with useradd's `options` for `test_class`,
    replacing one of that name that an earlier run left, and removes it when
    the class's tests have run; returns its password entry. Raises SkipTest
    when useradd is missing or refuses."""
    if shutil.which("useradd") is None or shutil.which("userdel") is None:
        raise unittest.SkipTest("not installed: useradd and userdel (the passwd package)")
    remove_account(name)
    # Before useradd: a useradd that fails half-way may have made the account.
    test_class.addClassCleanup(remove_account, name)
    made = subprocess.run(["useradd", "-c", ACCOUNT_COMMENT, *options, name], capture_output=True, text=True)
    if made.returncode != 0:
        raise unittest.SkipTest("cannot make the account %s: %s" % (name, made.stderr.strip()))
    return pwd.getpwnam(name)


def remove_account(name):
    """Removes the account `name`, its home when it owns it, and its group,
    once its processes have ended (killed by id after a deadline); does
    nothing when neither exists. Raises AssertionError when one stays."""
    said = ""
    try:
        account = pwd.getpwnam(name)
    except KeyError:
        account = None
    if account is not None:
        wait_gone(lambda pid: owner_of(pid) == account.pw_uid, "processes of " + name)
        home = account.pw_dir
        own_home = os.path.isdir(home) and os.stat(home).st_uid == account.pw_uid
        said += subprocess.run(["userdel", *(["--remove"] if own_home else []), name], capture_output=True,
                               text=True).stderr
    # userdel takes the account's own group along; one left without its
    # account (a run killed inside useradd) would make the next useradd fail.
    if group_exists(name):
        said += subprocess.run(["groupdel", name], capture_output=True, text=True).stderr
    try:
        pwd.getpwnam(name)
        left = "account"
    except KeyError:
        left = "group" if group_exists(name) else None
    if left is not None:
        raise AssertionError("the test %s %s is left: %s" % (left, name, said.strip()))


SYSTEM_DIR = "/etc/quendril"
SYSTEM_MENU = SYSTEM_DIR + "/Quendril.mnu"


def remove_file(path):
    if os.path.exists(path):
        os.remove(path)


def write_system_menu(test_class, account, menu, prefix):
    """Makes a directory of the account's for what the menu's commands write
    and the system-wide menu `menu` (formatted with that directory as
    `out`), each undone by a class cleanup. Returns the directory."""
    out = tempfile.mkdtemp(prefix=prefix)
    test_class.addClassCleanup(shutil.rmtree, out, ignore_errors=True)
    os.chown(out, account.pw_uid, -1)
    # The package test saw no /etc/quendril: the menu and the directory are the test's.
    if not os.path.exists(SYSTEM_DIR):
        os.makedirs(SYSTEM_DIR)
        test_class.addClassCleanup(os.rmdir, SYSTEM_DIR)
    test_class.addClassCleanup(remove_file, SYSTEM_MENU)
    with open(SYSTEM_MENU, "w", newline="") as f:
        f.write(menu.format(out=out))
    return out


def group_exists(name):
    try:
        grp.getgrnam(name)
        return True
    except KeyError:
        return False
