"""The keep-running demo on a person's own display: the console opens there, against the server in the sandbox,
and the demo's administrator logs in as its banner says; closed, or when the demo started without a display, the
console opens there with "scripts/demo --console".

Runs outside any sandbox, in a mount namespace of its own (unshare --mount), where this run's checkout and build
are bound under a private /run or /opt, one for each test (demo_test's are under /tmp: "scripts/demo --enter" of
each path finds its own demo only, also while the tests run side by side) and /tmp is private too. "The person's
display" is an X server started there, outside the sandbox, with openbox on it, which listens on its socket file
only and lets in only who holds the cookie of its authority file, also under /tmp; the demo is started as
scripts/demo starts it when a display is reachable, without building
again."""

import os
import re
import shlex
import signal
import subprocess
import time
import unittest

from checkout_path_test import OuterTestCase, checkout_under
from demo_test import readme_commands
from sandbox_lib import wait_for

DISPLAY = ":41"
BANNER_END = "Press Ctrl-C to stop"
WINDOW_TITLE = "^Norvel Wardline$"
AUTHORITY = "/tmp/session/Xauthority"
# What the terminal of "scripts/demo --console" says of the console it opened.
OPEN = re.compile(f"demo: the console is open on the display {DISPLAY}: .*; its log: "
                  r"(/run/sandbox/deskpanel-\d+\.log)")
REFUSED = 'this one is refused: its box "Another process is running!" waits on the display for its Ok'
CHECKOUT_FOLDERS = {"test_the_console_opens_on_the_display_and_the_administrator_logs_in": "/run",
                    "test_a_demo_started_without_a_display_opens_the_console_later": "/opt"}


