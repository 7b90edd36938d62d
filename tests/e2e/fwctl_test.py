"""scripts/fwctl as root runs it, in the sandbox: with the real RequestBroker it logs in and asks, also while other
local users fill the server's queue of connections; against what stands where the server should be and is not
only root's (a folder, a path file or a server of uid 65534: only root can put them in /run, but the client
trusts no folder for being there), it says "Not connected to server" and sends nothing, a password above all;
without a password it ends before it logs in."""

import os
import shutil
import signal
import socket
import subprocess
import unittest

from sandbox_lib import (ADMINISTRATOR, FWCTL, NOBODY, DaemonTestCase, add_user, audit_rows, command_as, fwctl,
                         require_sandbox, start_server, wait_for)
from wire_client import SOCKET_NAME, SOCKET_PATH_FILE

SOCKET_DIR = os.path.dirname(SOCKET_PATH_FILE)
ELSEWHERE = "/run/planted"
NOT_CONNECTED = "Not connected to server"
# Local users without a login, each of whom keeps connections open to the server, each opened again as soon as
# the server closes it (beyond the few that each user may hold without a login, at once): a connection refused
# because the server's queue is full is tried again almost at once. Run as "python3 -c STORM SOCKET COUNT".
STORM_USERS = range(2001, 2009)
STORM_CONNECTIONS = 20
STORM = r"""
import select, socket, sys
path, count = sys.argv[1], int(sys.argv[2])
held = []
while True:
    while len(held) < count:
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        connection.setblocking(False)
        try:
            connection.connect(path)
        except OSError:
            connection.close()
            break
        held.append(connection)
    closed, _, _ = select.select(held, [], [], 0.001 if len(held) < count else 1)
    for connection in closed:
        try:
            data = connection.recv(4096)
        except OSError:
            data = b""
        if not data:
            held.remove(connection)
            connection.close()
"""
# Connections that fill the server's queue, kept open: "python3 -c FILL SOCKET" says how many it made.
FILL = r"""
import socket, sys, time
held = []
while True:
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.setblocking(False)
    try:
        connection.connect(sys.argv[1])
    except BlockingIOError:
        break
    held.append(connection)
print(len(held), flush=True)
time.sleep(3600)
"""


class as_user:
    """Acts as uid (the effective one) inside the block, as a local user's process would."""

    def __init__(self, uid):
        self.uid = uid

    def __enter__(self):
        os.seteuid(self.uid)

    def __exit__(self, *exc):
        os.seteuid(0)


def pausing(pid):
    """Whether the process sleeps for a while (time.sleep), as the kernel says where it waits."""
    with open(f"/proc/{pid}/wchan", encoding="ascii") as waits_in:
        return "nanosleep" in waits_in.read()


def write_path_file(path, name=SOCKET_NAME, mode=0o644):
    with open(path, "w", encoding="utf-8") as path_file:
        path_file.write(name)
    os.chmod(path, mode)


class FakeServer:
    """A socket at path that listens as the user uid (the kernel notes who listens) and keeps whatever a client
    sends. It is bound by whoever calls, so that root may make it in root's folder."""

    def __init__(self, path, uid):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(path)
        os.chmod(path, 0o777)
        with as_user(uid):
            self.sock.listen(16)

    def received(self):
        """What every client that connected has sent; called once the clients have ended."""
        self.sock.setblocking(False)
        received = b""
        while True:
            try:
                connection, _ = self.sock.accept()
            except BlockingIOError:
                return received
            with connection:
                connection.settimeout(10)
                while chunk := connection.recv(65536):
                    received += chunk

    def close(self):
        self.sock.close()


def strangers_folder():
    os.mkdir(SOCKET_DIR, 0o755)
    os.chown(SOCKET_DIR, NOBODY, NOBODY)
    with as_user(NOBODY):
        write_path_file(SOCKET_PATH_FILE)
    return FakeServer(SOCKET_NAME, NOBODY)


def roots_folder(path_file_owner=0, path_file_mode=0o644):
    os.mkdir(SOCKET_DIR, 0o755)
    write_path_file(SOCKET_PATH_FILE, mode=path_file_mode)
    os.chown(SOCKET_PATH_FILE, path_file_owner, path_file_owner)
    return FakeServer(SOCKET_NAME, NOBODY)


def path_file_is_a_link():
    os.mkdir(SOCKET_DIR, 0o755)
    os.makedirs(ELSEWHERE)
    write_path_file(ELSEWHERE + "/fw_path_socket")
    os.symlink(ELSEWHERE + "/fw_path_socket", SOCKET_PATH_FILE)
    return FakeServer(SOCKET_NAME, NOBODY)


def folder_is_a_link():
    os.makedirs(ELSEWHERE, 0o755)
    os.symlink(ELSEWHERE, SOCKET_DIR)
    write_path_file(SOCKET_PATH_FILE)
    return FakeServer(SOCKET_NAME, NOBODY)


