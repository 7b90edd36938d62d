"""Configuration export and import through the real RequestBroker: files that a console user names are
opened with that user's permissions, an import replaces the configuration whole or not at all."""

import collections
import hashlib
import json
import os
import signal
import sqlite3
import time
import unittest

from sandbox_lib import (ADMINISTRATOR, CONFIG_DB, NOBODY, USER, add_user, audit_codes, audit_rows, execute,
                         private_tmpfs, query, require_sandbox, run_as, start_server, wait_for,
                         writable_overlay)
from wire_client import WireClient, request_frame

HOME = "/home/console"
RULES_MARKER = "/opt/ve_zorid/db/upd_iptables.lock"
EXPORTED, IMPORTED, LOGIN, LOGOUT = 25, 19, 7, 47
WRONG_PATH, NOT_READ, NOT_WRITTEN = "Wrong file path.", "File not read", "File not written"


def request(login, action, path):
    """Logs in as login and sends one global_settings request for path; the answer."""
    with WireClient(timeout=60) as client:
        assert client.login(login, "pw-" + login)["success"]
        return client.request("global_settings", action, {"file": path})


def as_console_user(login, action, path, uid=NOBODY):
    return run_as(uid, uid, lambda: request(login, action, path))


def failure(error):
    return {"success": False, "error": error}


