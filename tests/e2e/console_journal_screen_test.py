"""The traffic-journal screen with the real server and engine in the sandbox and traffic from the peer: the
screen document of the console's resources, made with the console's own types by the probe
(tests/console/models/model_probe.cpp) and clicked as a person clicks it, turns a journal row into a blocking
filter, which stops the next packet of that connection and shows it in the journal as dropped."""

import json
import os
import socket
import unittest

from console_probe import ModelProbe
from console_rule_book_models_test import PROTECTED_NETWORK, enter_protected_network, rule_id
from road_of_one_request_test import lines_of
from rule_application_test import Listener, tcp_from_peer
from sandbox_lib import ADMINISTRATOR, Daemon, add_user, require_sandbox, start_server, wait_for

LOCAL4, PEER4 = os.environ.get("PW_LOCAL_IPV4"), os.environ.get("PW_PEER_IPV4")
DROP = 4
SOURCE_PORT = 40125


class JournalScreen(unittest.TestCase):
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

    def search(self, text):
        """As a person searches the journal: the search field's text, submitted."""
        self.probe.set("search", "searchText", text)
        self.probe.call("search", "search")
        return self.probe.rows("journal")

    def block_as_the_window_does(self, window):
        """What the connection filter window's action button sends for the protected network. (The window is a
        stand-in here: this is the window's own request, built from what the page put into it.)"""
        self.probe.hold("name", window, "txtFilterName")
        self.probe.hold("connections", window, "modelListConnections")
        connections = self.probe.rows("connections")
        made = {"name": self.probe.get("name", "text"),
                "conn": [{"prt": c["lmProtocol"], "src": c["lmSrc"], "dst": c["lmDst"]} for c in connections],
                "blocked": self.probe.get(window, "blocktraffic"), "fwmode": PROTECTED_NETWORK}
        self.probe.new("creator", "FilterCreator")
        self.assertEqual(self.probe.call("creator", "createBlockedFilter", json.dumps(made),
                                         self.probe.get(window, "app")), "")
        return made

    def test_a_journal_row_turned_into_a_blocking_filter_drops_the_next_packet_of_its_connection(self):
        enter_protected_network(self.probe)
        Listener(socket.SOCK_STREAM, 5002)
        self.assertTrue(tcp_from_peer(5002, source_port=SOURCE_PORT))
        connection = f"{PEER4}:{SOURCE_PORT}"

        self.probe.screen("page", "qrc:/JournalTrafficPage.qml")
        self.probe.hold("journal", "page", "journalModel")
        self.probe.find("search", "page", "journal.search")
        # The search finds the answers to the peer too: the row is the one of the peer's packets.
        def from_the_peer():
            return [(index, row) for index, row in enumerate(self.search(connection)) if row["src"] == connection]
        [(index, row)] = wait_for(from_the_peer, 10, what="the connection in the journal")
        self.assertEqual((row["src"], row["dst"], row["raction"], row["protocolName"], row["filterable"]),
                         (connection, f"{LOCAL4}:5002", "ACCEPT", "TCP", True))

        # The row opens to its times and its button, which opens the connection filter window.
        self.probe.find("date", "page", f"journal.row{index}.date")
        self.probe.click("date")
        self.probe.find("action", "page", f"journal.row{index}.action")
        self.assertEqual(self.probe.get("action", "text"), "Блокировать")
        self.probe.click("action")
        self.probe.find("window", "page", "journal.connectionFilter")
        self.assertTrue(self.probe.get("window", "visible"))
        made = self.block_as_the_window_does("window")
        self.assertEqual(made["conn"], [{"prt": "TCP", "src": connection, "dst": f"{LOCAL4}:5002"}])
        self.assertEqual((made["name"], made["blocked"]), ("Блокировка New filter", True))

        blocking = rule_id("Блокировка New filter")
        wait_for(lambda: lines_of(blocking, DROP), 12, what="the new filter in the kernel")
        self.assertFalse(tcp_from_peer(5002, source_port=SOURCE_PORT), "that connection is blocked")
        self.assertTrue(tcp_from_peer(5002), "others are not")

        def dropped():
            return [row for row in self.search(connection) if row["rid"] == blocking and row["src"] == connection]
        [row] = wait_for(dropped, 10, what="the dropped packet in the journal")
        self.assertEqual((row["raction"], row["rname"], row["dst"]), ("DROP", "Блокировка New filter",
                                                                      f"{LOCAL4}:5002"))


if __name__ == "__main__":
    unittest.main()
