"""The real RequestBroker in the sandbox with its databases on a small filesystem of their own that fills up: an
administrator still gets in (to free space), and the audit rows that the full disk refused reach the journal, in
order and with their hashes, once there is room again."""

import errno
import os
import shutil
import subprocess
import unittest

from sandbox_lib import (ADMINISTRATOR, CONFIG_DB, DaemonTestCase, add_user, audit_rows, broken_audit_hashes,
                         start_server, wait_for)
from wire_client import WireClient

DB_DIR = os.path.dirname(CONFIG_DB)
FILLER = DB_DIR + "/filler"
EVENT_LOGGED_IN, EVENT_LOGGED_OUT = 7, 47


def fill_up(path):
    """Writes zeros into path until its filesystem has no room left."""
    block = bytes(64 * 1024)
    with open(path, "wb", buffering=0) as filler:
        try:
            while True:
                filler.write(block)
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise
    # What is left is less than a block: fill that too.
    with open(path, "ab", buffering=0) as filler:
        try:
            while True:
                filler.write(b"\0")
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise


class FullDisk(DaemonTestCase):
    def setUp(self):
        super().setUp()
        self.admin_id = add_user("admin", "pw-admin", ADMINISTRATOR)
        # The databases move onto a filesystem of 8 MB in this sandbox's mount namespace.
        saved = "/run/sandbox/db-before-the-small-disk"
        shutil.copytree(DB_DIR, saved)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m,mode=0700", "tmpfs", DB_DIR], check=True)
        for name in os.listdir(saved):
            shutil.copy2(os.path.join(saved, name), DB_DIR)
        self.server = start_server()
        self.daemons.append(self.server)

    def test_a_login_on_a_full_disk_succeeds_and_its_rows_are_written_once_there_is_room(self):
        before = audit_rows()
        fill_up(FILLER)
        with WireClient(timeout=60) as console:
            self.assertTrue(console.login("admin", "pw-admin")["success"], "the administrator gets in")
            self.assertTrue(console.request("userinfo")["success"])
            self.assertTrue(console.request("logout")["success"])
        self.assertEqual(audit_rows(), before, "nothing could be written")

        os.remove(FILLER)
        expected = [(self.admin_id, "admin", "", EVENT_LOGGED_IN), (self.admin_id, "admin", "", EVENT_LOGGED_OUT)]

        def written():
            rows = [row[1:] for row in audit_rows()[len(before):]]
            return rows[:2] == expected and rows
        wait_for(written, 60, what="the rows kept while the disk was full")
        self.assertEqual(broken_audit_hashes(), [])

        # The journal takes new rows at once again, behind those.
        with WireClient(timeout=60) as console:
            self.assertTrue(console.login("admin", "pw-admin")["success"])
        self.assertEqual(audit_rows()[-1][1:], (self.admin_id, "admin", "", EVENT_LOGGED_IN))


if __name__ == "__main__":
    unittest.main()
