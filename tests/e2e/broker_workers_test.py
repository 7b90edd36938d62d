"""RequestBroker's background workers with the real server, the real engine and the antivirus product's
stand-ins (tests/sandbox/kesl) in the sandbox. The workers run their first pass at start, so each test
arranges its state before it starts the server and waits at most one period of the worker it watches."""

import hashlib
import json
import os
import sqlite3
import stat
import unittest

from rule_application_test import LOCAL4, ping_from_peer
from sandbox_lib import (ADMINISTRATOR, CONFIG_DB, JOURNAL_DB, NOBODY, Antivirus, Daemon, add_user,
                         antivirus_control_calls, audit_rows, broken_audit_hashes, execute, hang_antivirus_control,
                         kernel_rules, owner_and_mode, processes_with, query, record_hash, require_sandbox,
                         run_as, set_antivirus_events, start_server, wait_for)
from wire_client import WireClient

ENGINE_STARTED = "going into main loop"
BLOCK_ON, BLOCK_OFF, MODE_CHANGED = 21, 22, 9
SETTINGS_CHANGED, SETTINGS_REFUSED = 42, 43
AUDIT_OVERFLOW, AUDIT_CLEARED = 14, 15
TRAFFIC_OVERFLOW, TRAFFIC_CLEARED = 23, 24
CONFIG_IMPORTED = 19
CENTRAL_FILE = "/run/central/settings.json"
# The export that switches the firewall off, as another user would put it at the address.
FIREWALL_OFF = json.dumps({"Rules": [{"Name": "Чужое", "FilterType": 2, "Action": 2}], "Mode": 3})
# Where the server tells every user's console that it replaced the configuration.
CONSOLE_MARKER = "/run/ve_zorid_socket/upd_interface.lock"
FULL_BLOCKING, PUBLIC_NETWORK, PRIVATE_NETWORK = "Полная блокировка", "Публичная сеть", "Частная сеть"
# One watcher period and the engine's five-second poll, with room for a loaded test run.
SWITCH_TIMEOUT = 30


def set_setting(name, value):
    execute("UPDATE settings SET value = ? WHERE name = ?", (str(value), name))


def setting(name):
    return query("SELECT value FROM settings WHERE name = ?", (name,))[0][0]


def write_central_file(rule_name, mode):
    """Puts a central settings file with one rule and the mode where only root may even look, whole; returns
    its digest as the server stores it."""
    os.makedirs(os.path.dirname(CENTRAL_FILE), mode=0o700, exist_ok=True)
    os.chmod(os.path.dirname(CENTRAL_FILE), 0o700)
    text = json.dumps({"Rules": [{"Name": rule_name, "FilterType": 2, "Action": 2}], "Mode": mode}).encode()
    with open(CENTRAL_FILE + ".new", "wb") as central:
        central.write(text)
    os.rename(CENTRAL_FILE + ".new", CENTRAL_FILE)
    return hashlib.md5(text).hexdigest().upper()


def identity(status):
    """What tells one file at a path from the next: its device, number and change time."""
    return status.st_dev, status.st_ino, status.st_ctime_ns


def events_after(row_id, codes):
    """(code, argument) of the audit rows after row_id with one of the codes, oldest first."""
    return [(row[4], row[3]) for row in audit_rows() if row[0] > row_id and row[4] in codes]


def last_audit_id():
    rows = audit_rows()
    return rows[-1][0] if rows else 0


def add_audit_rows(count):
    """count system rows of event 49, each with its hash, as the engine writes them."""
    connection = sqlite3.connect(CONFIG_DB, timeout=10)
    with connection:
        for i in range(count):
            row = connection.execute("INSERT INTO audit (user_id, object, argument, action) "
                                     "VALUES (-1, 'Система', ?, 49)", (str(i),)).lastrowid
            connection.execute("INSERT INTO hash_audit (id, hash) VALUES (?, ?)",
                               (row, record_hash(49, -1, "Система", str(i))))
    connection.close()


