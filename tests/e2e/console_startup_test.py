"""The console program deskpanel, installed as the product installs it, started in the sandbox without a
display (Qt's offscreen platform): one instance per user, which no other user's process keeps from starting,
no plug-ins from the current directory, a reload for each configuration that the server replaced, and a clean
end with its watcher thread stopped."""

import errno
import json
import os
import re
import stat
import subprocess

from broker_workers_test import CENTRAL_FILE, CONSOLE_MARKER, identity, set_setting, setting, write_central_file
from sandbox_lib import (NOBODY, PLANTS, Daemon, DaemonTestCase, command_as, leak_options, owner_and_mode, plant_as,
                         run_as, start_server, wait_for)

RELOAD = "The server replaced the configuration: the models reload"
# What the watcher says once when the server's folder is not there to look into.
NOT_WATCHED = "/run/ve_zorid_socket: No such file or directory, skipping the configuration-change notifications"
# Where the consoles of every user once shared the marker, in a folder that the first of them made.
OLD_MARKER_FOLDER = "/tmp/wdl"
# Where the consoles of each kind of user keep their lock: root's in /run; a desktop user's in the runtime folder
# that logind makes for their session, else in their home folder, else in /tmp.
ROOT_LOCK = "/run/deskpanel.lock"
SESSION_USER, HOME_USER, BARE_USER = 1000, 1001, 1002
HOME = f"/home/user{HOME_USER}"
USER_LOCKS = {SESSION_USER: f"/run/user/{SESSION_USER}/deskpanel.lock", HOME_USER: f"{HOME}/.deskpanel.lock",
              BARE_USER: f"/tmp/deskpanel-{BARE_USER}.lock"}
# The lock file that consoles of every user once took in /tmp.
SHARED_LOCK = "/tmp/deskpanel.lock"
# Qt's X libraries leave blocks behind that are not the console's to free.
X_ASAN_OPTIONS = "detect_leaks=0"
SOFTWARE_RENDERER = "No OpenGL context can be made: the screens are drawn by Qt Quick's software renderer"
# A mapped OpenGL driver of Mesa's (swrast_dri.so, iris_dri.so, ...) or the compiler that its rasterisers load.
OPENGL_DRIVER = re.compile(r"/[^/\s]+_dri\.so$|/libLLVM[^/\s]*$")
UNGUARDED = "; running without the single-instance lock"

# Run as another user: takes of each file named what that user may. The file opened read-only, with an
# exclusive flock and a read lock (F_RDLCK); a write lock (F_WRLCK) tried through a descriptor open for
# writing. Where nothing stands, the user's own file is made there first. Prints, per path, the steps that
# held and the name of the error that ended them, then holds everything until killed.
HOLDER = r"""
import errno, fcntl, json, os, sys, time
held, report = [], {}
for path in sys.argv[1:]:
    steps = report.setdefault(path, [])
    try:
        try:
            fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
        except FileNotFoundError:
            fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o644)
            steps.append("made")
        held.append(fd)
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        steps.append("flock")
        fcntl.lockf(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
        steps.append("read lock")
        writer = os.open(path, os.O_WRONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
        held.append(writer)
        fcntl.lockf(writer, fcntl.LOCK_EX | fcntl.LOCK_NB)
        steps.append("write lock")
    except OSError as error:
        steps.append(errno.errorcode[error.errno])
print(json.dumps(report), flush=True)
while True:
    time.sleep(3600)
"""
# What the holder gets of a lock file of a console of another user: not even a descriptor.
REFUSED = ["EACCES"]
# Of a file that it made itself.
HELD_ALL = ["made", "flock", "read lock", "write lock"]


def offscreen():
    """The environment of a console without a display. The leak checker must see each leaked block's whole stack to
    find the offscreen plug-in in it: Qt's libraries have no frame pointers, so the fast unwinder stops inside
    them."""
    return dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software",
                ASAN_OPTIONS="fast_unwind_on_malloc=0", LSAN_OPTIONS=leak_options())


