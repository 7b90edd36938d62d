"""The console's models (through tests/console/models/model_probe.cpp) with the real RequestBroker in the
sandbox, and with the real engine and traffic from the peer namespace for the traffic journal: what the
screens would show after each of their operations."""

import json
import os
import subprocess
import time

from console_probe import ModelProbe
from rule_application_test import udp_from_peer
from sandbox_lib import (ADMINISTRATOR, AUDITOR, Daemon, DaemonTestCase, add_user, audit_codes, journal_rows,
                         kernel_rules, query, start_server, wait_for)
from wire_client import WireClient

LAST_ADMINISTRATOR = "At least one administrator must be in the system!"
PEER4 = os.environ.get("PW_PEER_IPV4")
RULE_NAME = "Отмечать UDP 5000"
EVENT_LOGIN, EVENT_MODE_CHANGED, EVENT_AUDIT_READ = 7, 9, 26
EVENT_USER_ADDED, EVENT_USER_DELETED, EVENT_USER_EDITED, EVENT_USER_NOT_EDITED = 28, 30, 32, 33
PAST = ("2000-01-01 00:00:00", "2000-01-02 00:00:00")
LISTEN_TCP = ("import socket, time\ns = socket.socket()\ns.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
              "s.bind(('0.0.0.0', {port}))\ns.listen()\ntime.sleep(300)\n")


def now(offset=0):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(time.time() + offset))