class DemoOnTheDisplay(OuterTestCase):
    def setUp(self):
        super().setUp()
        self.source, self.build = checkout_under(CHECKOUT_FOLDERS[self._testMethodName])
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp"], check=True)
        self.env = {name: value for name, value in os.environ.items()
                    if name not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
        self.env.update(DISPLAY=DISPLAY, HOME="/tmp/home", XAUTHORITY=AUTHORITY)
        os.makedirs("/tmp/home")
        os.makedirs(os.path.dirname(AUTHORITY), mode=0o700)
        subprocess.run(["xauth", "-f", AUTHORITY, "add", DISPLAY, ".", os.urandom(16).hex()], check=True,
                       capture_output=True)
        # "local" is the abstract socket, which would be seen by the whole host's network namespace.
        self.x_server = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1280x800x24", "-auth", AUTHORITY,
                                          "-nolisten", "tcp", "-nolisten", "local"], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{DISPLAY[1:]}"), 30, what="the X server")
        # A desktop's window manager of the common kind.
        self.window_manager = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
        self.output_path = "/tmp/demo.out"

    def tearDown(self):
        for process in (getattr(self, "demo", None), getattr(self, "window_manager", None),
                        getattr(self, "x_server", None)):
            if process and process.poll() is None:
                process.kill()  # the sandbox and everything inside end with the demo
                process.wait()

    def output(self):
        with open(self.output_path, encoding="utf-8", errors="replace") as output:
            return output.read()

    def start_demo(self, *shown):
        """The keep-running demo as scripts/demo starts it, with the console on the display when files of the
        display are shown to it; returns its banner."""
        with open(self.output_path, "wb") as output:
            self.demo = subprocess.Popen([f"{self.source}/tests/sandbox/run", "--build", self.build, *shown, "--peer",
                                          "--", "python3", f"{self.source}/scripts/demo_walkthrough.py",
                                          *(["--console-window"] if shown else [])],
                                         env=self.env, stdout=output, stderr=subprocess.STDOUT,
                                         start_new_session=True)
        wait_for(lambda: BANNER_END in self.output() or self.demo.poll() is not None, 240, what="the demo's banner")
        banner = self.output()
        self.assertIn(BANNER_END, banner)
        return banner

    def log_in(self, console_log):
        """The administrator logs in by keys in the console's window; console_log() reads what the console logs."""
        # Keys typed before the login screen is drawn would go nowhere.
        wait_for(lambda: "Shown: login" in console_log(), 120, what="the login screen in the console's log")
        window = wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", WINDOW_TITLE).stdout.split(),
                          60, what="the console's window")[0]
        self.assertEqual(self.xdotool("windowfocus", "--sync", window).returncode, 0)
        for keys in (("key", "ctrl+a"), ("type", "admin"), ("key", "Tab"), ("key", "ctrl+a"),
                     ("type", "Demo-pass-1"), ("key", "Return")):
            self.assertEqual(self.xdotool(*keys).returncode, 0)
        wait_for(lambda: "Shown: simple" in console_log(), 60, what="the simple console in the console's log")
        self.assertIn("Login success: admin", console_log())

    def stop_demo(self, banner):
        """Stops the demo as its banner says; returns what it printed after the banner."""
        stop = self.demo_command("--stop")
        self.assertEqual((stop.returncode, stop.stdout.strip()), (0, "demo: stopped"), stop.stderr)
        self.assertEqual(self.demo.wait(timeout=60), 0)
        return self.output()[len(banner):]

    def terminal(self, command):
        """Runs a command of the demo as typed in a terminal of the session, which a Ctrl-C there reaches; returns
        the process and a function that reads what the terminal shows."""
        path = f"/tmp/terminal-{time.monotonic_ns()}.out"
        with open(path, "wb") as output:
            process = subprocess.Popen(["bash", "-c", command], cwd=self.source, env=self.env, stdout=output,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(lambda: process.poll() is not None or (process.kill(), process.wait()))

        def shown():
            with open(path, encoding="utf-8", errors="replace") as terminal:
                return terminal.read()
        return process, shown

    def interrupt(self, process):
        """A Ctrl-C in the process's terminal; returns its exit status."""
        os.killpg(process.pid, signal.SIGINT)
        return process.wait(timeout=60)

    def console_log(self, path):
        return lambda: self.demo_command("--enter", "cat", path).stdout

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True, timeout=30)

    def demo_command(self, *arguments):
        return subprocess.run([f"{self.source}/scripts/demo", *arguments], capture_output=True, text=True,
                              timeout=180, env=self.env)

    def test_the_console_opens_on_the_display_and_the_administrator_logs_in(self):
        found = subprocess.run([f"{self.source}/scripts/lib/display-files"], env=self.env, capture_output=True,
                               text=True)
        self.assertEqual((found.returncode, found.stdout), (0, f"/tmp/.X11-unix/X{DISPLAY[1:]}\n{AUTHORITY}\n"),
                         found.stderr)
        for display, authority, reason in ((":42", AUTHORITY, "has no socket"),
                                           ("10.0.0.2:0", AUTHORITY, "over the network"),
                                           ("", AUTHORITY, "neither"),
                                           (DISPLAY, "/tmp/home/no-cookie", "does not let root in")):
            refused = subprocess.run([f"{self.source}/scripts/lib/display-files"], capture_output=True, text=True,
                                     env=dict(self.env, DISPLAY=display, XAUTHORITY=authority))
            with self.subTest(display=display, authority=authority):
                self.assertEqual(refused.returncode, 1)
                self.assertIn(reason, refused.stderr)

        banner = self.start_demo(*(argument for path in found.stdout.split() for argument in ("--show", path)))
        self.assertIn('log in as the demo\'s administrator, login "admin", password\n   "Demo-pass-1"', banner)
        log = re.search(r"its log: (/run/sandbox/deskpanel-\d+\.log)", banner).group(1)
        reopen = shlex.split(re.search(r"Closed, it opens again with:\n +(.*)\n", banner).group(1))

        # The window is on the display outside the sandbox; the administrator logs in there by keys.
        self.log_in(self.console_log(log))
        shots = f"{self.build}/screenshots"
        os.makedirs(shots, exist_ok=True)
        grab = subprocess.run([f"{self.build}/tests/console/console_screen_grab", f"{shots}/demo_window_simple.png"],
                              env=dict(self.env, QT_QPA_PLATFORM="xcb", ASAN_OPTIONS="detect_leaks=0"),
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(grab.returncode, 0, grab.stderr)

        # A second console is refused while the demo's own runs: its terminal says where that one is.
        self.assertEqual(reopen, [f"{self.source}/scripts/demo", "--console"])
        own = self.sandbox_pid("deskpanel")
        second, shown = self.terminal(shlex.join(reopen))
        wait_for(lambda: REFUSED in shown() or second.poll() is not None, 120, what="the refusal on the terminal")
        self.assertIn(f"the demo's own, pid {own} in the sandbox, on the display {DISPLAY}, its log {log}", shown())
        self.assertEqual(self.interrupt(second), 0, shown())
        self.assertIn("demo: the console has ended (exit status 0)", shown())
        self.assertNotIn("List plugins directory", shown())

        # Closed, it opens again with the banner's command.
        self.assertEqual(self.demo_command("--enter", "kill", own).returncode, 0)
        # Gone, and waited for: no zombie "[deskpanel] <defunct>" stands until the demo ends.
        wait_for(lambda: "deskpanel" not in self.demo_command("--enter", "ps", "-e", "-o", "stat=,comm=").stdout, 60,
                 what="the console's end, waited for")
        wait_for(lambda: "The console was closed (exit status 0)" in self.output(), 10, what="the demo telling of it")
        self.assertEqual(self.xdotool("search", "--name", WINDOW_TITLE).stdout, "")
        reopened, shown = self.terminal(shlex.join(reopen))
        wait_for(lambda: OPEN.search(shown()) or reopened.poll() is not None, 120, what="the reopened console")
        self.assertIn("Shown: login", self.console_log(OPEN.search(shown()).group(1))())
        wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", WINDOW_TITLE).stdout, 30,
                 what="the reopened window")

        # Stopped, the demo closes the console that "--console" opened, and that console's terminal says so.
        stopped = self.stop_demo(banner)
        self.assertIn("The console was closed already (exit status 0)", stopped)
        self.assertIn("Closing what scripts/demo --console opened with SIGTERM", stopped)
        self.assertEqual(reopened.wait(timeout=60), 0, shown())
        self.assertIn("demo: the demo was stopped, and the console with it", shown())
        self.assertEqual(self.xdotool("search", "--name", WINDOW_TITLE).stdout, "")

    def sandbox_pid(self, name):
        """The pid in the demo's sandbox of the one process of that name."""
        processes = self.demo_command("--enter", "ps", "-e", "-o", "pid=,comm=").stdout.split()
        self.assertEqual(processes.count(name), 1, processes)
        return processes[processes.index(name) - 1]

    def test_a_demo_started_without_a_display_opens_the_console_later(self):
        banner = self.start_demo()
        self.assertNotIn("The console is open on your display", banner)
        self.assertIn(f"{self.source}/scripts/demo --console", banner)

        # The README's command as written, from a terminal of the session that the display belongs to: the terminal
        # names the console's log, which has nothing to say of a missing runtime folder.
        command = next(command for command in readme_commands(self.source) if "--console" in command)
        console, shown = self.terminal(command)
        wait_for(lambda: OPEN.search(shown()) or console.poll() is not None, 120, what="the console open")
        log = self.console_log(OPEN.search(shown()).group(1))
        self.log_in(log)
        self.assertNotIn("QStandardPaths", log())
        self.assertEqual(self.interrupt(console), 0, shown())
        self.assertIn("demo: the console has ended (exit status 0)", shown())
        self.stop_demo(banner)


if __name__ == "__main__":
    unittest.main()
