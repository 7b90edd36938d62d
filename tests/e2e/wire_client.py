"""An independent client of the management server's local-socket protocol, written from the wire
format alone, so that the format is proved by two implementations.

Request frame: magic 0xF9B2E6C3 (u32), session/page/action lengths (u16 each), data length (u32),
then the four byte strings. Answer frame: magic 0xC4A7D1F0 (u32), JSON length (u32), JSON text.
All integers little-endian.
"""

import json
import socket
import struct

REQUEST_MAGIC = 0xF9B2E6C3
ANSWER_MAGIC = 0xC4A7D1F0
REQUEST_HEADER = struct.Struct("<IHHHI")
ANSWER_HEADER = struct.Struct("<II")
SOCKET_PATH_FILE = "/tmp/ve_zorid/fw_path_socket"


class ProtocolError(Exception):
    pass


def request_frame(page, action="", data=b"", session="", magic=REQUEST_MAGIC):
    """The bytes of one request; data may be a dict (sent as JSON) or raw bytes, and the session, page and
    action texts (sent as UTF-8) or raw bytes."""
    if isinstance(data, (dict, list)):
        data = json.dumps(data, ensure_ascii=False).encode("utf-8")
    session_b, page_b, action_b = (text if isinstance(text, bytes) else text.encode("utf-8")
                                   for text in (session, page, action))
    header = REQUEST_HEADER.pack(magic, len(session_b), len(page_b), len(action_b), len(data))
    return header + session_b + page_b + action_b + data


def socket_path():
    with open(SOCKET_PATH_FILE, encoding="utf-8") as path_file:
        return path_file.readline().strip()


class WireClient:
    def __init__(self, path=None, timeout=30.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path or socket_path())
        self.session = ""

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
