"""A filter made in the console's filter wizard and applied on its filters page (the real screens, offscreen,
driven by tests/e2e/qml/tst_filter_from_the_wizard.qml) reaches the kernel through the real server and
engine, and the peer's traffic is allowed or dropped as the filter says. The runs keep pictures of the
wizards' steps (build/screenshots/console_screens_*.png); the walk-through pictures the wizards in real windows."""

import os
import socket
import subprocess
import unittest

from road_of_one_request_test import lines_of
from rule_application_test import Listener, set_setting, tcp_from_peer, udp_from_peer
from sandbox_lib import (ADMINISTRATOR, Daemon, add_user, execute, leak_options, query, require_sandbox, start_server,
                         wait_for)

HERE = os.path.dirname(os.path.abspath(__file__))
PEER4 = os.environ.get("PW_PEER_IPV4")
TCP_PORT, UDP_PORT = 5001, 5000
ACCEPTED, DROPPED = 1, 4  # the codes of the kernel's log prefixes
# The shipped default rule of each network mode with user filters and its code (private: DROP; protected:
# ACCEPT).
DEFAULT_RULE = {1: (2, DROPPED), 2: (3, ACCEPTED)}


def store_books():
    """The books that the wizard picks from, by the ids that the screens' test names."""
    execute("INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES "
            "(10, 'Соседний компьютер', '', 0, 1), (11, 'peer', ?, 0, 0), "
            "(20, 'TCP 5001', '', 1, 1), (21, 'tcp 5001', 'TCP.any:5001', 1, 0), "
            "(22, 'UDP 5000', '', 1, 1), (23, 'udp 5000', 'UDP.any:5000', 1, 0)", (PEER4,))
    execute("INSERT INTO links (linktype, src, dst) VALUES (1, 10, 11), (4, 20, 21), (4, 22, 23)")


class LiveScreens(unittest.TestCase):
    """The real server and engine in a network mode, and the console's real screens driven against them by
    a case of tests/e2e/qml run in console_live_screens."""

    def setUp(self):
        require_sandbox()
        add_user("admin", "pw-admin", ADMINISTRATOR)

    def start(self, mode):
        set_setting("net_mode", mode)
        self.server = start_server()
        self.engine = Daemon("pktwarden")
        self.addCleanup(self.server.stop)
        self.addCleanup(self.engine.stop)
        self.engine.wait_for_log("going into main loop", 60)
        wait_for(lambda: lines_of(*DEFAULT_RULE[mode]), 12, what="the mode's default rule in the kernel")

    def run_screens(self, document, function):
        """Runs one function of the case in tests/e2e/qml/`document`; it must pass. Gives the finished run,
        with what the case logged."""
        screens = os.path.join(os.environ["PW_BUILD_DIR"], "tests/console/screens/console_live_screens")
        folder = os.path.join(os.environ["PW_BUILD_DIR"], "screenshots")
        os.makedirs(folder, exist_ok=True)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software", PW_SCREENSHOTS=folder,
                   LSAN_OPTIONS=leak_options())
        run = subprocess.run([screens, "-input", os.path.join(HERE, "qml", document), function], env=env,
                             capture_output=True, text=True, timeout=180)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return run


class FilterScreens(LiveScreens):
    def setUp(self):
        super().setUp()
        store_books()

    def make_in_the_wizard(self, function):
        self.run_screens("tst_filter_from_the_wizard.qml", f"FilterFromTheWizard::{function}")

    def stored(self, name):
        [(rule, action, fwmode)] = query("SELECT id, action, fwmode FROM rules WHERE name = ? AND deleted = 0",
                                         (name,))
        return rule, action, fwmode

    def test_the_address_wizard_refuses_a_reversed_range(self):
        self.start(1)
        self.make_in_the_wizard("test_the_address_wizard_refuses_a_reversed_range")
        self.assertEqual(query("SELECT id FROM referencebook WHERE name = 'Серверы'"), [], "nothing was stored")

    # A datagram needs no answer: the filter's own direction is the whole of it.
    def test_an_allowing_filter_lets_the_peer_through_the_private_network(self):
        self.start(1)
        udp = Listener(socket.SOCK_DGRAM, UDP_PORT)
        self.make_in_the_wizard("test_allow_in_the_private_network")
        rule, action, fwmode = self.stored("Порт 5000 для соседа")
        self.assertEqual((action, fwmode), ("ACCEPT", 1))
        wait_for(lambda: lines_of(rule, ACCEPTED), 12, what="the new filter in the kernel")
        for condition in (PEER4, "--dport 5000"):
            self.assertIn(condition, lines_of(rule, ACCEPTED)[0])
        udp_from_peer(UDP_PORT, count=3)
        wait_for(lambda: len(udp.received) == 3, 5, what="the peer's datagrams let through")
        self.assertFalse(tcp_from_peer(TCP_PORT), "what the filter does not name stays dropped")

    def test_a_blocking_filter_stops_the_peer_in_the_protected_network(self):
        self.start(2)
        Listener(socket.SOCK_STREAM, TCP_PORT)
        self.assertTrue(tcp_from_peer(TCP_PORT), "the protected network accepts it by default")
        self.make_in_the_wizard("test_block_in_the_protected_network")
        rule, action, fwmode = self.stored("Порт 5001 закрыт для соседа")
        self.assertEqual((action, fwmode), ("DROP", 2))
        wait_for(lambda: lines_of(rule, DROPPED), 12, what="the new filter in the kernel")
        self.assertFalse(tcp_from_peer(TCP_PORT), "the filter drops it")

if __name__ == "__main__":
    unittest.main()
