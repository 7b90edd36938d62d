"""The traffic-journal screen with the real server and engine in the sandbox and traffic from the peer: in the
console's real screens (offscreen, driven by tests/e2e/qml/tst_filter_from_the_journal.qml) the administrator
turns the journal row of the peer's connection into a blocking filter through the connection filter window,
which stops the next packet of that connection and shows it in the journal as dropped."""

import os
import socket
import unittest

from console_filter_screens_test import ACCEPTED, DROPPED, LiveScreens
from console_rule_book_models_test import PROTECTED_NETWORK
from road_of_one_request_test import lines_of
from rule_application_test import Listener, tcp_from_peer
from sandbox_lib import JOURNAL_DB, query, wait_for

LOCAL4, PEER4 = os.environ.get("PW_LOCAL_IPV4"), os.environ.get("PW_PEER_IPV4")
# The connection that the screens' case knows by its ports.
SOURCE_PORT, LOCAL_PORT = 40125, 5002
FILTER_NAME = "Блокировка New filter"
TCP = 6


class JournalScreen(LiveScreens):
    @staticmethod
    def in_the_journal(action):
        """The journal rows of the peer's packets of that connection that were given `action`."""
        return query("SELECT id FROM journal WHERE action = ? AND protocol = ? AND src = ? AND dst = ?",
                     (action, TCP, f"{PEER4}:{SOURCE_PORT}", f"{LOCAL4}:{LOCAL_PORT}"), db=JOURNAL_DB)

    def test_a_journal_row_turned_into_a_blocking_filter_drops_the_next_packet_of_its_connection(self):
        self.start(PROTECTED_NETWORK)
        Listener(socket.SOCK_STREAM, LOCAL_PORT)
        self.assertTrue(tcp_from_peer(LOCAL_PORT, source_port=SOURCE_PORT))
        wait_for(lambda: self.in_the_journal(ACCEPTED), 10, what="the connection in the journal")

        self.run_screens("tst_filter_from_the_journal.qml", "FilterFromTheJournal::test_block_the_peers_connection")
        [(blocking, action, fwmode)] = query("SELECT id, action, fwmode FROM rules WHERE name = ? AND deleted = 0",
                                             (FILTER_NAME,))
        self.assertEqual((action, fwmode), ("DROP", PROTECTED_NETWORK))
        wait_for(lambda: lines_of(blocking, DROPPED), 12, what="the new filter in the kernel")
        for condition in (PEER4, LOCAL4, f"--sport {SOURCE_PORT}", f"--dport {LOCAL_PORT}"):
            self.assertIn(condition, lines_of(blocking, DROPPED)[0])
        self.assertFalse(tcp_from_peer(LOCAL_PORT, source_port=SOURCE_PORT), "that connection is blocked")
        self.assertTrue(tcp_from_peer(LOCAL_PORT), "others are not")

        wait_for(lambda: self.in_the_journal(DROPPED), 10, what="the dropped packet in the journal")
        self.run_screens("tst_filter_from_the_journal.qml",
                         "FilterFromTheJournal::test_the_journal_shows_the_dropped_packet")


if __name__ == "__main__":
    unittest.main()
