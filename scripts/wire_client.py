"""An independent client of the management server's local-socket protocol, written from the wire
format alone, so that the format is proved by two implementations.

Request frame: magic 0xF9B2E6C3 (u32), session/page/action lengths (u16 each), data length (u32),
then the four byte strings. Answer frame: magic 0xC4A7D1F0 (u32), JSON length (u32), JSON text.
All integers little-endian.

Like the console, it sends nothing (a password above all) to a server that it cannot trust: the folder and the
path file must be the server user's, writable by nobody else and not links, the path file must name the
server's socket, and the process at the other end must run as the server's user (SO_PEERCRED).
"""

import errno
import json
import os
import socket
import stat
import struct
import time

REQUEST_MAGIC = 0xF9B2E6C3
ANSWER_MAGIC = 0xC4A7D1F0
REQUEST_HEADER = struct.Struct("<IHHHI")
ANSWER_HEADER = struct.Struct("<II")
# The server's folder, where only root can make it (common/meeting_points.h), the file in it that names the
# socket, the only name that file may give, and the user the server runs as.
SOCKET_FOLDER = "/run/ve_zorid_socket"
SOCKET_PATH_FILE = SOCKET_FOLDER + "/fw_path_socket"
SOCKET_NAME = SOCKET_FOLDER + "/fw_socket-unix"
SERVER_UID = 0
# The server writes one path; anything longer is not its file.
MAX_PATH_FILE_SIZE = 4096
PEER_CREDENTIALS = struct.Struct("3i")  # pid, uid, gid
# The pause before a connection that the server's full queue refused is tried again.
CONNECT_RETRY_PAUSE = 0.01


class ProtocolError(Exception):
    pass


class UntrustedServer(Exception):
    """What stands where the server should be could have been put there by someone else."""


def request_frame(page, action="", data=b"", session="", magic=REQUEST_MAGIC):
    """The bytes of one request; data may be a dict (sent as JSON) or raw bytes, and the session, page and
    action texts (sent as UTF-8) or raw bytes."""
    if isinstance(data, (dict, list)):
        data = json.dumps(data, ensure_ascii=False).encode("utf-8")
    session_b, page_b, action_b = (text if isinstance(text, bytes) else text.encode("utf-8")
                                   for text in (session, page, action))
    header = REQUEST_HEADER.pack(magic, len(session_b), len(page_b), len(action_b), len(data))
    return header + session_b + page_b + action_b + data


def _open_nofollow(path, flags, what, dir_fd=None):
    """Opens what path names itself; a link there (or, for a folder, anything else) is refused as `what`."""
    try:
        return os.open(path, flags | os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=dir_fd)
    except OSError as error:
        if error.errno in (errno.ELOOP, errno.ENOTDIR):
            kind = "a link or not a folder" if flags & os.O_DIRECTORY else "a link"
            raise UntrustedServer(f"{what} is {kind}") from None
        raise UntrustedServer(f"{what}: {error.strerror}") from None


def _check_owned_and_closed(fd, what):
    """The status of what fd names; UntrustedServer unless only the server's user can have written it."""
    status = os.fstat(fd)
    if status.st_uid != SERVER_UID:
        raise UntrustedServer(f"{what} belongs to user {status.st_uid}")
    if status.st_mode & (stat.S_IWGRP | stat.S_IWOTH):
        raise UntrustedServer(f"{what} is writable by others")
    return status


def socket_path():
    """The server's socket as its path file names it; UntrustedServer unless only the server's user can have
    named it. The folder is opened first and the file inside it, so that neither can be swapped between the
    check and the read."""
    folder_path, file_name = os.path.split(SOCKET_PATH_FILE)
    folder = _open_nofollow(folder_path, os.O_DIRECTORY, folder_path)
    try:
        _check_owned_and_closed(folder, folder_path)
        path_file = _open_nofollow(file_name, os.O_NONBLOCK, SOCKET_PATH_FILE, dir_fd=folder)
        with os.fdopen(path_file, "rb") as content:
            if not stat.S_ISREG(_check_owned_and_closed(path_file, SOCKET_PATH_FILE).st_mode):
                raise UntrustedServer(f"{SOCKET_PATH_FILE} is not a regular file")
            text = content.read(MAX_PATH_FILE_SIZE + 1)
    finally:
        os.close(folder)
    if len(text) > MAX_PATH_FILE_SIZE:
        raise UntrustedServer(f"{SOCKET_PATH_FILE} is too long")
    name = text.split(b"\n", 1)[0].decode("utf-8", errors="replace")
    if name != SOCKET_NAME:
        raise UntrustedServer(f"not the server's socket: {name!r}")
    return name


class WireClient:
    """A connection to the server, made only when socket_path() trusts the path file and the process at the
    other end runs as the server's user; otherwise UntrustedServer (or OSError), before a byte is sent. A
    connection that the server's queue refuses while it is full is tried again, as the console's does, until
    `timeout` has passed."""

    def __init__(self, timeout=30.0):
        path = socket_path()
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            self.sock.settimeout(timeout)
            self._connect(path, time.monotonic() + timeout)
            _, uid, _ = PEER_CREDENTIALS.unpack(
                self.sock.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, PEER_CREDENTIALS.size))
            if uid != SERVER_UID:
                raise UntrustedServer(f"the process behind {path} runs as user {uid}, not the server's {SERVER_UID}")
        except BaseException:
            self.sock.close()
            raise
        self.session = ""

    def _connect(self, path, deadline):
        while True:
            try:
                self.sock.connect(path)
                return
            except BlockingIOError:
                if time.monotonic() >= deadline:
                    raise
            time.sleep(CONNECT_RETRY_PAUSE)

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def send_raw(self, data):
        self.sock.sendall(data)

    def _read_exactly(self, count):
        chunks = []
        while count:
            chunk = self.sock.recv(min(count, 1 << 20))
            if not chunk:
                raise ConnectionError("the server closed the connection")
            chunks.append(chunk)
            count -= len(chunk)
        return b"".join(chunks)

    def read_answer(self):
        magic, length = ANSWER_HEADER.unpack(self._read_exactly(ANSWER_HEADER.size))
        if magic != ANSWER_MAGIC:
            raise ProtocolError(f"bad answer magic {magic:#x}")
        answer = json.loads(self._read_exactly(length).decode("utf-8"))
        if not isinstance(answer, dict) or not isinstance(answer.get("success"), bool):
            raise ProtocolError(f"answer without a boolean success: {answer!r}")
        if (answer["success"] is False) != ("error" in answer):
            raise ProtocolError(f"error key must be present exactly when success is false: {answer!r}")
        return answer

    def request(self, page, action="", data=None, session=None):
        self.send_raw(request_frame(page, action, {} if data is None else data,
                                    self.session if session is None else session))
        return self.read_answer()

    def login(self, user, pwd):
        answer = self.request("login", "", {"user": user, "pwd": pwd})
        if answer["success"]:
            self.session = answer["sessionId"]
        return answer

    def is_closed_by_server(self, timeout=5.0):
        """True when the server has closed this connection (EOF within the timeout)."""
        self.sock.settimeout(timeout)
        try:
            return self.sock.recv(1) == b""
        except ConnectionResetError:
            return True
        except socket.timeout:
            return False