def path_file_names_another_socket():
    os.mkdir(SOCKET_DIR, 0o755)
    os.makedirs(ELSEWHERE)
    write_path_file(SOCKET_PATH_FILE, name=ELSEWHERE + "/fw_socket-unix")
    return FakeServer(ELSEWHERE + "/fw_socket-unix", 0)


# What is put in place of the server, and what fwctl names as the reason.
PLANTS = [
    ("a stranger's folder, path file and server", strangers_folder, f"{SOCKET_DIR} belongs to user 65534"),
    ("a stranger's path file in root's folder", lambda: roots_folder(path_file_owner=NOBODY),
     f"{SOCKET_PATH_FILE} belongs to user 65534"),
    ("a path file that others may write", lambda: roots_folder(path_file_mode=0o666),
     f"{SOCKET_PATH_FILE} is writable by others"),
    ("a path file that is a link", path_file_is_a_link, f"{SOCKET_PATH_FILE} is a link"),
    ("a folder that is a link", folder_is_a_link, f"{SOCKET_DIR} is a link or not a folder"),
    ("a path file naming another socket", path_file_names_another_socket, "not the server's socket"),
    ("a server that runs as another user", roots_folder, "runs as user 65534, not the server's 0"),
]


class PlantedServer(unittest.TestCase):
    def setUp(self):
        require_sandbox()

    def tearDown(self):
        remove_plants()

    def test_nothing_is_sent_where_the_server_cannot_be_trusted(self):
        for what, plant, reason in PLANTS:
            with self.subTest(what):
                remove_plants()
                server = plant()
                try:
                    result = fwctl("--user", "admin", "userinfo", password="secret-of-root")
                    received = server.received()
                finally:
                    server.close()
                self.assertEqual(received, b"", "nothing may reach the planted server")
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(NOT_CONNECTED, result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertEqual(result.stdout, "")


def remove_plants():
    for path in (SOCKET_DIR, ELSEWHERE):
        if os.path.islink(path):
            os.remove(path)
        elif os.path.exists(path):
            shutil.rmtree(path)


class RealServer(DaemonTestCase):
    def setUp(self):
        super().setUp()
        self.admin = add_user("admin", "pw-admin", ADMINISTRATOR)
        self.daemons.append(start_server())

    def test_the_real_server_is_trusted_and_answers(self):
        result = fwctl("userinfo", password="pw-admin")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f'"uid": {self.admin}', result.stdout)

    def test_roots_fwctl_gets_in_while_other_users_fill_the_servers_queue(self):
        for uid in STORM_USERS:
            storm = subprocess.Popen(command_as(uid, "/usr/bin/python3", "-c", STORM, SOCKET_NAME,
                                                str(STORM_CONNECTIONS)))
            self.addCleanup(storm.wait)
            self.addCleanup(storm.kill)
        server = self.daemons[0]
        wait_for(lambda: all(f"uid {uid}: too many connections" in server.log() for uid in STORM_USERS), 60,
                 what="every user's connections refused")
        failures = []
        for attempt in range(10):
            result = fwctl("userinfo", password="pw-admin")
            if result.returncode != 0:
                failures.append(f"{attempt}: {result.stderr}")
        self.assertEqual(failures, [])

    def test_a_connection_refused_while_the_servers_queue_is_full_is_tried_again(self):
        server = self.daemons[0]
        # A server that takes no connection for a while, and another user's connections that fill its queue.
        os.kill(server.process.pid, signal.SIGSTOP)
        uid = STORM_USERS[0]
        filler = subprocess.Popen(command_as(uid, "/usr/bin/python3", "-c", FILL, SOCKET_NAME), stdout=subprocess.PIPE,
                                  text=True)
        self.addCleanup(filler.stdout.close)
        self.addCleanup(filler.wait)
        self.addCleanup(filler.kill)
        self.assertGreaterEqual(int(filler.stdout.readline()), 128)
        client = subprocess.Popen([FWCTL, "userinfo"], env=dict(os.environ, FWCTL_PASSWORD="pw-admin"),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # Refused, it waits before it tries again.
        wait_for(lambda: client.poll() is not None or pausing(client.pid), 30,
                 what="fwctl's pause after a refused connection")
        os.kill(server.process.pid, signal.SIGCONT)
        output, errors = client.communicate(timeout=60)
        self.assertEqual(client.returncode, 0, errors)
        self.assertIn(f'"uid": {self.admin}', output)

    def test_without_a_password_it_says_so_and_tries_no_login(self):
        before = len(audit_rows())
        for password in (None, ""):
            with self.subTest(password=password):
                result = fwctl("userinfo", password=password)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("no password given", result.stderr)
                self.assertEqual(result.stdout, "")
        # A login tried would have left its failed-login row before fwctl read the answer and ended.
        self.assertEqual(audit_rows()[before:], [])


if __name__ == "__main__":
    unittest.main()
