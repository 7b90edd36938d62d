"""The real console in a real window, walked through as a person would: an X server (Xvfb) and a small
window manager started inside the sandbox (whose /tmp is private), the console logging in to the real
server by keys and clicks, and a picture of every step kept under <build>/screenshots/ for people to look
at (console_walk_*.png, numbered in the order of the walk).

To add a step: reach the screen as a person would (keys; click_navigation for an entry of the expert
console's navigation; click_colour for what the last picture shows in a colour of its own; click_at), wait
for what the console says in its log, or let shot(changed=True) wait for the screen to change, then
shot().  Steps of the expert console's pages go before "Выход"."""

import os
import socket
import subprocess

from sandbox_lib import (ADMINISTRATOR, AUDITOR, USER, Daemon, DaemonTestCase, add_user, audit_rows, journal_rows,
                         start_server, wait_for)
from console_rule_book_models_test import enter_protected_network
from rule_application_test import Listener, tcp_from_peer, udp_from_peer
from wire_client import WireClient

DISPLAY = ":7"
X_SOCKET = "/tmp/.X11-unix/X7"
SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 800
HOME = "/run/sandbox/home"
HERE = os.path.dirname(os.path.abspath(__file__))
LEAKS = "print_suppressions=0:suppressions=" + os.path.join(HERE, "offscreen-leaks.supp")
LOGIN = 7
# Colours and sizes of the screens (console/qml/Theme.qml) that the walk finds its way by.
LINK_BLUE = "00a4cf"
BLOCK_RED = "ef2925"  # the alert image of the login screen's status line
TOP_BAR_HEIGHT = 40
NAVIGATION_WIDTH = 240
NAVIGATION_ENTRY_HEIGHT = 40
FOOTER_HEIGHT = 32
SPACING = 8


def x_env(**extra):
    return dict(os.environ, DISPLAY=DISPLAY, HOME=HOME, **extra)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=x_env(), check=True, capture_output=True, text=True,
                          timeout=30).stdout.strip()


def screen_grab(*args, check=True):
    return subprocess.run([os.environ["PW_BUILD_DIR"] + "/tests/console/console_screen_grab", *args],
                          env=x_env(QT_QPA_PLATFORM="xcb", ASAN_OPTIONS="detect_leaks=0"), check=check,
                          capture_output=True, text=True, timeout=60)


