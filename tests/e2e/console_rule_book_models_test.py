"""The console's rules and reference-book models and its filter creator (through
tests/console/models/model_probe.cpp, driven as the screens drive them) with the real server and engine in the
sandbox: what they stage and apply is stored with its links and audited, reaches the kernel, and meets traffic
from the peer namespace."""

import json
import os
import socket
import unittest

from console_probe import ModelProbe
from road_of_one_request_test import lines_of, wait_out_the_last_minutes_of_the_day
from rule_application_test import Listener, tcp_from_peer
from sandbox_lib import (ADMINISTRATOR, Daemon, add_user, audit_codes, broken_audit_hashes, query, require_sandbox,
                         start_server, wait_for)

LOCAL4, PEER4 = os.environ.get("PW_LOCAL_IPV4"), os.environ.get("PW_PEER_IPV4")
EVENT_RULE_ADDED, EVENT_RULE_EDITED, EVENT_RULE_DELETED, EVENT_BOOK_ADDED = 16, 17, 18, 44
# Links of a rule to its items.
SOURCES, DESTINATIONS, PROTOCOLS, TIMETABLES = 64, 128, 256, 512
USER_FILTERS = 2
PROTECTED_NETWORK = 2
PROTECTED_NETWORK_DEFAULT_RULE = 3  # the shipped one: it accepts (and logs) everything


def new_items(*values):
    """Items as the book screens send them for values not stored yet."""
    return json.dumps([{"id": -1, "value": value, "visible": False} for value in values])


def rule_id(name):
    rows = query("SELECT id FROM rules WHERE name = ? AND deleted = 0", (name,))
    return rows[0][0] if rows else None


def links_of(rule):
    return sorted(query("SELECT linktype, dst FROM links WHERE src = ? AND linktype >= 64", (rule,)))


def enter_protected_network(probe):
    """As the console switches the mode: the mode, then "apply"."""
    assert probe.query("settings", "set_net_mode", {"net_mode": PROTECTED_NETWORK})["success"]
    assert probe.query("rules", "apply")["success"]
    wait_for(lambda: lines_of(PROTECTED_NETWORK_DEFAULT_RULE, 1), 12, what="the protected network in the kernel")


