"""The request path of the real RequestBroker against local users who try to hold it, with an account or
without: a burst of logins, requests whose sender lost the right to them or closed its connection, one user
asking for more than its share, pages whose answers are megabytes, silent connections of many users. Root's
console and the others' are served meanwhile, and every request is answered within 30 s of its arrival."""

import os
import threading
import time
import unittest

from sandbox_lib import (ADMINISTRATOR, AUDITOR, NOBODY, SIGNALS, USER, DaemonTestCase, add_user, ask_over_and_over,
                         connected, execute, fill_audit_journal, fill_rules, fill_traffic_journal, has_answer,
                         hold_silent_connections, logged_in, logins_after_guesses, make_signals_folder,
                         netstat_calls, percentile, processes_with, query, run_as, slow_netstat, start_server,
                         wait_for, wait_for_signals)
from wire_client import WireClient, request_frame

DENIED = "Permission denied"
LOCKED = "Attempt login is locked to 3 minutes"
BUSY = "Server busy, try again in a few seconds."
SELF_TEST_MARKER = "/opt/ve_zorid/db/start_selftest.lock"
EVENT_SELF_TEST_STARTED = 48
# What a client waits for an answer, and what the server keeps for itself of it.
CLIENT_WAIT, ANSWER_DUE = 35, 30
# The threads on which the server works out the requests that take long, all of which root may hold.
LONG_REQUEST_THREADS = 8
# The threads on which the server checks the logins of users other than root.
LOGIN_THREADS = 3
# The connections one local user may hold.
PLACES_PER_USER = 16
# The local accounts of the attackers and of the desktop user with a product account.
ATTACKER_UIDS = range(NOBODY - 8, NOBODY)
DESKTOP_UID = 1000
# Local users that guess at logins, each sending a few at once.
GUESSING_UIDS = range(3000, 3016)
GUESSES_AT_ONCE = 3
# How long another client's round trips are measured beside the heavy clients (and for half as long without them),
# and how many times the round trips without them a loop held by one client's work makes them (at load 44 they
# are 4 times as long beside those clients, a hold of the loop as in an earlier server made them seconds).
BESIDE_SECONDS = 10
HELD = 10


def round_trips_of_userinfo(client, login, seconds):
    """The round trips of the client's "userinfo" over and over for `seconds`."""
    round_trips = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        sent = time.monotonic()
        assert client.request("userinfo")["login"] == login
        round_trips.append(time.monotonic() - sent)
    return round_trips


