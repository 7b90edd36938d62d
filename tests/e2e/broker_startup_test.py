"""RequestBroker's start-up gates and shutdown, with the real server in the sandbox."""

import os
import stat
import subprocess
import sys
import time
import unittest

from sandbox_lib import (ADMINISTRATOR, CONFIG_DB, NOBODY, PLANTS, SYSTEM_OBJECT, add_user, audit_codes, audit_rows,
                         broken_audit_hashes, Daemon, DaemonTestCase, owner_and_mode, plant_as, query, start_server,
                         wait_for)
from wire_client import SOCKET_PATH_FILE, WireClient

EVENT_CORRUPTED = 20
SOCKET_DIR = os.path.dirname(SOCKET_PATH_FILE)
LOCK_FOLDER = "/run/ve_zorid"
LOCK_FILE = LOCK_FOLDER + "/fw_commander.lock"
OLD_LOCK_FILE = "/tmp/fw_commander.lock"

# Writes audit rows the way the engine does, each with its hash in the same transaction, a few hundred
# a second, until killed.
WRITER = r"""
import hashlib, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)
i = 0
while True:
    argument = "writer %d" % i
    text = "49;-1;Система;" + argument
    db.execute("BEGIN IMMEDIATE")
    row = db.execute("INSERT INTO audit (user_id, object, argument, action) VALUES (-1, 'Система', ?, 49)",
                     (argument,)).lastrowid
    db.execute("INSERT INTO hash_audit (id, hash) VALUES (?, ?)",
               (row, hashlib.md5(text.encode()).hexdigest().upper()))
    db.execute("COMMIT")
    i += 1
    time.sleep(0.002)
"""