def defaults():
    """The environment of a console without a display that Qt Quick's default renderer draws, as a desktop
    session starts it."""
    return {name: value for name, value in offscreen().items() if name != "QT_QUICK_BACKEND"}


def remove_refused(path):
    """The name of the error that refuses removing path, or None when it went."""
    try:
        os.remove(path)
    except OSError as error:
        return errno.errorcode[error.errno]
    return None


def desktop_users():
    """The sandbox's desktop users: one in a desktop session (with the runtime folder that logind makes for it),
    one with a home folder of its own, one with neither. The password database holds only root, nobody and the
    user with a home."""
    os.makedirs(HOME, mode=0o755)
    os.chown(HOME, HOME_USER, HOME_USER)
    os.makedirs(f"/run/user/{SESSION_USER}", mode=0o700)
    os.chown(f"/run/user/{SESSION_USER}", SESSION_USER, SESSION_USER)
    with open("/etc/passwd", encoding="utf-8") as host:
        entries = [line for line in host if line.split(":")[2] in ("0", str(NOBODY))]
    entries.append(f"user{HOME_USER}:x:{HOME_USER}:{HOME_USER}::{HOME}:/bin/sh\n")
    with open("/run/sandbox/passwd", "w", encoding="utf-8") as passwd:
        passwd.writelines(entries)
    os.chmod("/run/sandbox/passwd", 0o644)
    subprocess.run(["mount", "--bind", "/run/sandbox/passwd", "/etc/passwd"], check=True)