class ConsoleModels(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        add_user("admin", "pw-admin", ADMINISTRATOR)
        self.server = start_server()
        self.engine = Daemon("pktwarden")
        self.engine.wait_for_log("going into main loop", 60)
        self.probe = ModelProbe()
        self.assertEqual(self.probe.login("admin", "pw-admin"), "")

    def tearDown(self):
        self.probe.close()
        self.engine.stop()
        self.server.stop()

    def book(self, model, kind, name, *values):
        """A book staged and applied through its model, as a book page does; its id."""
        self.probe.new(model, kind)
        self.assertTrue(self.probe.call(model, "addRef", name, new_items(*values), "[]"))
        self.assertEqual(self.probe.call(model, "applyChanges"), "")
        return {row["nameRef"]: row["idRef"] for row in self.probe.rows(model)}[name]

    def user_filters(self, name, fwmode):
        self.probe.new(name, "RulesModel")
        self.probe.set(name, "fwmode", fwmode)
        self.probe.set(name, "fwtype", USER_FILTERS)

    def enter_protected_network(self):
        enter_protected_network(self.probe)

    def test_a_rule_with_books_of_every_kind_is_stored_with_its_links_audited_and_loaded(self):
        wait_out_the_last_minutes_of_the_day()
        peer = self.book("addresses", "BookRefAddressModel", "Соседний компьютер", PEER4)
        tcp = self.book("protocols", "BookRefProtocolModel", "TCP 5001", "TCP.any:5001")
        always = self.book("timetables", "BookRefTimetableModel", "Всегда", "Ежедневно 00:00-23:59")

        self.user_filters("rules", 0)
        self.assertEqual(self.probe.rows("rules"), [])
        rule = {"action": "drop", "name": "Запретить TCP 5001", "enabled": True, "fwmode": 0,
                "src": [{"id": peer, "name": "Соседний компьютер", "type": 0}],
                "dst": [{"id": 0, "name": "Мой компьютер", "type": 0}],
                "protocol": [{"id": tcp, "name": "TCP 5001", "type": 0}],
                "timetable": [{"id": always, "name": "Всегда", "type": 0}]}
        self.assertTrue(self.probe.call("rules", "addRule", json.dumps(rule)))
        self.assertTrue(self.probe.call("rules", "isModify"))
        self.assertIsNone(rule_id(rule["name"]), "staged only")
        self.assertEqual(self.probe.call("rules", "applyRules"), "")
        self.assertFalse(self.probe.call("rules", "isModify"))

        stored = rule_id(rule["name"])
        self.assertEqual(query("SELECT action, enabled, fwmode, fwtype FROM rules WHERE id = ?", (stored,)),
                         [("DROP", 1, 0, USER_FILTERS)])
        self.assertEqual(links_of(stored), sorted([(SOURCES, peer), (DESTINATIONS, 0), (PROTOCOLS, tcp),
                                                   (TIMETABLES, always)]))
        [row] = self.probe.rows("rules")
        self.assertEqual((row["id"], row["name"], row["action"], row["app"]), (stored, rule["name"], "DROP", 0))
        self.assertEqual(json.loads(row["src"]), [{"id": peer, "name": "Соседний компьютер"}])
        wait_for(lambda: lines_of(stored, 4), 12, what="the rule in the kernel")
        for line in lines_of(stored, 4):
            self.assertIn(PEER4, line)
            self.assertIn("--dport 5001", line)

        # A book that a rule uses stays, and the screen learns why.
        rows = self.probe.rows("addresses")
        in_use = [row["idRef"] for row in rows].index(peer)
        self.assertEqual(self.probe.call("addresses", "removeRef", in_use), "Exist links to reference.")
        self.assertEqual(self.probe.get("addresses", "lastError"), "Exist links to reference.")
        self.assertFalse(self.probe.call("addresses", "isModify"))
        self.assertEqual(query("SELECT name FROM referencebook WHERE id = ?", (peer,)), [("Соседний компьютер",)])

        rule.update({"id": stored, "order": 0, "new_order": 0, "name": "Отмечать TCP 5001", "action": "LOG"})
        self.assertTrue(self.probe.call("rules", "editRule", json.dumps(rule)))
        self.assertEqual(self.probe.call("rules", "applyRules"), "")
        wait_for(lambda: lines_of(stored, 2) and not lines_of(stored, 4), 12, what="the edited rule in the kernel")
        self.assertEqual(self.probe.call("rules", "deleteRule", str(stored)), "")
        wait_for(lambda: not lines_of(stored, 2), 12, what="the deleted rule gone from the kernel")
        self.assertEqual(self.probe.rows("rules"), [])

        codes = [code for code in audit_codes()
                 if code in (EVENT_BOOK_ADDED, EVENT_RULE_ADDED, EVENT_RULE_EDITED, EVENT_RULE_DELETED)]
        self.assertEqual(codes, [EVENT_BOOK_ADDED] * 3 + [EVENT_RULE_ADDED, EVENT_RULE_EDITED, EVENT_RULE_DELETED])
        self.assertEqual(broken_audit_hashes(), [])

    def test_hiding_port_8080_drops_a_syn_from_the_peer_and_the_journal_shows_the_drop(self):
        self.enter_protected_network()
        Listener(socket.SOCK_STREAM, 8080)
        self.assertTrue(tcp_from_peer(8080), "open before it is hidden")

        # As the hide-port window does it: the port, the book applied, the rules applied, the filter.
        self.probe.new("protocols", "BookRefProtocolModel")
        self.user_filters("rules", PROTECTED_NETWORK)
        self.assertFalse(self.probe.call("protocols", "checkPort", "9000-8000"))
        refused, error = self.probe.call("protocols", "hideProtocolPart", json.dumps({"port": "9000-8000"}))
        self.assertEqual(refused, "")
        self.assertNotEqual(error, "")
        self.assertEqual(self.probe.get("protocols", "lastError"), error)
        self.assertTrue(self.probe.call("protocols", "checkPort", "8080"))
        stored, error = self.probe.call("protocols", "hideProtocolPart", json.dumps({"port": "8080"}))
        self.assertEqual(error, "")
        protocol = json.loads(stored)
        self.assertEqual((protocol["name"], protocol["type"], protocol["value"]), ("Порт 8080", 1, "TCP.any:8080"))
        self.assertEqual(self.probe.call("protocols", "applyChanges"), "")
        self.assertEqual(self.probe.call("rules", "applyRules"), "")
        hide = {"action": "DROP", "name": "Скрыть порт 8080", "fwmode": PROTECTED_NETWORK, "protocol": protocol,
                "timetable": []}
        self.assertEqual(self.probe.call("protocols", "hideProtocol", json.dumps(hide)), [PROTECTED_NETWORK, ""])
        self.assertEqual(query("SELECT name FROM referencebook WHERE value LIKE '%8080' ORDER BY id"),
                         [("Порт 8080",), ("TCP.any:8080",), ("UDP.any:8080",)])

        hidden = rule_id("Скрыть порт 8080")
        self.assertEqual(links_of(hidden), [(SOURCES, 1), (DESTINATIONS, 0), (PROTOCOLS, protocol["id"])])
        wait_for(lambda: lines_of(hidden, 4), 12, what="the port-hiding rule in the kernel")
        self.assertFalse(tcp_from_peer(8080), "hidden")

        def dropped():
            groups = self.probe.query("journal", "list", {"limit": 1000})["journal"]
            return [group for group in groups if group["rid"] == hidden]
        [group] = wait_for(dropped, 10, what="the journal naming the dropped SYN")
        self.assertEqual((group["action"], group["protocol"], group["rname"]), ("DROP", 6, "Скрыть порт 8080"))
        self.assertEqual(group["dst"], f"{LOCAL4}:8080")
        self.assertTrue(group["src"].startswith(PEER4 + ":"))

    def test_a_filter_made_from_a_journal_connection_reaches_the_kernel(self):
        self.enter_protected_network()
        Listener(socket.SOCK_STREAM, 5002)
        self.assertTrue(tcp_from_peer(5002, source_port=40123))

        def logged():
            groups = self.probe.query("journal", "list", {"limit": 1000, "search": ":40123"})["journal"]
            return [group for group in groups if group["dst"] == f"{LOCAL4}:5002"]
        group = wait_for(logged, 10, what="the connection in the journal")[0]
        self.assertEqual((group["src"], group["action"], group["protocol"]), (f"{PEER4}:40123", "ACCEPT", 6))

        # As the traffic-journal screen does it for an accepted row: block it, in the protected network.
        self.probe.new("creator", "FilterCreator")
        self.user_filters("rules", PROTECTED_NETWORK)
        connection = {"prt": "TCP", "src": group["src"], "dst": group["dst"]}
        made = {"name": "New filter", "conn": [connection], "blocked": True, "fwmode": PROTECTED_NETWORK}
        self.assertEqual(self.probe.call("creator", "createBlockedFilter", json.dumps(made), False), "")
        self.probe.call("rules", "updateData")
        [row] = self.probe.rows("rules")
        self.assertEqual((row["name"], row["action"]), ("New filter", "DROP"))

        blocking = row["id"]
        values = [value for (value,) in query(
            "SELECT R.value FROM links L JOIN referencebook R ON R.id = L.dst WHERE L.src = ? AND L.linktype >= 64 "
            "ORDER BY L.linktype", (blocking,))]
        self.assertEqual(values, [PEER4, LOCAL4, "TCP.40123:5002"])
        wait_for(lambda: lines_of(blocking, 4), 12, what="the new filter in the kernel")
        for line in lines_of(blocking, 4):
            for condition in (PEER4, "--sport 40123", "--dport 5002"):
                self.assertIn(condition, line)
        self.assertFalse(tcp_from_peer(5002, source_port=40123), "that connection is blocked")
        self.assertTrue(tcp_from_peer(5002), "others are not")

        # Nothing is made from no connection: its empty lists would block everything.
        made["conn"] = []
        self.assertNotEqual(self.probe.call("creator", "createBlockedFilter", json.dumps(made), False), "")
        self.assertEqual(len(self.probe.rows("rules")), 1)
        self.assertTrue(tcp_from_peer(5002))


if __name__ == "__main__":
    unittest.main()
