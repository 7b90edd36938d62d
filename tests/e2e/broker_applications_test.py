"""The applications page against the real RequestBroker and netstat in the sandbox, with listeners of our
own whose program names are chosen: one with a blank, one like a logged-in sshd, one of a sibling product."""

import subprocess
import unittest

from sandbox_lib import ADMINISTRATOR, AUDITOR, USER, add_user, require_sandbox, start_server, wait_for
from wire_client import WireClient

LISTEN_TCP = ("import socket, time\ns = socket.socket()\ns.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
              "s.bind(({address!r}, {port}))\ns.listen()\ntime.sleep(300)\n")
LISTEN_UDP = ("import socket, time\ns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
              "s.bind(({address!r}, {port}))\ntime.sleep(300)\n")


class BrokerApplications(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        add_user("admin", "pw-admin", ADMINISTRATOR)
        add_user("user", "pw-user", USER)
        add_user("audit", "pw-audit", AUDITOR)
        self.server = start_server()
        self.listeners = []

    def tearDown(self):
        for listener in self.listeners:
            listener.kill()
            listener.wait()
        self.server.stop()

    def listen(self, name, code, address, port):
        """A listener whose program name (its argv[0], which netstat shows) is `name`."""
        self.listeners.append(subprocess.Popen([name, "-c", code.format(address=address, port=port)],
                                               executable="/usr/bin/python3"))
        return str(self.listeners[-1].pid)

    def test_listeners_are_listed_by_program_and_the_siblings_are_not(self):
        alpha = self.listen("alpha-listener", LISTEN_TCP, "0.0.0.0", 6001)
        beta = self.listen("Beta listener", LISTEN_UDP, "127.0.0.1", 6002)
        sshd = self.listen("sshd: ab@pts/0", LISTEN_TCP, "127.0.0.1", 6003)
        self.listen("ravlo-agent", LISTEN_TCP, "0.0.0.0", 6004)
        with WireClient(timeout=60) as client:
            self.assertTrue(client.login("audit", "pw-audit")["success"])

            def listed():
                answer = client.request("applications", "list")
                self.assertTrue(answer["success"], answer)
                apps = {app["name"]: app["connections"] for app in answer["apps"]}
                return apps if {"alpha-listener", "Beta", "sshd"} <= set(apps) else None

            apps = wait_for(listed, 20, interval=0.5, what="the three listeners in the list")
        self.assertEqual(apps["alpha-listener"], [{"pid": alpha, "protocol": "TCP", "src": "0.0.0.0:6001",
                                                   "dst": "0.0.0.0:*"}])
        self.assertEqual(apps["Beta"], [{"pid": beta, "protocol": "UDP", "src": "127.0.0.1:6002",
                                         "dst": "0.0.0.0:*"}])
        self.assertEqual(apps["sshd"], [{"pid": sshd, "protocol": "TCP", "src": "127.0.0.1:6003",
                                         "dst": "0.0.0.0:*"}])
        self.assertFalse([name for name in apps if "ravlo" in name])
        self.assertFalse([c for conns in apps.values() for c in conns if c["src"].endswith(":6004")])
        names = list(apps)  # in the answer's order: capitals first
        self.assertLess(names.index("Beta"), names.index("alpha-listener"))

        with WireClient(timeout=60) as client:
            self.assertTrue(client.login("user", "pw-user")["success"])
            self.assertEqual(client.request("applications", "list"),
                             {"success": False, "error": "Permission denied"})


if __name__ == "__main__":
    unittest.main()
