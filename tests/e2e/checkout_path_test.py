"""The sandbox works from a checkout and a build that lie under a folder it covers with a file system of its
own (/tmp, /run, /opt, /var/ravlo, /home): both stay visible inside at their own paths. A checkout anywhere:
also one whose path holds a space.

CheckoutPath runs outside any sandbox, in a mount namespace of its own (unshare --mount): there it lays a
fresh tmpfs over each such folder, so that the host's folder stays untouched, and binds this run's checkout
and build below it; nothing is copied or built again. From there it runs the sandbox twice: once as CTest's
test discovery does, once with InsideTheSandbox, which starts the server and logs in.

SpacedCheckout binds them under "/run/x y/checkout" the same way. From there it configures and builds afresh
the steps that read the checkout's files by path (the shipped databases made from their SQL, the console's
images drawn and compiled in), then configures and builds once more, as scripts/test does after scripts/demo:
nothing is made twice. And the sandbox runs a console there under the leak checker, whose options name the
suppressions by path.

PrivateHomeCheckout binds them in root's home folder, mode 0700, where no other user may enter: the sandbox runs
there the consoles of other users, and other users' programs beside them."""

import os
import sqlite3
import subprocess
import unittest

COVERED = ("/tmp", "/run", "/opt", "/var/ravlo", "/home")
MARKER = "left-by-the-host"


def checkout_under(folder, checkout="checkout", mode=0o755):
    """This run's checkout and build, bound as <checkout>/source and <checkout>/build under a fresh tmpfs of that
    mode over folder in this mount namespace; the originals stay visible where they are, also when they lie below
    folder (tests/sandbox/cover)."""
    source, build = os.environ["PW_TEST_SOURCE_DIR"], os.environ["PW_TEST_BUILD_DIR"]
    os.makedirs(folder, exist_ok=True)
    subprocess.run([f"{source}/tests/sandbox/cover", folder, "-t", "tmpfs", "-o", f"mode={mode:04o}", "tmpfs"],
                   check=True, env=dict(os.environ, PW_SOURCE_DIR=source, PW_BUILD_DIR=build))
    bound = f"{folder}/{checkout}/source", f"{folder}/{checkout}/build"
    for path, original in zip(bound, (source, build)):
        os.makedirs(path)
        subprocess.run(["mount", "--bind", original, path], check=True)
    return bound


class OuterTestCase(unittest.TestCase):
    """A test that runs outside any sandbox, in a mount namespace of its own (pw_add_outer_test in
    tests/CMakeLists.txt)."""

    def setUp(self):
        if "PW_CALLS_LOG" in os.environ or "PW_TEST_SOURCE_DIR" not in os.environ:
            self.skipTest("runs outside the sandbox, in a mount namespace of its own (see tests/e2e/CMakeLists.txt)")


class CheckoutPath(OuterTestCase):
    def test_the_sandbox_runs_from_a_checkout_under_each_folder_it_covers(self):
        for folder in COVERED:
            with self.subTest(folder=folder):
                source, build = checkout_under(folder)
                with open(f"{folder}/{MARKER}", "w", encoding="utf-8"):
                    pass
                sandbox = f"{source}/tests/sandbox/run"
                # What CTest's discovery of the sandboxed GoogleTest cases runs.
                listing = subprocess.run([sandbox, "--build", build, "--no-db", "--",
                                          f"{build}/tests/engine/apply/engine_sandbox_tests", "--gtest_list_tests"],
                                         capture_output=True, text=True, timeout=120)
                self.assertEqual(listing.returncode, 0, listing.stderr)
                self.assertIn("IptInitTest.", listing.stdout)
                inside = subprocess.run([sandbox, "--build", build, "--", "python3", "-m", "unittest", "-v",
                                         "checkout_path_test.InsideTheSandbox"], cwd=f"{source}/tests/e2e",
                                        env=dict(os.environ, PW_COVERED_FOLDER=folder), capture_output=True,
                                        text=True, timeout=120)
                self.assertEqual(inside.returncode, 0, inside.stdout + inside.stderr)
                self.assertIn("Ran 1 test", inside.stderr)


SPACED = "/run/x y/checkout"
# The build's steps that read files of the checkout by path, and what they make.
STEPS_BY_PATH = ("shipped_databases", "console_qml")