class ConsoleModels(DaemonTestCase):
    def setUp(self):
        super().setUp()
        self.admin = add_user("admin", "pw-admin", ADMINISTRATOR, "Администратор Иванов")
        self.auditor = add_user("auditor", "pw-auditor", AUDITOR, "Аудитор Петров")
        self.server = start_server()
        self.daemons.append(self.server)
        self.probe = ModelProbe()
        self.others = []

    def tearDown(self):
        self.probe.close()
        for other in self.others:
            other.kill()
            other.wait()
        super().tearDown()

    def log_in(self, login):
        self.assertEqual(self.probe.login(login, "pw-" + login), "")

    def wire(self, login):
        client = WireClient(timeout=60)
        self.addCleanup(client.close)
        self.assertTrue(client.login(login, "pw-" + login)["success"])
        return client

    def test_an_administrator_adds_edits_and_deletes_an_account(self):
        self.log_in("admin")
        self.probe.new("users", "UsersModel")
        self.assertEqual([row["login"] for row in self.probe.rows("users")], ["admin", "auditor"])

        self.assertEqual(self.probe.call("users", "addUser", "oper", "pw-oper-1", "Оператор", "Пользователь"), "")
        oper = next(row for row in self.probe.rows("users") if row["login"] == "oper")
        self.assertEqual((oper["name"], oper["role"], oper["pwd"]), ("Оператор", "Пользователь", ""))

        self.assertEqual(self.probe.call("users", "editUser", oper["idValue"], "oper", "", "Оператор смены", "Аудитор"),
                         "")
        self.assertIn({"idValue": oper["idValue"], "login": "oper", "pwd": "", "name": "Оператор смены",
                       "role": "Аудитор"}, self.probe.rows("users"))
        self.assertEqual(query("SELECT name, role FROM users WHERE id = ?", (oper["idValue"],)),
                         [("Оператор смены", AUDITOR)])

        # The only administrator cannot become an auditor: the console sends nothing, and says why.
        stopped = self.probe.call("users", "editUser", self.admin, "admin", "", "Администратор", "Аудитор")
        self.assertEqual(stopped, LAST_ADMINISTRATOR)
        self.assertEqual(self.probe.get("users", "lastError"), LAST_ADMINISTRATOR)
        self.assertNotEqual(self.probe.call("users", "deleteUser", "abc"), "")

        self.assertEqual(self.probe.call("users", "deleteUser", str(oper["idValue"])), "")
        self.assertEqual([row["login"] for row in self.probe.rows("users")], ["admin", "auditor"])
        self.assertEqual(query("SELECT count(*) FROM users WHERE login = 'oper'"), [(0,)])
        changes = [code for code in audit_codes() if EVENT_USER_ADDED <= code <= EVENT_USER_NOT_EDITED]
        self.assertEqual(changes, [EVENT_USER_ADDED, EVENT_USER_EDITED, EVENT_USER_DELETED])

    def test_an_auditor_sees_only_its_own_account_and_renames_itself(self):
        self.log_in("auditor")
        self.probe.new("users", "UsersModel")
        self.assertEqual(self.probe.rows("users"), [{"idValue": self.auditor, "login": "auditor", "pwd": "",
                                                     "name": "Аудитор Петров", "role": "Аудитор"}])

        renamed = self.probe.call("users", "editUser", self.auditor, "auditor", "", "Аудитор Сидоров", "Аудитор")
        self.assertEqual(renamed, "")
        self.assertEqual([row["name"] for row in self.probe.rows("users")], ["Аудитор Сидоров"])
        self.assertEqual(query("SELECT name, role FROM users WHERE id = ?", (self.auditor,)),
                         [("Аудитор Сидоров", AUDITOR)])

        # Another's account: the server refuses, and the refusal is what the screen is given to show.
        refused = self.probe.call("users", "editUser", self.admin, "admin", "", "Чужой", "Администратор")
        self.assertEqual(refused, "Forbidden error")
        self.assertEqual(query("SELECT name FROM users WHERE id = ?", (self.admin,)), [("Администратор Иванов",)])

    def listen(self, name, port):
        """A TCP listener whose program name (its argv[0], which netstat shows) is `name`; its pid."""
        self.others.append(subprocess.Popen([name, "-c", LISTEN_TCP.format(port=port)],
                                            executable="/usr/bin/python3"))
        return str(self.others[-1].pid)

    def test_applications_list_a_listener_and_not_the_sensor_agent(self):
        pid = self.listen("alpha-listener", 6001)
        self.listen("ravlo-agent", 6004)
        self.log_in("auditor")
        self.probe.new("applications", "ApplicationsModel")

        def listed():
            rows = self.probe.rows_after("applications", "updateModel")
            return rows if any(row["nameApp"].startswith("alpha-listener[") for row in rows) else None

        rows = wait_for(listed, 30, interval=0.5, what="the listener in the applications model")
        alpha = next(row for row in rows if row["nameApp"].startswith("alpha-listener["))
        self.assertEqual(alpha["nameApp"], f"alpha-listener[{pid}]")
        self.assertEqual(json.loads(alpha["connApp"]), [{"protocol": "TCP", "src": "0.0.0.0:6001", "dst": "0.0.0.0:*"}])
        self.assertFalse([row for row in rows if "ravlo" in row["nameApp"] or ":6004" in row["connApp"]])

        found = self.probe.rows_after("applications", "searchApplication", "ALPHA-")
        self.assertEqual([row["nameApp"] for row in found], [f"alpha-listener[{pid}]"])

    def test_the_audit_journal_lists_the_rows_of_this_test_by_initiator_and_event(self):
        self.log_in("admin")
        self.wire("auditor")
        self.assertTrue(self.wire("admin").request("settings", "set_net_mode", {"net_mode": 1})["success"])
        started = now(-1)

        self.probe.new("audit", "JournalAuditModel")
        rows = self.probe.rows("audit")
        self.assertTrue([row for row in rows if row["tid"] == EVENT_LOGIN
                         and row["subj"] == "Аудитор Петров (Аудитор)"])
        self.assertEqual([row["id"] for row in rows], sorted((row["id"] for row in rows), reverse=True),
                         "the newest first")
        mode = [row for row in rows if row["tid"] == EVENT_MODE_CHANGED]
        self.assertEqual([row["tdesc"].endswith(" - Частная сеть") for row in mode], [True])
        self.assertEqual(mode[0]["subj"], "Администратор Иванов (Администратор)")

        logins = self.probe.rows_after("audit", "setFilterAudit", "Администратор Иванов", EVENT_LOGIN, "", "")
        self.assertEqual({(row["tid"], row["subj"]) for row in logins},
                         {(EVENT_LOGIN, "Администратор Иванов (Администратор)")})
        self.assertEqual(len(logins), 2, "the probe's login and the other connection's")

        reads = self.probe.rows_after("audit", "setFilterAudit", "Все", EVENT_AUDIT_READ, started, now(60))
        self.assertTrue(reads)
        self.assertEqual({row["tid"] for row in reads}, {EVENT_AUDIT_READ})
        self.assertEqual(self.probe.rows_after("audit", "setFilterAudit", "Все", 0, *PAST), [])

        searched = self.probe.rows_after("audit", "resetFilter")
        self.assertGreater(len(searched), len(reads))
        searched = self.probe.rows_after("audit", "searchEvents", "Петров")
        self.assertTrue(searched)
        self.assertTrue(all("Петров" in row["subj"] + row["obj"] + row["arg"] + row["tdesc"] for row in searched))
        names, events = map(json.loads, self.probe.call("audit", "getSrcNames"))
        self.assertEqual(names, ["Система", "Администратор Иванов", "Аудитор Петров"])
        self.assertEqual([(event["code"], event["text"]) for event in events],
                         query("SELECT id, desc FROM audit_event_type ORDER BY id"))


