"""The settings, users, audit-journal and self-test requests through the independent Python client, with
the real RequestBroker (and, for the self-test, the real engine) in the sandbox."""

import os
import unittest

from sandbox_lib import (ADMINISTRATOR, AUDITOR, USER, add_user, audit_rows, broken_audit_hashes, Daemon,
                         DaemonTestCase, query, sensor_calls, start_server, wait_for)
from wire_client import WireClient

SELF_TEST_MARKER = "/opt/ve_zorid/db/start_selftest.lock"
MODE_CHANGED, SELF_TEST_STARTED, SELF_TEST_PASSED = 9, 48, 12
ACCOUNTS = {"admin": ADMINISTRATOR, "user": USER, "audit": AUDITOR}


class BrokerPages(DaemonTestCase):
    def setUp(self):
        super().setUp()
        self.ids = {login: add_user(login, "pw-" + login, role) for login, role in ACCOUNTS.items()}
        self.server = start_server()
        self.daemons.append(self.server)
        self.clients = []

    def tearDown(self):
        for client in self.clients:
            client.close()
        super().tearDown()

    def console(self, login):
        client = WireClient(timeout=60)
        self.clients.append(client)
        self.assertTrue(client.login(login, "pw-" + login)["success"])
        return client

    def net_mode(self):
        return query("SELECT value FROM settings WHERE name = 'net_mode'")[0][0]

    def test_every_role_switches_between_the_five_modes_and_nothing_else(self):
        user = self.console("user")
        for mode in (4, 0):
            with self.subTest(mode=mode):
                self.assertEqual(user.request("settings", "set_net_mode", {"net_mode": mode}), {"success": True})
                self.assertEqual(user.request("settings", "get_net_mode"), {"success": True, "net_mode": mode})
                self.assertEqual(audit_rows()[-1][1:], (self.ids["user"], "Система",
                                                        ["Публичная сеть", "", "", "", "Полная блокировка"][mode],
                                                        MODE_CHANGED))
        before = len(audit_rows())
        for mode in (7, -1, "4", None):
            with self.subTest(mode=mode):
                self.assertEqual(user.request("settings", "set_net_mode", {"net_mode": mode}),
                                 {"success": False, "error": "Wrong json params."})
        self.assertEqual(self.net_mode(), "0")
        self.assertEqual(len(audit_rows()), before)

    def test_no_account_takes_another_ones_login_and_one_administrator_always_stays(self):
        auditor, admin = self.console("audit"), self.console("admin")
        answer = auditor.request("users", "edit", {"id": self.ids["audit"], "login": "admin", "pwd": "taken-1"})
        self.assertEqual(answer, {"success": False, "error": "Forbidden error"})
        answer = admin.request("users", "edit", {"id": self.ids["user"], "login": "admin"})
        self.assertEqual(answer, {"success": False, "error": "Failed edit user"})
        self.assertEqual(query("SELECT login FROM users ORDER BY id"), [("admin",), ("user",), ("audit",)])
        with WireClient() as again:
            self.assertFalse(again.login("admin", "taken-1")["success"])

        self.assertEqual(admin.request("users", "del", {"id": self.ids["admin"]}),
                         {"success": False, "error": "Failed delete user"})
        self.assertEqual(admin.request("users", "edit", {"id": self.ids["admin"], "role": USER}),
                         {"success": False, "error": "Failed edit user"})
        listed = admin.request("users", "list")["users"]
        self.assertEqual([(account["login"], account["rid"], account["pwd"]) for account in listed],
                         [("admin", ADMINISTRATOR, ""), ("user", USER, ""), ("audit", AUDITOR, "")])

    def test_a_self_test_request_is_answered_by_the_engine(self):
        engine = Daemon("pktwarden")
        self.daemons.append(engine)
        engine.wait_for_log("going into main loop", 60)
        admin = self.console("admin")
        since = audit_rows()[-1][0]
        self.assertEqual(admin.request("global_settings", "selftest"), {"success": True})

        def new_rows():
            return [row[1:] for row in audit_rows() if row[0] > since]

        wait_for(lambda: len(new_rows()) >= 3, 30, what="the engine's self-test")
        self.assertEqual(new_rows(), [(self.ids["admin"], "admin", "", SELF_TEST_STARTED),
                                      (-1, "Система", "", SELF_TEST_STARTED),
                                      (-1, "Система", "", SELF_TEST_PASSED)])
        self.assertFalse(os.path.exists(SELF_TEST_MARKER))
        self.assertEqual(broken_audit_hashes(), [])
        answer = admin.request("journal_audit", "last_selftest")
        self.assertEqual((answer["success"], answer["result"], answer["integrity"]), (True, True, True))

    # The self-test page's "Интеграция с RAVLO": the sensor's agent runs beside the sensor that the engine
    # starts while the watch is on, and ends with it.
    def test_the_self_test_state_tells_whether_the_sensors_agent_runs(self):
        audit = self.console("audit")

        def agent_active():
            return audit.request("journal_audit", "last_selftest")["ravlo_status"]

        self.assertFalse(agent_active(), "no sensor yet")
        self.assertEqual(query("SELECT value FROM settings WHERE name = 'ravlo_watch'"), [("1",)])
        engine = Daemon("pktwarden")
        self.daemons.append(engine)
        engine.wait_for_log("going into main loop", 60)
        wait_for(lambda: sensor_calls(), 5, what="the sensor started by the engine")
        self.assertTrue(agent_active())
        engine.terminate()
        engine.wait_exit(30)
        wait_for(lambda: not agent_active(), 10, what="the agent ended with the sensor")


if __name__ == "__main__":
    unittest.main()