class ConsoleWindow(DaemonTestCase):
    # The pictures' names begin with the walk's name.
    walk = "console_walk"

    def setUp(self):
        super().setUp()
        os.makedirs(HOME, exist_ok=True)
        self.admin = add_user("admin", "pw-admin", ADMINISTRATOR, "Администратор Иванов")
        self.user = add_user("petr", "pw-petr", USER, "Пётр Петров")
        add_user("olga", "pw-olga", AUDITOR, "Ольга Сидорова")
        self.daemons.append(start_server())
        self.helpers = []
        self.shots = []
        self.start_helper(["Xvfb", DISPLAY, "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp"])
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

    # The console and what it says

    def start_console(self):
        self.console = Daemon("deskpanel", env=x_env(QT_QPA_PLATFORM="xcb", QT_QUICK_BACKEND="software",
                                                     LSAN_OPTIONS=LEAKS))
        self.daemons.append(self.console)
        self.console.wait_for_log("Shown: login", 120)
        self.window = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "^Norvel Wardline$"), 60,
                               what="the console's window").split()[0]
        xdotool("windowfocus", "--sync", self.window)

    def said(self, text):
        return self.console.log().count(text)

    def then_wait_for(self, text, action, timeout=60):
        """Does action, then waits until the console says text once more than before it."""
        before = self.said(text)
        action()
        wait_for(lambda: self.said(text) > before, timeout, what=f"{text!r} in the console's log")

    # Keys and clicks, as a person types and points

    def type_text(self, text):
        xdotool("type", "--delay", "30", text)

    def key(self, *keys):
        xdotool("key", *keys)

    def move_pointer(self, x, y):
        where = dict(item.split(":") for item in xdotool("getmouselocation").split()[:2])
        if (int(where["x"]), int(where["y"])) != (x, y):
            xdotool("mousemove", "--sync", str(x), str(y))

    def click_at(self, x, y):
        self.move_pointer(x, y)
        xdotool("click", "1")

    def click_colour(self, colour):
        """Clicks the middle of what the last picture shows in exactly that colour."""
        located = screen_grab("--locate", colour, self.shots[-1]).stdout.split()
        self.assertEqual(len(located), 4, f"nothing of colour {colour} on {self.shots[-1]}")
        x, y, width, height = map(int, located)
        self.click_at(x + width // 2, y + height // 2)

    def maximise(self):
        xdotool("windowmove", "--sync", self.window, "0", "0")
        xdotool("windowsize", "--sync", self.window, "100%", "100%")

    def click_navigation(self, row):
        """Clicks the row-th entry of the expert console's navigation, counting from the top (0 is "Панель
        управления"; the entries of an open group count)."""
        x, y, _, _ = self.window_geometry()
        self.click_at(x + NAVIGATION_WIDTH // 2,
                      y + TOP_BAR_HEIGHT + SPACING + row * NAVIGATION_ENTRY_HEIGHT + NAVIGATION_ENTRY_HEIGHT // 2)

    def restore(self, width, height):
        xdotool("windowsize", "--sync", self.window, str(width), str(height))
        xdotool("windowmove", "--sync", self.window, str((SCREEN_WIDTH - width) // 2), str((SCREEN_HEIGHT - height) // 2))

    def window_geometry(self):
        """(x, y, width, height) of the console's window on the screen."""
        values = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", self.window).split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    # Pictures

    def grab(self, path):
        # The pointer rests in a corner, where it lights up nothing (moved only when elsewhere: a move
        # that is not needed keeps xdotool's --sync waiting).
        self.move_pointer(0, SCREEN_HEIGHT - 1)
        screen_grab(path)
        with open(path, "rb") as picture:
            self.assertEqual(picture.read(8), b"\x89PNG\r\n\x1a\n")

    def shot(self, name, changed=False, showing=None):
        """Saves the screen as console_walk_NN_<name>.png. For a change that the console does not announce:
        with `changed`, once the screen differs from the last picture and has stopped changing; with
        `showing`, once something of that colour is on it."""
        folder = os.path.join(os.environ["PW_BUILD_DIR"], "screenshots")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"{self.walk}_{len(self.shots) + 1:02d}_{name}.png")
        last = self.picture(self.shots[-1]) if self.shots else None
        previous = [None]

        def ready():
            self.grab(path)
            picture = self.picture(path)
            settled = picture == previous[0]
            previous[0] = picture
            if changed and (picture == last or not settled):
                return False
            return showing is None or screen_grab("--locate", showing, path, check=False).returncode == 0
        wait_for(ready, 30, interval=0.3, what=f"the screen for {name}")
        self.shots.append(path)
        return path

    @staticmethod
    def picture(path):
        with open(path, "rb") as picture:
            return picture.read()

    # The walk

    def log_in(self, login, password, screen="simple"):
        """Replaces what the login form holds, as a person does from the user name field, and logs in
        with Return."""
        def type_and_return():
            self.key("ctrl+a")
            self.type_text(login)
            self.key("Tab")
            self.key("ctrl+a")
            self.type_text(password)
            self.key("Return")
        self.then_wait_for(f"Shown: {screen}", type_and_return)

    def test_a_person_walks_through_the_console(self):
        self.start_console()
        self.shot("login")

        # A refused login stays on the login screen, says why and marks the inputs.
        before = self.said("Login refused: admin")
        self.key("ctrl+a")
        self.type_text("admin")
        self.key("Tab")
        self.type_text("wrong")
        self.key("Return")
        wait_for(lambda: self.said("Login refused: admin") > before, 60, what="the refusal")
        self.shot("login_refused", showing=BLOCK_RED)

        self.key("shift+Tab")
        self.log_in("admin", "pw-admin")
        self.assertIn((LOGIN, self.admin), [(row[4], row[1]) for row in audit_rows()])
        self.shot("simple_console_administrator")

        # The expert console: its security-modes page first, in a window maximised as a desktop's window
        # manager maximises it (this small one leaves a frameless window as it is).
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.maximise()
        self.shot("expert_console_administrator", changed=True)

        # "Сетевые фильтры" opens its group and shows the filters of the public network.
        self.click_navigation(1)
        self.shot("expert_console_filters_group", changed=True)

        # "Выход", at the foot of the navigation column; the login screen is no longer maximised.
        x, y, _, height = self.window_geometry()
        self.then_wait_for("Shown: login", lambda: self.click_at(
            x + NAVIGATION_WIDTH // 2, y + height - FOOTER_HEIGHT - SPACING - NAVIGATION_ENTRY_HEIGHT // 2))
        self.restore(600, 600)

        # An ordinary user may not open the expert console.
        self.log_in("petr", "pw-petr")
        self.shot("simple_console_user")
        self.click_colour(LINK_BLUE)
        wait_for(lambda: len(xdotool("search", "--onlyvisible", "--name", "^Norvel Wardline$").split()) > 1, 60,
                 what="the rights message box")
        self.shot("rights_box_user", changed=True)
        self.assertIn("Role: 2", self.console.log())

        # Its OK logs out. An auditor reaches the expert console, with what it may not use greyed.
        self.then_wait_for("Shown: login", lambda: self.key("Return"))
        self.log_in("olga", "pw-olga")
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.maximise()
        self.click_navigation(2)
        self.shot("expert_console_auditor", changed=True)
        self.assertIsNone(self.console.process.poll(), "the console runs on")


# The journals, the active connections and the self-test page: the traffic journal of packets that the
# engine let in, a row opened, its filter window with the calendar, the connections of the programs, a
# self-test that the page shows once the engine has run it, and the audit journal as an auditor sees it.
ACCEPT_GREEN = "2dad65"  # the packets' badge of an allowed row
SELF_TEST_DONE = 12  # the audit event of a self-test that has run
PAGE_MARGIN = 16
HEADING_HEIGHT = 26
SEARCH_WIDTH = 320
INPUT_HEIGHT = 28
JOURNAL_EVENT_WIDTH = 180
TITLE_HEIGHT = 32
ROW_HEIGHT = 40
CHECK_COLUMN_WIDTH = 40
CONNECTION_HEIGHT = 28
# Places in the traffic filter window, from its top left corner as the window manager reports it.
FROM_DAY_BUTTON = (341, 95)
SECOND_MONDAY = (198, 237)
CLOSE_BUTTON = (379, 297)


class _Requests:
    """The server's answers to requests of an administrator, as the console sends them."""

    def __init__(self):
        self.client = WireClient()
        assert self.client.login("admin", "pw-admin")["success"]

    def query(self, page, action="", data=None):
        return self.client.request(page, action, data)


class JournalsWalk(ConsoleWindow):
    """The walk of the journals, on the console walk's machinery (its own walk is not run again here)."""

    walk = "console_journals"
    test_a_person_walks_through_the_console = None

    def setUp(self):
        super().setUp()
        self.engine = Daemon("pktwarden")
        self.daemons.append(self.engine)
        self.engine.wait_for_log("going into main loop", 60)

    def make_traffic(self):
        """A TCP connection and three datagrams of the peer, let in and journaled by the protected network."""
        requests = _Requests()
        enter_protected_network(requests)
        requests.client.close()
        Listener(socket.SOCK_STREAM, 5002)
        Listener(socket.SOCK_DGRAM, 5003)
        self.assertTrue(tcp_from_peer(5002, source_port=40125))
        udp_from_peer(5003, count=3)
        wait_for(lambda: len({(row[3], row[4]) for row in journal_rows()}) >= 2, 30, what="the packets in the journal")

    def page_origin(self):
        x, y, _, _ = self.window_geometry()
        return x + NAVIGATION_WIDTH + PAGE_MARGIN, y + TOP_BAR_HEIGHT + PAGE_MARGIN

    def filter_window(self, title):
        found = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", f"^{title}$"), 30, what=title)
        window = found.split()[0]
        values = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).split())
        return int(values["X"]), int(values["Y"])

    def test_a_person_walks_through_the_journals(self):
        self.make_traffic()
        self.start_console()
        self.log_in("admin", "pw-admin")
        self.shot("simple_console")
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.maximise()
        self.shot("expert_console", changed=True)

        # "Журналы" opens its group on the traffic journal.
        self.click_navigation(2)
        self.shot("journal_traffic", changed=True)

        # A click on the time of the first row opens it to the times of its packets and its button.
        located = screen_grab("--locate", ACCEPT_GREEN, self.shots[-1]).stdout.split()
        self.assertEqual(len(located), 4, "no allowed row")
        badge_x, badge_y = int(located[0]), int(located[1])
        self.click_at(badge_x + JOURNAL_EVENT_WIDTH + 20, badge_y + 9)
        self.shot("journal_traffic_row_expanded", changed=True)

        # The filter button, right of the search field, opens the filter window. Its calendar, in Russian,
        # opens below the day; a double click on the Monday of the month's second week picks that day.
        left, top = self.page_origin()
        self.click_at(left + SEARCH_WIDTH + SPACING + INPUT_HEIGHT // 2,
                      top + HEADING_HEIGHT + PAGE_MARGIN + INPUT_HEIGHT // 2)
        window_x, window_y = self.filter_window("Фильтр журнала трафика")
        self.shot("journal_traffic_filter", changed=True)
        self.click_at(window_x + FROM_DAY_BUTTON[0], window_y + FROM_DAY_BUTTON[1])
        self.shot("journal_traffic_filter_calendar", changed=True)
        self.move_pointer(window_x + SECOND_MONDAY[0], window_y + SECOND_MONDAY[1])
        xdotool("click", "--repeat", "2", "--delay", "80", "1")
        self.shot("journal_traffic_filter_day_picked", changed=True)
        self.click_at(window_x + CLOSE_BUTTON[0], window_y + CLOSE_BUTTON[1])

        # The connections of the programs: one program opened, and one of its connections checked, which
        # enables the link that blocks it.
        self.click_navigation(3)
        self.shot("active_connections", changed=True)
        left, top = self.page_origin()
        first_row = top + HEADING_HEIGHT + PAGE_MARGIN + INPUT_HEIGHT + PAGE_MARGIN + TITLE_HEIGHT
        self.click_at(left + CHECK_COLUMN_WIDTH + 30, first_row + ROW_HEIGHT // 2)
        self.shot("active_connections_program_opened", changed=True)
        self.click_at(left + PAGE_MARGIN + SPACING + 7, first_row + ROW_HEIGHT + CONNECTION_HEIGHT // 2)
        self.shot("active_connections_connection_checked", changed=True)

        # A self-test: the page says that it waits, and shows the result once the engine has run it.
        self.click_navigation(6)
        self.shot("self_test", changed=True)
        before = audit_rows()
        self.click_colour(LINK_BLUE)
        wait_for(lambda: [row for row in audit_rows() if row not in before and row[4] == SELF_TEST_DONE], 60,
                 what="the self-test run by the engine")
        self.shot("self_test_run", changed=True)

        # An auditor's audit journal.
        x, y, _, height = self.window_geometry()
        self.then_wait_for("Shown: login", lambda: self.click_at(
            x + NAVIGATION_WIDTH // 2, y + height - FOOTER_HEIGHT - SPACING - NAVIGATION_ENTRY_HEIGHT // 2))
        self.restore(600, 600)
        self.log_in("olga", "pw-olga")
        self.shot("simple_console_auditor")
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.maximise()
        self.click_navigation(2)
        self.shot("journals_auditor", changed=True)
        self.click_navigation(5)
        self.shot("journal_audit_auditor", changed=True)
        self.assertIsNone(self.console.process.poll(), "the console runs on")
