"""What every walk of the console's windows (console_window_test.py) stands on, apart from the walks that the demo
shows: the display starts without a word of its own in a walk's report, a console that a failed step left
running gives way to the next, and each navigation click waits for what it did."""

import os
import signal
import tempfile
import threading

import console_window_test as walks
from sandbox_lib import wait_for


class WalkHelpers(walks.ConsoleWindow):
    walk = "console_helpers"
    test_a_person_walks_through_the_console = None
    test_an_administrator_keeps_accounts_settings_and_security_modes = None

    def test_the_display_and_its_window_manager_start_without_a_word(self):
        self.stop_helpers()
        with tempfile.TemporaryFile() as said:
            kept = os.dup(1), os.dup(2)
            for stream in (1, 2):
                os.dup2(said.fileno(), stream)
            try:
                self.start_display()
            finally:
                for stream, original in zip((1, 2), kept):
                    os.dup2(original, stream)
                    os.close(original)
            said.seek(0)
            self.assertEqual(said.read().decode(errors="replace"), "")

    def test_a_console_left_running_gives_way_to_the_next(self):
        self.start_console()
        left = self.console
        self.start_console()
        self.assertIsNotNone(left.process.poll(), "the console left running has ended")
        self.log_in("admin", "pw-admin")

    def test_each_navigation_click_reaches_its_entry_on_a_console_that_takes_it_late(self):
        self.start_console()
        self.log_in("admin", "pw-admin")
        self.shot("simple_console")
        self.then_wait_for("Shown: expert", lambda: self.click_colour(walks.LINK_BLUE))
        self.maximised()
        # As on a busy machine, the console takes nothing for a while from the first click on: it would then
        # take both clicks by the rows of before "Сетевые фильтры" opens, the second on "Справочники".
        self.console.process.send_signal(signal.SIGSTOP)
        late = threading.Timer(3, self.console.process.send_signal, (signal.SIGCONT,))
        late.start()
        try:
            self.click_navigation(1)
            self.click_navigation(3)
        finally:
            late.join()
        wait_for(lambda: self.navigation_drawn()[1] == 3, 30, what="the private network's filters shown")
        self.shot("filters_private", changed=True)
