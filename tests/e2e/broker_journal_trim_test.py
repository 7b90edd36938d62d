"""The real RequestBroker trimming an audit journal of millions of rows, by its size limit (a journal over-full at the
start) and by its age limit: root's logins, users list and "userinfo" are answered as quickly meanwhile, every row
left keeps its hash, and a server killed in the middle of a trim finds the journal intact at its next start and
finishes the trim."""

import sqlite3
import threading
import time

from sandbox_lib import (ADMINISTRATOR, CONFIG_DB, DaemonTestCase, add_user, audit_rows, broken_audit_hashes,
                         execute, fill_audit_journal, percentile, query, record_hash, start_server, wait_for)
from wire_client import WireClient

EVENT_AUDIT_TRIMMED, EVENT_JOURNAL_CORRUPTED = 15, 20
# The journal of the reproduction, and the size limit lowered below it.
ROWS, SIZE_LIMIT = 2_900_000, 1000
# A login (a password hash: up to 2 s in the sanitized build on a busy machine), and a users list, beside the trim
# (which held them for the whole delete); root's "userinfo" (p99: a few milliseconds alone in the sanitized
# build; bench/run measures the release build).
LOGIN_LIMIT, LIST_LIMIT, USERINFO_P99_LIMIT = 5.0, 1.0, 0.050


def fill_old_audit_rows(count, date):
    """Adds count rows of the system dated `date`, with their hashes, at once."""
    connection = sqlite3.connect(CONFIG_DB, timeout=30)
    with connection:
        first = connection.execute("SELECT coalesce(max(id), 0) FROM audit").fetchone()[0] + 1
        connection.executemany("INSERT INTO audit (id, date, user_id, object, argument, action) "
                               "VALUES (?, ?, -1, 'filler', 'filler', 9)", ((first + i, date) for i in range(count)))
        row_hash = record_hash(9, -1, "filler", "filler")
        connection.executemany("INSERT INTO hash_audit (id, hash) VALUES (?, ?)",
                               ((first + i, row_hash) for i in range(count)))
    connection.close()


def audit_count():
    return query("SELECT count(*) FROM audit")[0][0]


def trimmed():
    return query("SELECT count(*) FROM audit WHERE action = ?", (EVENT_AUDIT_TRIMMED,))[0][0] > 0


class JournalTrim(DaemonTestCase):
    def setUp(self):
        super().setUp()
        add_user("admin", "pw-admin", ADMINISTRATOR)

    def start_server(self):
        self.server = start_server()
        self.daemons.append(self.server)

    def root_meanwhile(self, done):
        """Root's logins and users lists one after the other, and its "userinfo" on a connection of its own all
        along, until done() is true: the seconds of each login, of each list, and of each "userinfo"."""
        logins, lists, userinfos = [], [], []
        stop = threading.Event()

        def ask_userinfo():
            with WireClient(timeout=30) as client:
                assert client.login("admin", "pw-admin")["success"]
                while not stop.is_set():
                    sent = time.monotonic()
                    assert client.request("userinfo")["login"] == "admin"
                    userinfos.append(time.monotonic() - sent)

        asker = threading.Thread(target=ask_userinfo)
        asker.start()
        try:
            while not done():
                with WireClient(timeout=30) as client:
                    sent = time.monotonic()
                    self.assertTrue(client.login("admin", "pw-admin")["success"])
                    logins.append(time.monotonic() - sent)
                    sent = time.monotonic()
                    self.assertTrue(client.request("users", "list")["success"])
                    lists.append(time.monotonic() - sent)
        finally:
            stop.set()
            asker.join()
        return logins, lists, userinfos

    def check_served(self, what, logins, lists, userinfos):
        print(f"{what}: {len(logins)} logins of root, longest {max(logins, default=0):.2f} s; users lists longest "
              f"{max(lists, default=0):.2f} s; userinfo p99 {percentile(userinfos or [0], 0.99) * 1000:.1f} ms, "
              f"max {max(userinfos, default=0) * 1000:.1f} ms ({len(userinfos)})", flush=True)
        self.assertTrue(logins and lists and userinfos, "root was answered nothing while the trim ran")
        self.assertLess(max(logins), LOGIN_LIMIT)
        self.assertLess(max(lists), LIST_LIMIT)
        self.assertLess(percentile(userinfos, 0.99), USERINFO_P99_LIMIT)

    def test_an_over_full_journal_trimmed_at_the_start_holds_no_request_of_root(self):
        fill_audit_journal(ROWS)
        execute("UPDATE settings SET value = ? WHERE name = 'size_journal_aud'", (str(SIZE_LIMIT),))
        self.start_server()
        started = time.monotonic()
        self.assertGreater(audit_count(), SIZE_LIMIT, "the trim was over before root asked")
        logins, lists, userinfos = self.root_meanwhile(trimmed)
        print(f"{ROWS:,} rows trimmed to {audit_count():,} within {time.monotonic() - started:.1f} s", flush=True)
        self.check_served("Beside the trim by size", logins, lists, userinfos)
        self.assertEqual(broken_audit_hashes(), [])

    def test_a_trim_by_age_killed_midway_leaves_every_row_with_its_hash(self):
        """The age limit lowered below a million rows: root is served meanwhile; the server killed in the middle
        of the trim starts again without a corruption event and finishes the trim."""
        fill_old_audit_rows(1_000_000, "2020-01-01 00:00:00")
        execute("UPDATE settings SET value = '86400' WHERE name = 'aud_sec_live'")
        before = audit_count()
        self.start_server()
        logins, lists, userinfos = self.root_meanwhile(lambda: audit_count() < before - 100_000)
        self.check_served("Beside the trim by age", logins, lists, userinfos)
        self.server.process.kill()
        self.server.process.wait()
        left = audit_count()
        print(f"Killed with {left:,} of {before:,} rows left", flush=True)
        self.assertGreater(left, 1000, "the trim was over before the kill")
        self.assertEqual(broken_audit_hashes(), [])

        self.start_server()
        wait_for(lambda: audit_count() < 1000, 300, what="the trim finished")
        with WireClient(timeout=30) as root:
            self.assertTrue(root.login("admin", "pw-admin")["success"])
        self.assertEqual(broken_audit_hashes(), [])
        self.assertNotIn(EVENT_JOURNAL_CORRUPTED, [row[4] for row in audit_rows()])


if __name__ == "__main__":
    import unittest
    unittest.main()
