"""The audit-event test on small texts of its own: what it lets pass and what it names."""

import unittest

import event_rows

HEADER = """\
#pragma once

enum EventType : int {
    kEventServiceStarted = 1,
    // a comment between two codes
    kEventUserLoggedIn = 7,
};
"""

SQL = """\
CREATE TABLE audit_event_category (id INTEGER PRIMARY KEY, strid TEXT NOT NULL UNIQUE, desc TEXT);
CREATE TABLE audit_event_type (id INTEGER PRIMARY KEY, strid TEXT NOT NULL UNIQUE, desc TEXT, result INTEGER,
                               category INTEGER);
INSERT INTO audit_event_category (id, strid, desc) VALUES (1, 'system', 'Системные события'),
    (2, 'security', 'События безопасности');
INSERT INTO audit_event_type (id, strid, desc, result, category) VALUES
    (1, 'service_started', 'Служба запущена', 1, 1),
    (7, 'user_logged_in', 'Вход пользователя в систему', 1, 2);
"""


class EventRows(unittest.TestCase):
    def test_codes_and_rows_that_agree_pass(self):
        self.assertEqual(event_rows.faults(HEADER, SQL), ([], 2))

    def test_each_disagreement_is_named(self):
        cases = [
            ("a code without its row", HEADER.replace("};", "    kEventPing = 52,\n};"), SQL,
             ["common/event_type.h: kEventPing = 52 has no row in audit_event_type of db/fw_aud.sql"]),
            ("a row without its code", HEADER, SQL.replace("2);\n", "2),\n    (60, 'ping', 'Пинг', 1, 1);\n"),
             ["db/fw_aud.sql: the row 60 ('ping') of audit_event_type has no code in common/event_type.h"]),
            ("a row whose category has no row", HEADER, SQL.replace("1, 2);", "1, 3);"),
             ["db/fw_aud.sql: the row 7 ('user_logged_in') of audit_event_type has a category that "
              "audit_event_category lacks"]),
            ("a code under another number", HEADER.replace("= 7", "= 8"), SQL,
             ["common/event_type.h: kEventUserLoggedIn = 8 has no row in audit_event_type of db/fw_aud.sql",
              "db/fw_aud.sql: the row 7 ('user_logged_in') of audit_event_type has no code in common/event_type.h"]),
        ]
        for name, header, sql, expected in cases:
            with self.subTest(name):
                self.assertEqual(event_rows.faults(header, sql)[0], expected)

    def test_texts_it_cannot_read_are_refused(self):
        cases = [
            ("no enum", HEADER.replace("enum EventType", "enum Other"), SQL,
             "common/event_type.h: no enum EventType"),
            ("a code it cannot read", HEADER.replace("= 7", "= kEventServiceStarted + 6"), SQL,
             'common/event_type.h: "kEventUserLoggedIn = kEventServiceStarted + 6," is no "kEventName = number,"'),
            ("a number twice", HEADER.replace("= 7", "= 1"), SQL,
             "common/event_type.h: kEventUserLoggedIn and kEventServiceStarted are both 1"),
            ("SQL that SQLite refuses", HEADER, SQL.replace("VALUES\n", "VALUE\n"),
             'db/fw_aud.sql: near "VALUE": syntax error'),
        ]
        for name, header, sql, message in cases:
            with self.subTest(name):
                with self.assertRaises(event_rows.ReadError) as raised:
                    event_rows.faults(header, sql)
                self.assertEqual(str(raised.exception), message)


if __name__ == "__main__":
    unittest.main()