class ConsoleStartup(DaemonTestCase):
    def start_console(self, env=None, uid=None):
        console = Daemon("deskpanel", env=env or offscreen(), uid=uid)
        self.daemons.append(console)
        return console

    def start_first_screen(self, uid=None):
        console = self.start_console(uid=uid)
        wait_for(lambda: any(text in console.log() for text in ("Screens loaded", "Another process exist"))
                 or console.process.poll() is not None, 60, what="the first screen, a refusal or the console's end")
        self.assertIn("Screens loaded", console.log())
        return console

    def test_ends_with_status_0_and_its_watcher_stopped(self):
        console = self.start_first_screen()
        # The watcher has looked once, for a server that has not started.
        console.wait_for_log(NOT_WATCHED, 30)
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

    def stop(self, console):
        console.terminate()
        self.assertEqual(console.wait_exit(30), 0, console.log())
        self.daemons.remove(console)
        console.stop()

    def hold_as(self, uid, *paths):
        """Starts HOLDER as user uid on paths; returns what it holds of each."""
        holder = subprocess.Popen(command_as(uid, "/usr/bin/python3", "-c", HOLDER, *paths), stdout=subprocess.PIPE,
                                  text=True)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        return json.loads(holder.stdout.readline())

    def test_no_other_users_process_keeps_a_console_from_starting(self):
        """Root's console and a desktop user's, beside another user who holds what it can of every console lock
        file, and whose own console runs; two consoles of the same user refuse each other all the same."""
        desktop_users()
        # The file in /run that earlier servers kept ready for the consoles of every user: root's, but open to all.
        with open(ROOT_LOCK, "w", encoding="utf-8"):
            pass
        os.chmod(ROOT_LOCK, 0o644)
        self.start_first_screen(uid=NOBODY)
        held = self.hold_as(NOBODY, ROOT_LOCK, SHARED_LOCK)

        for uid, lock in ((None, ROOT_LOCK), (SESSION_USER, USER_LOCKS[SESSION_USER]),
                          (HOME_USER, USER_LOCKS[HOME_USER])):
            with self.subTest(uid=uid):
                # The first start makes the lock file, which no other user can open, in a folder where no other
                # user can put anything.
                for what in PLANTS:
                    self.assertEqual(plant_as(NOBODY, what, lock + ".planted"), "EACCES", what)
                self.stop(self.start_first_screen(uid))
                self.assertEqual(owner_and_mode(lock), (uid or 0, stat.S_IFREG | 0o600))
                self.assertEqual(self.hold_as(NOBODY, lock), {lock: REFUSED})

                console = self.start_first_screen(uid)
                self.assertIn(f"Single-instance lock: {lock}", console.log())
                self.assert_refused(self.start_console(uid=uid))
                self.assertIsNone(console.process.poll(), "the first console runs on")
                self.stop(console)
        # What the other user held all along: root's file of old, and one of its own.
        self.assertEqual(held, {ROOT_LOCK: ["flock", "read lock", "EACCES"], SHARED_LOCK: HELD_ALL})

    def test_a_user_without_session_or_home_locks_in_tmp_where_a_plant_stops_no_console(self):
        desktop_users()
        lock = USER_LOCKS[BARE_USER]
        first = self.start_first_screen(BARE_USER)
        self.assertIn(f"Single-instance lock: {lock}", first.log())
        self.assertEqual(owner_and_mode(lock), (BARE_USER, stat.S_IFREG | 0o600))
        self.assertEqual(self.hold_as(NOBODY, lock), {lock: REFUSED})
        self.assert_refused(self.start_console(uid=BARE_USER))
        self.stop(first)

        # Another user may take the name in /tmp first: the console then runs without the lock, and says so.
        for what in PLANTS:
            with self.subTest(what):
                subprocess.run(["rm", "-rf", lock], check=True)
                self.assertIsNone(plant_as(NOBODY, what, lock))
                console = self.start_first_screen(BARE_USER)
                self.assertIn(UNGUARDED, console.log())
                self.stop(console)

    def test_whatever_root_left_at_its_lock_file_is_replaced_not_followed(self):
        victim = "/run/sandbox/victim"
        with open(victim, "w", encoding="utf-8") as target:
            target.write("precious")
        for what, plant in (("a link", lambda: os.symlink(victim, ROOT_LOCK)), ("a FIFO", lambda: os.mkfifo(ROOT_LOCK)),
                            ("a second name", lambda: os.link(victim, ROOT_LOCK))):
            with self.subTest(what):
                subprocess.run(["rm", "-rf", ROOT_LOCK], check=True)
                plant()
                self.stop(self.start_first_screen())
                self.assertEqual(owner_and_mode(ROOT_LOCK), (0, stat.S_IFREG | 0o600))
                self.assertEqual(os.lstat(victim).st_nlink, 1)
                with open(victim, encoding="utf-8") as target:
                    self.assertEqual(target.read(), "precious")

    def test_every_users_console_reloads_once_for_each_replaced_configuration(self):
        """The server raises its marker where no other user can put anything, and only reads of it reach the
        consoles: root's and a desktop user's each reload once for each marker, whatever another user put where
        the consoles once shared it. A marker from before a console's start is no news to it."""
        desktop_users()
        set_setting("server_address", CENTRAL_FILE)
        set_setting("server_period", 1)
        write_central_file("Центральное 0", 1)
        self.daemons.append(start_server())
        wait_for(lambda: os.path.exists(CONSOLE_MARKER), 30, what="the marker of the first import")
        consoles = [self.start_first_screen(uid) for uid in (None, SESSION_USER)]

        def raised():
            return identity(os.lstat(CONSOLE_MARKER))

        for count, what in enumerate(PLANTS, start=1):
            with self.subTest(what):
                subprocess.run(["rm", "-rf", OLD_MARKER_FOLDER], check=True)
                self.assertIsNone(plant_as(NOBODY, what, OLD_MARKER_FOLDER))
                last = raised()
                write_central_file(f"Центральное {count}", 1)
                wait_for(lambda: raised() != last, 30, what="the next marker")
                for console in consoles:
                    wait_for(lambda: console.log().count(RELOAD) >= count, 30, what="the console's reload")
        # Every console has looked again since, more than once.
        last = raised()
        for _ in range(2):
            checked = setting("server_last_request")
            wait_for(lambda: setting("server_last_request") != checked, 30, what="the server's next check")
        for console in consoles:
            self.assertEqual(console.log().count(RELOAD), len(PLANTS), console.log())
            self.assertNotIn("skipping the configuration-change notifications", console.log())
        # The consoles left the marker as the server raised it; another user can neither change nor remove it,
        # nor put anything beside it.
        self.assertEqual(raised(), last)
        self.assertEqual(owner_and_mode(CONSOLE_MARKER), (0, stat.S_IFREG | 0o644))
        for what in PLANTS:
            self.assertEqual(plant_as(NOBODY, what, CONSOLE_MARKER + ".planted"), "EACCES", what)
        self.assertEqual(plant_as(NOBODY, "a file", CONSOLE_MARKER), "EACCES")
        self.assertEqual(run_as(NOBODY, NOBODY, lambda: remove_refused(CONSOLE_MARKER)), "EACCES")
        self.assertEqual(os.lstat(OLD_MARKER_FOLDER).st_uid, NOBODY)

    def start_x_server(self):
        """A virtual display, :9, whose OpenGL is Mesa's software rasteriser."""
        x_server = subprocess.Popen(["Xvfb", ":9", "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        self.addCleanup(x_server.wait)
        self.addCleanup(x_server.kill)
        wait_for(lambda: os.path.exists("/tmp/.X11-unix/X9"), 30, what="the X server")

    def test_without_opengl_the_screens_are_drawn_by_the_software_renderer(self):
        """Where the platform offers OpenGL but no context can be made, Qt Quick's default renderer would abort
        the console: on the offscreen platform without an X display, and on an X server where Mesa finds no
        driver (as in a remote session)."""
        self.start_x_server()
        no_driver = dict(defaults(), QT_QPA_PLATFORM="xcb", DISPLAY=":9",
                         LIBGL_DRIVERS_PATH="/run/sandbox/no-driver", ASAN_OPTIONS=X_ASAN_OPTIONS)
        for platform, env in (("offscreen", defaults()), ("X without an OpenGL driver", no_driver)):
            with self.subTest(platform):
                console = self.start_console(env)
                wait_for(lambda: "Shown: login" in console.log() or console.process.poll() is not None, 60,
                         what="the login screen or the console's end")
                self.assertIsNone(console.process.poll(), console.log())
                console.terminate()
                self.assertEqual(console.wait_exit(30), 0, console.log())
                self.assertEqual(console.log().count(SOFTWARE_RENDERER), 1, console.log())
                self.stop_daemons()

    def test_the_software_renderer_asked_for_loads_no_opengl_driver(self):
        """Where Qt Quick's software renderer is asked for, an OpenGL context would be made only to be thrown
        away: on an X server with Mesa it maps the driver (the software rasteriser: some 50 MB) into a console
        that never draws with it. Asked for in either variable that Qt Quick reads, on an X server whose OpenGL
        works."""
        self.start_x_server()
        on_x = dict(defaults(), QT_QPA_PLATFORM="xcb", DISPLAY=":9", ASAN_OPTIONS=X_ASAN_OPTIONS)
        for place, env in (("QT_QUICK_BACKEND", dict(on_x, QT_QUICK_BACKEND="software")),
                           ("QMLSCENE_DEVICE", dict(on_x, QMLSCENE_DEVICE="softwarecontext"))):
            with self.subTest(place):
                console = self.start_console(env)
                console.wait_for_log("Shown: login", 60)
                with open(f"/proc/{console.process.pid}/maps", encoding="utf-8") as maps:
                    drivers = {line.split()[-1] for line in maps if OPENGL_DRIVER.search(line)}
                console.terminate()
                status = console.wait_exit(30)
                self.stop_daemons()
                self.assertEqual(drivers, set())
                self.assertEqual(status, 0, console.log())
                self.assertNotIn(SOFTWARE_RENDERER, console.log())