class RequestPath(DaemonTestCase):
    def setUp(self):
        super().setUp()
        self.ids = {login: add_user(login, "pw-" + login, role) for login, role in (
            ("admin", ADMINISTRATOR), ("boss", ADMINISTRATOR), ("user", USER), ("audit", AUDITOR),
            ("audit-out", AUDITOR), ("audit-down", AUDITOR), ("audit-gone", AUDITOR))}
        self.addCleanup(slow_netstat, None)
        make_signals_folder()

    def start_server(self):
        self.server = start_server()
        self.daemons.append(self.server)

    def console(self, login, timeout=CLIENT_WAIT):
        client = WireClient(timeout=timeout)
        self.addCleanup(client.close)
        self.assertTrue(client.login(login, "pw-" + login)["success"])
        return client

    def test_a_burst_of_pipelined_logins_holds_no_other_client(self):
        """A role-2 account sends a hundred logins in one write: root's console is served meanwhile and every
        login is answered."""
        self.start_server()
        root = self.console("admin")
        burst = 100

        def logins():
            with WireClient(timeout=300) as client:
                client.send_raw(request_frame("login", "", {"user": "user", "pwd": "pw-user"}) * burst)
                return [client.read_answer() for _ in range(burst)]

        answers = []
        sender = threading.Thread(target=lambda: answers.extend(run_as(DESKTOP_UID, DESKTOP_UID, logins)))
        sender.start()
        round_trips = []
        while sender.is_alive():
            sent = time.monotonic()
            self.assertEqual(root.request("userinfo")["login"], "admin")
            round_trips.append(time.monotonic() - sent)
        sender.join()
        print(f"{len(round_trips)} requests of root during {burst} logins: p50 "
              f"{percentile(round_trips, 0.5) * 1000:.1f} ms, p99 {percentile(round_trips, 0.99) * 1000:.1f} ms, max "
              f"{max(round_trips) * 1000:.1f} ms; logins: {sum(a['success'] for a in answers)} accepted")
        self.assertEqual(len(answers), burst, "every login is answered")
        for answer in answers:
            self.assertTrue(answer["success"] or answer["error"] == LOCKED, answer)
        self.assertLess(percentile(round_trips, 0.99), 0.100)

    def test_a_queued_request_is_judged_again_when_it_starts(self):
        """Requests that wait for a thread while their user is logged out, demoted or deleted get the answer that
        they would get now, and nothing of them runs: no rows, no self-test."""
        self.start_server()
        admin = self.console("admin")
        slow_netstat(8)
        called = netstat_calls()
        holders = [self.console("admin") for _ in range(LONG_REQUEST_THREADS)]
        for holder in holders:
            holder.send_raw(request_frame("applications", "list", {}, holder.session))
        wait_for(lambda: netstat_calls() >= called + LONG_REQUEST_THREADS, 20, what="every thread busy")

        queued = {}
        for login, page, action in (("audit-out", "journal_audit", "list"), ("audit-down", "journal_audit", "list"),
                                    ("audit-gone", "journal_audit", "list"), ("boss", "global_settings", "selftest")):
            client = self.console(login)
            client.send_raw(request_frame(page, action, {"limit": 5}, client.session))
            queued[login] = client
        with WireClient(timeout=CLIENT_WAIT) as other:
            self.assertTrue(other.login("audit-out", "pw-audit-out")["success"])
            self.assertEqual(other.request("logout"), {"success": True})
        self.assertTrue(admin.request("users", "edit", {"id": self.ids["audit-down"], "role": USER})["success"])
        self.assertTrue(admin.request("users", "del", {"id": self.ids["audit-gone"]})["success"])
        self.assertTrue(admin.request("users", "edit", {"id": self.ids["boss"], "role": USER})["success"])
        for login, client in queued.items():
            self.assertFalse(has_answer(client), login)

        for holder in holders:
            self.assertTrue(holder.read_answer()["success"])
        for login, client in queued.items():
            with self.subTest(login):
                self.assertEqual(client.read_answer(), {"success": False, "error": DENIED})
        self.assertFalse(os.path.exists(SELF_TEST_MARKER), "the demoted administrator's self-test never ran")
        self.assertEqual(query("SELECT count(*) FROM audit WHERE action = ?", (EVENT_SELF_TEST_STARTED,))[0][0], 0)

    def test_the_requests_of_closed_connections_are_dropped_and_their_processes_ended(self):
        """An auditor asks for the applications and closes the connection, sixty times one after the other: no
        request of a closed connection goes on, and an administrator's request is answered at once."""
        self.start_server()
        admin = self.console("admin")
        slow_netstat(20)

        def ask_and_close(times):
            for _ in range(times):
                with WireClient(timeout=CLIENT_WAIT) as client:
                    assert client.login("audit", "pw-audit")["success"]
                    client.send_raw(request_frame("applications", "list", {}, client.session))
            return times

        run_as(DESKTOP_UID, DESKTOP_UID, lambda: ask_and_close(60))
        sent = time.monotonic()
        answer = admin.request("journal", "count")
        took = time.monotonic() - sent
        print(f"After 60 closed requests an administrator's count took {took * 1000:.0f} ms")
        self.assertTrue(answer["success"], answer)
        self.assertLess(took, 5)
        wait_for(lambda: not processes_with("netstat"), 10, what="no netstat left")

    def test_one_user_on_every_connection_it_may_hold_gets_its_share_and_root_is_answered_in_time(self):
        """An auditor reads a journal of a million rows in a loop on sixteen connections: root's read of one row
        waits for the auditor's share of the reads only, well within 30 s of its arrival."""
        fill_audit_journal(1_000_000)
        execute("UPDATE settings SET value = '0' WHERE name = 'size_journal_aud'")  # kept whole by the cleaner
        self.start_server()
        admin = self.console("admin")
        stop, started = SIGNALS + "stop-readers", SIGNALS + "reading-"

        def read_in_a_loop(reader):
            with logged_in("audit", 120) as client:
                open(f"{started}{reader}", "w").close()
                reads = 0
                while not os.path.exists(stop):
                    client.request("journal_audit", "list", {"dir": 2})
                    reads += 1
                return reads

        readers = [threading.Thread(target=run_as, args=(DESKTOP_UID, DESKTOP_UID, lambda i=i: read_in_a_loop(i)))
                   for i in range(PLACES_PER_USER)]
        for reader in readers:
            reader.start()
        try:
            wait_for_signals(started, range(len(readers)), 60, "the readers logged in")
            times = []
            for _ in range(3):
                sent = time.monotonic()
                answer = admin.request("journal_audit", "list", {"limit": 1})
                times.append(time.monotonic() - sent)
                self.assertTrue(answer["success"], answer)
            print("Root's one-row reads beside the auditor's: " + ", ".join(f"{t:.1f} s" for t in times))
            # Behind the auditor's share (two reads at most), not behind all its reads: a third of the due time.
            self.assertLess(max(times), ANSWER_DUE / 3)
        finally:
            open(stop, "w").close()
            for reader in readers:
                reader.join()

    def test_a_request_is_answered_within_30_s_of_its_arrival(self):
        """netstat answers only after 40 s: the list is answered before the client gives up, and netstat is ended."""
        self.start_server()
        auditor = self.console("audit", timeout=60)
        slow_netstat(40)
        sent = time.monotonic()
        answer = auditor.request("applications", "list")
        took = time.monotonic() - sent
        print(f"A list of applications with a netstat of 40 s answered in {took:.1f} s")
        self.assertIn("success", answer)
        self.assertLess(took, ANSWER_DUE)
        wait_for(lambda: not processes_with("netstat"), 10, what="no netstat left")

    def test_long_lists_and_requests_of_megabytes_hold_no_other_client(self):
        """Lists of 1,000 rules with their books (1 MB), of the traffic journal's 10,000 groups (3 MB), a request
        of 4 MB and 20,000 requests sent at once, each over and over: another client's answers come about as
        quickly as they came without them a moment before, however busy the machine (bench/run has the figures),
        and every one of those clients is answered meanwhile."""
        fill_rules(1000)
        fill_traffic_journal(20_000)
        self.start_server()
        other = self.console("audit")
        alone = round_trips_of_userinfo(other, "audit", BESIDE_SECONDS / 2)
        stop, started = SIGNALS + "stop-askers", SIGNALS + "asking-"
        megabytes = ("{" + ", ".join(f'"k{i}": {i}' for i in range(400_000)) + "}").encode()

        # Each in a process of its own, so that the measured client never waits for their interpreter.
        def ask_in_a_loop(asker, page, action, data, together=1):
            with WireClient(timeout=120) as client:
                assert client.login("admin", "pw-admin")["success"]
                frames = request_frame(page, action, data, client.session) * together
                open(f"{started}{asker}", "w").close()
                rounds = 0
                while not os.path.exists(stop):
                    client.send_raw(frames)
                    for _ in range(together):
                        assert client.read_answer()["success"]
                    rounds += 1
                return rounds

        asked = [("rules", "list", b"{}"), ("rules", "list", b"{}"), ("journal", "list", b"{}"),
                 ("settings", "get_net_mode", megabytes), ("userinfo", "", b"{}", 20_000)]
        rounds = [None] * len(asked)

        def asker(i):
            rounds[i] = run_as(0, 0, lambda: ask_in_a_loop(i, *asked[i]))

        askers = [threading.Thread(target=asker, args=(i,)) for i in range(len(asked))]
        for thread in askers:
            thread.start()
        try:
            wait_for_signals(started, range(len(asked)), 60, "every asker logged in")
            beside = round_trips_of_userinfo(other, "audit", BESIDE_SECONDS)
        finally:
            open(stop, "w").close()
            for thread in askers:
                thread.join()
        print(f"{len(beside)} requests beside the lists: p99 {percentile(beside, 0.99) * 1000:.1f} ms, max "
              f"{max(beside) * 1000:.1f} ms; alone just before: p99 {percentile(alone, 0.99) * 1000:.1f} ms, max "
              f"{max(alone) * 1000:.1f} ms; rounds of the askers: {rounds}")
        self.assertTrue(all(rounds), f"every asker is served meanwhile: {rounds}")
        # A loop held by one client's work stalls every other answer for as long as that work takes: many times
        # a round trip, where turns between the connections only queue a few answers of a millisecond each. On a
        # quiet machine that is more than 100 ms; on a busy one, more than the round trips alone stretch to.
        self.assertLess(percentile(beside, 0.99), max(0.100, HELD * percentile(alone, 0.99)))
        # The requests sent together once held the loop for seconds at a time, too seldom to show in the p99.
        self.assertLess(max(beside), max(2, HELD * max(alone)))

    def test_users_keeping_silent_connections_leave_a_place_for_a_user_with_an_account(self):
        """Eight local users without an account keep every connection they may hold open before a login, and
        open them again as soon as the server closes them: a desktop user with an account logs in every time."""
        self.start_server()
        started, stop = SIGNALS + "holding-", SIGNALS + "stop-holders"

        holders = [threading.Thread(target=run_as, args=(uid, uid, lambda uid=uid: hold_silent_connections(
            [uid], PLACES_PER_USER, stop, started))) for uid in ATTACKER_UIDS]
        for holder in holders:
            holder.start()
        try:
            wait_for_signals(started, ATTACKER_UIDS, 30, "every attacker holding its connections")

            def log_in():
                try:
                    with connected(10) as client:
                        return client.login("user", "pw-user")["success"] and client.request("userinfo")["success"]
                except (ConnectionError, OSError):
                    return False

            logged_in = [run_as(DESKTOP_UID, DESKTOP_UID, log_in) for _ in range(10)]
            print(f"Logins of the desktop user beside the attackers: {sum(logged_in)} of 10")
            self.assertEqual(logged_in, [True] * 10)
        finally:
            open(stop, "w").close()
            for holder in holders:
                holder.join()

    def test_logins_are_checked_in_turns_between_local_users(self):
        """Sixteen local users each send three wrong logins at once; then an auditor and a role-2 user log in, each
        as a local user of its own. Each of their logins is checked after one check of each other local user at
        most, not after all forty-eight."""
        self.start_server()
        users = (("audit", DESKTOP_UID), ("user", DESKTOP_UID + 1))
        results = logins_after_guesses(GUESSING_UIDS, GUESSES_AT_ONCE, users)
        for (login, _), (answer, took, checked) in zip(users, results):
            with self.subTest(login):
                print(f"The login of {login} after {took:.1f} s, {checked} of "
                      f"{len(GUESSING_UIDS) * GUESSES_AT_ONCE} wrong logins checked meanwhile before it")
                self.assertTrue(answer["success"], answer)
                # One of each other local user waiting, and those checked beside it and when it came.
                self.assertLessEqual(checked, len(GUESSING_UIDS) + 3 * LOGIN_THREADS)

    def test_accounts_on_many_local_users_leave_a_long_request_thread_to_another_account(self):
        """Two auditors and an administrator, each logged in as two local users, ask for the applications over and
        over while netstat answers only after 60 s: another auditor's one-row reads of the audit journal, as a local
        user of its own, are all answered while every netstat that they started still runs."""
        floods = {"flood-1": AUDITOR, "flood-2": AUDITOR, "flood-3": ADMINISTRATOR}
        for login, role in floods.items():
            add_user(login, "pw-" + login, role)
        self.start_server()
        slow_netstat(60)
        stop, started = SIGNALS + "stop-floods", SIGNALS + "flooding-"
        uids = {uid: login for i, login in enumerate(floods) for uid in (3000 + 2 * i, 3001 + 2 * i)}
        flooders = [threading.Thread(target=run_as, args=(uid, uid, lambda uid=uid: ask_over_and_over(
            uids[uid], 3, ("applications", "list", {}), stop, f"{started}{uid}-"))) for uid in uids]
        for flooder in flooders:
            flooder.start()
        try:
            wait_for_signals(started, (f"{uid}-{i}" for uid in uids for i in range(3)), 60, "every flood logged in")
            # Five or six threads, as the shares allow: what the others leave besides root's.
            wait_for(lambda: netstat_calls() >= LONG_REQUEST_THREADS - 3, 30, what="the floods' netstats")
            holding = set(processes_with("netstat"))

            def read_rows():
                with logged_in("audit", CLIENT_WAIT) as client:
                    times, answers = [], []
                    for _ in range(10):
                        sent = time.monotonic()
                        answers.append(client.request("journal_audit", "list", {"limit": 1}))
                        times.append(time.monotonic() - sent)
                    return times, answers

            times, answers = run_as(DESKTOP_UID, DESKTOP_UID, read_rows)
            still = set(processes_with("netstat"))
            print("Another auditor's one-row reads beside three accounts' floods: " +
                  ", ".join(f"{t * 1000:.0f} ms" for t in times))
            for answer in answers:
                self.assertTrue(answer["success"], answer)
            self.assertLessEqual(holding, still, "no netstat of the floods had to end first")
        finally:
            open(stop, "w").close()
            slow_netstat(None)
            for flooder in flooders:
                flooder.join()

    def test_another_account_of_a_local_user_keeps_its_places_beside_one_that_floods(self):
        """An auditor asks for the applications over and over on eight connections of a local user, netstat taking
        2 s: an administrator logged in as the same local user counts the traffic journal ten times, and is never
        told that the server is busy."""
        self.start_server()
        slow_netstat(2)
        stop, started = SIGNALS + "stop-flood", SIGNALS + "flooding-"
        flooder = threading.Thread(target=run_as, args=(DESKTOP_UID, DESKTOP_UID, lambda: ask_over_and_over(
            "audit", 8, ("applications", "list", {}), stop, started)))
        flooder.start()
        try:
            wait_for_signals(started, range(8), 60, "the flood logged in")

            def count():
                with logged_in("admin", CLIENT_WAIT) as client:
                    return [client.request("journal", "count") for _ in range(10)]

            answers = run_as(DESKTOP_UID, DESKTOP_UID, count)
            print(f"The administrator's counts beside the auditor's flood: {sum(a['success'] for a in answers)} of 10; "
                  f"busy: {sum(a.get('error') == BUSY for a in answers)}")
            for answer in answers:
                self.assertTrue(answer["success"], answer)
        finally:
            open(stop, "w").close()
            slow_netstat(None)
            flooder.join()


if __name__ == "__main__":
    unittest.main()