class TrafficJournalModel(DaemonTestCase):
    """With the engine, a LOG rule for datagrams from the peer, and the model's filters."""

    def setUp(self):
        super().setUp()
        add_user("admin", "pw-admin", ADMINISTRATOR)
        self.daemons.append(start_server())
        engine = Daemon("pktwarden")
        self.daemons.append(engine)
        engine.wait_for_log("going into main loop", 60)
        self.client = WireClient(timeout=30)
        self.assertTrue(self.client.login("admin", "pw-admin")["success"])
        self.probe = ModelProbe()
        self.assertEqual(self.probe.login("admin", "pw-admin"), "")

    def tearDown(self):
        self.probe.close()
        self.client.close()
        super().tearDown()

    def ok(self, page, action, data=None):
        answer = self.client.request(page, action, {} if data is None else data)
        self.assertTrue(answer["success"], answer)
        return answer

    def book(self, name, itemtype, value):
        item = {"id": -1, "name": value, "value": value, "type": itemtype, "visible": False}
        return self.ok("refbooks", "add", {"name": name, "value": value, "type": itemtype, "visible": True,
                                           "content": [item], "exceptions": []})["id"]

    def test_logged_traffic_is_listed_with_its_rule_filtered_and_named_once_deleted(self):
        peer, udp = self.book("Соседний компьютер", 0, PEER4), self.book("UDP 5000", 1, "UDP.any:5000")
        rule = self.ok("rules", "add", {"action": "LOG", "name": RULE_NAME, "enabled": True, "fwmode": 0,
                                        "fwtype": 2, "order": 1, "src": [{"id": peer}], "dst": [],
                                        "protocol": [{"id": udp}], "timetable": []})["rule"]
        self.ok("rules", "apply")
        wait_for(lambda: [line for line in kernel_rules() if f'--nflog-prefix "{rule}.2"' in line], 10,
                 what="the LOG rule in the kernel")
        started = now(-1)
        udp_from_peer(5000, count=2)
        wait_for(lambda: [row for row in journal_rows() if row[0] == rule], 10, what="the rule's journal rows")

        self.probe.new("journal", "JournalModel")
        rows = self.probe.rows("journal")
        ours = [row for row in rows if row["rid"] == rule]
        self.assertEqual([(row["rname"], row["raction"], row["protocol"]) for row in ours], [(RULE_NAME, "LOG", 17)])
        self.assertTrue(ours[0]["src"].startswith(PEER4 + ":"))
        asked = [rule, ours[0]["src"], ours[0]["dst"]]
        answered = self.probe.call("journal", "listTimes", *asked)
        self.assertEqual(answered[:3], asked, "the group the times are of")
        times = answered[3]
        self.assertTrue(times and all(started <= time_ for time_ in times), times)
        self.assertIn(RULE_NAME, json.loads(self.probe.call("journal", "listFilters")))

        def filtered(name, action, window):
            return self.probe.rows_after("journal", "setFilterEvents", name, action, *window)

        window = (started, now(60))
        self.assertEqual([row["rid"] for row in filtered(RULE_NAME, "Уведомляет", window)], [rule])
        self.assertEqual([row["rid"] for row in filtered("Любой", "уведомляет", window)], [rule])
        self.assertEqual(filtered(RULE_NAME, "Блокирует", window), [])
        self.assertEqual(filtered(RULE_NAME, "Любое", PAST), [])
        self.assertEqual([row["rid"] for row in filtered(RULE_NAME, "Любое", ("", ""))], [rule])

        self.ok("rules", "del", {"id": rule})
        self.ok("rules", "apply")
        deleted = RULE_NAME + "(удален)"
        self.assertEqual([row["rname"] for row in filtered(RULE_NAME, "Любое", ("", ""))], [])
        self.assertEqual([(row["rid"], row["rname"]) for row in filtered(deleted, "Любое", ("", ""))],
                         [(rule, deleted)])
        reset = self.probe.rows_after("journal", "resetFilter")
        self.assertIn(deleted, [row["rname"] for row in reset if row["rid"] == rule])
