"""The engine's integrity gate and self-test, with the real pktwarden and the lists crglist wrote."""

import os
import shutil
import unittest

from sandbox_lib import (PRODUCT_DIR, SYSTEM_OBJECT, audit_codes, audit_rows, broken_audit_hashes, Daemon,
                         DaemonTestCase, stand_in_calls, start_request_broker_stand_in, wait_for, write_lists)

STARTED = "going into main loop"
PASSED, STARTED_EVENT, STOPPED, INTEGRITY_OK, INTEGRITY_FAILED = 12, 1, 3, 10, 11
SELF_TEST, SELF_TEST_FAILED, AUDIT_STARTED = 48, 13, 49
MARKER = PRODUCT_DIR + "/db/start_selftest.lock"
ENGINE = PRODUCT_DIR + "/pktwarden"
SQLITE = PRODUCT_DIR + "/libsqlite3.so.0.8.6"


def flip_last_byte(path):
    # The last bytes of an ELF file are its section headers, which nothing reads at run time: the
    # program still runs, only its checksum changes.
    with open(path, "r+b") as f:
        f.seek(-1, os.SEEK_END)
        byte = f.read(1)[0]
        f.seek(-1, os.SEEK_END)
        f.write(bytes([byte ^ 0x01]))


class IntegrityGate(DaemonTestCase):
    def setUp(self):
        super().setUp()
        self.processes = []

    def tearDown(self):
        super().tearDown()
        for process in self.processes:
            process.kill()
            process.wait()

    def start_engine(self):
        daemon = Daemon("pktwarden")
        self.daemons.append(daemon)
        return daemon

    def start_request_broker(self):
        self.processes.append(start_request_broker_stand_in())

    def assert_gate_failed(self, engine, failure):
        self.assertEqual(engine.wait_exit(40), 255)
        log = engine.log()
        self.assertIn(failure, log)
        self.assertEqual(log.count("Integrity error:"), 1, log)
        self.assertIn("Integrity test failed!", log)
        self.assertNotIn("binding", log)
        self.assertEqual([row[1:] for row in audit_rows()],
                         [(-1, SYSTEM_OBJECT, "", AUDIT_STARTED), (-1, SYSTEM_OBJECT, "", INTEGRITY_FAILED),
                          (-1, SYSTEM_OBJECT, "netfilter", STOPPED)])
        self.assertEqual(broken_audit_hashes(), [])
        self.assertEqual(stand_in_calls(), ["killall RequestBroker", "systemctl disable fw_service"])

    def test_clean_start_passes_the_gate_and_the_first_self_test(self):
        self.start_request_broker()
        engine = self.start_engine()
        engine.wait_for_log(STARTED, 40)
        self.assertEqual(audit_codes(), [AUDIT_STARTED, INTEGRITY_OK, SELF_TEST, PASSED, STARTED_EVENT])
        self.assertEqual(broken_audit_hashes(), [])
        self.assertEqual(stand_in_calls(), [])
        # The engine runs on the SQLite copy that the gate verified.
        with open(f"/proc/{engine.process.pid}/maps", encoding="utf-8") as maps:
            self.assertIn(SQLITE, maps.read())
        # Every deliverable is installed, so none is skipped.
        self.assertNotIn("Integrity check skipped", engine.log())

    def test_a_deliverable_neither_installed_nor_listed_is_skipped(self):
        os.remove(PRODUCT_DIR + "/deskpanel")
        write_lists(ENGINE, SQLITE, PRODUCT_DIR + "/RequestBroker")
        self.start_request_broker()
        engine = self.start_engine()
        engine.wait_for_log(STARTED, 40)
        self.assertEqual(audit_codes(), [AUDIT_STARTED, INTEGRITY_OK, SELF_TEST, PASSED, STARTED_EVENT])
        self.assertEqual(engine.log().count("Integrity check skipped"), 1)
        self.assertIn(f"Integrity check skipped for {PRODUCT_DIR}/deskpanel", engine.log())

    def test_changed_byte_stops_the_product(self):
        flip_last_byte(ENGINE)
        self.assert_gate_failed(self.start_engine(), f"Integrity error: Corrupted for {ENGINE}")

    def test_corrupted_list_checksum_fails_only_its_own_check(self):
        with open(PRODUCT_DIR + "/List.CRG", "r+", encoding="utf-8") as crg:
            text = crg.read()
            crg.seek(0)
            crg.write(text[:-1] + ("0" if text[-1] != "0" else "1"))
        self.assert_gate_failed(self.start_engine(), f"Integrity error: Corrupted for {PRODUCT_DIR}/List")

    def test_missing_lists_fail_the_gate(self):
        self.assert_gate_failed(self.start_engine(), f"Integrity error: File not found for {PRODUCT_DIR}/List")

    def test_listed_file_that_is_missing_fails_the_gate(self):
        os.remove(PRODUCT_DIR + "/deskpanel")
        os.makedirs("/run/sandbox/elsewhere", exist_ok=True)
        shutil.copy("/bin/true", "/run/sandbox/elsewhere/deskpanel")
        write_lists(ENGINE, SQLITE, PRODUCT_DIR + "/RequestBroker", "/run/sandbox/elsewhere/deskpanel")
        self.assert_gate_failed(self.start_engine(),
                                f"Integrity error: File not found for {PRODUCT_DIR}/deskpanel")

    def test_installed_file_that_is_not_listed_fails_the_gate(self):
        write_lists(ENGINE, SQLITE, PRODUCT_DIR + "/RequestBroker")
        self.assert_gate_failed(self.start_engine(),
                                f"Integrity error: Checksum not found for {PRODUCT_DIR}/deskpanel")

    def test_self_test_marker_is_served_within_a_pass(self):
        self.start_request_broker()
        engine = self.start_engine()
        engine.wait_for_log(STARTED, 40)
        before = len(audit_rows())
        open(MARKER, "w").close()
        wait_for(lambda: audit_codes()[before:] == [SELF_TEST, PASSED], 12, what="events 48 and 12")
        self.assertFalse(os.path.exists(MARKER))
        self.assertEqual(broken_audit_hashes(), [])

    def test_self_test_reports_a_missing_request_broker(self):
        engine = self.start_engine()
        engine.wait_for_log(STARTED, 40)
        self.assertEqual(audit_codes(), [AUDIT_STARTED, INTEGRITY_OK, SELF_TEST, SELF_TEST_FAILED, STARTED_EVENT])
        before = len(audit_rows())
        open(MARKER, "w").close()
        wait_for(lambda: len(audit_rows()) >= before + 2, 12, what="a second self-test")
        self.assertEqual([row[3:] for row in audit_rows()[before:]],
                         [("", SELF_TEST), ("request_broker", SELF_TEST_FAILED)])


if __name__ == "__main__":
    unittest.main()