class BrokerStartup(DaemonTestCase):
    def start(self, env=None):
        server = start_server(env=env)
        self.daemons.append(server)
        return server

    def login_works(self):
        with WireClient(timeout=10) as client:
            return client.login("admin", "pw-admin")["success"]

    def test_a_second_instance_exits_and_leaves_the_first_serving(self):
        add_user("admin", "pw-admin", ADMINISTRATOR)
        first = self.start()
        second = Daemon("RequestBroker")
        self.daemons.append(second)
        self.assertEqual(second.wait_exit(30), 0)
        self.assertIn("Another instance is already running", second.log())
        self.assertNotIn("db connected", second.log())
        self.assertIsNone(first.process.poll())
        self.assertTrue(self.login_works())

    def test_nothing_another_user_plants_stops_the_server(self):
        add_user("admin", "pw-admin", ADMINISTRATOR)
        for what in PLANTS:
            with self.subTest(what):
                self.stop_daemons()
                subprocess.run(["rm", "-rf", OLD_LOCK_FILE], check=True)
                # Where the lock file was, in /tmp, and where the server's files are now, where only root may
                # put anything (refused with EACCES, or EEXIST once they are there).
                self.assertIsNone(plant_as(NOBODY, what, OLD_LOCK_FILE))
                self.assertIsNotNone(plant_as(NOBODY, what, LOCK_FOLDER))
                self.start()
                self.assertTrue(self.login_works())
                self.assertEqual(plant_as(NOBODY, what, LOCK_FILE), "EACCES")
                self.assertEqual(owner_and_mode(LOCK_FOLDER), (0, stat.S_IFDIR | 0o700))
                self.assertEqual(owner_and_mode(LOCK_FILE), (0, stat.S_IFREG | 0o600))
                second = Daemon("RequestBroker")
                self.daemons.append(second)
                self.assertEqual(second.wait_exit(30), 0, second.log())

    def test_requests_and_answers_are_logged_only_when_traced_and_never_with_secrets(self):
        add_user("admin", "pw-admin", ADMINISTRATOR)
        for traced in (False, True):
            with self.subTest(traced=traced):
                server = self.start(dict(os.environ, VE_ZORID_TRACE="1") if traced else None)
                with WireClient(timeout=10) as client:
                    session = client.login("admin", "pw-admin")["sessionId"]
                    self.assertEqual(client.request("users", "list")["users"][0]["login"], "admin")
                    client.request("userinfo")
                log = server.log()
                self.assertEqual("VE_ZORID_TRACE=1: every request and every answer is logged" in log, traced)
                self.assertEqual(log.count("[server output] Send json: "), 3 if traced else 0)
                # The request that reached a page: its user and its data.
                self.assertEqual(log.count("[fuzz][handle] "), 2 if traced else 0)
                if traced:
                    self.assertIn('"sessionId": "<hidden>"', log)
                    self.assertIn('"login": "admin"', log)
                self.assertNotIn(session, log)
                self.assertNotIn("pw-admin", log)
                self.assertNotIn("pbkdf2", log)
                server.terminate()
                self.assertEqual(server.wait_exit(10), 15)

    def test_sigterm_ends_the_server_and_a_restart_serves_again(self):
        add_user("admin", "pw-admin", ADMINISTRATOR)
        server = self.start()
        self.assertTrue(self.login_works())
        server.terminate()
        self.assertEqual(server.wait_exit(10), 15)
        self.assertIn("Handling SIGTERM signal (15)", server.log())
        # A console finds no path file naming a socket that nobody serves.
        self.assertFalse(os.path.exists(SOCKET_PATH_FILE))
        self.assertFalse(os.path.exists(SOCKET_DIR + "/fw_socket-unix"))
        self.start()
        self.assertTrue(self.login_works())
        self.assertEqual(broken_audit_hashes(), [])

    def test_start_up_steps_are_logged_and_take_no_plugins_from_the_current_directory(self):
        server = self.start()
        log = server.log()
        for line in ("Not exist local: ru_RU.utf8", "LOCALE: C.utf8", "db connected", "net db connected",
                     "Integrity journal checked", "Journal cleaner started", "Settings updater started",
                     "kesl watcher started"):
            self.assertIn(line, log)
        plugins = next(line for line in log.splitlines() if line.startswith("Plugins directory: "))
        self.assertEqual(plugins.split(": ", 1)[1].split(", ")[0], "/opt/ve_zorid")
        self.assertNotIn(os.getcwd(), plugins)
        with open(SOCKET_PATH_FILE, encoding="utf-8") as path_file:
            self.assertEqual(path_file.read(), SOCKET_DIR + "/fw_socket-unix")
        self.assertEqual(stat.S_IMODE(os.stat(SOCKET_PATH_FILE).st_mode), 0o644)
        self.assertEqual(os.stat(SOCKET_DIR).st_uid, 0)
        self.assertEqual(audit_codes(), [])

    def test_links_planted_in_tmp_are_replaced_not_followed(self):
        os.makedirs("/run/victim")
        with open("/run/victim/fw_path_socket", "w") as victim:
            victim.write("precious")
        os.symlink("/run/victim", SOCKET_DIR)
        os.symlink("/run/victim/lock", "/tmp/fw_commander.lock")
        add_user("admin", "pw-admin", ADMINISTRATOR)
        server = Daemon("RequestBroker")
        self.daemons.append(server)
        server.wait_for_log("Journal cleaner started", 30)
        self.assertFalse(os.path.islink(SOCKET_DIR))
        # Where the server's lock file was: no longer looked at.
        self.assertTrue(os.path.islink("/tmp/fw_commander.lock"))
        self.assertEqual(sorted(os.listdir("/run/victim")), ["fw_path_socket"])
        with open("/run/victim/fw_path_socket") as victim:
            self.assertEqual(victim.read(), "precious")
        self.assertTrue(self.login_works())

    def test_a_tampered_audit_row_halts_the_server_with_one_event(self):
        server = Daemon("RequestBroker")
        self.daemons.append(server)
        server.wait_for_log("Integrity check failed", 30)
        time.sleep(1)
        self.assertIsNone(server.process.poll(), "the server stays alive, holding its lock")
        self.assertIn("Hashes not equals: OLD: 3664144F703E95B53D2F02E098297A9F", server.log())
        self.assertEqual(audit_codes().count(EVENT_CORRUPTED), 1)
        self.assertEqual(audit_rows()[-1][1:], (-1, SYSTEM_OBJECT, "", EVENT_CORRUPTED))
        self.assertFalse(os.path.exists(SOCKET_PATH_FILE))
        self.assertFalse(os.path.exists(SOCKET_DIR + "/fw_socket-unix"))
        self.assertNotIn("Journal cleaner init", server.log())
        second = Daemon("RequestBroker")
        self.daemons.append(second)
        self.assertEqual(second.wait_exit(30), 0)

    def test_a_missing_database_ends_the_start_with_status_minus_one(self):
        server = Daemon("RequestBroker")
        self.daemons.append(server)
        self.assertEqual(server.wait_exit(30), 255)
        self.assertIn("Can't open db", server.log())
        self.assertFalse(os.path.exists(SOCKET_PATH_FILE))
        self.assertFalse(os.path.exists(CONFIG_DB), "the server must not create the database")

    def test_starts_while_the_engine_writes_audit_rows_never_see_corruption(self):
        writer = subprocess.Popen([sys.executable, "-c", WRITER, CONFIG_DB])
        try:
            wait_for(lambda: query("SELECT count(*) FROM audit")[0][0] > 10, 30, what="the writer's rows")
            for start in range(50):
                server = self.start()
                server.terminate()
                self.assertEqual(server.wait_exit(10), 15, f"start {start}")
                self.assertIn("Integrity journal checked", server.log(), f"start {start}")
        finally:
            writer.kill()
            writer.wait()
        self.assertNotIn(EVENT_CORRUPTED, audit_codes())
        self.assertEqual(broken_audit_hashes(), [])
        self.assertGreater(len(audit_rows()), 100)


if __name__ == "__main__":
    unittest.main()
