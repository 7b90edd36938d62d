"""The real console in a real window: an X server (Xvfb) and a small window manager started inside the
sandbox, whose /tmp is private, the console logging in to the real server as a person types, and a picture
of its window kept under the build tree (screenshots/console_login.png)."""

import os
import subprocess

from sandbox_lib import ADMINISTRATOR, Daemon, DaemonTestCase, add_user, audit_rows, start_server, wait_for

DISPLAY = ":7"
X_SOCKET = "/tmp/.X11-unix/X7"
HOME = "/run/sandbox/home"
HERE = os.path.dirname(os.path.abspath(__file__))
LEAKS = "print_suppressions=0:suppressions=" + os.path.join(HERE, "offscreen-leaks.supp")
LOGIN = 7


def x_env(**extra):
    return dict(os.environ, DISPLAY=DISPLAY, HOME=HOME, **extra)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=x_env(), check=True, capture_output=True, text=True,
                          timeout=30).stdout.strip()


class ConsoleWindow(DaemonTestCase):
    def setUp(self):
        super().setUp()
        os.makedirs(HOME, exist_ok=True)
        self.admin = add_user("admin", "pw-admin", ADMINISTRATOR, "Администратор Иванов")
        self.daemons.append(start_server())
        self.helpers = []
        self.start_helper(["Xvfb", DISPLAY, "-screen", "0", "1280x800x24", "-nolisten", "tcp"])
        wait_for(lambda: os.path.exists(X_SOCKET), 30, what="the X server")
        self.start_helper(["matchbox-window-manager", "-use_titlebar", "no"])

    def tearDown(self):
        super().tearDown()
        for helper in reversed(self.helpers):
            helper.kill()
            helper.wait()

    def start_helper(self, command):
        self.helpers.append(subprocess.Popen(command, env=x_env(), stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL))

    def screenshot(self, window, name):
        folder = os.path.join(os.environ["PW_BUILD_DIR"], "screenshots")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        subprocess.run([os.environ["PW_BUILD_DIR"] + "/tests/console/console_screen_grab", path, window],
                       env=x_env(QT_QPA_PLATFORM="xcb", ASAN_OPTIONS="detect_leaks=0"), check=True, timeout=60)
        with open(path, "rb") as picture:
            self.assertEqual(picture.read(8), b"\x89PNG\r\n\x1a\n")
        return path

    def test_a_person_logs_in_and_sees_who_is_logged_in(self):
        console = Daemon("deskpanel", env=x_env(QT_QPA_PLATFORM="xcb", QT_QUICK_BACKEND="software", LSAN_OPTIONS=LEAKS))
        self.daemons.append(console)
        console.wait_for_log("Shown: Неизвестный пользователь", 120)
        window = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "^Norvel Wardline$"), 60,
                          what="the console's window").split()[0]
        self.screenshot(window, "console_start.png")

        # Typed as a person types: into the focused user field, then the password, then Return.
        xdotool("windowfocus", "--sync", window)
        xdotool("type", "--delay", "30", "admin")
        xdotool("key", "Tab")
        xdotool("type", "--delay", "30", "pw-admin")
        xdotool("key", "Return")

        console.wait_for_log("Shown: Администратор Иванов (Администратор)", 60)
        self.screenshot(window, "console_login.png")
        self.assertIn("Login success: admin", console.log())
        self.assertIn((LOGIN, self.admin), [(row[4], row[1]) for row in audit_rows()])
        self.assertIsNone(console.process.poll(), "the console runs on")
