"""The road of one request with the real engine and server in the sandbox: a console's requests (through
the independent Python client) become reference books and rules, "apply" reaches the kernel within
seconds, traffic from the peer namespace meets the rules and is journaled, and the traffic-journal page
names the groups by their rules, also once a rule is deleted."""

import os
import socket
import time
import unittest

from rule_application_test import Listener, tcp_from_peer, udp_from_peer
from sandbox_lib import (ADMINISTRATOR, Daemon, add_user, audit_codes, broken_audit_hashes, kernel_rules,
                         require_sandbox, start_server, wait_for)
from wire_client import WireClient

LOCAL4, PEER4 = os.environ.get("PW_LOCAL_IPV4"), os.environ.get("PW_PEER_IPV4")
ACCEPT_NAME, DROP_NAME, EDITED_NAME = "Разрешить UDP 5000", "Запретить TCP 5001", "Запретить UDP 5000"
EVENT_RULE_ADDED, EVENT_RULE_EDITED, EVENT_RULE_DELETED, EVENT_BOOK_ADDED, EVENT_JOURNAL_READ = 16, 17, 18, 44, 34


def now():
    return time.strftime("%Y-%m-%d %H:%M:%S")


def wait_out_the_last_minutes_of_the_day():
    """The timetable "Ежедневно 00:00-23:59" leaves out 23:59:01-23:59:59 of the kernel's clock (local
    time or UTC); a run that could meet that minute starts after midnight instead."""
    for clock in (time.localtime, time.gmtime):
        moment = clock()
        if moment.tm_hour == 23 and moment.tm_min >= 56:
            time.sleep((60 - moment.tm_min) * 60 - moment.tm_sec + 2)


def lines_of(rule_id, code):
    return [line for line in kernel_rules() if f'--nflog-prefix "{rule_id}.{code}"' in line]


