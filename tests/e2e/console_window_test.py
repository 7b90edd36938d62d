"""The real console in a real window, walked through as a person would: an X server (Xvfb) and a window
manager of the common kind (openbox) started inside the sandbox (whose /tmp is private), the console drawn by
the renderer a user gets (Qt Quick's default, OpenGL through Mesa) and logging in to the real server by keys
and clicks, and a picture of every step kept under <build>/screenshots/ for people to look at
(console_<walk>_NN_<step>.png, numbered in the order of each walk; a walk on a screen of another size than
1280 x 800 adds the size to <walk>). Every window that the console opens is
opened here, takes input and is closed by the window manager's close request, by Escape where it has no
cancel button, and by its own buttons.

To add a step: reach the screen as a person would (keys; click_navigation for an entry of the expert
console's navigation, which waits until the navigation shows what the click did; click_colour for what the
last picture shows in a colour of its own; click_at), wait for what the console says in its log, or let
shot(changed=True) wait for the screen to change, then shot(); never for a time. Steps of the expert
console's pages go before "Выход"."""

import contextlib
import json
import os
import signal
import socket
import subprocess

from config_exchange_test import build_rich_configuration, configuration
from console_rule_book_models_test import enter_protected_network
from rule_application_test import Listener, tcp_from_peer, udp_from_peer
from sandbox_lib import (ADMINISTRATOR, AUDITOR, USER, Daemon, DaemonTestCase, add_user, audit_rows, execute,
                         journal_rows, leak_options, query, start_server, wait_for)
from wire_client import WireClient

DISPLAY = ":7"
X_SOCKET = "/tmp/.X11-unix/X7"
HOME = "/run/sandbox/home"
LOGIN = 7
# The virtual display's size of the walks, unless a walk names another.
DEFAULT_SCREEN = (1280, 800)
# Colours and sizes of the screens (console/qml/Theme.qml) that the walk finds its way by.
LINK_BLUE = "00a4cf"
BLOCK_RED = "ef2925"  # the alert image of the login screen's status line
TOP_BAR_HEIGHT = 40
NAVIGATION_WIDTH = 240
NAVIGATION_ENTRY_HEIGHT = 40
NAVIGATION_LIT = "56627a"  # the navigation entry of the page shown
FOOTER_HEIGHT = 32
SPACING = 8
# The window buttons at the top right of every screen, from the window's top right corner.
MINIMISE_BUTTON, MAXIMISE_BUTTON = (72, 20), (48, 20)
# Where the administrator's security-modes and settings pages hold what the walk clicks, in the maximised
# window (the pages lay them out from the top left).
SETTINGS_INPUT_X, SETTINGS_ADDRESS_Y = 700, 104
ACCOUNT_ROW_1, ACCOUNT_ROW_4 = (400, 194), (400, 314)
# The delete image of the current account's row, left of the edit panel, from the window's right edge.
ACCOUNT_DELETE_FROM_RIGHT = 513
# The name input of the account edit panel at the window's right edge, from its top right corner.
EDIT_PANEL_NAME = (240, 222)
# The account creation window's "Отмена" and "Сохранить", from its bottom right corner.
ACCOUNT_CANCEL = (68, 32)
ACCOUNT_SAVE = (176, 32)
MODE_TILE_BLOCKING, MODE_TILE_PUBLIC = (500, 130), (500, 220)
# The simple console's tile "Частная сеть", from its window's top left corner.
SIMPLE_TILE_PRIVATE = (300, 300)
TASK_HIDE_PORTS, TASK_IMPORT, TASK_EXPORT, TASK_CONNECTIONS = (900, 120), (900, 182), (900, 244), (900, 306)
# The login screen's and the simple console's window, and the expert console's least one.
CONSOLE_SIZE = (600, 600)
EXPERT_LEAST_SIZE = (1024, 700)
PAGE_WHITE = "ffffff"
# The middle of the first user filter's row on a filters page without policy filters, and its check box;
# "Удалить" above the list once a box is checked. The walk's second user filter is the next row.
FIRST_USER_FILTER_Y = 302
FIRST_USER_FILTER_BOX = (272, 302)
FILTERS_DELETE = (385, 138)
# "Создать" of a filters or a book page, above the list, from the window's corner.
CREATE_LINK = (NAVIGATION_WIDTH + 46, 140)
# The addresses page: the middle of the row of the book "Соседний компьютер"; in its edit panel, from the
# panel's left edge, the tab "Состав", the link "Добавить" above the content, the kind "Адрес IPv4" of its
# menu and, in the IPv4 form, the kinds "Подсеть" and "Диапазон адресов" with their inputs and the prefix
# list; from the window's bottom right corner the form's "Отменить", from its top right one the panel's
# close image.
NEIGHBOUR_BOOK_Y = 301
# The protocols page: the middle of its first book's row ("Веб").
FIRST_PROTOCOL_BOOK_Y = 221
BOOK_CONTENT_TAB = (130, 235)
BOOK_ADD_LINK = (50, 282)
BOOK_ADD_IPV4 = (60, 310)
IPV4_SUBNET, IPV4_SUBNET_ADDRESS, IPV4_PREFIX_LIST = (23, 327), (328, 327), (400, 362)
IPV4_PREFIX_16 = (400, 437)  # the second entry of the open prefix list
IPV4_RANGE, IPV4_RANGE_START, IPV4_RANGE_END = (23, 407), (328, 407), (328, 443)
BOOK_ITEM_CANCEL = (160, 64)
BOOK_CLOSE = (25, 186)
# A wizard's "Далее" and "Назад", from the bottom right corner of its window; in the filter wizard's pick
# lists, from its window's top left corner, the name of the walk's fourth address book.
WIZARD_NEXT = (68, 32)
WIZARD_BACK = (180, 32)
WIZARD_FOURTH_BOOK = (120, 275)
# The filter edit form at the right of the page, below the tool bar: its "Фильтрация активна" box and its
# "Сохранить" button.
EDIT_FORM_WIDTH = 480
EDIT_FORM_ACTIVE = (23, 282)
EDIT_FORM_SAVE = (68, 488)


def screenshot_folder():
    """<build>/screenshots, or the folder that scripts/demo names (PW_SCREENSHOT_DIR)."""
    return os.environ.get("PW_SCREENSHOT_DIR") or os.path.join(os.environ["PW_BUILD_DIR"], "screenshots")


def x_env(**extra):
    return dict(os.environ, DISPLAY=DISPLAY, HOME=HOME, **extra)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=x_env(), check=True, capture_output=True, text=True,
                          timeout=30).stdout.strip()


def xdotool_windows(*args):
    """The windows that an xdotool search finds (none: an empty list)."""
    found = subprocess.run(["xdotool", *args], env=x_env(), capture_output=True, text=True, timeout=30)
    return found.stdout.split()


def screen_grab(*args, check=True):
    return subprocess.run([os.environ["PW_BUILD_DIR"] + "/tests/console/console_screen_grab", *args],
                          env=x_env(QT_QPA_PLATFORM="xcb", ASAN_OPTIONS="detect_leaks=0"), check=check,
                          capture_output=True, text=True, timeout=60)


def store_walk_books_and_filter():
    """A book of each kind and a user filter of the private network that names two of them, for the walk's
    filters and book pages; an address book and a user filter whose names are longer than their columns (the
    filter's longer than its input in the edit form)."""
    execute("""INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
        (10, 'Соседний компьютер', '', 0, 1), (11, 'peer', '10.99.0.2', 0, 0),
        (12, 'Сервер бухгалтерии и кадровой службы на третьем этаже главного здания', '', 0, 1),
        (13, 'server', '10.20.30.40', 0, 0),
        (20, 'Веб', '', 1, 1), (21, 'http', 'TCP.any:80', 1, 0), (22, 'https', 'TCP.any:443', 1, 0),
        (30, 'Рабочее время', '', 2, 1), (31, 'day', 'Еженедельно 08:00-18:00 по Пн, Вт, Ср, Чт, Пт', 2, 0)""")
    execute("""INSERT INTO rules (id, type, action, name, enabled, fwmode, fwtype, [order], deleted) VALUES
        (10, '', 'DROP', 'Веб с соседнего компьютера', 1, 1, 2, 1, 0),
        (11, '', 'ACCEPT', 'Почта и веб с серверов бухгалтерии и кадровой службы на третьем этаже главного здания',
         1, 1, 2, 2, 0)""")
    execute("""INSERT INTO links (linktype, src, dst) VALUES
        (1, 10, 11), (1, 12, 13), (4, 20, 21), (4, 20, 22), (16, 30, 31), (64, 10, 10), (256, 10, 20),
        (64, 11, 12)""")


