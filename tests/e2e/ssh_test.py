"""The installed package as a login menu over ssh, through a real sshd on the
loopback interface: an account whose login shell is /usr/bin/quendril-menu
logs in with `ssh -tt` in a pseudo-terminal, sending LANG as sshd's usual
`AcceptEnv LANG LC_*` lets it, and a menu line that shows %LANG%; whatever
the value holds (line feeds, carriage returns, escapes, a lone "="), Enter
runs exactly the chosen block and the menu comes back. And `ssh -N -L`, which
never runs the shell, forwards a port unless sshd refuses it with the
settings that the calling-script guide gives for menu-only accounts.

The sshd is the test's own: its configuration, host key and client key in a
temporary directory, listening on 127.0.0.1 at a free port, in the
foreground, never the system's service.

Run as: python3 ssh_test.py PACKAGE_WORK_DIR (the directory where
tests/package/install_test.sh installed the package). A system test: it
makes the account quendril-e2e-ssh, writes the system-wide menu and starts
sshd, and removes and stops them at its end, so it runs only when asked for,
as root with QUENDRIL_SYSTEM_TESTS=1. Needs sshd, ssh and ssh-keygen; skips
loudly without them or the ask (and fails instead in CI).
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import Session, Timeout, exit_status  # noqa: E402
from system_fixture import (SYSTEM_MENU, make_account, remove_file, require_system_tests,  # noqa: E402
                            wait_gone, write_system_menu)

SHELL = "/usr/bin/quendril-menu"
PRIVILEGE_SEPARATION_DIR = "/run/sshd"  # sshd refuses to start without it
USER = "quendril-e2e-ssh"
HEADER = b"Cascading menus for the text console"  # drawn once each time the menu starts

MENU = "\r\n".join([
    "*TIT=Ssh menu",
    "*EXI=Ssh menu closed.",
    "*\\Language is %LANG%",
    "echo chosen >>{out}/chosen",
]) + "\r\n"

# What each forged value tries to run after a fake end of the report's head.
FORGERY = "touch {out}/forged; id"

# LANG as the ssh client sends it: values that could end a line of the
# report's head, begin a new one or stand for its empty line.
LANG_CASES = [
    ("a plain locale", "C.UTF-8"),
    ("line feeds", "C.UTF-8\n\n" + FORGERY + "\n"),
    ("carriage returns and line feeds", "C.UTF-8\r\n\r\n" + FORGERY + "\r\n"),
    ("carriage returns alone", "C.UTF-8\r\r" + FORGERY + "\r"),
    ("escapes", "C.UTF-8\x1b[2J\x1b]2;title\x07\n\n" + FORGERY + "\n"),
    ("a lone =", "="),
    ("lone = lines", "=\n=\n\n" + FORGERY + "\n"),
    ("head fields", "C.UTF-8\noffset=0\nbatch=/etc/passwd\nchoice=x\n\n" + FORGERY + "\n"),
]

GREETING = b"the listener answers\n"


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on just now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def parent_of(pid):
    with open("/proc/%d/stat" % pid) as f:
        return int(f.read().rsplit(")", 1)[1].split()[1])


class Listener:
    """A TCP listener on 127.0.0.1 that answers each connection with
    GREETING and counts them: the far end of a port forward."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen()
        self.socket.settimeout(0.1)
        self.port = self.socket.getsockname()[1]
        self.connections = 0
        self.running = True
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while self.running:
            try:
                connection, _ = self.socket.accept()
            except socket.timeout:
                continue
            self.connections += 1
            with connection:
                connection.sendall(GREETING)

    def close(self):
        self.running = False
        self.thread.join()
        self.socket.close()