def digest(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def configuration():
    """The configuration as a user sees it, without ids: named books with their members, rules with the
    books they use, and the network mode."""
    books = {row[0]: row[1:] for row in query("SELECT id, name, value, itemtype, visible FROM referencebook")}
    members, uses = collections.defaultdict(list), collections.defaultdict(list)
    for src, dst, linktype in query("SELECT src, dst, linktype FROM links"):
        (members if linktype < 64 else uses)[src].append((linktype, dst))

    def describe(item, depth=0):
        name, value, _, visible = books[item]
        if depth and visible:
            return "@" + name
        inner = sorted(f"{linktype}:{describe(dst, depth + 1)}" for linktype, dst in members[item])
        return f"{name}={value}({' '.join(inner)})"

    lines = [f"book {itemtype} {name} {describe(item)}" for item, (name, _, itemtype, visible) in books.items()
             if visible]
    for rule in query("SELECT id, name, action, enabled, fwmode, fwtype, [order] FROM rules WHERE deleted = 0"):
        used = sorted(f"{linktype}:{books[dst][0]}" for linktype, dst in uses[rule[0]])
        lines.append(f"rule {rule[1:]} {used}")
    lines.append("mode " + query("SELECT value FROM settings WHERE name = 'net_mode'")[0][0])
    return sorted(lines)


def build_rich_configuration():
    """Nested books (in a circle too), items with members, exclusions, command masks, timetables, rules of
    every mode and kind, the reserved books in use, mode 2; items of every kind, also protocols that the
    file's display text does not name (GRE, ANY, lower case) and empty values shown as their names."""
    execute("INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES "
            "(10, 'Офис', '10.0.0.0/8', 0, 1), (11, '', '10.0.0.0/8', 0, 0), (12, '', '10.1.1.1', 0, 0),"
            "(13, 'Серверы', '192.168.1.0/24', 0, 1), (14, '', '192.168.1.0/24', 0, 0),"
            "(15, '', '', 0, 0), (16, '', 'fd00::1', 0, 0), (17, '', 'host.example', 0, 0),"
            "(18, 'шлюз', '', 0, 0),"
            "(20, 'Веб', 'Web', 1, 1), (21, '', 'TCP.any:80[2]', 1, 0), (22, '', 'TCP.any:443', 1, 0),"
            "(23, '', 'UDP.53:53', 1, 0), (24, 'Пинг', 'ICMP', 1, 1), (25, '', 'ICMP', 1, 0),"
            "(26, 'GRE', 'GRE.any:any', 1, 0), (27, '', 'ANY.any:80', 1, 0), (28, 'эхо', 'icmp.any:any', 1, 0),"
            "(29, 'почта', 'tcp.1024-65535:25[8]', 1, 0),"
            "(30, 'Днём', '1,2,3,4,5 09:00-18:00', 2, 1), (31, '', '1,2,3,4,5 09:00-18:00', 2, 0),"
            "(32, '', '3 12:00-13:00', 2, 0), (33, 'обед', '', 2, 0)")
    execute("INSERT INTO links (linktype, src, dst) VALUES "
            "(1, 10, 11), (2, 10, 12), (1, 10, 13), (1, 13, 14), (1, 13, 15), (1, 15, 16), (2, 15, 17),"
            "(2, 10, 18), (2, 13, 10), (1, 13, 0), (4, 20, 21), (4, 20, 22), (8, 20, 23), (4, 24, 25),"
            "(4, 24, 20), (4, 20, 26), (4, 20, 27), (8, 24, 28), (4, 20, 29), (16, 30, 31), (32, 30, 32),"
            "(32, 30, 33)")
    execute("INSERT INTO rules (id, type, action, name, enabled, fwmode, fwtype, [order], deleted) VALUES "
            "(10, '', 'ACCEPT', 'Офис в веб', 1, 0, 2, 1, 0), (11, '', 'LOG', 'Пинг серверов', 0, 1, 2, 2, 0),"
            "(12, '', 'DROP', 'Политика', 1, 2, 1, 0, 0), (13, '', 'DROP', 'Скрыть порт', 1, 1, 2, 3, 0)")
    execute("INSERT INTO links (linktype, src, dst) VALUES "
            "(64, 10, 10), (128, 10, 1), (256, 10, 20), (512, 10, 30), (64, 11, 13), (128, 11, 10),"
            "(256, 11, 24), (128, 12, 13), (256, 12, 20), (256, 12, 24), (64, 13, 1), (128, 13, 0), (256, 13, 24)")
    execute("UPDATE settings SET value = '2' WHERE name = 'net_mode'")


class ConfigExchange(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        for login, role in (("admin", ADMINISTRATOR), ("user", USER)):
            add_user(login, "pw-" + login, role)
        private_tmpfs("/home")
        os.makedirs(HOME, mode=0o700)
        os.chown(HOME, NOBODY, NOBODY)
        self.server = start_server()

    def tearDown(self):
        self.server.stop()

    def test_files_are_opened_as_the_console_user_and_never_the_products(self):
        writable_overlay("/etc")
        export = f"{HOME}/export.json"
        self.assertEqual(as_console_user("admin", "upload", export), {"success": True})
        status = os.stat(export)
        self.assertEqual((status.st_uid, status.st_gid, status.st_mode & 0o777), (NOBODY, NOBODY, 0o600))
        with open(export, encoding="utf-8") as exported:
            self.assertEqual(set(json.load(exported)), {"Addresses", "Protocols", "TimeTables", "Rules", "Mode"})
        self.assertEqual(as_console_user("admin", "download", export), {"success": True})

        os.symlink(export, "/tmp/conf.json")
        os.mkfifo(f"{HOME}/fifo")
        os.chown(f"{HOME}/fifo", NOBODY, NOBODY)
        with open(f"{HOME}/big.json", "wb") as big:
            big.truncate(100 << 20)
        os.chown(f"{HOME}/big.json", NOBODY, NOBODY)
        before = digest(export), digest(CONFIG_DB)
        cases = [
            ("a folder of root's", "upload", "/etc/firewall.json", NOT_WRITTEN),
            ("a file only root reads", "download", "/etc/shadow", NOT_READ),
            ("a link in /tmp, read", "download", "/tmp/conf.json", NOT_READ),
            ("a link in /tmp, written", "upload", "/tmp/conf.json", NOT_WRITTEN),
            ("a device", "download", "/dev/zero", NOT_READ),
            ("a FIFO", "download", f"{HOME}/fifo", NOT_READ),
            ("a 100 MB file", "download", f"{HOME}/big.json", NOT_READ),
            ("a relative path", "upload", "export.json", WRONG_PATH),
            ("a path through ..", "download", f"{HOME}/../console/export.json", WRONG_PATH),
            ("the product's database", "upload", CONFIG_DB, WRONG_PATH),
        ]
        for name, action, path, error in cases:
            with self.subTest(name):
                started = time.monotonic()
                self.assertEqual(as_console_user("admin", action, path), failure(error))
                self.assertLess(time.monotonic() - started, 10)
        self.assertFalse(os.path.exists("/etc/firewall.json"))
        self.assertEqual((digest(export), digest(CONFIG_DB)), before)

        with self.subTest("the product's database, even for root"):
            self.assertEqual(as_console_user("admin", "upload", CONFIG_DB, uid=0), failure(WRONG_PATH))
            self.assertEqual(digest(CONFIG_DB), before[1])
        with self.subTest("a user of role 2"):
            self.assertEqual(as_console_user("user", "upload", f"{HOME}/user.json"), failure("Permission denied"))
            self.assertFalse(os.path.exists(f"{HOME}/user.json"))

    def test_an_exported_configuration_imports_back_as_it_was(self):
        build_rich_configuration()
        before = configuration()
        export = f"{HOME}/rich.json"
        since = len(audit_codes())
        self.assertEqual(as_console_user("admin", "upload", export), {"success": True})
        self.assertIn(EXPORTED, audit_codes()[since:])

        execute("DELETE FROM links WHERE src = 13 AND linktype < 64")
        execute("UPDATE settings SET value = '0' WHERE name = 'net_mode'")
        self.assertNotEqual(configuration(), before)
        since = len(audit_codes())
        self.assertEqual(as_console_user("admin", "download", export), {"success": True})
        self.assertEqual(configuration(), before)
        self.assertTrue(os.path.exists(RULES_MARKER))
        # Besides the console user's login and logout, one audit row for the whole import, with its counts
        # (the reserved books are among the seven).
        self.assertEqual([row[3:] for row in audit_rows()[since:] if row[4] not in (LOGIN, LOGOUT)],
                         [("Правил: 4, справочников: 7", IMPORTED)])
        # The reserved books keep their ids, the rules get new ones: old journal rows keep their names.
        self.assertEqual(query("SELECT id, name FROM referencebook WHERE id < 2 ORDER BY id"),
                         [(0, "Мой компьютер"), (1, "Другие компьютеры")])
        self.assertEqual(query("SELECT min(id) > 13 FROM rules"), [(1,)])
        self.assertIn((13, "Скрыть порт"), query("SELECT id, name FROM delobjs WHERE type = 3"))

    def test_a_killed_import_leaves_the_old_configuration(self):
        build_rich_configuration()
        before = configuration()
        books = [{"Id": book, "Name": f"Книга {book}", "Value": f"10.{book // 250}.{book % 250}.1", "Visible": True,
                  "Content": [{"Id": 0, "Value": f"10.{book // 250}.{book % 250}.{item}", "Visible": False}
                              for item in range(1, 4)]} for book in range(1, 20001)]
        rules = [{"Id": rule, "Name": f"Правило {rule}", "Action": 1, "FilterType": 2, "Mode": 1,
                  "SourceAddressIds": [rule]} for rule in range(1, 2001)]
        big = f"{HOME}/big-import.json"
        with open(big, "w", encoding="utf-8") as file:
            json.dump({"Addresses": books, "Rules": rules, "Mode": 4}, file)
        os.chown(big, NOBODY, NOBODY)

        client = WireClient(timeout=120)
        self.assertTrue(client.login("admin", "pw-admin")["success"])
        codes = audit_codes()
        client.send_raw(request_frame("global_settings", "download", {"file": big}, client.session))
        # The import's transaction holds the database's write lock; the server dies inside it.
        wait_for(lambda: not self.can_write(), 60, interval=0.01, what="the import's transaction")
        self.server.process.send_signal(signal.SIGKILL)
        self.server.process.wait()
        client.close()

        self.assertEqual(configuration(), before)
        self.assertEqual(audit_codes(), codes)
        self.assertFalse(os.path.exists(RULES_MARKER))
        # The journal is intact: a new server passes its start-up check and serves.
        self.server.stop()
        self.server = start_server()
        with WireClient() as again:
            self.assertTrue(again.login("admin", "pw-admin")["success"])

    @staticmethod
    def can_write():
        connection = sqlite3.connect(CONFIG_DB, timeout=0, isolation_level=None)
        try:
            connection.execute("BEGIN IMMEDIATE")
            connection.execute("ROLLBACK")
            return True
        except sqlite3.OperationalError:
            return False
        finally:
            connection.close()


if __name__ == "__main__":
    unittest.main()
