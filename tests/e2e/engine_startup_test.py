"""The engine's start-up gates and shutdown, with the real pktwarden in the sandbox."""

import os
import socket
import sqlite3
import stat
import subprocess
import time
import unittest

from sandbox_lib import (CONFIG_DB, NOBODY, PLANTS, SYSTEM_OBJECT, audit_codes, audit_rows, broken_audit_hashes, Daemon,
                         DaemonTestCase, journal_rows, kernel_rules, owner_and_mode, plant_as, wait_for)

STARTED = "going into main loop"
SELF_TEST_MARKER = "/opt/ve_zorid/db/start_selftest.lock"
EVENT_STARTED, EVENT_START_FAILED, EVENT_STOPPED, EVENT_CORRUPTED, EVENT_AUDIT_STARTED = 1, 2, 3, 20, 49
EVENT_INTEGRITY_PASSED, EVENT_SELF_TEST, EVENT_SELF_TEST_FAILED = 10, 48, 13
# No management server runs in these sandboxes, so the first self-test reports it.
CLEAN_START = [EVENT_AUDIT_STARTED, EVENT_INTEGRITY_PASSED, EVENT_SELF_TEST, EVENT_SELF_TEST_FAILED, EVENT_STARTED]
LOCK_FOLDER = "/run/ve_zorid"
LOCK_FILE = LOCK_FOLDER + "/fw_core.lock"
OLD_LOCK_FILE = "/tmp/fw_core.lock"
BLOCKING = ["-A INPUT -j DROP", "-A FORWARD -j DROP", "-A OUTPUT -j DROP"]


def last_rule_of_each_chain(tool="iptables-save"):
    rules = kernel_rules(tool)
    return [[rule for rule in rules if rule.startswith(f"-A {chain} ")][-1] for chain in ("INPUT", "FORWARD", "OUTPUT")]


class HeldDatabase:
    """Holds the configuration database's write lock while in its block."""

    def __enter__(self):
        self.connection = sqlite3.connect(CONFIG_DB, isolation_level=None, timeout=10)
        self.connection.execute("BEGIN EXCLUSIVE")
        return self

    def __exit__(self, *exception):
        self.connection.execute("COMMIT")
        self.connection.close()


