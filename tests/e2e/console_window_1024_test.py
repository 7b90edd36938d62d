"""The console's walks through its pages and windows again on a screen of 1024 x 768, the smallest that its
expert console is laid out for: every page, panel and window that the walks picture at 1280 x 800 is pictured
here too (console_<walk>_1024x768_NN_<step>.png). Apart from the demo's walk-through, which shows the console
at one size."""

import console_window_test as walks


class ConsoleWindowAt1024(walks.ConsoleWindow):
    screen_width, screen_height = 1024, 768


class JournalsWalkAt1024(walks.JournalsWalk):
    screen_width, screen_height = 1024, 768


class WindowSizesAt1024(walks.WindowSizes):
    screen_width, screen_height = 1024, 768


class ModalWindowsAt1024(walks.ModalWindows):
    screen_width, screen_height = 1024, 768
    test_the_filter_wizard_draws_takes_input_and_closes_under_each_window_manager = None
    test_each_signal_of_the_session_ends_the_console_while_the_wizard_is_open = None
