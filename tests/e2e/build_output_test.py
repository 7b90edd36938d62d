"""What a build and a test run show a person: ninja's lines and CTest's, not the chatter of the programs that they
run. The build's steps that run programs (the shipped databases made with the sqlite3 tool, the console's images
drawn with Qt) and CTest's listing of the tests of the Qt programs run here as the build and CTest run them, from
a session that has no runtime folder (no XDG_RUNTIME_DIR), as a root shell outside a desktop has none. And CTest
gives each listing time enough for a busy machine.

Runs outside any sandbox (pw_add_outer_test); it makes the build's files and CTest's listings again in place, as
the build and CTest would."""

import glob
import os
import re
import subprocess
import unittest

from checkout_path_test import OuterTestCase

# Files of the build made by a step that runs a program.
MADE_BY_PROGRAMS = ("db/fw_aud", "console/images/console_images.qrc")


def listings_ctest_reads(folder):
    """The listing files that CTest reads from this folder of the build down: a build folder left behind by a
    removed test folder keeps its listings, but nothing reads them."""
    if not os.path.exists(os.path.join(folder, "CTestTestfile.cmake")):
        return []  # a folder without tests, which CTest passes over too
    with open(os.path.join(folder, "CTestTestfile.cmake"), encoding="utf-8") as testfile:
        text = testfile.read()
    listings = re.findall(r'^include\("(.*_include\.cmake)"\)$', text, re.MULTILINE)
    for below in re.findall(r'^subdirs\("(.*)"\)$', text, re.MULTILINE):
        listings += listings_ctest_reads(os.path.join(folder, below))
    return listings


def without_a_session():
    return {name: value for name, value in os.environ.items() if name != "XDG_RUNTIME_DIR"}


class BuildOutput(OuterTestCase):
    def setUp(self):
        super().setUp()
        self.build = os.environ["PW_TEST_BUILD_DIR"]

    def build_step(self, output):
        """The command by which the build makes one of its files."""
        return subprocess.run(["ninja", "-C", self.build, "-t", "commands", "-s", output], capture_output=True,
                              text=True, check=True).stdout.strip()

    def test_the_steps_that_run_programs_print_nothing(self):
        for output in MADE_BY_PROGRAMS:
            with self.subTest(output=output):
                step = subprocess.run(["bash", "-c", self.build_step(output)], env=without_a_session(),
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual((step.returncode, step.stdout + step.stderr), (0, ""))

    def test_ctest_lists_the_tests_of_the_qt_programs_without_their_warnings(self):
        # CTest lists a program's tests again when the program is newer than the listing it keeps, or it keeps none.
        # GoogleTest's listings only ("name[1]_tests.cmake"): the screens' listing is the build's, not CTest's.
        for kept in glob.glob(glob.escape(self.build) + "/tests/console/**/*]_tests.cmake", recursive=True):
            os.remove(kept)
        listing = subprocess.run(["ctest", "-N"], cwd=self.build, env=without_a_session(), capture_output=True,
                                 text=True, timeout=240)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        self.assertIn("ConsoleImages", listing.stdout, "the tests of a program with a Qt GUI application")
        self.assertNotIn("QStandardPaths", listing.stdout + listing.stderr)

    def test_ctest_gives_each_listing_two_minutes(self):
        # One listing past its bound stops the whole run; a sanitized program, or one listed inside a sandbox, takes
        # more than GoogleTest's usual 5 s to start on a busy machine.
        listings = listings_ctest_reads(self.build)
        self.assertGreater(len(listings), 20)
        for listing in listings:
            with self.subTest(listing=os.path.basename(listing)), open(listing, encoding="utf-8") as text:
                read = text.read()
                # The screens' listing is made by the build; CTest only includes what it wrote, running nothing.
                if "gtest_discover_tests_impl" not in read:
                    self.assertNotIn("execute_process", read)
                    continue
                self.assertIn("TEST_DISCOVERY_TIMEOUT [==[120]==]", read)


if __name__ == "__main__":
    unittest.main()