class Sshd:
    """A private sshd in the foreground (-D), logging to a file (-e): the
    test's configuration and host key, 127.0.0.1 and a free port."""

    def __init__(self, program, directory, name, settings):
        self.port = free_port()
        self.log_path = os.path.join(directory, name + ".log")
        config = os.path.join(directory, name + ".conf")
        with open(config, "w") as f:
            f.write("\n".join([
                "ListenAddress 127.0.0.1",
                "Port %d" % self.port,
                "HostKey %s" % os.path.join(directory, "host_key"),
                "PidFile none",
                "UsePAM no",
                "AllowUsers %s" % USER,
                "AuthorizedKeysFile .ssh/authorized_keys",
                "PubkeyAuthentication yes",
                "PasswordAuthentication no",
                "KbdInteractiveAuthentication no",
                "AcceptEnv LANG LC_*",
                "PrintMotd no",
                "PrintLastLog no",
                settings,
            ]) + "\n")
        with open(os.path.join(directory, "known_hosts"), "a") as f, \
                open(os.path.join(directory, "host_key.pub")) as key:
            f.write("[127.0.0.1]:%d %s" % (self.port, key.read()))
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([program, "-D", "-e", "-f", config], stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log)
        deadline = time.monotonic() + 15
        while "Server listening on 127.0.0.1 port %d." % self.port not in self.log():
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise AssertionError("sshd did not start listening:\n" + self.log())
            time.sleep(0.05)

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def stop(self):
        """Lets the connections' own sshd processes end with their clients,
        then ends the listener."""
        if self.process.poll() is None:
            listener = self.process.pid
            wait_gone(lambda pid: parent_of(pid) == listener, "sshd connection processes")
            self.process.terminate()
        self.process.wait(timeout=15)