# The window managers that the walks run under: a common EWMH one, and the small one of embedded desktops.
WINDOW_MANAGERS = {"openbox": ["openbox"], "matchbox": ["matchbox-window-manager", "-use_titlebar", "no"]}


def window_manager_running():
    """True once a window manager has said so on the root window (_NET_SUPPORTING_WM_CHECK)."""
    found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=x_env(), capture_output=True,
                           text=True, timeout=30)
    return "window id" in found.stdout


class ConsoleWindow(DaemonTestCase):
    # The pictures' names begin with the walk's name.
    walk = "console_walk"
    # A key of WINDOW_MANAGERS, or None for none.
    window_manager = "openbox"
    # The virtual display's size: a walk at another size sets its own, and its pictures' names carry it.
    screen_width, screen_height = DEFAULT_SCREEN

    def setUp(self):
        super().setUp()
        os.makedirs(HOME, exist_ok=True)
        self.admin = add_user("admin", "pw-admin", ADMINISTRATOR, "Администратор Иванов")
        self.user = add_user("petr", "pw-petr", USER, "Пётр Петров")
        add_user("olga", "pw-olga", AUDITOR, "Ольга Сидорова")
        self.daemons.append(start_server())
        self.helpers = []
        self.shots = []
        self.console = None
        self.start_display()

    def tearDown(self):
        super().tearDown()
        self.stop_helpers()

    def start_display(self):
        """The virtual display and the walk's window manager on it."""
        # A killed X server leaves its socket behind: the next one is there once it has made its own.
        with contextlib.suppress(FileNotFoundError):
            os.remove(X_SOCKET)
        # -noreset: an X server resets when its last client leaves and refuses connections meanwhile, as when a
        # walk ends one window manager before it starts the next.
        self.start_helper(["Xvfb", DISPLAY, "-screen", "0", f"{self.screen_width}x{self.screen_height}x24",
                           "-nolisten", "tcp", "-noreset"])
        wait_for(lambda: os.path.exists(X_SOCKET), 30, what="the X server")
        self.start_window_manager(self.window_manager)

    def stop_helpers(self):
        for helper in reversed(self.helpers):
            helper.kill()
            helper.wait()
        self.helpers = []

    def start_window_manager(self, name):
        if name is None:
            return
        # What an earlier window manager left on the root window says nothing of this one (removed only where
        # it is: xprop complains of a property that is not there).
        if window_manager_running():
            subprocess.run(["xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"], env=x_env(), check=True,
                           timeout=30)
        self.start_helper(WINDOW_MANAGERS[name])

        def running():
            # One that ends at once found the X server still held by the one before: it tries again.
            if self.helpers[-1].poll() is not None:
                self.helpers.pop()
                self.start_helper(WINDOW_MANAGERS[name])
                return False
            return window_manager_running()
        wait_for(running, 30, what=f"the window manager {name}")

    def start_helper(self, command):
        self.helpers.append(subprocess.Popen(command, env=x_env(), stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL))

    # The console and what it says

    def start_console(self, **env):
        # One console runs on a computer: one that a failed step (a subtest's, say) left running ends first, or
        # this one would end at once.
        if self.console is not None:
            self.console.stop()
        self.console = Daemon("deskpanel", env=x_env(QT_QPA_PLATFORM="xcb", LSAN_OPTIONS=leak_options(), **env))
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

    # The console's other windows

    def open_window(self, title, action):
        """Does action, which opens the console's window of that title; returns the window once it is shown
        and has the keys."""
        action()
        window = self.wait_for_window(title)
        wait_for(lambda: xdotool("getwindowfocus") == window, 30, what=f"the keys in the window {title!r}")
        return window

    def window_shown(self, window):
        return window in xdotool_windows("search", "--onlyvisible", "--name", ".")

    def request_close(self, window):
        """The window manager's close request, which the close box of a title bar sends (WM_DELETE_WINDOW)."""
        subprocess.run(["wmctrl", "-i", "-c", window], env=x_env(), check=True, timeout=30)

    def close_by_request(self, window):
        self.request_close(window)
        wait_for(lambda: not self.window_shown(window), 30, what="the window closed by the window manager")

    def close_by_escape(self, window):
        self.key("Escape")
        wait_for(lambda: not self.window_shown(window), 30, what="the window closed by Escape")

    def click_in_window(self, window, x, y, from_bottom_right=False):
        """Clicks at (x, y) from the window's top left corner, or from its bottom right one."""
        left, top, width, height = self.geometry_of(window)
        if from_bottom_right:
            self.click_at(left + width - x, top + height - y)
        else:
            self.click_at(left + x, top + y)

    @staticmethod
    def geometry_of(window):
        """(x, y, width, height) of a window's inside on the screen (xdotool's own adds the window manager's
        frame offset once more)."""
        found = subprocess.run(["xwininfo", "-id", window], env=x_env(), check=True, capture_output=True, text=True,
                               timeout=30).stdout
        values = dict(line.strip().split(":", 1) for line in found.splitlines() if ":" in line)
        return tuple(int(values[name]) for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width",
                                                    "Height"))

    def open_wizard(self, title):
        """"Создать" of the page shown opens its wizard, with the keys in its first input."""
        return self.open_window(title, lambda: self.click_in_window(self.window, *CREATE_LINK))

    # Keys and clicks, as a person types and points

    def type_text(self, text):
        xdotool("type", "--delay", "30", text)

    @contextlib.contextmanager
    def russian_layout(self):
        """The Russian keyboard layout until the block ends, for Cyrillic text: xdotool types a letter of
        the layout by its key, and any other letter by a spare key bound to it for a moment, where the
        console, reading the key late, may read the next letter (or, with two layouts as two groups, one
        of the other group). The console reads a change of layout only when it comes to it: end the block
        once a shot shows what was typed."""
        subprocess.run(["setxkbmap", "-layout", "ru"], env=x_env(), check=True, timeout=30)
        try:
            yield
        finally:
            subprocess.run(["setxkbmap", "-layout", "us"], env=x_env(), check=True, timeout=30)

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

    def wait_for_size(self, width, height):
        """Waits until the console's window has that size (the console sizes it itself)."""
        wait_for(lambda: self.window_geometry()[2:] == (width, height), 30,
                 what=f"the console's window at {width} x {height}")

    def maximised(self):
        """Waits until the console fills the screen, as it does when it opens the expert console."""
        self.wait_for_size(self.screen_width, self.screen_height)

    def click_maximise_button(self):
        x, y, width, _ = self.window_geometry()
        self.click_at(x + width - MAXIMISE_BUTTON[0], y + MAXIMISE_BUTTON[1])

    def wait_for_geometry(self, *geometry):
        wait_for(lambda: self.window_geometry() == geometry, 30, what=f"the console's window at {geometry}")

    def centred(self, width, height):
        """(x, y, width, height) of a window of that size in the middle of the screen."""
        return (self.screen_width - width) // 2, (self.screen_height - height) // 2, width, height

    def log_out(self):
        """"Выход", at the foot of the navigation column; the login screen stands at its own size, in the
        middle of the screen."""
        x, y, _, height = self.window_geometry()
        self.then_wait_for("Shown: login", lambda: self.click_at(
            x + NAVIGATION_WIDTH // 2, y + height - FOOTER_HEIGHT - SPACING - NAVIGATION_ENTRY_HEIGHT // 2))
        self.wait_for_geometry(*self.centred(*CONSOLE_SIZE))

    def colour_at(self, x, y, picture):
        return screen_grab("--colour-at", str(x), str(y), picture).stdout.strip()

    def assert_dimmed(self, window, picture, dimmed=True):
        """Whether the margin of the window, white unless a message box dims it, is dimmed on the picture."""
        left, top, _, height = self.geometry_of(window)
        colour = self.colour_at(left + SPACING, top + height // 2, picture)
        if dimmed:
            self.assertNotEqual(colour, PAGE_WHITE, f"no message box dims {picture}")
        else:
            self.assertEqual(colour, PAGE_WHITE, f"a message box dims {picture}")

    def quit_by_the_window_manager(self, close, answer):
        """The window manager's close asks first, in the console's notice; `answer` quits by any of its
        keys."""
        self.then_wait_for("Shown: message box Norvel Wardline", close)
        self.shot("close_notice", changed=True)
        self.assertIsNone(self.console.process.poll(), "the console waits for the notice to be answered")
        self.key(answer)
        self.console.wait_exit(60)

    def click_navigation(self, row):
        """Clicks the row-th entry of the expert console's navigation, counting from the top (0 is "Панель
        управления"; the entries of an open group count), and waits until the navigation shows what the click
        did: the group opened or closed, the entry of the page shown lit. Rows move as a group opens: a busy
        console that took two clicks at once would take the second one by the rows of before the first."""
        before, lit = self.navigation_drawn()
        x, y, _, _ = self.window_geometry()
        self.click_at(x + NAVIGATION_WIDTH // 2,
                      y + TOP_BAR_HEIGHT + SPACING + row * NAVIGATION_ENTRY_HEIGHT + NAVIGATION_ENTRY_HEIGHT // 2)
        # The entry of the page shown only has its page read its data again: the navigation stays as it is.
        if lit != row:
            wait_for(lambda: self.navigation_drawn()[0] != before, 30, what=f"the navigation after a click on row {row}")

    def navigation_drawn(self):
        """The expert console's navigation column as drawn now (a picture's bytes, the pointer resting), and the
        row of its entry lit as the page shown, counted as click_navigation counts (None: none is)."""
        path = os.path.join(HOME, "navigation.png")
        self.move_pointer(*self.resting_pointer())
        _, _, _, height = self.window_geometry()
        screen_grab(path, self.window, "0", str(TOP_BAR_HEIGHT), str(NAVIGATION_WIDTH), str(height - TOP_BAR_HEIGHT))
        lit = screen_grab("--locate", NAVIGATION_LIT, path, check=False).stdout.split()
        return self.picture(path), (int(lit[1]) - SPACING) // NAVIGATION_ENTRY_HEIGHT if lit else None

    def window_geometry(self):
        """(x, y, width, height) of the console's window on the screen."""
        return self.geometry_of(self.window)

    # Pictures

    def resting_pointer(self):
        """The pointer rests in a corner, where it lights up nothing."""
        return 0, self.screen_height - 1

    def grab(self, path, pointer=None):
        # The pointer rests unless a picture is of what it lights up (moved only when elsewhere: a move that is
        # not needed keeps xdotool's --sync waiting).
        self.move_pointer(*(pointer or self.resting_pointer()))
        screen_grab(path)
        with open(path, "rb") as picture:
            self.assertEqual(picture.read(8), b"\x89PNG\r\n\x1a\n")

    def shot(self, name, changed=False, showing=None, like=None, pointer=None):
        """Saves the screen as <walk>_NN_<name>.png. For a change that the console does not announce:
        with `changed`, once the screen differs from the last picture and has stopped changing; with
        `showing`, once something of that colour is on it; with `like`, once it is that earlier picture
        again. With `pointer` (x, y on the screen) the pointer rests there, on what it lights up."""
        folder = screenshot_folder()
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"{self.walk}{self.size_tag()}_{len(self.shots) + 1:02d}_{name}.png")
        last = self.picture(self.shots[-1]) if self.shots else None
        # The last two grabs: an input's blinking cursor makes a still screen alternate between two pictures,
        # and grabs half a blink apart would never see one twice in a row.
        previous = [None, None]

        def ready():
            self.grab(path, pointer)
            picture = self.picture(path)
            settled = picture in previous
            previous[:] = [previous[1], picture]
            if changed and (picture == last or not settled):
                return False
            if like is not None and picture != self.picture(like):
                return False
            return showing is None or screen_grab("--locate", showing, path, check=False).returncode == 0
        wait_for(ready, 30, interval=0.3, what=f"the screen for {name}")
        self.shots.append(path)
        return path

    def size_tag(self):
        """"_<width>x<height>" in the pictures' names of a walk at another size than the default one."""
        size = (self.screen_width, self.screen_height)
        return "" if size == DEFAULT_SCREEN else f"_{size[0]}x{size[1]}"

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

    # The filters and reference books (the navigation's filter group is open when this starts)

    def walk_filters_and_books(self):
        # The private network's filters; "Создать" opens the wizard, which stages a filter there.
        self.click_navigation(3)
        self.shot("filters_private", changed=True)
        # The user's filter opens in the edit form beside the list; a change to it is staged.
        x, y, _, _ = self.window_geometry()
        self.click_at(x + NAVIGATION_WIDTH + 300, y + FIRST_USER_FILTER_Y)
        self.shot("filter_edit_form", changed=True)
        x, y, width, _ = self.window_geometry()
        self.click_at(x + width - EDIT_FORM_WIDTH + EDIT_FORM_ACTIVE[0], y + EDIT_FORM_ACTIVE[1])
        self.click_at(x + width - EDIT_FORM_WIDTH + EDIT_FORM_SAVE[0], y + EDIT_FORM_SAVE[1])
        self.shot("filters_staged", changed=True)
        # The tool bar keeps "Отмена" on its line above the list and the form. The second filter's name is
        # longer than its column beside the form: under the resting pointer it shows whole.
        self.shot("filters_staged_long_name", changed=True,
                  pointer=(x + NAVIGATION_WIDTH + 100, y + FIRST_USER_FILTER_Y + NAVIGATION_ENTRY_HEIGHT))
        # Opened in the form, that name shows from its first letter.
        self.click_at(x + NAVIGATION_WIDTH + 100, y + FIRST_USER_FILTER_Y + NAVIGATION_ENTRY_HEIGHT)
        self.shot("filter_edit_form_long_name", changed=True)
        self.walk_filter_wizard()

        # "Справочники" opens its group at the protocols; then the addresses and the timetables. Each page's
        # wizard takes a name and closes on Escape (it has no cancel button); the protocols' one also goes a
        # step on and back, and closes by the window manager's close request.
        self.click_navigation(6)
        self.shot("books_protocols", changed=True)
        wizard = self.open_wizard("Добавление нового протокола")
        self.type_text("Mail")
        self.shot("book_wizard_protocols_named", changed=True)
        # Off the input, whose blinking cursor would pass for a change of the screen.
        self.key("Tab")
        self.click_in_window(wizard, *WIZARD_NEXT, from_bottom_right=True)
        self.shot("book_wizard_protocols_content", changed=True)
        self.click_in_window(wizard, *WIZARD_BACK, from_bottom_right=True)
        self.shot("book_wizard_protocols_back", changed=True)
        self.close_by_request(wizard)
        wizard = self.open_wizard("Добавление нового протокола")
        self.close_by_escape(wizard)
        self.walk_protocol_edit_panel()
        self.walk_book_page(8, "addresses", "Добавление сетевого адреса")
        self.walk_address_edit_panel()
        self.walk_book_page(9, "timetables", "Добавление нового расписания")

    def walk_book_page(self, row, book, title):
        self.click_navigation(row)
        self.shot(f"books_{book}", changed=True)
        wizard = self.open_wizard(title)
        self.type_text("Office")
        self.shot(f"book_wizard_{book}_named", changed=True)
        self.close_by_escape(wizard)

    def walk_protocol_edit_panel(self):
        """The book "Веб" opens in the edit panel, where the menu of its content's "Добавить" is as wide as its
        longest kind; the panel then closes."""
        x, y, width, _ = self.window_geometry()
        panel = x + width - EDIT_FORM_WIDTH
        self.click_at(x + NAVIGATION_WIDTH + 100, y + FIRST_PROTOCOL_BOOK_Y)
        self.shot("protocol_book_edit_panel", changed=True)
        self.click_at(panel + BOOK_CONTENT_TAB[0], y + BOOK_CONTENT_TAB[1])
        self.shot("protocol_book_content", changed=True)
        self.click_at(panel + BOOK_ADD_LINK[0], y + BOOK_ADD_LINK[1])
        self.shot("protocol_book_kinds", changed=True)
        self.click_at(panel + BOOK_ADD_LINK[0], y + BOOK_ADD_LINK[1])
        self.shot("protocol_book_content_again", changed=True)
        self.click_at(x + width - BOOK_CLOSE[0], y + BOOK_CLOSE[1])
        self.shot("protocol_book_closed", changed=True)

    def walk_address_edit_panel(self):
        """A book of the addresses page opens in the edit panel at the window's right edge, where its content
        takes an IPv4 element: a network, whose prefix list offers /24, /16 and /8, or a range. The panel
        then closes, keeping the book as it was."""
        x, y, width, _ = self.window_geometry()
        panel = x + width - EDIT_FORM_WIDTH
        self.click_at(x + NAVIGATION_WIDTH + 100, y + NEIGHBOUR_BOOK_Y)
        self.shot("address_book_edit_panel", changed=True)
        # Beside the panel the long name of the next book takes the room that the compositions leave, and
        # shows whole under the resting pointer.
        self.shot("address_book_long_name", changed=True,
                  pointer=(x + NAVIGATION_WIDTH + 100, y + NEIGHBOUR_BOOK_Y + NAVIGATION_ENTRY_HEIGHT))
        self.click_at(panel + BOOK_CONTENT_TAB[0], y + BOOK_CONTENT_TAB[1])
        self.shot("address_book_content", changed=True)
        self.click_at(panel + BOOK_ADD_LINK[0], y + BOOK_ADD_LINK[1])
        self.shot("address_book_kinds", changed=True)
        self.click_at(panel + BOOK_ADD_IPV4[0], y + BOOK_ADD_IPV4[1])
        self.shot("address_ipv4_form", changed=True)
        for place in (IPV4_SUBNET, IPV4_SUBNET_ADDRESS):
            self.click_at(panel + place[0], y + place[1])
        self.type_text("10.99.0.0")
        self.click_at(panel + IPV4_PREFIX_LIST[0], y + IPV4_PREFIX_LIST[1])
        self.shot("address_ipv4_subnet_prefixes", changed=True)
        self.click_at(panel + IPV4_PREFIX_16[0], y + IPV4_PREFIX_16[1])
        self.shot("address_ipv4_subnet_16", changed=True)
        self.click_at(panel + IPV4_RANGE[0], y + IPV4_RANGE[1])
        for place, address in ((IPV4_RANGE_START, "10.99.0.1"), (IPV4_RANGE_END, "10.99.0.9")):
            self.click_at(panel + place[0], y + place[1])
            self.type_text(address)
        # Off the input, whose blinking cursor would pass for a change of the screen.
        self.key("Tab")
        self.shot("address_ipv4_range", changed=True)
        self.click_in_window(self.window, *BOOK_ITEM_CANCEL, from_bottom_right=True)
        self.shot("address_book_content_again", changed=True)
        self.click_at(x + width - BOOK_CLOSE[0], y + BOOK_CLOSE[1])
        self.shot("address_book_closed", changed=True)

    def walk_filter_wizard(self):
        """"Создать" opens the filter wizard, which takes the name typed. Its first step has no way back: the
        window manager's close request and Escape close it there; its buttons go a step on and back. A name
        that the page holds already is refused in a message box, which the window manager's close takes
        along with the wizard."""
        wizard = self.open_wizard("Создание нового фильтра")
        with self.russian_layout():
            self.type_text("Веб с соседнего компьютера")
            self.shot("filter_wizard_name_taken", changed=True)
        # Off the input, whose blinking cursor would pass for a change of the screen.
        self.key("Tab")
        self.then_wait_for("Shown: message box Создание фильтра",
                           lambda: self.click_in_window(wizard, *WIZARD_NEXT, from_bottom_right=True))
        self.assert_dimmed(wizard, self.shot("filter_wizard_name_refused", changed=True))
        self.close_by_request(wizard)
        self.shot("filter_wizard_closed", changed=True)
        for close in (self.close_by_request, self.close_by_escape):
            wizard = self.open_wizard("Создание нового фильтра")
            self.type_text("Mail")
            self.assert_dimmed(wizard, self.shot("filter_wizard_named", changed=True), dimmed=False)
            close(wizard)
            self.shot("filter_wizard_closed", changed=True)
        wizard = self.open_wizard("Создание нового фильтра")
        self.type_text("Mail")
        # Tab walks the step's controls: five times from the name to "Защищенная сеть", which shows that it has
        # the keys and takes Space; Return goes on, as "Далее" does.
        self.key(*["Tab"] * 5)
        self.shot("filter_wizard_keys_on_protected", changed=True)
        self.key("space")
        self.shot("filter_wizard_protected_ticked", changed=True)
        self.key("Return")
        self.shot("filter_wizard_sources", changed=True)
        # A book's name longer than its column ends in "…" before the book's address, and shows whole under
        # the resting pointer.
        left, top, _, _ = self.geometry_of(wizard)
        self.shot("filter_wizard_sources_long_name", changed=True,
                  pointer=(left + WIZARD_FOURTH_BOOK[0], top + WIZARD_FOURTH_BOOK[1]))
        self.click_in_window(wizard, *WIZARD_BACK, from_bottom_right=True)
        self.shot("filter_wizard_first_step", changed=True)
        self.close_by_request(wizard)

    def test_a_person_walks_through_the_console(self):
        store_walk_books_and_filter()
        self.start_console()
        # The login screen stands in the middle of the screen at its own size.
        self.wait_for_geometry(*self.centred(*CONSOLE_SIZE))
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
        # The pointer over another mode's tile lights it, paler than the tile of the mode in force.
        x, y, _, _ = self.window_geometry()
        self.shot("simple_console_tile_under_the_pointer", changed=True,
                  pointer=(x + SIMPLE_TILE_PRIVATE[0], y + SIMPLE_TILE_PRIVATE[1]))

        # The expert console: its security-modes page first, in a window that fills the screen.
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.maximised()
        self.shot("expert_console_administrator", changed=True)

        # "Сетевые фильтры" opens its group and shows the filters of the public network.
        self.click_navigation(1)
        self.shot("expert_console_filters_group", changed=True)

        self.walk_filters_and_books()

        # The window's own button restores the expert console to its least size; "Выход" from there brings
        # the login screen back at its own size, and the next user's simple console at the same.
        self.click_maximise_button()
        self.wait_for_geometry(*self.centred(*EXPERT_LEAST_SIZE))
        self.shot("expert_console_restored", changed=True)
        self.log_out()

        # An ordinary user may not open the expert console.
        self.log_in("petr", "pw-petr")
        self.wait_for_geometry(*self.centred(*CONSOLE_SIZE))
        self.shot("simple_console_user")
        self.then_wait_for("Shown: message box Norvel Wardline", lambda: self.click_colour(LINK_BLUE))
        self.shot("rights_box_user", changed=True)
        self.assertIn("Role: 2", self.console.log())

        # Its OK logs out. An auditor reaches the expert console, with what it may not use greyed.
        self.then_wait_for("Shown: login", lambda: self.key("Return"))
        self.log_in("olga", "pw-olga")
        self.shot("simple_console_auditor")
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.maximised()
        self.click_navigation(2)
        self.shot("expert_console_auditor", changed=True)
        self.assertIsNone(self.console.process.poll(), "the console runs on")
        # The window manager's close request (its close box) quits by the notice's OK.
        self.quit_by_the_window_manager(lambda: self.request_close(self.window), "Return")

    # The accounts, the settings and the security modes, as an administrator keeps them

    def wait_for_window(self, title):
        def shown():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], env=x_env(),
                                   capture_output=True, text=True, timeout=30)
            return found.stdout.split()[0] if found.returncode == 0 else None
        return wait_for(shown, 60, what=f"the window {title!r}")

    def window_origin(self, title):
        """The top left corner of the console's window of that title, once it shows."""
        return self.geometry_of(self.wait_for_window(title))[:2]

    def click_settings_entry(self):
        """"Настройки", above "Выход" at the foot of the navigation column."""
        x, y, _, height = self.window_geometry()
        self.click_at(x + NAVIGATION_WIDTH // 2,
                      y + height - FOOTER_HEIGHT - SPACING - 3 * NAVIGATION_ENTRY_HEIGHT // 2)

    def test_an_administrator_keeps_accounts_settings_and_security_modes(self):
        self.walk = "console_administrator"
        build_rich_configuration()
        self.start_console()
        self.log_in("admin", "pw-admin")
        self.shot("administrator_logged_in")
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.maximised()
        self.shot("security_modes_administrator", changed=True)
        # The pointer over a mode tile lights it and, where the mode has filters of its own, shows the
        # settings image that opens them.
        self.shot("security_modes_public_under_the_pointer", changed=True, pointer=MODE_TILE_PUBLIC)
        self.shot("security_modes_blocking_under_the_pointer", changed=True, pointer=MODE_TILE_BLOCKING)

        # "Учетные записи" (the groups above it closed), then "Создать учетную запись": the window opens
        # with the focus in the login; the password's mark is red until the password passes the rule.
        self.click_navigation(4)
        self.shot("accounts", changed=True)
        # A password that passes no rule is refused in a message box; the window manager's close takes the
        # box along with the window, which opens again without it.
        account_window = self.open_window("Создание учетной записи", lambda: self.click_colour(LINK_BLUE))
        self.type_text("temp")
        self.key("Tab")
        self.type_text("1")
        self.then_wait_for("Shown: message box Создание учетной записи",
                           lambda: self.click_in_window(account_window, *ACCOUNT_SAVE, from_bottom_right=True))
        self.assert_dimmed(account_window, self.shot("account_creation_refused", changed=True))
        self.close_by_request(account_window)
        self.shot("accounts", changed=True)
        # The window closes by the window manager's close request, by Escape and by its "Отмена", leaving
        # nothing made.
        for close in (self.close_by_request, self.close_by_escape, self.close_account_window):
            account_window = self.open_window("Создание учетной записи", lambda: self.click_colour(LINK_BLUE))
            self.type_text("temp")
            self.assert_dimmed(account_window, self.shot("account_creation_started", changed=True), dimmed=False)
            close(account_window)
            self.shot("accounts", changed=True)
        self.assertEqual(query("SELECT COUNT(*) FROM users WHERE login = 'temp'"), [(0,)])
        self.click_colour(LINK_BLUE)
        account_window = self.wait_for_window("Создание учетной записи")
        self.type_text("oper")
        self.key("Tab")
        self.type_text("Zx7#")
        self.shot("account_creation_weak_password", changed=True)
        self.type_text("kLm9")
        self.key("shift+Tab", "shift+Tab")
        with self.russian_layout():
            self.type_text("Оператор смены")
            self.shot("account_creation_password_passes", changed=True)
        # Tab from the name: login, password, the simple-password box, the three roles, "Сохранить", which shows
        # that it has the keys; Return presses it.
        self.key(*["Tab"] * 7)
        self.shot("account_creation_keys_on_save", changed=True)
        self.key("Return")
        wait_for(lambda: query("SELECT name, role FROM users WHERE login = 'oper'")
                 == [("Оператор смены", ADMINISTRATOR)], 30, what="the new account")
        # The window closes once the server has answered.
        wait_for(lambda: not self.window_shown(account_window), 30, what="the account window closed")
        self.shot("accounts_with_the_new_account", changed=True)
        # A row opens the edit panel beside the list.
        self.click_at(*ACCOUNT_ROW_4)
        self.shot("account_edit_panel", changed=True)
        # The current row's delete image deletes its account at once; the last administrator's is refused
        # with a message box.
        _, _, width, _ = self.window_geometry()
        self.click_at(width - ACCOUNT_DELETE_FROM_RIGHT, ACCOUNT_ROW_4[1])
        wait_for(lambda: query("SELECT COUNT(*) FROM users WHERE login = 'oper'") == [(0,)], 30,
                 what="the deleted account")
        self.shot("accounts_one_deleted", changed=True)
        self.click_at(*ACCOUNT_ROW_1)
        self.shot("account_edit_panel_administrator", changed=True)
        self.then_wait_for("Shown: message box Удаление пользователя",
                           lambda: self.click_at(width - ACCOUNT_DELETE_FROM_RIGHT, ACCOUNT_ROW_1[1]))
        self.shot("account_deletion_refused", changed=True)
        # Return closes it, and the account stays.
        self.key("Return")
        self.shot("account_deletion_refusal_closed", changed=True)

        # "Настройки": an emptied number is refused (its frame red, "Сохранить" pale); Tab runs through the
        # numbers and the boxes, and Return sends them from wherever the keys are, as "Сохранить" does.
        self.click_settings_entry()
        self.shot("settings", changed=True)
        self.click_at(SETTINGS_INPUT_X, SETTINGS_ADDRESS_Y)
        self.key("Tab", "ctrl+a", "BackSpace")
        self.shot("settings_refused_number", changed=True)
        self.type_text("30")
        self.key("Tab", "ctrl+a")
        self.type_text("60")
        self.key(*["Tab"] * 9)
        self.shot("settings_keys_on_a_box", changed=True)
        self.key("Return")
        wait_for(lambda: query("SELECT name, value FROM settings WHERE name IN ('server_period', 'aud_sec_live') "
                               "ORDER BY name") == [("aud_sec_live", "3600"), ("server_period", "1800")],
                 30, what="the saved settings")
        self.shot("settings_stored", changed=True)
        # The confirmation belongs to the save: the accounts and back, it is gone.
        self.click_navigation(4)
        self.shot("accounts_after_the_settings", changed=True)
        self.click_settings_entry()
        self.shot("settings_again", changed=True)

        # "Панель управления": the configuration goes to a file of the user's home through the save dialog
        # and comes back through the open dialog, bringing back the mode that the footer shows. Both open in
        # the home folder, where the file's name alone names it.
        self.click_navigation(0)
        self.shot("security_modes", changed=True)
        # "Активные соединения" opens its page, lit in the navigation under its group, which opens; the
        # group closed over it stands lit for it.
        self.click_at(*TASK_CONNECTIONS)
        self.shot("active_connections_from_their_task", changed=True)
        self.click_navigation(2)
        self.shot("journals_group_closed_over_its_page", changed=True)
        self.click_navigation(0)
        self.shot("security_modes", changed=True)
        # "Скрыть порты" opens its window, which takes a name and a port; it closes by the window manager's
        # close request and by Escape (it has no cancel button).
        for close in (self.close_by_request, self.close_by_escape):
            hide_ports = self.open_window("Скрыть порты", lambda: self.click_at(*TASK_HIDE_PORTS))
            self.type_text("Mail")
            self.key("Tab")
            self.type_text("25")
            self.shot("hide_ports", changed=True)
            close(hide_ports)
            self.shot("security_modes", changed=True)
        before = configuration()
        exported = os.path.join(HOME, "wardline.json")
        self.click_at(*TASK_EXPORT)
        self.then_wait_for("Shown: message box Выгрузка настроек",
                           lambda: self.choose_file("Save to file", "wardline.json", picture="export_file_dialog"))
        self.shot("export_done", changed=True)
        self.key("Return")
        with open(exported, encoding="utf-8") as exported_file:
            self.assertEqual(json.load(exported_file)["Mode"], 2)

        # The private network's filters as exported; the first of them deleted through the page.
        self.click_navigation(1)
        self.click_navigation(3)
        exported_filters = self.shot("filters_private_exported", changed=True)
        self.click_at(*FIRST_USER_FILTER_BOX)
        self.shot("filters_private_checked", changed=True)
        self.click_at(*FILTERS_DELETE)
        wait_for(lambda: query("SELECT COUNT(*) FROM rules WHERE name = 'Пинг серверов'") == [(0,)], 30,
                 what="the deleted filter")
        self.shot("filters_private_one_deleted", changed=True)
        self.click_navigation(0)
        self.shot("security_modes_before_the_mode_change", changed=True)

        self.click_at(*MODE_TILE_PUBLIC)
        wait_for(lambda: query("SELECT value FROM settings WHERE name = 'net_mode'") == [("0",)], 30,
                 what="the public network's mode")
        execute("DELETE FROM links WHERE src = 13 AND linktype < 64")
        self.assertNotEqual(configuration(), before)
        self.shot("public_mode_before_the_import", changed=True)
        self.click_at(*TASK_IMPORT)
        self.then_wait_for("Shown: message box Загрузка настроек", lambda: self.choose_file("Open file", "wardline.json"))
        self.shot("import_done", changed=True)
        self.key("Return")
        self.assertEqual(configuration(), before)
        self.shot("security_modes_after_the_import", changed=True)
        # The private network's filters are again those exported; "Сетевые фильтры" closes its group.
        self.click_navigation(3)
        self.shot("filters_private_after_the_import", like=exported_filters)
        self.click_navigation(1)

        # An auditor opens its own account: the name and the password are its to change, the login and the
        # role are not (Tab passes them by).
        self.log_out()
        self.log_in("olga", "pw-olga")
        self.shot("auditor_logged_in")
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.maximised()
        self.click_navigation(4)
        self.shot("accounts_auditor", changed=True)
        self.click_at(*ACCOUNT_ROW_1)
        self.shot("own_account_auditor", changed=True)
        password_before = query("SELECT pwd FROM users WHERE login = 'olga'")
        _, _, width, _ = self.window_geometry()
        self.click_at(width - EDIT_PANEL_NAME[0], EDIT_PANEL_NAME[1])
        self.key("ctrl+a")
        self.type_text("Olga Sidorova")
        self.key("Tab")
        self.type_text("Qw3$rtyU")
        self.shot("own_account_auditor_changed", changed=True)
        self.key("Tab", "Tab", "space")
        wait_for(lambda: query("SELECT name, role FROM users WHERE login = 'olga'") == [("Olga Sidorova", AUDITOR)],
                 30, what="the auditor's new name")
        self.assertNotEqual(query("SELECT pwd FROM users WHERE login = 'olga'"), password_before)
        self.shot("own_account_auditor_saved", changed=True)
        self.assertIsNone(self.console.process.poll(), "the console runs on")
        # Alt+F4, the window manager's key that closes a window, quits by the notice's Escape.
        self.quit_by_the_window_manager(lambda: self.key("alt+F4"), "Escape")

    def close_account_window(self, window):
        """The account creation window's "Отмена", at its foot."""
        self.click_in_window(window, *ACCOUNT_CANCEL, from_bottom_right=True)
        wait_for(lambda: not self.window_shown(window), 30, what="the window closed by its button")

    def choose_file(self, title, name, picture=None):
        """Names the file in the file dialog titled `title` (its file name input has the focus) and accepts;
        with `picture`, the dialog is pictured under that name first."""
        dialog = self.wait_for_window(title)
        xdotool("windowfocus", "--sync", dialog)
        if picture:
            self.shot(picture, changed=True)
        self.type_text(name)
        self.key("Return")


PALE_BUTTON = "99d4e7"  # a dialog's button while it is disabled


class ModalWindows(ConsoleWindow):
    """The filter wizard, the window that matchbox once left blank (it took no input, ignored its close box
    and kept the console from ending), under each window manager of the walks."""

    walk = "console_modal"
    test_a_person_walks_through_the_console = None
    test_an_administrator_keeps_accounts_settings_and_security_modes = None

    def use_window_manager(self, name):
        manager = self.helpers.pop()
        manager.kill()
        manager.wait()
        self.start_window_manager(name)

    def open_filter_wizard(self, **env):
        """The console's filter wizard, opened on the private network's filters; returns the window."""
        self.start_console(**env)
        self.log_in("admin", "pw-admin")
        self.shot("simple_console")
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.maximised()
        self.click_navigation(1)
        self.click_navigation(3)
        self.shot("filters_private", changed=True)
        return self.open_wizard("Создание нового фильтра")

    def test_the_filter_wizard_draws_takes_input_and_closes_under_each_window_manager(self):
        for manager in WINDOW_MANAGERS:
            with self.subTest(manager):
                self.use_window_manager(manager)
                self.walk = f"console_modal_{manager}"
                self.shots = []
                wizard = self.open_filter_wizard()
                # Drawn: both its buttons pale, as they are while no name is typed; a name enables "Далее".
                self.shot("filter_wizard", changed=True, showing=PALE_BUTTON)
                both = screen_grab("--locate", PALE_BUTTON, self.shots[-1]).stdout.split()
                self.type_text("Mail")
                self.shot("filter_wizard_named", changed=True)
                back = screen_grab("--locate", PALE_BUTTON, self.shots[-1]).stdout.split()
                self.assertLess(int(back[2]), int(both[2]), "the name enabled Далее")
                self.close_by_request(wizard)
                self.shot("filter_wizard_closed_by_the_window_manager", changed=True)
                wizard = self.open_wizard("Создание нового фильтра")
                self.close_by_escape(wizard)
                self.assertIsNone(self.console.process.poll(), "the console runs on")
                self.console.stop()

    def test_a_window_managers_close_of_the_console_closes_its_open_window_and_asks(self):
        """The window manager's close of the console's window while the account window is open over it: the
        account window closes and the close notice asks, as it does with no window open."""
        for manager in WINDOW_MANAGERS:
            with self.subTest(manager):
                self.use_window_manager(manager)
                self.walk = f"console_modal_{manager}_close"
                self.shots = []
                self.start_console()
                self.log_in("admin", "pw-admin")
                self.shot("simple_console")
                self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
                self.maximised()
                self.click_navigation(4)
                self.shot("accounts", changed=True)
                account_window = self.open_window("Создание учетной записи", lambda: self.click_colour(LINK_BLUE))
                self.shot("account_window", changed=True)
                self.then_wait_for("Shown: message box Norvel Wardline", lambda: self.request_close(self.window))
                wait_for(lambda: not self.window_shown(account_window), 30, what="the account window closed")
                self.shot("close_notice", changed=True)
                self.key("Return")
                self.console.wait_exit(60)

    def test_a_window_closed_by_its_own_button_logs_no_x_error(self):
        """"Скрыть порты", filled in and saved by its button under the pointer, closes without an X error,
        each time. (The scene graph's report, QSG_INFO, slows each window's showing as a busy desktop does:
        the window manager then takes the closed window's frame away while Qt looks for the window under the
        pointer more often than it does otherwise.)"""
        for manager in WINDOW_MANAGERS:
            with self.subTest(manager):
                self.use_window_manager(manager)
                self.walk = f"console_modal_{manager}_port"
                self.shots = []
                self.start_console(QSG_INFO="1")
                self.log_in("admin", "pw-admin")
                self.shot("simple_console")
                self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
                self.maximised()
                self.shot("security_modes", changed=True)
                for port in ("25", "110", "143"):
                    hide_ports = self.open_window("Скрыть порты", lambda: self.click_at(*TASK_HIDE_PORTS))
                    self.type_text(f"Mail {port} {manager}")
                    self.key("Tab")
                    self.type_text(port)
                    # The action, then "Частная сеть".
                    self.key("Tab", "Tab", "space")
                    self.shot(f"hide_ports_{port}", changed=True)
                    self.click_in_window(hide_ports, *WIZARD_NEXT, from_bottom_right=True)
                    self.shot(f"hide_ports_{port}_timetables", changed=True)
                    self.click_in_window(hide_ports, *WIZARD_NEXT, from_bottom_right=True)
                    wait_for(lambda: not self.window_shown(hide_ports), 30, what="the port window closed")
                    wait_for(lambda: query("SELECT COUNT(*) FROM rules WHERE name = ?", (f"Mail {port} {manager}",))
                             == [(1,)], 30, what="the filter that hides the port")
                    self.shot(f"port_{port}_hidden", changed=True)
                self.assertEqual([line for line in self.console.log().splitlines() if "XCB error" in line], [])
                self.console.stop()

    def test_each_signal_of_the_session_ends_the_console_while_the_wizard_is_open(self):
        for manager in WINDOW_MANAGERS:
            self.use_window_manager(manager)
            for name in ("SIGTERM", "SIGINT", "SIGHUP"):
                with self.subTest(manager=manager, signal=name):
                    self.walk = f"console_modal_{manager}_{name}"
                    self.shots = []
                    # The exit status is the test: Qt's X and D-Bus libraries leave blocks that are not the
                    # console's to free.
                    self.open_filter_wizard(ASAN_OPTIONS="detect_leaks=0")
                    self.console.process.send_signal(getattr(signal, name))
                    # A minute, not the quit's 10 s grace: a sanitized console on a busy machine takes long to
                    # unwind, and the log lines below tell a clean quit from the grace's end.
                    self.assertEqual(self.console.wait_exit(60), 0, self.console.log())
                    self.assertIn(f"Signal {getattr(signal, name).value}: quitting", self.console.log())
                    self.assertNotIn("did not end", self.console.log())
                    self.console.stop()



class WindowSizes(ConsoleWindow):
    """The console maximises and restores its window itself, with a window manager and without one; each
    screen comes at its own size however the window was sized before, and a window manager keeps the expert
    console at its least size."""

    walk = "console_sizes"
    test_a_person_walks_through_the_console = None
    test_an_administrator_keeps_accounts_settings_and_security_modes = None

    def test_the_expert_console_fills_the_screen_and_is_restored_at_1024_by_700(self):
        for manager in ("openbox", None):
            with self.subTest(window_manager=manager):
                if manager is None:
                    window_manager = self.helpers.pop()
                    window_manager.kill()
                    window_manager.wait()
                self.walk = f"console_sizes_{manager or 'no_window_manager'}"
                self.shots = []
                self.start_console()
                try:
                    self.walk_maximise_and_restore(manager)
                finally:
                    self.console.stop()

    def walk_maximise_and_restore(self, manager):
        self.wait_for_geometry(*self.centred(*CONSOLE_SIZE))
        self.shot("login")
        self.log_in("admin", "pw-admin")
        self.wait_for_geometry(*self.centred(*CONSOLE_SIZE))
        self.shot("simple_console", changed=True)
        self.open_expert_console()
        maximised = self.shot("expert_console_maximised", changed=True)
        # Minimised and brought back, the window stands as it stood before, and its button restores it as
        # it does before a minimise; the same for a restored window, which its button maximises.
        if manager is not None:
            self.minimise_and_bring_back()
            self.wait_for_geometry(0, 0, self.screen_width, self.screen_height)
            self.shot("expert_console_maximised_brought_back", like=maximised)
        self.click_maximise_button()
        self.wait_for_geometry(*self.centred(*EXPERT_LEAST_SIZE))
        restored = self.shot("expert_console_restored", changed=True)
        if manager is not None:
            self.minimise_and_bring_back()
            self.wait_for_geometry(*self.centred(*EXPERT_LEAST_SIZE))
            self.shot("expert_console_restored_brought_back", like=restored)
            self.click_maximise_button()
            self.wait_for_geometry(0, 0, self.screen_width, self.screen_height)
            self.minimise_and_bring_back()
            self.click_maximise_button()
            self.wait_for_geometry(*self.centred(*EXPERT_LEAST_SIZE))
            self.shrink_by_the_window_manager()
        self.click_maximise_button()
        self.wait_for_geometry(0, 0, self.screen_width, self.screen_height)
        self.shot("expert_console_maximised_again", changed=True)
        # "Выход" from the console maximised again, and from one restored: the login screen and the next
        # simple console stand at their own size each time.
        for restored in (False, True):
            self.log_out()
            self.shot("login_again", changed=True)
            self.log_in("admin", "pw-admin")
            self.wait_for_geometry(*self.centred(*CONSOLE_SIZE))
            self.shot("simple_console_again", changed=True)
            if not restored:
                self.open_expert_console()
                self.click_maximise_button()
                self.wait_for_geometry(*self.centred(*EXPERT_LEAST_SIZE))

    def minimise_and_bring_back(self):
        """The window's own "_" minimises it; the window manager brings it back, as a click on its entry in a
        task bar does."""
        x, y, width, _ = self.window_geometry()
        self.click_at(x + width - MINIMISE_BUTTON[0], y + MINIMISE_BUTTON[1])
        wait_for(lambda: not self.window_shown(self.window), 30, what="the console's window minimised")
        subprocess.run(["wmctrl", "-i", "-a", self.window], env=x_env(), check=True, timeout=30)
        wait_for(lambda: self.window_shown(self.window), 30, what="the console's window brought back")

    def open_expert_console(self):
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.wait_for_geometry(0, 0, self.screen_width, self.screen_height)

    def shrink_by_the_window_manager(self):
        """Asked for a window narrower than the expert console's least width and taller than its least
        height, as the user drags a corner, the window manager grows it to the height and keeps the width."""
        height = EXPERT_LEAST_SIZE[1] + (self.screen_height - EXPERT_LEAST_SIZE[1]) // 2
        xdotool("windowsize", self.window, "600", str(height))
        wait_for(lambda: self.window_geometry()[3] == height, 30, what=f"the console's window {height} high")
        self.assertEqual(self.window_geometry()[2], EXPERT_LEAST_SIZE[0], "held at its least width")
        self.shot("expert_console_held_at_its_least_width", changed=True)


# The journals, the active connections and the self-test page: the traffic journal of packets that the
# engine let in, a row opened, its filter window with the calendar, the connections of the programs, a
# self-test that the page shows once the engine has run it, and the audit journal as an auditor sees it.
ACCEPT_GREEN = "2dad65"  # the packets' badge of an allowed row
LONG_FILTER_NAME = "Разрешить всё, что не запрещено фильтрами защищенной сети"
SELF_TEST_DONE = 12  # the audit event of a self-test that has run
PAGE_MARGIN = 16
HEADING_HEIGHT = 26
SEARCH_WIDTH = 320
INPUT_HEIGHT = 28
JOURNAL_EVENT_WIDTH = 120
TITLE_HEIGHT = 32
ROW_HEIGHT = 40
CHECK_COLUMN_WIDTH = 40
CONNECTION_HEIGHT = 28
# Places in the traffic filter window, from its top left corner as the window manager reports it: its lists
# of rule names and of actions, the label left of the actions, which the names' open list does not cover.
NAMES_LIST, ACTIONS_LIST, ACTIONS_LABEL = (300, 30), (300, 74), (30, 74)
FROM_DAY_BUTTON = (345, 115)
SECOND_MONDAY = (198, 257)
CLOSE_BUTTON = (383, 317)
# Where the audit journal's initiators end, right of the recipients and the scroll bar, from the list's right
# edge.
AUDIT_INITIATOR_FROM_RIGHT = 170
# The audit filter window's list of events, from its top left corner.
AUDIT_FILTER_EVENTS = (300, 74)
# The active connections' link that blocks the checked connections, right of the search field; the
# connection filter window's "Отменить" and "Частная сеть" from its bottom right corner.
BLOCK_LINK_OFFSET = 100
CONNECTION_FILTER_CANCEL = (68, 32)
CONNECTION_FILTER_PRIVATE = (377, 85)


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
    test_an_administrator_keeps_accounts_settings_and_security_modes = None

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

    def test_a_person_walks_through_the_journals(self):
        # A filter's name longer than its column: the protected network's default, which lets the peer in.
        execute("UPDATE rules SET name = ? WHERE fwmode = 2 AND fwtype = 4", (LONG_FILTER_NAME,))
        self.make_traffic()
        self.start_console()
        self.log_in("admin", "pw-admin")
        self.shot("simple_console")
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.maximised()
        self.shot("expert_console", changed=True)

        # "Журналы" opens its group on the traffic journal.
        self.click_navigation(2)
        self.shot("journal_traffic", changed=True)

        # A click on the time of the first row opens it to the times of its packets and its button.
        located = screen_grab("--locate", ACCEPT_GREEN, self.shots[-1]).stdout.split()
        self.assertEqual(len(located), 4, "no allowed row")
        badge_x, badge_y = int(located[0]), int(located[1])
        # The filter's name takes the room that the directions leave: whole at 1280 px; where it is still cut,
        # it shows whole under the resting pointer.
        if self.screen_width < DEFAULT_SCREEN[0]:
            x, _, width, _ = self.window_geometry()
            self.shot("journal_traffic_filter_name_under_the_pointer", changed=True,
                      pointer=(x + width - PAGE_MARGIN - 60, badge_y + 9))
        self.click_at(badge_x + JOURNAL_EVENT_WIDTH + 20, badge_y + 9)
        self.shot("journal_traffic_row_expanded", changed=True)

        # The filter button, right of the search field, opens the filter window. Its calendar, in Russian,
        # opens below the day; a double click on the Monday of the month's second week picks that day.
        self.click_filter_button()
        window_x, window_y = self.window_origin("Фильтр журнала трафика")
        self.shot("journal_traffic_filter", changed=True)
        # The list of rule names lies over the actions below it; a click beside it closes it, and the actions'
        # list opens where the names lay. Escape closes that list, not the window.
        self.click_at(window_x + NAMES_LIST[0], window_y + NAMES_LIST[1])
        self.shot("journal_traffic_filter_names", changed=True)
        self.click_at(window_x + ACTIONS_LABEL[0], window_y + ACTIONS_LABEL[1])
        self.shot("journal_traffic_filter_names_closed", changed=True)
        self.click_at(window_x + ACTIONS_LIST[0], window_y + ACTIONS_LIST[1])
        self.shot("journal_traffic_filter_actions", changed=True)
        self.key("Escape")
        self.shot("journal_traffic_filter_actions_closed", changed=True)
        self.click_at(window_x + FROM_DAY_BUTTON[0], window_y + FROM_DAY_BUTTON[1])
        self.shot("journal_traffic_filter_calendar", changed=True)
        self.move_pointer(window_x + SECOND_MONDAY[0], window_y + SECOND_MONDAY[1])
        xdotool("click", "--repeat", "2", "--delay", "80", "1")
        self.shot("journal_traffic_filter_day_picked", changed=True)
        # Escape closes the calendar, which has no button of its own; "Закрыть" closes the filter window,
        # and so do the window manager's close request and Escape.
        self.click_at(window_x + FROM_DAY_BUTTON[0], window_y + FROM_DAY_BUTTON[1])
        self.shot("journal_traffic_filter_calendar_again", changed=True)
        self.key("Escape")
        self.shot("journal_traffic_filter_calendar_closed", changed=True)
        filter_window = self.wait_for_window("Фильтр журнала трафика")
        self.click_at(window_x + CLOSE_BUTTON[0], window_y + CLOSE_BUTTON[1])
        wait_for(lambda: not self.window_shown(filter_window), 30, what="the filter window closed by its button")
        for close in (self.close_by_request, self.close_by_escape):
            close(self.open_window("Фильтр журнала трафика", self.click_filter_button))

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
        # The link makes a filter of the connection in a window of its own, named after the program, where a
        # mode checked enables "Блокировать"; it closes by the window manager's close request and by its
        # "Отменить", making nothing.
        for close, closed in ((self.close_by_request, "connection_filter_closed_by_the_window_manager"),
                              (self.close_by_escape, "connection_filter_closed_by_escape"),
                              (self.close_by_cancel, "connection_filter_cancelled")):
            connection_filter = self.open_window("Создание нового фильтра", lambda: self.click_at(
                left + SEARCH_WIDTH + BLOCK_LINK_OFFSET, top + HEADING_HEIGHT + PAGE_MARGIN + INPUT_HEIGHT // 2))
            self.click_in_window(connection_filter, *CONNECTION_FILTER_PRIVATE, from_bottom_right=True)
            self.shot("connection_filter_private_checked", changed=True)
            close(connection_filter)
            self.shot(closed, changed=True)

        # A self-test: the page says that it waits, and shows the result once the engine has run it.
        self.click_navigation(6)
        self.shot("self_test", changed=True)
        before = audit_rows()
        self.click_colour(LINK_BLUE)
        wait_for(lambda: [row for row in audit_rows() if row not in before and row[4] == SELF_TEST_DONE], 60,
                 what="the self-test run by the engine")
        self.shot("self_test_run", changed=True)

        # An auditor's audit journal.
        self.log_out()
        self.log_in("olga", "pw-olga")
        self.shot("simple_console_auditor")
        self.then_wait_for("Shown: expert", lambda: self.click_colour(LINK_BLUE))
        self.maximised()
        # "Журналы" opens an auditor's group on the audit journal.
        self.click_navigation(2)
        self.shot("journal_audit_auditor", changed=True)
        # The initiators take the room that the events and the recipients leave; where one is still cut
        # (1024 px), it shows whole under the resting pointer: the administrator's, who logged out before the
        # auditor's four rows.
        if self.screen_width < DEFAULT_SCREEN[0]:
            x, _, width, _ = self.window_geometry()
            _, top = self.page_origin()
            first_row = top + HEADING_HEIGHT + PAGE_MARGIN + INPUT_HEIGHT + PAGE_MARGIN + TITLE_HEIGHT
            self.shot("journal_audit_initiator_under_the_pointer", changed=True,
                      pointer=(x + width - PAGE_MARGIN - AUDIT_INITIATOR_FROM_RIGHT,
                               first_row + 4 * ROW_HEIGHT + ROW_HEIGHT // 2))
        # Its filter window, with the list of the events that the journal shows; closed by the window
        # manager's close request.
        self.click_filter_button()
        audit_filter = self.wait_for_window("Фильтр журнала аудита")
        self.shot("journal_audit_filter", changed=True)
        self.click_in_window(audit_filter, *AUDIT_FILTER_EVENTS)
        self.shot("journal_audit_filter_events", changed=True)
        self.close_by_request(audit_filter)
        # Escape closes it too.
        audit_filter = self.open_window("Фильтр журнала аудита", self.click_filter_button)
        self.close_by_escape(audit_filter)
        self.assertIsNone(self.console.process.poll(), "the console runs on")

    def click_filter_button(self):
        """The filter button right of a journal's search field."""
        left, top = self.page_origin()
        self.click_at(left + SEARCH_WIDTH + SPACING + INPUT_HEIGHT // 2,
                      top + HEADING_HEIGHT + PAGE_MARGIN + INPUT_HEIGHT // 2)

    def close_by_cancel(self, window):
        """The connection filter window's "Отменить", from its bottom right corner."""
        self.click_in_window(window, *CONNECTION_FILTER_CANCEL, from_bottom_right=True)
        wait_for(lambda: not self.window_shown(window), 30, what="the window closed by its button")