class RoadOfOneRequest(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        wait_out_the_last_minutes_of_the_day()
        add_user("admin", "pw-admin", ADMINISTRATOR)
        self.server = start_server()
        self.engine = Daemon("pktwarden")
        self.engine.wait_for_log("going into main loop", 60)
        self.client = WireClient(timeout=30)
        self.assertTrue(self.client.login("admin", "pw-admin")["success"])

    def tearDown(self):
        self.client.close()
        self.engine.stop()
        self.server.stop()

    def ok(self, page, action, data=None):
        answer = self.client.request(page, action, {} if data is None else data)
        self.assertTrue(answer["success"], answer)
        return answer

    def book(self, name, itemtype, *values):
        """A named book with one hidden item per value, as the console's book screens send it."""
        items = [{"id": -1, "name": value, "value": value, "type": itemtype, "visible": False} for value in values]
        return self.ok("refbooks", "add", {"name": name, "value": ";".join(values), "type": itemtype,
                                           "visible": True, "content": items, "exceptions": []})["id"]

    def apply(self, arrived, what):
        """Sends "apply"; the kernel must show the change within 6 s."""
        self.ok("rules", "apply")
        applied = time.monotonic()
        wait_for(arrived, 6.0, what=what)
        return time.monotonic() - applied

    def journal(self, **filters):
        return self.ok("journal", "list", {"limit": 1000, **filters})["journal"]

    def test_rules_made_through_the_server_reach_the_kernel_and_the_journal_names_them(self):
        peer = self.book("Соседний компьютер", 0, PEER4)
        udp = self.book("UDP 5000", 1, "UDP.any:5000")
        tcp = self.book("TCP 5001", 1, "TCP.any:5001")
        always = self.book("Всегда", 2, "Ежедневно 00:00-23:59")
        listed = {book["id"]: book for book in self.ok("refbooks", "list", {"type": 1})["refs"]}
        self.assertEqual([item["value"] for item in listed[udp]["content"]], ["UDP.any:5000"])

        def rule(name, action, protocol, order):
            return {"action": action, "name": name, "enabled": True, "fwmode": 0, "fwtype": 2, "order": order,
                    "src": [{"id": peer, "type": 0}], "dst": [], "protocol": [{"id": protocol, "type": 1}],
                    "timetable": [{"id": always, "type": 2}]}

        accept = self.ok("rules", "add", rule(ACCEPT_NAME, "accept", udp, 1))["rule"]
        drop = self.ok("rules", "add", rule(DROP_NAME, "DROP", tcp, 2))["rule"]
        self.assertEqual([r["id"] for r in self.ok("rules", "list", {"fwmode": 0, "fwtype": 2})["rules"]],
                         [accept, drop])

        seconds = self.apply(lambda: lines_of(accept, 1) and lines_of(drop, 4), "both rules in the kernel")
        print(f"applied {seconds:.1f} s after the answer to apply")
        for line in lines_of(accept, 1):
            self.assertIn(PEER4, line)
            self.assertIn("--dport 5000", line)
            self.assertIn("-m time", line)
        self.assertTrue(all("--dport 5001" in line for line in lines_of(drop, 4)))

        started = now()
        datagrams = Listener(socket.SOCK_DGRAM, 5000)
        connections = Listener(socket.SOCK_STREAM, 5001)
        udp_from_peer(5000, count=3)
        self.assertFalse(tcp_from_peer(5001))
        wait_for(lambda: len(datagrams.received) == 3, 5, what="three datagrams on port 5000")
        self.assertEqual(connections.received, [])

        groups = wait_for(lambda: (lambda g: g if {accept, drop} <= {x["rid"] for x in g} else None)(self.journal()),
                          10, what="journal groups of both rules")
        ours = {g["rid"]: g for g in groups if g["rid"] in (accept, drop)}
        self.assertEqual((ours[accept]["rname"], ours[accept]["action"], ours[accept]["protocol"]),
                         (ACCEPT_NAME, "ACCEPT", 17))
        self.assertTrue(ours[accept]["src"].startswith(PEER4 + ":"))
        self.assertEqual(ours[accept]["dst"], f"{LOCAL4}:5000")
        self.assertEqual((ours[drop]["rname"], ours[drop]["action"], ours[drop]["protocol"]), (DROP_NAME, "DROP", 6))

        self.assertEqual({g["rid"] for g in self.journal(name=ACCEPT_NAME)}, {accept})
        blocked = self.journal(action="блокирует")
        self.assertIn(drop, {g["rid"] for g in blocked})
        self.assertEqual({g["action"] for g in blocked}, {"DROP"})
        self.assertEqual({g["rid"] for g in self.journal(name=DROP_NAME, action="Блокирует")}, {drop})
        self.assertEqual({g["rid"] for g in self.journal(name=DROP_NAME, action="разрешает")}, set())
        self.assertTrue({accept, drop} <= {g["rid"] for g in self.journal(time_from=started, time_to="2999-01-01 00:00:00")})
        self.assertEqual(self.journal(time_from="2000-01-01 00:00:00", time_to=started[:10] + " 00:00:00"), [])

        # The accepting rule now drops; the dropping one goes. Its journal rows keep its name.
        edited = rule(EDITED_NAME, "DROP", udp, 1)
        edited["id"] = accept
        self.ok("rules", "edit", edited)
        self.ok("rules", "del", {"id": drop})
        self.apply(lambda: lines_of(accept, 4) and not lines_of(accept, 1) and
                   not [line for line in kernel_rules() if f'"{drop}.' in line], "the edited rule set in the kernel")
        udp_from_peer(5000)
        self.assertFalse(tcp_from_peer(5001))
        wait_for(lambda: any(g["rid"] == accept and g["action"] == "DROP" for g in self.journal(action="блокирует")),
                 10, what="the edited rule dropping")
        time.sleep(0.5)
        self.assertEqual(len(datagrams.received), 3)

        deleted = self.journal(name=DROP_NAME + "(удален)")
        self.assertEqual({(g["rid"], g["rname"]) for g in deleted}, {(drop, DROP_NAME + "(удален)")})
        self.assertEqual({g["rname"] for g in self.journal() if g["rid"] == accept}, {EDITED_NAME})

        codes = audit_codes()
        self.assertEqual(codes.count(EVENT_BOOK_ADDED), 4)
        self.assertEqual([c for c in codes if c in (EVENT_RULE_ADDED, EVENT_RULE_EDITED, EVENT_RULE_DELETED)],
                         [EVENT_RULE_ADDED, EVENT_RULE_ADDED, EVENT_RULE_EDITED, EVENT_RULE_DELETED])
        self.assertIn(EVENT_JOURNAL_READ, codes)
        self.assertEqual(broken_audit_hashes(), [])


if __name__ == "__main__":
    unittest.main()
