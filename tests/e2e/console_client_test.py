"""The console's server client (through tests/console/net/client_probe.cpp) with the real RequestBroker in
the sandbox, whose socket-path file and socket pass the client's checks: it is root's."""

from console_probe import Probe
from sandbox_lib import ADMINISTRATOR, USER, DaemonTestCase, add_user, start_server

WRONG_INPUT = "Проверьте входные данные"
LOCKED = "Attempt login is locked to 3 minutes"
DENIED = {"success": False, "error": "Permission denied"}
NOT_CONNECTED = "Not connected to server"
# How long the probe waits for the news of a lost session: the server's end is seen at once.
LOST_WAIT_MS = 10000


class ClientProbe(Probe):
    """The console's server client (tests/console/net/client_probe.cpp)."""

    def __init__(self):
        super().__init__("tests/console/net/console_client_probe")

    def identity(self):
        return self.run("identity")

    def lost(self, wait_ms=0):
        """How many times the session was lost since the last call (waiting up to wait_ms for the first)."""
        return self.run("lost", wait_ms)["lost"]


class ConsoleClient(DaemonTestCase):
    def setUp(self):
        super().setUp()
        self.admin = add_user("admin", "pw-admin", ADMINISTRATOR, "Администратор Иванов")
        self.user = add_user("user", "pw-user", USER, "Пётр")
        self.server = start_server()
        self.daemons.append(self.server)
        self.probe = ClientProbe()

    def tearDown(self):
        self.probe.close()
        super().tearDown()

    def test_login_userinfo_refusals_and_logout(self):
        self.assertEqual(self.probe.login("admin", "pw-admin"), "")
        self.assertEqual(self.probe.identity(), {"uid": self.admin, "login": "admin", "name": "Администратор Иванов",
                                                 "role": ADMINISTRATOR, "loggedIn": True})
        self.assertEqual(self.probe.query("settings", "get_net_mode")["success"], True)

        # Another user on the same connection: a role refusal keeps the session.
        self.assertEqual(self.probe.login("user", "pw-user"), "")
        self.assertEqual(self.probe.identity()["role"], USER)
        self.assertEqual(self.probe.query("users", "add", {"login": "x"}), DENIED)
        self.assertEqual(self.probe.lost(), 0)
        self.assertTrue(self.probe.identity()["loggedIn"])

        self.probe.run("logout")
        self.assertEqual(self.probe.identity(), {"uid": -1, "login": "", "name": "", "role": -1, "loggedIn": False})
        self.assertEqual(self.probe.query("userinfo"), DENIED)
        self.assertEqual(self.probe.lost(), 0, "a logout is no loss")

    def test_three_failed_logins_lock_logins_with_the_servers_text(self):
        for _ in range(3):
            self.assertEqual(self.probe.login("admin", "wrong"), WRONG_INPUT)
        self.assertEqual(self.probe.login("admin", "pw-admin"), LOCKED)
        self.assertFalse(self.probe.identity()["loggedIn"])

    def test_a_server_restart_loses_the_session_and_the_user_logs_in_again(self):
        self.assertEqual(self.probe.login("admin", "pw-admin"), "")
        self.server.terminate()
        self.server.wait_exit(30)
        self.assertEqual(self.probe.lost(LOST_WAIT_MS), 1)
        self.assertFalse(self.probe.identity()["loggedIn"])
        self.assertEqual(self.probe.login("admin", "pw-admin"), NOT_CONNECTED)

        # The login connects by itself once the server is back.
        self.server = start_server()
        self.daemons.append(self.server)
        self.assertEqual(self.probe.login("admin", "pw-admin"), "")
        self.assertEqual(self.probe.query("userinfo")["uid"], self.admin)
        self.assertEqual(self.probe.lost(), 0)
