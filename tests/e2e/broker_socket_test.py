"""Where RequestBroker's socket lives, in the sandbox: nothing another local user (uid 65534, through setpriv) puts
at a path that the server, the console or fwctl use keeps the server from serving or them from reaching it, and
a server that cannot listen ends with a failure status and says why."""

import os
import re
import shutil
import stat
import subprocess
import unittest

from console_probe import Probe
from sandbox_lib import (ADMINISTRATOR, NOBODY, PLANTS, Daemon, DaemonTestCase, add_user, command_as, fwctl,
                         owner_and_mode, plant_as, start_server)
from wire_client import SOCKET_FOLDER, SOCKET_NAME, SOCKET_PATH_FILE

# Where the socket and its path file were before they moved to a folder that only root can make.
OLD_FOLDER = "/tmp/ve_zorid"
# Every path that the server, the console or fwctl use, and the one they used to.
SERVER_PATHS = (SOCKET_FOLDER, SOCKET_PATH_FILE, SOCKET_PATH_FILE + ".new", SOCKET_NAME)
OLD_PATHS = (OLD_FOLDER, OLD_FOLDER + "/fw_path_socket", OLD_FOLDER + "/fw_socket-unix")
# What a server that cannot listen says before it ends.
NOT_SERVING = "Not serving without a socket: ending"


def setpriv(uid, *command):
    """Runs command as the local user uid."""
    return subprocess.run(command_as(uid, *command), capture_output=True, text=True, timeout=120)


class BrokerSocket(DaemonTestCase):
    def setUp(self):
        super().setUp()
        add_user("admin", "pw-admin", ADMINISTRATOR)

    def assert_serves(self, what):
        """Root's fwctl and the console's client both reach the server and log in."""
        result = fwctl("userinfo", password="pw-admin")
        self.assertEqual(result.returncode, 0, f"{what}: {result.stderr}")
        probe = Probe("tests/console/net/console_client_probe")
        try:
            self.assertEqual(probe.login("admin", "pw-admin"), "", what)
        finally:
            probe.close()

    def test_the_names_are_those_of_the_programs(self):
        with open(os.path.join(os.environ["PW_SOURCE_DIR"], "common", "meeting_points.h"), encoding="utf-8") as header:
            names = dict(re.findall(r'(kSocket\w+) = "([^"]*)"', header.read()))
        self.assertEqual(SOCKET_FOLDER, names["kSocketFolder"])
        self.assertEqual(SOCKET_NAME, SOCKET_FOLDER + "/" + names["kSocketName"])
        self.assertEqual(SOCKET_PATH_FILE, SOCKET_FOLDER + "/" + names["kSocketPathFileName"])

    def test_stale_names_planted_in_tmp_before_the_first_start_stop_nothing(self):
        planted = setpriv(NOBODY, "sh", "-c",
                          f"mkdir {OLD_FOLDER}; for p in $(seq 1 4999); do : > {OLD_FOLDER}.stale-$p-0; done")
        self.assertEqual(planted.returncode, 0, planted.stderr)
        for start in range(3):
            with self.subTest(start=start):
                server = start_server()
                self.daemons.append(server)
                self.assert_serves(f"start {start}")
                server.terminate()
                self.assertEqual(server.wait_exit(10), 15)
        self.assertEqual(owner_and_mode(OLD_FOLDER), (NOBODY, stat.S_IFDIR | 0o755))

    def test_nothing_another_user_plants_at_the_paths_stops_the_server_or_its_clients(self):
        for what in PLANTS:
            with self.subTest(what):
                self.stop_daemons()
                subprocess.run(["rm", "-rf", SOCKET_FOLDER, OLD_FOLDER], check=True)
                # Only root may put anything where the server's files are now.
                for path in SERVER_PATHS:
                    self.assertEqual(plant_as(NOBODY, what, path), "ENOENT" if path != SOCKET_FOLDER else "EACCES",
                                     path)
                # Where they were, anyone may: a folder of the user's own with the plant in it, or the plant alone.
                if what != "a folder":
                    self.assertIsNone(plant_as(NOBODY, what, OLD_FOLDER))
                else:
                    for path in OLD_PATHS:
                        self.assertIsNone(plant_as(NOBODY, what, path), path)
                self.daemons.append(start_server())
                self.assert_serves(what)
                for path in SERVER_PATHS:
                    self.assertIsNotNone(plant_as(NOBODY, what, path), path)
                self.assertEqual(owner_and_mode(SOCKET_FOLDER), (0, stat.S_IFDIR | 0o755))
                self.assertEqual(owner_and_mode(SOCKET_PATH_FILE), (0, stat.S_IFREG | 0o644))
                self.assert_serves(what)

    def test_what_root_left_at_the_servers_paths_is_cleared_and_nothing_is_followed(self):
        os.makedirs("/run/victim")
        with open("/run/victim/fw_path_socket", "w", encoding="utf-8") as victim:
            victim.write("precious")
        for path in SERVER_PATHS:
            for what in PLANTS:
                with self.subTest(path=path, what=what):
                    self.stop_daemons()
                    subprocess.run(["rm", "-rf", SOCKET_FOLDER], check=True)
                    if path != SOCKET_FOLDER:
                        os.mkdir(SOCKET_FOLDER, 0o755)
                    PLANTS[what](path)
                    if what == "a link" and path == SOCKET_FOLDER:
                        os.remove(path)
                        os.symlink("/run/victim", path)
                    self.daemons.append(start_server())
                    self.assert_serves(f"{what} at {path}")
                    self.assertEqual(sorted(os.listdir(SOCKET_FOLDER)), ["fw_path_socket", "fw_socket-unix"])
                    self.assertEqual(owner_and_mode(SOCKET_FOLDER), (0, stat.S_IFDIR | 0o755))
        self.assertEqual(sorted(os.listdir("/run/victim")), ["fw_path_socket"])
        with open("/run/victim/fw_path_socket", encoding="utf-8") as victim:
            self.assertEqual(victim.read(), "precious")
        self.assertTrue(os.path.exists("/opt/ve_zorid/db/fw_aud"))

    def test_a_server_that_cannot_listen_ends_with_status_1_and_says_why(self):
        def folder_of_another_user():
            os.mkdir(SOCKET_FOLDER, 0o755)
            os.chown(SOCKET_FOLDER, NOBODY, NOBODY)

        def read_only_folder():
            os.mkdir(SOCKET_FOLDER, 0o755)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,mode=0755", "tmpfs", SOCKET_FOLDER], check=True)

        cases = [
            ("a folder of another user", folder_of_another_user, f"{SOCKET_FOLDER} belongs to user {NOBODY}"),
            ("a folder that cannot be written", read_only_folder, "Read-only file system"),
        ]
        for what, plant, reason in cases:
            with self.subTest(what):
                plant()
                server = Daemon("RequestBroker")
                self.daemons.append(server)
                self.assertEqual(server.wait_exit(30), 1, server.log())
                self.assertIn(reason, server.log())
                self.assertIn(NOT_SERVING, server.log())
                self.assertNotIn("Journal cleaner started", server.log())
                self.assertFalse(os.path.exists(SOCKET_PATH_FILE))
                result = fwctl("userinfo", password="pw-admin")
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("Not connected to server", result.stderr)
                self.stop_daemons()
                subprocess.run(["umount", SOCKET_FOLDER], capture_output=True)
                shutil.rmtree(SOCKET_FOLDER)


if __name__ == "__main__":
    unittest.main()
