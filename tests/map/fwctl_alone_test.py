"""scripts/fwctl is a command of the product: it runs from a copy of scripts/ with no tests beside it."""

import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")


class FwctlAlone(unittest.TestCase):
    def test_it_runs_from_a_copy_of_scripts_alone(self):
        with tempfile.TemporaryDirectory(prefix="fwctl alone ") as folder:
            copy = os.path.join(folder, "scripts")
            shutil.copytree(SCRIPTS, copy)
            ran = subprocess.run(["python3", os.path.join(copy, "fwctl"), "--help"], capture_output=True, text=True,
                                 env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")})
            self.assertEqual(ran.returncode, 0, ran.stderr)
            self.assertIn("fwctl", ran.stdout)


if __name__ == "__main__":
    unittest.main()
