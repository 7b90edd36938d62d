"""Requests that take long against the real RequestBroker, with a netstat stand-in that answers only after
20 s: they hold no other client, and each connection still gets its answers in the order of its requests."""

import select
import statistics
import time
import unittest

from sandbox_lib import (ADMINISTRATOR, AUDITOR, add_user, netstat_calls, require_sandbox, slow_netstat, start_server,
                         wait_for)
from wire_client import WireClient, request_frame

SLOW_NETSTAT_SECONDS = 20
# What another client may wait for its answer meanwhile.
QUICK_ANSWER_SECONDS = 0.050


class BrokerLongRequests(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        add_user("admin", "pw-admin", ADMINISTRATOR)
        add_user("audit", "pw-audit", AUDITOR)
        slow_netstat(SLOW_NETSTAT_SECONDS)
        self.server = start_server()

    def tearDown(self):
        self.server.stop()
        slow_netstat(None)

    def test_a_slow_applications_list_holds_no_other_client(self):
        with WireClient(timeout=60) as slow, WireClient(timeout=10) as other:
            self.assertTrue(slow.login("audit", "pw-audit")["success"])
            self.assertTrue(other.login("admin", "pw-admin")["success"])
            called = netstat_calls()
            # Sent together: the answer to "userinfo" comes after the list's.
            slow.send_raw(request_frame("applications", "list", {}, slow.session) +
                          request_frame("userinfo", "", {}, slow.session))
            wait_for(lambda: netstat_calls() > called, 10, what="the server's netstat")

            round_trips = []
            for _ in range(5):
                sent = time.monotonic()
                answer = other.request("userinfo")
                round_trips.append(time.monotonic() - sent)
                self.assertEqual(answer["login"], "admin")
            self.assertLess(statistics.median(round_trips), QUICK_ANSWER_SECONDS, round_trips)
            # Another request that takes long is worked out beside the list.
            self.assertTrue(other.request("journal", "list", {"limit": 10})["success"])
            self.assertEqual(other.request("applications", "LIST"),
                             {"success": False, "error": "Query is wrong: LIST"})
            self.assertEqual(select.select([slow.sock], [], [], 0)[0], [], "the list is not answered yet")

            listed = slow.read_answer()
            self.assertTrue(listed["success"], listed)
            self.assertIsInstance(listed["apps"], list)
            self.assertEqual(slow.read_answer()["login"], "audit")
            self.assertEqual(slow.request("userinfo")["login"], "audit")


if __name__ == "__main__":
    unittest.main()