class SpacedCheckout(OuterTestCase):
    def setUp(self):
        super().setUp()
        self.source, self.build = checkout_under(os.path.dirname(SPACED), os.path.basename(SPACED))

    def test_a_fresh_build_makes_each_step_once(self):
        fresh = f"{SPACED}/fresh build"
        for _ in range(2):
            # Only the steps that read the checkout by path: without tests, benchmarks or sanitizers, to be quick.
            configured = subprocess.run(["cmake", "-S", self.source, "-B", fresh, "-G", "Ninja", "-DPW_SANITIZE=OFF",
                                         "-DPW_BUILD_TESTS=OFF", "-DPW_BUILD_BENCH=OFF"], capture_output=True, text=True,
                                        timeout=300)
            self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
            built = subprocess.run(["cmake", "--build", fresh, "--target", *STEPS_BY_PATH], capture_output=True,
                                   text=True, timeout=1200)
            self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        self.assertIn("ninja: no work to do.", built.stdout, "the second configure made the build do again")
        made = sqlite3.connect(f"file:{fresh}/db/fw_aud?mode=ro", uri=True)
        try:
            self.assertIn(("users",), made.execute("SELECT name FROM sqlite_master WHERE type = 'table'").fetchall())
        finally:
            made.close()

    def test_the_sandbox_runs_a_console_under_the_leak_checker(self):
        inside = subprocess.run([f"{self.source}/tests/sandbox/run", "--build", self.build, "--", "python3", "-m",
                                 "unittest", "-v",
                                 "console_startup_test.ConsoleStartup.test_ends_with_status_0_and_its_watcher_stopped"],
                                cwd=f"{self.source}/tests/e2e", capture_output=True, text=True, timeout=240)
        self.assertEqual(inside.returncode, 0, inside.stdout + inside.stderr)
        self.assertIn("Ran 1 test", inside.stderr)


# Root's home folder, which no other user may enter, and a checkout in it whose path holds a space.
PRIVATE_HOME = "/root"
PRIVATE_CHECKOUT = "first try/checkout"


class PrivateHomeCheckout(OuterTestCase):
    def test_what_runs_as_another_user_needs_nothing_of_the_checkout(self):
        """Consoles of desktop users and of nobody under the leak checker, beside programs of another user that hold
        what they can of the consoles' locks and plant things at their paths: none of them may enter the checkout
        or the build."""
        from sandbox_lib import NOBODY, command_as

        source, build = checkout_under(PRIVATE_HOME, PRIVATE_CHECKOUT, mode=0o700)
        unreadable = subprocess.run(command_as(NOBODY, "test", "-r", f"{source}/tests/e2e/offscreen-leaks.supp"))
        self.assertEqual(unreadable.returncode, 1, "another user reads the checkout")
        inside = subprocess.run([f"{source}/tests/sandbox/run", "--build", build, "--", "python3", "-m", "unittest",
                                 "-v", "console_startup_test.ConsoleStartup."
                                 "test_no_other_users_process_keeps_a_console_from_starting"],
                                cwd=f"{source}/tests/e2e", capture_output=True, text=True, timeout=600)
        self.assertEqual(inside.returncode, 0, inside.stdout + inside.stderr)
        self.assertIn("Ran 1 test", inside.stderr)


class InsideTheSandbox(unittest.TestCase):
    def setUp(self):
        if "PW_COVERED_FOLDER" not in os.environ:
            self.skipTest("run by CheckoutPath")

    def test_the_checkout_and_the_build_are_visible_and_the_folder_is_the_sandboxs_own(self):
        # Imported here: outside the sandbox this module needs nothing of it.
        from sandbox_lib import ADMINISTRATOR, CONFIG_DB, PRODUCT_DIR, add_user, private_tmpfs, start_server
        from wire_client import WireClient

        folder, source, build = (os.environ[name] for name in ("PW_COVERED_FOLDER", "PW_SOURCE_DIR", "PW_BUILD_DIR"))
        self.assertTrue(source.startswith(folder + "/"), source)
        # /opt is the host's, seen through an overlay that adds the antivirus stand-ins; the others are fresh.
        self.assertEqual(os.path.exists(f"{folder}/{MARKER}"), folder == "/opt")
        for path in (CONFIG_DB, f"{PRODUCT_DIR}/RequestBroker", f"{PRODUCT_DIR}/List"):
            self.assertTrue(os.path.exists(path), path)

        add_user("admin", "pw-admin", ADMINISTRATOR)
        server = start_server()
        try:
            with WireClient(timeout=30) as client:
                self.assertTrue(client.login("admin", "pw-admin")["success"])
        finally:
            server.stop()

        # A folder that a test covers keeps them visible too.
        private_tmpfs(os.path.dirname(source))
        self.assertTrue(os.path.isfile(f"{source}/scripts/lib/make-databases"))
        self.assertTrue(os.access(f"{build}/crg_list/crglist", os.X_OK))


if __name__ == "__main__":
    unittest.main()
