"""The console program deskpanel, installed as the product installs it, started in the sandbox without a
display (Qt's offscreen platform): one instance at a time, no plug-ins from the current directory, and a
clean end with its watcher thread stopped."""

import os
import stat
import subprocess

from sandbox_lib import (NOBODY, PLANTS, Daemon, DaemonTestCase, leak_options, owner_and_mode, plant_as, start_server,
                         wait_for)

LOCK_FILE = "/tmp/deskpanel.lock"
KEPT_LOCK_FILE = "/run/deskpanel.lock"
# Desktop users that have no account of the product's.
DESKTOP_USERS = (1000, 1001, 1002)
WATCHED_FOLDER = "/tmp/wdl"
# The leak checker must see each leaked block's whole stack to find the offscreen plug-in in it: Qt's
# libraries have no frame pointers, so the fast unwinder stops inside them.
OFFSCREEN = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software",
                 ASAN_OPTIONS="fast_unwind_on_malloc=0",
                 LSAN_OPTIONS=leak_options())

SOFTWARE_RENDERER = "No OpenGL context can be made: the screens are drawn by Qt Quick's software renderer"


class ConsoleStartup(DaemonTestCase):
    def start_console(self, env=OFFSCREEN, uid=None):
        console = Daemon("deskpanel", env=env, uid=uid)
        self.daemons.append(console)
        return console

    def start_first_screen(self):
        console = self.start_console()
        console.wait_for_log("Screens loaded", 60)
        return console

    def test_ends_with_status_0_and_its_watcher_stopped(self):
        console = self.start_first_screen()
        # The watcher has run once: it made the folder in which the server may raise its marker.
        wait_for(lambda: os.path.isdir(WATCHED_FOLDER), 30, what="the watched folder")
        # Sticky, as /tmp is: the consoles of every user may take the server's marker there, and nobody may
        # remove what another put there.
        self.assertEqual(stat.S_IMODE(os.stat(WATCHED_FOLDER).st_mode), 0o1777)
        # As the desktop session ends it.
        console.terminate()
        self.assertEqual(console.wait_exit(30), 0, console.log())
        self.assertNotIn("QThread: Destroyed", console.log())

        lines = console.log().splitlines()
        plugins = lines[lines.index("List plugins directory:") + 1:][:2]
        self.assertEqual(plugins[0], "/opt/ve_zorid")
        self.assertTrue(all(os.getcwd() not in path for path in plugins), plugins)

    def test_the_login_screen_comes_without_a_word_of_a_missing_connection(self):
        """Before the first login there is no connection to the server, and that is no fault: the console
        says nothing of it until something is wrong."""
        console = self.start_console()
        console.wait_for_log("Shown: login", 60)
        console.terminate()
        self.assertEqual(console.wait_exit(30), 0, console.log())
        for text in ("Null tcp client", "Null http client", "Not connected to server"):
            self.assertNotIn(text, console.log())

    def test_a_second_console_is_refused_until_the_first_has_ended(self):
        first = self.start_first_screen()
        second = self.start_console()
        self.assert_refused(second)
        self.assertIsNone(first.process.poll(), "the first console runs on")

        first.terminate()
        self.assertEqual(first.wait_exit(30), 0)
        self.start_first_screen()

    def assert_refused(self, console):
        console.wait_for_log("Another process exist", 60)
        # Its message box waits for the user; the session's end closes it as well.
        console.terminate()
        console.wait_exit(30)
        self.assertNotIn("Screens loaded", console.log())

    def start_server(self):
        self.daemons.append(start_server())

    def stop_consoles(self):
        for console in [daemon for daemon in self.daemons if daemon.name == "deskpanel"]:
            console.stop()
            self.daemons.remove(console)

    def test_nothing_another_user_plants_stops_a_console(self):
        # Before any server ran (no lock file kept ready in /run) and after; the console of root and of a
        # desktop user, who may not remove what another user put in /tmp.
        for kept in (False, True):
            if kept:
                self.start_server()
            for what in PLANTS:
                for uid in (None, DESKTOP_USERS[0]):
                    with self.subTest(what=what, kept=kept, uid=uid):
                        self.stop_consoles()
                        subprocess.run(["rm", "-rf", LOCK_FILE], check=True)
                        self.assertIsNone(plant_as(NOBODY, what, LOCK_FILE))
                        console = self.start_console(uid=uid)
                        wait_for(lambda: "Screens loaded" in console.log() or console.process.poll() is not None,
                                 60, what="the first screen or the console's end")
                        self.assertNotIn("Another process exist", console.log())
                        console.terminate()
                        self.assertEqual(console.wait_exit(30), 0, console.log())

    def test_one_console_runs_per_computer_whoever_runs_it(self):
        first = self.start_console(uid=DESKTOP_USERS[0])
        first.wait_for_log("Screens loaded", 60)
        # Another user's console is refused by the lock file in /tmp that the first one made for all to read.
        self.assert_refused(self.start_console(uid=DESKTOP_USERS[1]))
        # A server starts and keeps the consoles' lock file ready in /run: a third user's console takes it,
        # and is refused all the same by the lock of the console that started before the server.
        self.start_server()
        self.assertEqual(owner_and_mode(KEPT_LOCK_FILE), (0, stat.S_IFREG | 0o644))
        self.assert_refused(self.start_console(uid=DESKTOP_USERS[2]))
        first.terminate()
        self.assertEqual(first.wait_exit(30), 0)
        second = self.start_console(uid=DESKTOP_USERS[1])
        second.wait_for_log("Screens loaded", 60)
        for uid in (DESKTOP_USERS[2], None):
            self.assert_refused(self.start_console(uid=uid))

    def test_a_link_planted_at_the_lock_file_is_not_followed(self):
        os.symlink("/run/sandbox/victim", LOCK_FILE)
        self.start_first_screen()
        self.assertFalse(os.path.exists("/run/sandbox/victim"))
        self.assertFalse(os.path.islink(LOCK_FILE))
        self.assertEqual(stat.S_IMODE(os.lstat(LOCK_FILE).st_mode), 0o644)

    def test_without_opengl_the_screens_are_drawn_by_the_software_renderer(self):
        """Where the platform offers OpenGL but no context can be made, Qt Quick's default renderer would abort
        the console: on the offscreen platform without an X display, and on an X server where Mesa finds no
        driver (as in a remote session)."""
        x_server = subprocess.Popen(["Xvfb", ":9", "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        self.addCleanup(x_server.wait)
        self.addCleanup(x_server.kill)
        wait_for(lambda: os.path.exists("/tmp/.X11-unix/X9"), 30, what="the X server")
        defaults = {name: value for name, value in OFFSCREEN.items() if name != "QT_QUICK_BACKEND"}
        # Qt's X libraries leave blocks behind that are not the console's to free.
        no_driver = dict(defaults, QT_QPA_PLATFORM="xcb", DISPLAY=":9", LIBGL_DRIVERS_PATH="/run/sandbox/no-driver",
                         ASAN_OPTIONS="detect_leaks=0")
        for platform, env in (("offscreen", defaults), ("X without an OpenGL driver", no_driver)):
            with self.subTest(platform):
                console = self.start_console(env)
                wait_for(lambda: "Shown: login" in console.log() or console.process.poll() is not None, 60,
                         what="the login screen or the console's end")
                self.assertIsNone(console.process.poll(), console.log())
                console.terminate()
                self.assertEqual(console.wait_exit(30), 0, console.log())
                self.assertEqual(console.log().count(SOFTWARE_RENDERER), 1, console.log())
                self.stop_daemons()
