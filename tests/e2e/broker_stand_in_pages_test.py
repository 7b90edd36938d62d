"""The envelope around page handlers, through the Python client: the real socket, sessions and login
with stand-in pages (broker_test_server), whose "rules" handler throws and whose others echo."""

import os
import subprocess
import unittest

from sandbox_lib import (ADMINISTRATOR, CONFIG_DB, add_user, require_sandbox, wait_for)
from wire_client import SOCKET_PATH_FILE, WireClient, request_frame

TEST_SERVER = os.path.join(os.environ.get("PW_BUILD_DIR", ""), "tests/server/net/broker_test_server")


class StandInPages(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        self.admin = add_user("admin", "pw-admin", ADMINISTRATOR)
        self.log = open("/run/sandbox/broker_test_server.log", "wb")
        self.server = subprocess.Popen([TEST_SERVER, CONFIG_DB, os.path.dirname(SOCKET_PATH_FILE)],
                                       stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: os.path.exists(SOCKET_PATH_FILE), 30, what="the test server's socket")
        self.client = WireClient(timeout=10)
        self.assertTrue(self.client.login("admin", "pw-admin")["success"])

    def tearDown(self):
        self.client.close()
        self.server.kill()
        self.server.wait()
        self.log.close()

    def test_a_handler_that_throws_is_answered_and_the_connection_goes_on(self):
        for action in ("list", "edit"):  # a standard exception, and anything else thrown
            with self.subTest(action):
                self.assertEqual(self.client.request("rules", action, {}),
                                 {"success": False, "error": "Internal error"})
                self.assertTrue(self.client.request("userinfo")["success"])

    def test_data_reaches_the_handler_as_an_object_or_as_an_empty_one(self):
        cases = {
            "an object": ({"limit": 5, "name": "фильтр", "list": [1, 2]}, {"limit": 5, "name": "фильтр",
                                                                          "list": [1, 2]}),
            "an array": ([1, 2], {}),
            "a string": (b'"text"', {}),
            "not JSON": (b"{limit: 5", {}),
            "nothing": (b"", {}),
        }
        for name, (data, seen) in cases.items():
            with self.subTest(name):
                answer = self.client.request("journal", "list", data)
                self.assertEqual(answer, {"success": True, "uid": self.admin, "role": ADMINISTRATOR,
                                          "action": "list", "data": seen})

    def test_answers_keep_the_envelope_for_every_kind_of_request(self):
        stranger = WireClient(timeout=10)
        try:
            for client, page, action in ((self.client, "journal", "count"), (self.client, "protocols", "list"),
                                         (self.client, "journal", "drop"), (stranger, "journal", "list")):
                with self.subTest(page=page, action=action):
                    client.send_raw(request_frame(page, action, {}, client.session))
                    client.read_answer()  # checks "success" and "error" against each other
        finally:
            stranger.close()


if __name__ == "__main__":
    unittest.main()
