"""The keep-running demo as its banner and the README tell a person to use it: entered with "scripts/demo --enter",
talked to with scripts/fwctl, stopped with "scripts/demo --stop".

Runs outside any sandbox, in a mount namespace of its own (unshare --mount), where this run's checkout and build
are bound under /tmp: the demo then runs from a checkout under /tmp, and "scripts/demo" of that path finds this
demo and no other. The walk-through is started as scripts/demo starts it, without building again."""

import json
import os
import re
import signal
import subprocess
import unittest

from checkout_path_test import OuterTestCase, checkout_under
from sandbox_lib import wait_for

BANNER_END = "Press Ctrl-C to stop"
LAST_LINE = "== The demo is over"


def readme_commands(source):
    """The commands of the README's "Talking to the running demo", as written there, without their comments."""
    with open(f"{source}/README.md", encoding="utf-8") as readme:
        section = readme.read().split("\n## Talking to the running demo\n", 1)[1].split("\n## ", 1)[0]
    return [line.split("#", 1)[0].strip() for line in section.splitlines() if line.startswith("    ")]


class KeepRunningDemo(OuterTestCase):
    def setUp(self):
        super().setUp()
        self.source, build = checkout_under("/tmp")
        self.output_path = "/tmp/demo.out"
        with open(self.output_path, "wb") as output:
            self.demo = subprocess.Popen([f"{self.source}/tests/sandbox/run", "--build", build, "--peer", "--",
                                          "python3", f"{self.source}/scripts/demo_walkthrough.py"],
                                         stdout=output, stderr=subprocess.STDOUT, start_new_session=True)

    def tearDown(self):
        if hasattr(self, "demo") and self.demo.poll() is None:
            self.demo.kill()  # the sandbox and everything inside end with it
            self.demo.wait()

    def output(self):
        with open(self.output_path, encoding="utf-8", errors="replace") as output:
            return output.read()

    def demo_command(self, *arguments, env=None):
        return subprocess.run([f"{self.source}/scripts/demo", *arguments], capture_output=True, text=True,
                              timeout=180, env=env)

    def readme_command(self, containing):
        """Runs the README's command that contains a text as a person types it, in the checkout, from a shell that
        sets no password and whose standard input is no terminal."""
        return subprocess.run(**self.as_typed(containing), capture_output=True, text=True, timeout=180)

    def as_typed(self, containing):
        """How the README's command that contains a text runs as typed: the arguments of subprocess.run."""
        command = next(command for command in readme_commands(self.source) if containing in command)
        env = {name: value for name, value in os.environ.items() if name != "FWCTL_PASSWORD"}
        return dict(args=["bash", "-c", command], cwd=self.source, env=env, stdin=subprocess.DEVNULL)

    def follow_log(self, containing, line, cause):
        """Runs the README's command that follows a log, calls cause() and waits until the log shows a line, then ends
        the command as Ctrl-C does."""
        path = "/tmp/followed.out"
        with open(path, "wb") as output:
            follower = subprocess.Popen(**self.as_typed(containing), stdout=output, stderr=subprocess.STDOUT,
                                        start_new_session=True)

        def followed():
            with open(path, encoding="utf-8", errors="replace") as output:
                return output.read()
        try:
            # Its last lines first: it follows from there.
            wait_for(lambda: followed() or follower.poll() is not None, 60, what="the log's last lines")
            shown = followed().count(line)
            cause()
            wait_for(lambda: followed().count(line) > shown or follower.poll() is not None, 60,
                     what=f"{line!r} in the log")
            self.assertGreater(followed().count(line), shown, followed())
        finally:
            if follower.poll() is None:
                os.killpg(follower.pid, signal.SIGINT)
            follower.wait(timeout=60)

    def pings_journaled(self):
        """How many packets from the peer the traffic journal holds for the demo's filter that lets ICMP in."""
        listed = self.demo_command("--enter", "scripts/fwctl", "journal", "list", '{"limit": 1000}',
                                   env=dict(os.environ, FWCTL_PASSWORD="Demo-pass-1"))
        self.assertEqual(listed.returncode, 0, listed.stdout + listed.stderr)
        return sum(group["count"] for group in json.loads(listed.stdout)["journal"]
                   if group["src"] == "10.99.0.2" and group["rname"] == "Разрешить ICMP")

    def test_it_is_entered_talked_to_and_stopped_as_its_banner_says(self):
        wait_for(lambda: BANNER_END in self.output() or self.demo.poll() is not None, 240, what="the demo's banner")
        banner = self.output()
        self.assertIn(BANNER_END, banner)
        self.assertIn(f"{self.source}/scripts/demo --enter", banner)
        self.assertIn(f"{self.source}/scripts/demo --console", banner)
        self.assertIn("docs/protocol.md", banner)
        self.assertNotIn("pgrep", banner)
        engine, server = re.search(r"the engine \(pid (\d+)\) and the server \(pid (\d+)\)", banner).groups()

        # The sandbox's own processes, with the pids that the banner printed; each daemon in a session of its own,
        # so that a Ctrl-C on the demo's terminal reaches the demo alone.
        ps = self.demo_command("--enter", "ps", "-e", "-o", "pid=,sid=,comm=")
        self.assertEqual(ps.returncode, 0, ps.stderr)
        processes = {pid: (sid, name) for pid, sid, name in (line.split() for line in ps.stdout.splitlines())}
        self.assertEqual(processes[engine], (engine, "pktwarden"))
        self.assertEqual(processes[server], (server, "RequestBroker"))
        walkthrough = [pid for pid, (_, name) in processes.items() if name.startswith("python")]
        self.assertEqual(len(walkthrough), 1, processes)
        self.assertNotIn(processes[walkthrough[0]][0], (engine, server))
        self.assertLess(len(processes), 20, "the sandbox's processes only")

        # One request through scripts/fwctl as the README and the banner show it, and a mistyped action.
        mode = self.readme_command("scripts/fwctl")
        self.assertEqual(mode.returncode, 0, mode.stdout + mode.stderr)
        self.assertIn('"net_mode": 0', mode.stdout)
        env = dict(os.environ, FWCTL_PASSWORD="Demo-pass-1")
        typo = self.demo_command("--enter", "scripts/fwctl", "settings", "get", env=env)
        self.assertEqual(typo.returncode, 1, typo.stdout + typo.stderr)
        self.assertIn('"error": "Wrong request. Action value not found."', typo.stdout)
        wrong = self.demo_command("--enter", "scripts/fwctl", "userinfo", env=dict(os.environ, FWCTL_PASSWORD="no"))
        self.assertEqual(wrong.returncode, 1)
        self.assertIn("Проверьте входные данные", wrong.stdout)

        # The engine's log, followed as written, while the rules are applied again; traffic from the peer, which a
        # filter lets in and the journal shows.
        self.follow_log("tail -f", "Iptables rules updated!",
                        lambda: self.assertEqual(self.demo_command("--enter", "scripts/fwctl", "rules", "apply",
                                                                   env=env).returncode, 0))
        before = self.pings_journaled()
        ping = self.readme_command("ip netns exec peer ping")
        self.assertEqual(ping.returncode, 0, ping.stdout + ping.stderr)
        self.assertIn("3 received", ping.stdout)
        wait_for(lambda: self.pings_journaled() >= before + 3, 30, what="the pings in the traffic journal")

        # The console needs a display: without one it says so, and the demo runs on.
        no_display = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        console = self.demo_command("--console", env=no_display)
        self.assertEqual(console.returncode, 1, console.stdout + console.stderr)
        self.assertIn("demo: no display for the console: neither DISPLAY nor WAYLAND_DISPLAY names a display",
                      console.stderr)

        stop = self.readme_command("scripts/demo --stop")
        self.assertEqual((stop.returncode, stop.stdout.strip()), (0, "demo: stopped"), stop.stderr)
        self.assertEqual(self.demo.wait(timeout=60), 0)
        stopped = self.output()[len(banner):]
        self.assertIn("exit status 15 (a clean stop)", stopped)
        # A stop asked for shows no changed engine failing its integrity check.
        self.assertNotIn("Integrity", stopped)
        self.assertRegex(stopped, r"event  3 'Служба остановлена' +the system object 'Система' argument 'netfilter'")
        self.assertTrue(stopped.rstrip().splitlines()[-1].startswith(LAST_LINE), stopped)

        gone = self.demo_command("--enter", "true")
        self.assertEqual(gone.returncode, 1)
        self.assertIn("no demo of", gone.stderr)


if __name__ == "__main__":
    unittest.main()
