"""The real RequestBroker's reads and audit rows while the journals are large, read at length by other clients,
locked by another process, or unreadable in part: no client's read holds another's, a locked audit file holds
neither the logins nor the other requests, and no answer carries rows built from a read that failed."""

import hashlib
import os
import select
import sqlite3
import time
import unittest

from sandbox_lib import (ADMINISTRATOR, AUDITOR, CONFIG_DB, JOURNAL_DB, DaemonTestCase, add_user, audit_rows,
                         broken_audit_hashes, connect_as, execute, query, start_server, wait_for)
from wire_client import WireClient, request_frame

SELF_TEST_MARKER = "/opt/ve_zorid/db/start_selftest.lock"
EVENT_LOGGED_IN, EVENT_SELF_TEST_STARTED, EVENT_TRAFFIC_READ_FAILED = 7, 48, 35
# Local accounts other than root's, whose connections the auditors' long reads come from.
AUDITOR_UIDS = (4242, 4243)
# What a write of audit rows waits for a file another process holds before it gives up, in seconds.
BUSY_WAIT = 5


def fill_audit_journal(count):
    """Adds count rows of the system with their hashes at once (event 9)."""
    text = "filler"
    row_hash = hashlib.md5(f"9;-1;{text};{text}".encode()).hexdigest().upper()
    connection = sqlite3.connect(CONFIG_DB, timeout=30)
    with connection:
        first = connection.execute("SELECT coalesce(max(id), 0) FROM audit").fetchone()[0] + 1
        connection.executemany("INSERT INTO audit (id, user_id, object, argument, action) VALUES (?, -1, ?, ?, 9)",
                               ((first + i, text, text) for i in range(count)))
        connection.executemany("INSERT INTO hash_audit (id, hash) VALUES (?, ?)",
                               ((first + i, row_hash) for i in range(count)))
    connection.close()


def add_journal_rows():
    """Two groups of the traffic journal: one of the default rule, one of a rule unknown anywhere."""
    for src, rule in (("10.0.0.7:51000", 1), ("10.0.0.8:51000", 77)):
        execute("INSERT INTO journal (timestamp, src, dst, rule_id, protocol, action) "
                "VALUES (datetime('now', 'localtime'), ?, '10.0.0.1:22', ?, 6, 4)", (src, rule), db=JOURNAL_DB)


class BrokerDataLayer(DaemonTestCase):
    def setUp(self):
        super().setUp()
        add_user("admin", "pw-admin", ADMINISTRATOR)
        add_user("audit", "pw-audit", AUDITOR)
        add_journal_rows()
        self.server = start_server()
        self.daemons.append(self.server)

    def test_the_self_tests_check_of_a_large_journal_holds_no_other_read(self):
        fill_audit_journal(1000000)
        with WireClient(timeout=120) as admin, WireClient(timeout=60) as auditor:
            self.assertTrue(admin.login("admin", "pw-admin")["success"])
            self.assertTrue(auditor.login("audit", "pw-audit")["success"])
            admin.send_raw(request_frame("global_settings", "selftest", {}, admin.session))
            # The check begins as soon as the request's own row is written.
            wait_for(lambda: query("SELECT count(*) FROM audit WHERE action = ?", (EVENT_SELF_TEST_STARTED,))[0][0],
                     60, what="the self-test's start")

            newest = auditor.request("journal_audit", "list", {"limit": 1})
            traffic = auditor.request("journal", "list", {"limit": 1000})
            still_checking = not os.path.exists(SELF_TEST_MARKER)
            self.assertTrue(newest["success"], newest)
            self.assertEqual(len(newest["journal"]), 1)
            self.assertTrue(traffic["success"], traffic)
            self.assertEqual(sorted(group["rname"] for group in traffic["journal"]),
                             ["Действие по умолчанию", "Фильтр удален"])
            self.assertTrue(still_checking, "the reads waited for the check")
            self.assertIn("success", admin.read_answer())

    def test_auditors_long_reads_hold_no_other_clients_read(self):
        fill_audit_journal(1000000)
        add_user("audit2", "pw-audit2", AUDITOR)
        with WireClient(timeout=60) as root:
            self.assertTrue(root.login("admin", "pw-admin")["success"])
            readers = [connect_as(uid) for uid in AUDITOR_UIDS]
            try:
                for reader, account in zip(readers, ("audit", "audit2")):
                    self.assertTrue(reader.login(account, "pw-" + account)["success"])
                # Reads of the whole journal that find nothing: seconds each.
                for reader in readers:
                    reader.send_raw(request_frame("journal_audit", "list", {"search": "nowhere", "dir": 2},
                                                  reader.session))
                wait_for(lambda: self.server.log().count("Query: SELECT A.id") >= len(readers), 30,
                         what="the auditors' reads under way")

                newest = root.request("journal_audit", "list", {"limit": 1})
                answered = select.select([reader.sock for reader in readers], [], [], 0)[0]
                self.assertTrue(newest["success"], newest)
                self.assertEqual(answered, [], "root's read waited for the auditors'")
                for reader in readers:
                    self.assertEqual(reader.read_answer(), {"success": True, "journal": []})
            finally:
                for reader in readers:
                    reader.close()

    def test_a_listing_whose_rule_names_cannot_be_read_fails(self):
        with WireClient(timeout=60) as auditor:
            self.assertTrue(auditor.login("audit", "pw-audit")["success"])
            execute("ALTER TABLE delobjs RENAME TO delobjs_away")
            try:
                since = query("SELECT coalesce(max(id), 0) FROM audit")[0][0]
                for direction in (-1, 0, 1, 3, 4, 5):
                    self.assertEqual(auditor.request("journal", "list", {"limit": 1000, "dir": direction}),
                                     {"success": False, "error": "Internal error."})
                self.assertEqual([row[4] for row in audit_rows() if row[0] > since], [EVENT_TRAFFIC_READ_FAILED] * 6)
            finally:
                execute("ALTER TABLE delobjs_away RENAME TO delobjs")
            self.assertTrue(auditor.request("journal", "list", {"limit": 1000})["success"])

    def test_a_locked_audit_file_holds_neither_logins_nor_other_requests(self):
        before = query("SELECT coalesce(max(id), 0) FROM audit")[0][0]
        holder = sqlite3.connect(CONFIG_DB, isolation_level=None, timeout=30)
        holder.execute("BEGIN EXCLUSIVE")
        try:
            with WireClient(timeout=60) as watcher:
                self.assertTrue(watcher.login("admin", "pw-admin")["success"])
                times = {"login": [], "userinfo": []}
                for _ in range(5):
                    with WireClient(timeout=60) as console:
                        sent = time.monotonic()
                        self.assertTrue(console.login("admin", "pw-admin")["success"])
                        times["login"].append(time.monotonic() - sent)
                    sent = time.monotonic()
                    self.assertEqual(watcher.request("userinfo")["login"], "admin")
                    times["userinfo"].append(time.monotonic() - sent)
                # Each well under the wait for a locked file: none of them waited for it.
                self.assertLess(max(times["login"] + times["userinfo"]), BUSY_WAIT / 2, times)
            self.assertEqual(query("SELECT coalesce(max(id), 0) FROM audit")[0][0], before,
                             "nothing could be written")
        finally:
            holder.execute("COMMIT")
            holder.close()

        def written():
            rows = [row[4] for row in audit_rows() if row[0] > before]
            return rows.count(EVENT_LOGGED_IN) >= 6 and rows
        wait_for(written, 60 + BUSY_WAIT, what="the rows kept while the file was locked")
        self.assertEqual(broken_audit_hashes(), [])


if __name__ == "__main__":
    unittest.main()
