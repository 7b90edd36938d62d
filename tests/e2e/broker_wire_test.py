"""The management server's wire format, login, sessions and envelope, through the independent Python
client, with the real RequestBroker in the sandbox."""

import socket
import time
import unittest

from sandbox_lib import (ADMINISTRATOR, AUDITOR, USER, add_user, audit_rows, require_sandbox,
                         start_server)
from wire_client import REQUEST_HEADER, REQUEST_MAGIC, WireClient, request_frame

WRONG_INPUT = "Проверьте входные данные"
LOCKED = "Attempt login is locked to 3 minutes"
DENIED = "Permission denied"
EVENT_LOGIN, EVENT_LOGIN_FAILED, EVENT_LOCKED, EVENT_LOGOUT = 7, 8, 38, 47

# The accounts of every test: login -> (role, name); each one's password is "pw-" + login.
ACCOUNTS = {"admin": (ADMINISTRATOR, "Администратор Иванов"), "user": (USER, "Пётр"),
            "audit": (AUDITOR, "Аудитор")}


def failure(error):
    return {"success": False, "error": error}


class BrokerWire(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        self.ids = {login: add_user(login, "pw-" + login, role, name) for login, (role, name) in ACCOUNTS.items()}
        self.server = start_server()
        self.clients = []
        # A console that stays logged in: the server must keep serving it whatever others send.
        self.probe = self.connect()
        self.assertTrue(self.probe.login("admin", "pw-admin")["success"])

    def tearDown(self):
        for client in self.clients:
            client.close()
        self.server.stop()

    def connect(self):
        client = WireClient(timeout=10)
        self.clients.append(client)
        return client

    def assert_serving(self):
        self.assertEqual(self.probe.request("userinfo")["uid"], self.ids["admin"])

    def new_audit_rows(self, since):
        return [row for row in audit_rows() if row[0] > since]

    def last_audit_id(self):
        rows = audit_rows()
        return rows[-1][0] if rows else 0

    def test_login_answers_a_session_or_one_refusal(self):
        client = self.connect()
        answer = client.login("admin", "pw-admin")
        self.assertEqual(set(answer), {"success", "sessionId"})
        self.assertEqual(len(answer["sessionId"]), 36)
        self.assertEqual(answer["sessionId"], self.probe.session, "one session per user")

        # name: (data, the login that the audit row names)
        bad_logins = {
            "wrong password": ({"user": "admin", "pwd": "PW-admin"}, "admin"),
            "unknown user": ({"user": "nobody", "pwd": "pw-admin"}, "nobody"),
            "a login of 70 characters": ({"user": "я" * 70, "pwd": "pw-admin"}, "я" * 64),
            "user is a number": ({"user": 5, "pwd": "pw-admin"}, ""),
            "password is a list": ({"user": "admin", "pwd": ["pw-admin"]}, ""),
            "no password": ({"user": "admin"}, ""),
            "an array": (["admin", "pw-admin"], ""),
            "not JSON": (b"user=admin", ""),
            "no data": (b"", ""),
            "a key repeated": (b'{"user": "admin", "pwd": "x", "pwd": "pw-admin"}', ""),
        }
        for name, (data, login) in bad_logins.items():
            with self.subTest(name):
                since = self.last_audit_id()
                other = self.connect()
                self.assertEqual(other.request("login", "", data), failure(WRONG_INPUT))
                self.assertEqual([row[1:] for row in self.new_audit_rows(since)],
                                 [(-1, login, "", EVENT_LOGIN_FAILED)])
                # A success keeps the lock-out away from the next case.
                self.assertTrue(other.login("user", "pw-user")["success"])
                self.assert_serving()

    def test_three_failures_lock_every_connection(self):
        since = self.last_audit_id()
        for login in ("admin", "user", "nobody"):
            self.assertEqual(self.connect().login(login, "wrong"), failure(WRONG_INPUT))
        late = self.connect()
        self.assertEqual(late.login("audit", "pw-audit"), failure(LOCKED))
        self.assertEqual([row[4] for row in self.new_audit_rows(since)],
                         [EVENT_LOGIN_FAILED] * 3 + [EVENT_LOCKED, EVENT_LOGIN_FAILED])
        self.assertEqual(self.new_audit_rows(since)[-1][3], LOCKED)
        # Sessions made before the lock-out go on.
        self.assert_serving()

    def test_userinfo_answers_each_role_its_own_record(self):
        for login, (role, name) in ACCOUNTS.items():
            with self.subTest(login):
                client = self.connect()
                client.login(login, "pw-" + login)
                self.assertEqual(client.request("userinfo"),
                                 {"success": True, "uid": self.ids[login], "login": login, "name": name,
                                  "role": role})

    def test_logout_ends_the_session_once_and_closing_without_one_ends_it_too(self):
        client = self.connect()
        session = client.login("audit", "pw-audit")["sessionId"]
        client.request("userinfo")
        since = self.last_audit_id()
        self.assertEqual(client.request("logout"), {"success": True})
        self.assertEqual(client.request("userinfo"), failure(DENIED))
        client.close()
        logout = (self.ids["audit"], "audit", "", EVENT_LOGOUT)
        refused = (-1, session, DENIED, EVENT_LOGIN_FAILED)
        # The close of a connection that used the session after its end is no second end; the next one
        # (a login, a request, a close without a logout) is.
        closing = self.connect()
        closing.login("audit", "pw-audit")
        closing.request("userinfo")
        closing.close()
        expected = [logout, refused, (self.ids["audit"], "audit", "", EVENT_LOGIN), logout]
        deadline = time.monotonic() + 10
        while [row[1:] for row in self.new_audit_rows(since)] != expected and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual([row[1:] for row in self.new_audit_rows(since)], expected)

    def test_sessions_pages_and_names_are_checked(self):
        client = self.connect()
        long_session = "f" * 100
        cases = [
            ("no session", dict(page="userinfo", session=""), failure(DENIED)),
            ("unknown session", dict(page="settings", action="main_get", session=long_session), failure(DENIED)),
            ("another connection's session", dict(page="userinfo", session=self.probe.session), failure(DENIED)),
            ("login in capitals", dict(page="LOGIN", data={"user": "admin", "pwd": "pw-admin"}), failure(DENIED)),
            ("empty page name", dict(page=""), failure("Wrong size of page name")),
        ]
        for name, request, answer in cases:
            with self.subTest(name):
                self.assertEqual(client.request(**request), answer)
        objects = [row[2] for row in audit_rows() if row[3] == DENIED]
        self.assertIn("f" * 64, objects, "at most 64 characters of a session id are stored")
        self.assertNotIn(long_session, objects)
        self.assertIn("admin", objects, "a valid session used elsewhere is named by its user's login")
        self.assertFalse([row for row in audit_rows() if self.probe.session in row[2] + row[3]],
                         "a valid session id never reaches the journal")
        self.assertNotIn(self.probe.session, self.server.log(), "nor the log")

        self.assertEqual(self.probe.request("protocols", "list"), failure("Page not found"))
        self.assertEqual(self.probe.request("Rules", "list"), failure("Page not found"))
        # Data that is not JSON does not matter to a page that reads none.
        self.probe.send_raw(request_frame("userinfo", "", b"{not json", self.probe.session))
        self.assertTrue(self.probe.read_answer()["success"])

    def test_bad_frames_close_their_connection_only(self):
        bad_frames = {
            "bad magic": request_frame("login", "", {"user": "admin", "pwd": "pw-admin"}, magic=0x12345678),
            "answer magic": request_frame("userinfo", magic=0xC4A7D1F0),
            "oversize length": REQUEST_HEADER.pack(REQUEST_MAGIC, 0, 8, 0, (16 << 20) + 1) + b"userinfo",
            "largest length": REQUEST_HEADER.pack(REQUEST_MAGIC, 0, 8, 0, 0xFFFFFFFF),
            "over 64 KiB before a login": REQUEST_HEADER.pack(REQUEST_MAGIC, 0, 5, 0, 64 << 10) + b"login",
        }
        for name, frame in bad_frames.items():
            with self.subTest(name):
                client = self.connect()
                client.send_raw(frame)
                self.assertTrue(client.is_closed_by_server())
                self.assert_serving()

    def test_incomplete_frames_wait_and_complete_ones_are_answered_in_order(self):
        client = self.connect()
        frame = request_frame("login", "", {"user": "user", "pwd": "pw-user"})
        client.send_raw(frame[:13])
        self.assertFalse(client.is_closed_by_server(timeout=0.5), "a truncated header waits for more")
        client.sock.settimeout(10)  # is_closed_by_server leaves its own time-out on the socket
        self.assert_serving()
        client.send_raw(frame[13:20])
        time.sleep(0.2)
        client.send_raw(frame[20:] + request_frame("") + request_frame("userinfo"))
        session = client.read_answer()["sessionId"]
        self.assertEqual(client.read_answer(), failure("Wrong size of page name"))
        self.assertEqual(client.read_answer(), failure(DENIED))
        client.send_raw(request_frame("userinfo", session=session) * 2)
        self.assertEqual(client.read_answer()["login"], "user")
        self.assertEqual(client.read_answer()["login"], "user")
        client.sock.settimeout(0.3)
        with self.assertRaises(socket.timeout):
            client.sock.recv(1)

    def test_a_long_answer_is_one_frame(self):
        add_user("long", "pw-long", USER, "Я" * 5000)
        client = self.connect()
        client.login("long", "pw-long")
        client.send_raw(request_frame("userinfo", session=client.session))
        header = client._read_exactly(8)
        length = int.from_bytes(header[4:], "little")
        self.assertGreater(length, 10000)
        self.assertIn("Я" * 5000, client._read_exactly(length).decode("utf-8"))


if __name__ == "__main__":
    unittest.main()