class EngineStartup(DaemonTestCase):
    def start(self, env=None):
        daemon = Daemon("pktwarden", env=env)
        self.daemons.append(daemon)
        return daemon

    def test_clean_start_registers_its_events_with_correct_hashes(self):
        engine = self.start()
        engine.wait_for_log(STARTED, 30)
        self.assertEqual(audit_codes(), CLEAN_START)
        self.assertEqual([row[1:4] for row in audit_rows()],
                         [(-1, SYSTEM_OBJECT, ""), (-1, SYSTEM_OBJECT, ""), (-1, SYSTEM_OBJECT, ""),
                          (-1, SYSTEM_OBJECT, "request_broker"), (-1, SYSTEM_OBJECT, "netfilter")])
        self.assertEqual(broken_audit_hashes(), [])
        self.assertNotIn("MD5 value", engine.log())

    def test_second_instance_exits_without_touching_the_database(self):
        first = self.start()
        first.wait_for_log(STARTED, 30)
        rows_before = audit_rows()
        # Traced, the engine says so right after it took its lock.
        second = self.start(env=dict(os.environ, VE_ZORID_TRACE="1"))
        self.assertEqual(second.wait_exit(10), 0)
        self.assertIn("Another process exist", second.log())
        self.assertNotIn("VE_ZORID_TRACE=1", second.log())
        self.assertEqual(audit_rows(), rows_before)
        self.assertIsNone(first.process.poll())

    def wait_started(self, engine):
        wait_for(lambda: STARTED in engine.log() or engine.process.poll() is not None, 60, what="the engine's start")
        self.assertIsNone(engine.process.poll(), engine.log())

    def test_nothing_another_user_plants_stops_the_engine(self):
        for what in PLANTS:
            with self.subTest(what):
                self.stop_daemons()
                subprocess.run(["rm", "-rf", OLD_LOCK_FILE], check=True)
                # Where the lock file was, in /tmp, and where it is now, where only root may put anything
                # (refused with EACCES, or EEXIST once the folder is there).
                self.assertIsNone(plant_as(NOBODY, what, OLD_LOCK_FILE))
                self.assertIsNotNone(plant_as(NOBODY, what, LOCK_FOLDER))
                engine = self.start()
                self.wait_started(engine)
                self.assertEqual(plant_as(NOBODY, what, LOCK_FILE), "EACCES")
                self.assertEqual(owner_and_mode(LOCK_FOLDER), (0, stat.S_IFDIR | 0o700))
                self.assertEqual(owner_and_mode(LOCK_FILE), (0, stat.S_IFREG | 0o600))
                self.assertTrue(kernel_rules(), "the engine's rule set is in the kernel")
                # The lock that the engine holds is the one that keeps a second engine out.
                second = self.start()
                self.assertEqual(second.wait_exit(30), 0, second.log())
                self.assertIn("Another process exist", second.log())
        self.assertEqual(broken_audit_hashes(), [])

    def test_a_lock_that_cannot_be_taken_closes_the_host_before_the_engine_ends(self):
        # Only root can put anything in the engine's folder. Whatever stands there, an engine that cannot
        # take its lock does not leave the host as it is (after a boot: open) for its service manager to
        # give up on: it loads the full-blocking set, records the failed start and ends for a restart.
        def folder_at_the_lock_file():
            os.makedirs(LOCK_FILE + "/inside")

        def lock_folder_of_another_user():
            os.mkdir(LOCK_FOLDER, 0o700)
            os.chown(LOCK_FOLDER, NOBODY, NOBODY)

        for name, plant in (("a folder at the lock file", folder_at_the_lock_file),
                            ("the lock folder given to another user", lock_folder_of_another_user)):
            with self.subTest(name):
                self.stop_daemons()
                subprocess.run(["rm", "-rf", LOCK_FOLDER], check=True)
                for tool in ("iptables", "ip6tables"):
                    subprocess.run([tool, "-F"], check=True)
                rows_before = len(audit_rows())
                plant()
                engine = self.start()
                self.assertEqual(engine.wait_exit(60), 1, engine.log())
                log = engine.log()
                self.assertIn("Error open file: " + LOCK_FOLDER, log)
                self.assertIn("; not running without the single-instance lock", log)
                self.assertIn("Full blocking loaded", log)
                for tool in ("iptables-save", "ip6tables-save"):
                    self.assertEqual(last_rule_of_each_chain(tool), BLOCKING, tool)
                self.assertIn("-A INPUT -p tcp -m tcp --dport 25004 -j ACCEPT", kernel_rules())
                self.assertEqual([row[1:] for row in audit_rows()[rows_before:]],
                                 [(-1, SYSTEM_OBJECT, "netfilter", EVENT_START_FAILED)])
        self.assertEqual(broken_audit_hashes(), [])

    def test_recorded_journal_corruption_freezes_the_engine(self):
        engine = self.start()
        engine.wait_for_log("Journal audit integrity is corrupted!", 30)
        time.sleep(1)
        self.assertIsNone(engine.process.poll(), "the engine must stay alive, holding its lock")
        self.assertEqual(engine.log().count("Journal audit integrity is corrupted!"), 1)
        self.assertNotIn("binding", engine.log())
        self.assertEqual(audit_codes(), [EVENT_CORRUPTED])
        second = self.start()
        self.assertEqual(second.wait_exit(10), 0)

    def test_database_that_appears_late_still_lets_start_up_pass(self):
        engine = self.start()
        engine.wait_for_log("Can't open database", 10)
        time.sleep(1)
        self.assertFalse(os.path.exists(CONFIG_DB), "the engine must not create the database")
        subprocess.run([os.environ["PW_SOURCE_DIR"] + "/scripts/lib/make-databases", "/opt/ve_zorid/db"],
                       check=True)
        engine.wait_for_log(STARTED, 30)
        self.assertEqual(audit_codes(), CLEAN_START)

    def test_missing_database_fails_after_five_attempts(self):
        engine = self.start()
        self.assertEqual(engine.wait_exit(20), 255)
        log = engine.log()
        self.assertEqual(log.count("Can't open database"), 5)
        self.assertIn("Not connected to database!", log)
        self.assertFalse(os.path.exists(CONFIG_DB))

    def test_sigterm_leaves_one_stop_row_and_status_15(self):
        engine = self.start()
        engine.wait_for_log(STARTED, 30)
        engine.terminate()
        self.assertEqual(engine.wait_exit(10), 15)
        self.assertIn("Handle SIGTERM signal", engine.log())
        stops = [row for row in audit_rows() if row[4] == EVENT_STOPPED]
        self.assertEqual([row[1:4] for row in stops], [(-1, SYSTEM_OBJECT, "netfilter")])
        self.assertEqual(broken_audit_hashes(), [])

    def test_audit_rows_wait_for_a_database_locked_past_the_busy_wait(self):
        # As while the server imports a large configuration: the engine's rows wait until the file is free
        # and then go in, in their order, with their hashes (after a second they were lost).
        engine = self.start()
        engine.wait_for_log(STARTED, 30)
        rows_before = len(audit_rows())
        with HeldDatabase():
            with open(SELF_TEST_MARKER, "w", encoding="utf-8"):
                pass
            engine.wait_for_log("records kept for the next attempt", 30)
            self.assertEqual(len(audit_rows()), rows_before)
        wait_for(lambda: audit_codes()[rows_before:] == [EVENT_SELF_TEST, EVENT_SELF_TEST_FAILED], 30,
                 what="the self-test's rows")

        # The stop's row too, held up for longer than a second.
        with HeldDatabase():
            engine.terminate()
            engine.wait_for_log("Handle SIGTERM signal", 10)
            time.sleep(2)
        self.assertEqual(engine.wait_exit(30), 15)
        self.assertEqual(audit_codes()[-1], EVENT_STOPPED)
        self.assertEqual(broken_audit_hashes(), [])

    def test_locale_falls_back_to_english(self):
        locales = "/run/sandbox/locales"
        os.makedirs(locales, exist_ok=True)
        subprocess.run(["localedef", "-i", "en_US", "-f", "UTF-8", f"{locales}/en_US.utf8"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        engine = self.start(env=dict(os.environ, LOCPATH=locales))
        engine.wait_for_log(STARTED, 30)
        self.assertEqual(engine.log().count("Not exist local: ru_RU.utf8\n"), 1)
        self.assertNotIn("Not exist local: en_US.utf8", engine.log())

    def test_locale_falls_back_to_c_each_missing_one_said_on_its_own_line(self):
        locales = "/run/sandbox/no-locales"
        os.makedirs(locales, exist_ok=True)
        engine = self.start(env=dict(os.environ, LOCPATH=locales))
        engine.wait_for_log(STARTED, 30)
        for missing in ("ru_RU.utf8", "en_US.utf8"):
            self.assertEqual(engine.log().count(f"Not exist local: {missing}\n"), 1, missing)

    def test_packet_log_loop_receives_group_0(self):
        engine = self.start()
        engine.wait_for_log(STARTED, 30)
        subprocess.run(["iptables", "-I", "OUTPUT", "1", "-o", "lo", "-p", "udp", "--dport", "9", "-j", "NFLOG",
                        "--nflog-group", "0", "--nflog-prefix", "7.4"], check=True)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
            sender.sendto(b"x" * 100, ("127.0.0.1", 9))
        rows = wait_for(lambda: [row for row in journal_rows() if row[0] == 7], 10, what="the packet's journal row")
        self.assertEqual([row[1:3] + row[4:] for row in rows], [(4, 17, "127.0.0.1:9")])
        self.assertIsNone(engine.process.poll())


if __name__ == "__main__":
    unittest.main()