class BrokerWorkers(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        self.stops = []

    def tearDown(self):
        for stop in reversed(self.stops):
            stop()

    def start_server(self):
        server = start_server()
        self.stops.append(server.stop)
        return server

    def start_engine(self):
        engine = Daemon("pktwarden")
        self.stops.append(engine.stop)
        engine.wait_for_log(ENGINE_STARTED, 60)
        return engine

    def start_antivirus(self):
        antivirus = Antivirus()
        self.stops.append(antivirus.stop)
        return antivirus

    def wait_for_switch(self, after, expected):
        return wait_for(lambda: events_after(after, (BLOCK_ON, BLOCK_OFF, MODE_CHANGED)) == expected,
                        SWITCH_TIMEOUT, what=f"the audit events {expected}")

    def test_stopping_the_antivirus_blocks_all_traffic_and_starting_it_restores_the_mode(self):
        set_setting("antivirus_watch", 1)
        antivirus = self.start_antivirus()
        self.start_engine()
        server = self.start_server()
        server.wait_for_log("kesl watcher started", 10)
        self.assertTrue(ping_from_peer(LOCAL4))

        start = last_audit_id()
        antivirus.stop()
        self.wait_for_switch(start, [(BLOCK_ON, ""), (MODE_CHANGED, FULL_BLOCKING)])
        self.assertEqual((setting("net_mode"), setting("is_block_by_kesl"), setting("old_mode")), ("4", "1", "0"))
        wait_for(lambda: not ping_from_peer(LOCAL4), SWITCH_TIMEOUT, what="the kernel dropping the peer's ping")

        lifted = last_audit_id()
        self.start_antivirus()
        self.wait_for_switch(lifted, [(BLOCK_OFF, ""), (MODE_CHANGED, PUBLIC_NETWORK)])
        self.assertEqual((setting("net_mode"), setting("is_block_by_kesl")), ("0", "0"))
        wait_for(lambda: ping_from_peer(LOCAL4), SWITCH_TIMEOUT, what="the peer's ping answered again")
        self.assertNotEqual(setting("unblock_traffic_last_time"), "")
        self.assertEqual(broken_audit_hashes(), [])

    def test_a_threat_newer_than_the_last_lifting_blocks_and_an_older_one_does_not(self):
        set_setting("antivirus_watch", 1)
        set_setting("net_mode", 1)
        set_setting("unblock_traffic_last_time", "2030-01-01 12:00:00")
        set_antivirus_events("EventType=ThreatDetected\nFile=/home/user/eicar.com\nResult=Detected\n"
                             "Date=2030-01-01 11:59:59\n")
        self.start_antivirus()
        self.start_server()
        # The second call means the first tick has decided on the older threat.
        wait_for(lambda: antivirus_control_calls() >= 2, 30, what="two ticks of the watcher")
        self.assertEqual(events_after(0, (BLOCK_ON, BLOCK_OFF, MODE_CHANGED)), [])
        start = last_audit_id()
        set_antivirus_events("EventType=ThreatDetected\nFile=/home/user/eicar.com\nResult=Detected\n"
                             "Date=2030-01-01 12:00:01\n")
        self.wait_for_switch(start, [(BLOCK_ON, ""), (MODE_CHANGED, FULL_BLOCKING)])
        self.assertEqual((setting("net_mode"), setting("old_mode")), ("4", "1"))

    def test_a_hung_control_tool_is_ended_with_its_children_and_the_block_is_kept(self):
        set_setting("antivirus_watch", 1)
        set_setting("net_mode", 4)
        set_setting("is_block_by_kesl", 1)
        set_setting("old_mode", 1)
        hang_antivirus_control(True)
        self.start_antivirus()
        server = self.start_server()
        wait_for(lambda: processes_with("kesl-control-child"), 15, what="the hung control tool")
        server.wait_for_log("Command timed out, its process group is ended", 45)
        wait_for(lambda: not processes_with("kesl-control") and not processes_with("ThreatDetected"), 10,
                 what="the control tool's process group gone")
        # The watcher says so once the ended command has been reaped, a moment after its group is gone.
        server.wait_for_log("Antivirus events not read, the block state is kept", 10)
        self.assertEqual((setting("net_mode"), setting("is_block_by_kesl")), ("4", "1"))
        self.assertEqual(events_after(0, (BLOCK_ON, BLOCK_OFF, MODE_CHANGED)), [])

        hang_antivirus_control(False)
        self.wait_for_switch(0, [(BLOCK_OFF, ""), (MODE_CHANGED, PRIVATE_NETWORK)])

    def test_an_audit_journal_over_its_limit_is_trimmed(self):
        set_setting("size_journal_aud", 1000)
        set_setting("journal_event_size", 0)
        add_audit_rows(1200)
        self.start_server()
        wait_for(lambda: events_after(0, (AUDIT_CLEARED,)), 30, what="the audit journal trimmed")
        overflow = events_after(0, (AUDIT_OVERFLOW,))
        self.assertEqual(len(overflow), 1)
        rows = int(overflow[0][1])
        self.assertGreaterEqual(rows, 1200)
        self.assertEqual(events_after(0, (AUDIT_CLEARED,)), [(AUDIT_CLEARED, str(rows - 750))])
        # Three quarters of the limit and the two events; the server's own start adds nothing.
        self.assertEqual(query("SELECT count(*) FROM audit")[0][0], 752)
        # The oldest rows went.
        self.assertEqual(query("SELECT min(CAST(argument AS INTEGER)) FROM audit WHERE action = 49"), [(450,)])
        self.assertEqual(broken_audit_hashes(), [])

    def test_a_traffic_journal_over_its_limit_is_trimmed(self):
        set_setting("journal_traffic_size", 1000)
        set_setting("journal_traffic_del_size", 100)
        rows = [(f"2030-01-01 10:00:{i % 60:02d}", f"10.99.0.{i % 200 + 2}", "10.99.0.1", 10, 17, 1)
                for i in range(1500)]
        connection = sqlite3.connect(JOURNAL_DB, timeout=10)
        with connection:
            connection.executemany("INSERT INTO journal (timestamp, src, dst, rule_id, protocol, action) "
                                   "VALUES (?, ?, ?, ?, ?, ?)", rows)
        connection.close()
        self.start_server()
        wait_for(lambda: events_after(0, (TRAFFIC_CLEARED,)), 30, what="the traffic journal trimmed")
        self.assertEqual(events_after(0, (TRAFFIC_OVERFLOW, TRAFFIC_CLEARED)),
                         [(TRAFFIC_OVERFLOW, "1500"), (TRAFFIC_CLEARED, "100")])
        self.assertEqual(query("SELECT count(*), min(id) FROM journal", db=JOURNAL_DB), [(1400, 101)])
        self.assertEqual(broken_audit_hashes(), [])

    def test_a_central_file_is_imported_once_and_tells_the_console(self):
        set_setting("server_address", CENTRAL_FILE)
        set_setting("server_period", 1)
        digest = write_central_file("Центральное", 1)

        self.start_server()
        wait_for(lambda: events_after(0, (CONFIG_IMPORTED,)), 30, what="the central file imported")
        wait_for(lambda: os.path.exists(CONSOLE_MARKER), 10, what="the console marker")
        # Root's, in root's folder: every user's console may read it, nobody else may change or replace it.
        marker = os.lstat(CONSOLE_MARKER)
        self.assertEqual((marker.st_uid, marker.st_mode, marker.st_size), (0, stat.S_IFREG | 0o644, 0))
        self.assertEqual(events_after(0, (CONFIG_IMPORTED,)), [(CONFIG_IMPORTED, "Правил: 1, справочников: 0")])
        self.assertEqual(query("SELECT name FROM rules WHERE fwtype = 2"), [("Центральное",)])
        self.assertEqual((setting("net_mode"), setting("settings_file_hash")), ("1", digest))

        # The next checks find the same content: nothing imported, the marker as it was.
        checked = setting("server_last_request")
        wait_for(lambda: setting("server_last_request") != checked, 30, what="the next check")
        self.assertEqual(len(events_after(0, (CONFIG_IMPORTED,))), 1)
        self.assertEqual(identity(os.lstat(CONSOLE_MARKER)), identity(marker))

        # A new content is imported again, and the marker raised anew: another file, put in place whole, which
        # the consoles that only read it tell from the last one.
        with open(CONSOLE_MARKER, "rb") as last:
            write_central_file("Новое центральное", 2)
            wait_for(lambda: len(events_after(0, (CONFIG_IMPORTED,))) == 2, 30, what="the changed file imported")
            wait_for(lambda: os.fstat(last.fileno()).st_nlink == 0, 10, what="the last marker replaced")
        self.assertEqual(query("SELECT name FROM rules WHERE fwtype = 2"), [("Новое центральное",)])
        self.assertEqual(owner_and_mode(CONSOLE_MARKER), (0, stat.S_IFREG | 0o644))
        self.assertEqual(sorted(os.listdir(os.path.dirname(CONSOLE_MARKER))),
                         ["fw_path_socket", "fw_socket-unix", "upd_interface.lock"])
        self.assertEqual(broken_audit_hashes(), [])

    def test_a_central_file_another_user_may_have_written_is_refused(self):
        def stranger_writes(path):
            def write():
                with open(path, "w", encoding="utf-8") as central:
                    central.write(FIREWALL_OFF)
            run_as(NOBODY, NOBODY, write)

        def root_writes(path, owner=0):
            with open(path, "w", encoding="utf-8") as central:
                central.write(FIREWALL_OFF)
            os.chown(path, owner, owner)

        def folder(path, mode, group=0):
            os.makedirs(path, mode=mode)
            os.chown(path, 0, group)
            os.chmod(path, mode)

        # (address, how the file got there, why it is refused); the first is the plain reproduction.
        plants = [
            ("/tmp/central.json", lambda: stranger_writes("/tmp/central.json"), "/tmp is writable by others"),
            ("/run/given/settings.json",
             lambda: (folder("/run/given", 0o755), root_writes("/run/given/settings.json", NOBODY)),
             "/run/given/settings.json belongs to user 65534"),
            ("/run/shared/settings.json",
             lambda: (folder("/run/shared", 0o775, NOBODY), stranger_writes("/run/shared/settings.json")),
             "/run/shared is writable by others"),
            ("/run/linked/settings.json",
             lambda: (folder("/run/real", 0o755), os.symlink("real", "/run/linked"),
                      root_writes("/run/real/settings.json")),
             "/run/linked is a link or not a folder"),
        ]
        for _, plant, _ in plants:
            plant()
        self.start_engine()
        server = self.start_server()
        add_user("central-admin", "pw-central-admin", ADMINISTRATOR)
        with WireClient() as client:
            self.assertTrue(client.login("central-admin", "pw-central-admin")["success"])
            for address, _, reason in plants:
                with self.subTest(address=address):
                    start = last_audit_id()
                    answer = client.request("settings", "server_set",
                                            {"address": address, "period": "1", "local_priority": "0"})
                    self.assertEqual(answer, {"success": False, "error": "Wrong json params."})
                    self.assertEqual(events_after(start, (SETTINGS_CHANGED, SETTINGS_REFUSED)),
                                     [(SETTINGS_REFUSED, "")])
                    server.wait_for_log(f"Central settings file {address} refused: {reason}", 10)
            self.assertEqual(setting("server_address"), "")

            # An address stored before the server looked at them is read no more: the updater refuses the
            # file there and says so once, however often it looks.
            set_setting("server_period", 1)
            for number, (address, _, reason) in enumerate(plants):
                with self.subTest(address=address):
                    set_setting("server_address", address)
                    line = f"Configuration not imported from {address}: {reason}"
                    server.wait_for_log(line, 30)
                    if number == 0:
                        for _ in range(2):
                            checked = setting("server_last_request")
                            wait_for(lambda: setting("server_last_request") != checked, 30, what="the next check")
                    self.assertEqual(server.log().count(line), 1)
            self.assertEqual(events_after(0, (CONFIG_IMPORTED,)), [])
            self.assertEqual((setting("net_mode"), setting("settings_file_hash")), ("0", ""))
            self.assertEqual(query("SELECT count(*) FROM rules WHERE name = 'Чужое'"), [(0,)])
            self.assertIn("-A INPUT -j DROP", kernel_rules())

            # A place where only root can put a file is taken, and the file there imported.
            answer = client.request("settings", "server_set",
                                    {"address": CENTRAL_FILE, "period": "1", "local_priority": "0"})
            self.assertTrue(answer["success"], answer)
        write_central_file("Центральное", 1)
        wait_for(lambda: events_after(0, (CONFIG_IMPORTED,)), 30, what="the central file imported")
        self.assertEqual(query("SELECT name FROM rules WHERE fwtype = 2"), [("Центральное",)])
        self.assertEqual(setting("net_mode"), "1")

if __name__ == "__main__":
    unittest.main()
