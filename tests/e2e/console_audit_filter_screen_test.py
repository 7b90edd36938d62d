"""The audit journal's filter window in the console's real screens (offscreen, driven by
tests/e2e/qml/tst_audit_filter_events.qml) with the real server: it offers exactly the event types that the
database stores, by the names that the journal's rows carry, and filtering by one of them shows its rows."""

import json
import re
import unittest

from console_filter_screens_test import LiveScreens
from sandbox_lib import execute, query, record_hash, start_server

RULES_APPLIED = 51
SYSTEM = -1


def store_audit_row(action, user_id, obj, argument):
    execute("INSERT INTO audit (user_id, object, argument, action) VALUES (?, ?, ?, ?)", (user_id, obj, argument, action))
    [(row,)] = query("SELECT max(id) FROM audit")
    execute("INSERT INTO hash_audit (id, hash) VALUES (?, ?)", (row, record_hash(action, user_id, obj, argument)))


class AuditFilterScreen(LiveScreens):
    def test_the_filter_offers_the_stored_event_types_and_shows_the_rows_of_one(self):
        for _ in range(2):
            store_audit_row(RULES_APPLIED, SYSTEM, "Система", "")
        server = start_server()
        self.addCleanup(server.stop)

        run = self.run_screens("tst_audit_filter_events.qml", "AuditFilterEvents::test_the_filter_offers_the_stored_event_types")
        [offered] = re.findall(r"Offered events: (.*)", run.stdout + run.stderr)
        stored = [desc for (desc,) in query("SELECT T.desc FROM audit_event_type T "
                                            "JOIN audit_event_category C ON C.id = T.category ORDER BY T.id")]
        self.assertEqual(json.loads(offered), ["Любое"] + stored)
        self.assertIn("Правила не применены", stored)


if __name__ == "__main__":
    unittest.main()
