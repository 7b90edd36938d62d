"""Turns between local users on the real RequestBroker: the places of connections that have not logged in yet, the
logins of one account, the texts of logins and what the server's log says of them. Attackers are other uids, each
holding what it may; the consoles of other uids, logged in as accounts of roles 1, 2 and 4, still get theirs."""

import threading
import time
import unittest

from sandbox_lib import (ADMINISTRATOR, AUDITOR, SIGNALS, USER, DaemonTestCase, add_user, consoles_type_and_log_in,
                         hold_logged_in_connections, hold_silent_connections, log_in_once_a_second, logged_in,
                         long_login_text, loop_logins, make_signals_folder, percentile, run_as, send_long_logins,
                         start_server, wait_for_signals, without_quarantine)
from wire_client import WireClient, request_frame

LOCKED = "Attempt login is locked to 3 minutes"
# The accounts that the consoles log in as: one of each role.
ACCOUNTS = ("admin", "user", "audit")
# The local users of the consoles that wait for a place, and of the one that logs in once a second.
CONSOLE_UIDS = range(1000, 1010)
# How long each of those consoles waits after it has connected before it sends its login: a person typing.
TYPING = [25 * i / 9 for i in range(10)]
# A client's wait for an answer.
CLIENT_WAIT = 35


class Turns(DaemonTestCase):
    def setUp(self):
        super().setUp()
        for login, role in zip(ACCOUNTS, (ADMINISTRATOR, USER, AUDITOR)):
            add_user(login, "pw-" + login, role)
        make_signals_folder()
        self.background, self.stops = [], []
        self.addCleanup(self.end_background)
        self.server = start_server()
        self.daemons.append(self.server)

    def in_background(self, uid, function):
        """Runs function() as user uid (root: as root) in a process of its own, which the test ends through the
        file that stop_file() names."""
        thread = threading.Thread(target=run_as, args=(uid, uid, function))
        thread.start()
        self.background.append(thread)

    def stop_file(self, name):
        """A file whose existence tells processes in the background to end; it is made when the test ends."""
        self.stops.append(SIGNALS + "stop-" + name)
        return self.stops[-1]

    def end_background(self):
        for stop in self.stops:
            open(stop, "w").close()
        for thread in self.background:
            thread.join()

    def expect_consoles_to_log_in(self, beside, at_least):
        """Ten consoles of other users at once, each typing its login for up to 25 s."""
        logged = sum(took is not None for took in consoles_type_and_log_in(CONSOLE_UIDS, ACCOUNTS, TYPING))
        print(f"Consoles that typed their login beside {beside}: {logged} of 10")
        self.assertGreaterEqual(logged, at_least)

    def hold_silent(self, uids, places):
        stop, holding = self.stop_file("silent"), SIGNALS + "silent-"
        self.in_background(0, lambda: hold_silent_connections(uids, places, stop, holding))
        wait_for_signals(holding, uids, 60, holding)

    def test_consoles_get_places_beside_125_users_each_reopening_a_silent_connection(self):
        self.hold_silent(range(20000, 20125), 1)
        self.expect_consoles_to_log_in("125 users' silent connections", 9)

    def test_consoles_get_places_beside_7_users_logged_in_everywhere_and_one_reopening_a_silent_connection(self):
        stop, holding = self.stop_file("logged-in"), SIGNALS + "logged-in-"
        holders = range(21000, 21007)
        for uid in holders:
            self.in_background(uid, lambda: hold_logged_in_connections("user", 16, stop, holding))
        wait_for_signals(holding, holders, 120, holding)
        self.hold_silent([21100], 1)
        self.expect_consoles_to_log_in("112 logged-in connections and a silent one", 9)

    def test_consoles_get_places_beside_45_users_each_reopening_4_silent_connections(self):
        self.hold_silent(range(22000, 22045), 4)
        self.expect_consoles_to_log_in("45 users' 4 silent connections each", 10)

    def test_logins_of_an_account_looped_by_10_users_leave_other_users_theirs(self):
        """10 users log in as the role-2 account over and over; 3 others log in once a second, one as that
        account, one as an administrator and one as an auditor."""
        stop, started = self.stop_file("loops"), SIGNALS + "looping-"
        loopers = range(23000, 23010)
        for uid in loopers:
            self.in_background(uid, lambda: loop_logins("user", stop, started))
        wait_for_signals(started, loopers, 120, started)
        errors = {}

        def log_in(uid, login):
            errors[login] = [error for error, _ in run_as(uid, uid, lambda: log_in_once_a_second(login, 20))]

        users = [threading.Thread(target=log_in, args=item) for item in zip(CONSOLE_UIDS, ACCOUNTS)]
        for user in users:
            user.start()
        for user in users:
            user.join()
        for login in ACCOUNTS:
            with self.subTest(login):
                print(f"Logins of {login} once a second beside 10 users looping logins of user: "
                      f"{errors[login].count(None)} of 20 ({sorted(set(map(str, errors[login])))})")
                self.assertGreaterEqual(errors[login].count(None), 18)
                self.assertNotIn(LOCKED, errors[login])

    def test_login_texts_of_64_kb_from_30_users_hold_no_other_request(self):
        self.server.stop()
        self.daemons.remove(self.server)
        self.server = start_server(env=without_quarantine())
        self.daemons.append(self.server)
        stop, started = self.stop_file("long-logins"), SIGNALS + "long-logins-"
        senders = range(24000, 24030)
        for index, uid in enumerate(senders):
            frame = request_frame("login", "", long_login_text(ACCOUNTS[index % len(ACCOUNTS)], "wrong"))
            self.in_background(uid, lambda frame=frame: send_long_logins(4, frame, stop, started))
        wait_for_signals(started, senders, 60, started)
        round_trips = []
        consoles = [logged_in(login, CLIENT_WAIT) for login in ACCOUNTS]
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            for console in consoles:
                sent = time.monotonic()
                self.assertTrue(console.request("userinfo")["success"])
                round_trips.append(time.monotonic() - sent)
        for console in consoles:
            console.close()
        print(f"{len(round_trips)} requests beside 64-KB login texts of 30 users: p50 "
              f"{percentile(round_trips, 0.5) * 1000:.1f} ms, p99 {percentile(round_trips, 0.99) * 1000:.1f} ms, max "
              f"{max(round_trips) * 1000:.1f} ms")
        # Each text once held the loop for milliseconds: half the requests waited tens of them.
        self.assertLess(percentile(round_trips, 0.5), 0.030)
        self.assertLess(percentile(round_trips, 0.99), 0.100)

    def test_logins_and_requests_of_every_role_log_no_internal_error(self):
        def log_in_and_ask(login):
            """Requests on both kinds of threads, as far as the login's role allows them."""
            requests = [("settings", "get_net_mode"), ("settings", "main_get")]
            if login != "user":
                requests += [("journal", "count"), ("applications", "list")]
            with WireClient(timeout=CLIENT_WAIT) as client:
                assert client.login(login, "pw-" + login)["success"]
                for page, action in requests:
                    answer = client.request(page, action)
                    assert answer["success"], (page, action, answer)
            return True

        for index, login in enumerate(ACCOUNTS):
            self.assertTrue(run_as(25000 + index, 25000 + index, lambda: log_in_and_ask(login)))
        self.assertNotIn("Internal error", self.server.log())


if __name__ == "__main__":
    unittest.main()