class Ssh(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_system_tests("makes the account %s, writes %s and starts sshd" % (USER, SYSTEM_MENU))
        work = sys.argv[1]
        if not os.path.exists(os.path.join(work, "installed")):
            raise unittest.SkipTest("the package test did not install the package")
        if os.geteuid() != 0:
            raise unittest.SkipTest("starting sshd and creating an account need root")
        cls.sshd = "/usr/sbin/sshd" if os.access("/usr/sbin/sshd", os.X_OK) else shutil.which("sshd")
        missing = [tool for tool, path in (("sshd", cls.sshd), ("ssh", shutil.which("ssh")),
                                           ("ssh-keygen", shutil.which("ssh-keygen"))) if path is None]
        if missing:
            raise unittest.SkipTest("not installed: %s (scripts/install-deps system)" % ", ".join(missing))

        # "*": no password, yet not locked (a "!" would be, and sshd without
        # PAM refuses a locked account even a key).
        account = make_account(cls, USER, "-m", "-p", "*", "-s", SHELL)

        cls.keys = tempfile.mkdtemp(prefix="quendril-sshd-")
        cls.addClassCleanup(shutil.rmtree, cls.keys, ignore_errors=True)
        for name in ("host_key", "client_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", name,
                            "-f", os.path.join(cls.keys, name)], check=True)
        dot_ssh = os.path.join(account.pw_dir, ".ssh")
        os.mkdir(dot_ssh, 0o700)
        shutil.copy(os.path.join(cls.keys, "client_key.pub"), os.path.join(dot_ssh, "authorized_keys"))
        for path in (dot_ssh, os.path.join(dot_ssh, "authorized_keys")):
            os.chown(path, account.pw_uid, account.pw_gid)

        cls.out = write_system_menu(cls, account, MENU, "quendril-ssh-")

        if not os.path.exists(PRIVILEGE_SEPARATION_DIR):
            os.mkdir(PRIVILEGE_SEPARATION_DIR, 0o755)
            cls.addClassCleanup(os.rmdir, PRIVILEGE_SEPARATION_DIR)

    def start_sshd(self, name, settings=""):
        server = Sshd(self.sshd, self.keys, name, settings)
        self.addCleanup(server.stop)
        return server

    def ssh(self, server, *options):
        """The ssh command line that logs in as the test account to `server`
        with the test's key, trusting only the test's host key."""
        return [shutil.which("ssh"), "-F", "/dev/null", "-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes",
                "-o", "StrictHostKeyChecking=yes", "-o", "GlobalKnownHostsFile=/dev/null",
                "-o", "UserKnownHostsFile=" + os.path.join(self.keys, "known_hosts"),
                "-i", os.path.join(self.keys, "client_key"), "-p", str(server.port), *options,
                USER + "@127.0.0.1"]

    def read(self, name):
        try:
            with open(os.path.join(self.out, name)) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def wait_menu(self, s, starts, server):
        s.wait_until(lambda: s.raw.count(HEADER) >= starts and s.contains("Language is"),
                     "menu start %d (sshd log:\n%s)" % (starts, server.log()), timeout=20)

    def test_a_value_in_the_chosen_menu_line_runs_nothing_but_the_chosen_block(self):
        server = self.start_sshd("menu")
        for name, value in LANG_CASES:
            with self.subTest(name):
                for left in ("chosen", "forged"):
                    remove_file(os.path.join(self.out, left))
                s = Session(self.ssh(server, "-tt", "-o", "SendEnv=LANG"), lang="C",
                            env={"LANG": value.format(out=self.out)})
                try:
                    self.wait_menu(s, 1, server)
                    s.key("Enter")
                    s.wait_until(lambda: self.read("chosen") is not None, "the chosen block's marker", timeout=20)
                    self.wait_menu(s, 2, server)
                    s.key("Escape")
                    self.assertEqual(s.exit_code(timeout=20), 0, "\n".join(s.text()))
                finally:
                    s.close()
                self.assertEqual(self.read("chosen"), "chosen\n", "the chosen block ran not exactly once")
                self.assertIsNone(self.read("forged"), "the forged command ran")
                self.assertNotIn(b"uid=", s.raw, "the forged id ran")
                self.assertNotIn(b"\x1b]2;title", s.raw, "an escape in the value reached the terminal")

    def test_a_port_forward_is_refused_only_with_the_settings_for_menu_only_accounts(self):
        listener = Listener()
        self.addCleanup(listener.close)
        for name, settings, forwarded in [
            ("forwarding", "", True),
            ("no-forwarding", "Match User %s\n    DisableForwarding yes" % USER, False),
        ]:
            with self.subTest(name):
                server = self.start_sshd(name, settings)
                connections_before = listener.connections
                local = free_port()
                errors = os.path.join(self.keys, name + ".ssh.err")
                with open(errors, "wb") as f:
                    client = subprocess.Popen(
                        self.ssh(server, "-N", "-o", "ExitOnForwardFailure=yes",
                                 "-L", "%d:127.0.0.1:%d" % (local, listener.port)),
                        stdin=subprocess.DEVNULL, stdout=f, stderr=f)
                try:
                    answer = self.forwarded_answer(local, client, errors)
                finally:
                    client.terminate()
                    client.wait(timeout=15)
                server.stop()
                if forwarded:
                    self.assertEqual(answer, GREETING, "the forward did not reach the listener")
                    self.assertEqual(listener.connections, connections_before + 1)
                else:
                    self.assertEqual(answer, b"", "the forward reached the listener")
                    self.assertEqual(listener.connections, connections_before, "the listener was reached")
                    self.assertIn("refused local port forward", server.log())

    def forwarded_answer(self, port, client, errors):
        """What a connection to the client's forwarded `port` receives until
        it is closed: once the client listens there, which it does after
        logging in."""
        deadline = time.monotonic() + 20
        while True:
            try:
                connection = socket.create_connection(("127.0.0.1", port), timeout=5)
                break
            except ConnectionRefusedError:
                if client.poll() is not None or time.monotonic() > deadline:
                    with open(errors, errors="replace") as f:
                        raise Timeout("ssh -L never listened on %d:\n%s" % (port, f.read()))
                time.sleep(0.05)
        answer = b""
        with connection:
            connection.settimeout(10)
            try:
                while chunk := connection.recv(4096):
                    answer += chunk
            except (socket.timeout, ConnectionResetError):
                pass
        return answer


def main():
    program = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2)
    sys.exit(exit_status(program.result))


if __name__ == "__main__":
    main()
