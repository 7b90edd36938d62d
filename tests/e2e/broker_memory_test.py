"""The real RequestBroker's memory while local users send it requests of the largest size it takes, or leave its
largest answers unread: frames left unfinished on every connection that they may hold, whole requests of many
users at once, and lists asked for on every connection and never read. The server holds only a bounded share of
them at a time, its peak stays far below what they send or leave, what it took goes back to the system
afterwards, and the others are served meanwhile: root's console at once, another user's large requests in their
turn, another user's lists whole however slowly it reads them."""

import threading
import time

from memory_storms import (LARGEST_DATA, LIST, STORM_UIDS, UNREAD_RULES, add_accounts, as_users, frame_head,
                           hold_unfinished_frames, large_data, leave_answers_unread, read_slowly, reset_peak,
                           send_whole_requests, settled_rss)
from sandbox_lib import (AUDITOR, SIGNALS, DaemonTestCase, add_user, fill_rules, make_signals_folder, memory_kib,
                         percentile, query, run_as, start_server, wait_for_signals, without_quarantine)
from wire_client import WireClient, request_frame

# The server's peak while the storms run, and how close to its idle size it comes back within 30 s.
PEAK_LIMIT_KIB = 600 << 10
SETTLED_MARGIN_KIB = 100 << 10
# Users keeping frames unfinished, and the connections each keeps (all the places of users other than root but
# those of the desktop user's console); users sending whole requests, and how many.
UNFINISHED_USERS, UNFINISHED_PLACES = 8, 14
WHOLE_USERS, WHOLE_ROUNDS = 12, 5
# How long the storm of unfinished frames goes on once its users are logged in.
STORM_SECONDS = 25
# A desktop user with an account of its own, beside the storms: requests of 1 MiB, three sent in one write.
DESKTOP_UID, DESKTOP_DATA, DESKTOP_TOGETHER = 1000, 1 << 20, 3
# Users leaving lists unread, and the connections each keeps; an auditor of its own (as the desktop user) that
# reads its lists slowly meanwhile, and how many.
UNREAD_USERS, UNREAD_PLACES = 8, 14
READER, READER_LISTS = "reader", 3
# How long they go on once each connection has had an answer, unless the server passes its bound first: the
# server works lists out at several MB/s even on a busy machine, so one that held every connection's unread
# answers (up to 32 MiB each) would pass it within that.
UNREAD_SECONDS = 120
# What a client waits for an answer.
CLIENT_WAIT = 35


def stop_storm(stop, holders):
    """Tells the storm's users to stop, and waits for them."""
    open(stop, "w").close()
    for holder in holders:
        holder.join()


class BrokerMemory(DaemonTestCase):
    def setUp(self):
        super().setUp()
        add_accounts()
        make_signals_folder()
        self.server = start_server(env=without_quarantine())
        self.daemons.append(self.server)
        self.pid = self.server.process.pid
        self.root = WireClient(timeout=CLIENT_WAIT)
        self.addCleanup(self.root.close)
        self.assertTrue(self.root.login("admin", "pw-admin")["success"])

    def round_trips_until(self, done):
        """Root's "userinfo", one after the other, until done() is true: the round trips in seconds."""
        times = []
        while not done():
            sent = time.monotonic()
            self.assertEqual(self.root.request("userinfo")["login"], "admin")
            times.append(time.monotonic() - sent)
        return times

    def sizes_since(self, idle):
        """The server's peak since the storm began, and its resident size once back near `idle` (or 30 s on)."""
        return memory_kib(self.pid, "VmHWM"), settled_rss(self.pid, idle)

    def report(self, what, idle, peak, settled, times):
        print(f"{what}: RSS idle {idle // 1024} MiB, peak {peak // 1024} MiB, {settled // 1024} MiB once settled; "
              f"root's userinfo p99 {percentile(times, 0.99) * 1000:.1f} ms, max {max(times) * 1000:.1f} ms "
              f"({len(times)} requests)", flush=True)

    def test_unfinished_frames_of_many_users_hold_a_bounded_share(self):
        """8 users keep a frame of 16 MiB unfinished (all but its last byte) on 14 logged-in connections each, anew
        as the server closes them: the server's peak stays under 600 MB, root is answered at once and another
        user's requests of 1 MiB, three in one write, are answered in their turn."""
        idle = memory_kib(self.pid, "VmRSS")
        reset_peak(self.pid)
        stop, ready = SIGNALS + "stop-unfinished", SIGNALS + "unfinished-"
        data = large_data(shape="text")
        uids = STORM_UIDS[:UNFINISHED_USERS]
        holders, _ = as_users(uids, lambda uid: hold_unfinished_frames(uid, UNFINISHED_PLACES, data, stop, ready))
        desktop = []
        try:
            wait_for_signals(ready, uids, 180, "the storm's logins")

            def desktop_requests():
                small = large_data(DESKTOP_DATA)
                with WireClient(timeout=CLIENT_WAIT * DESKTOP_TOGETHER) as client:
                    assert client.login("user", "pw-user")["success"]
                    sent = time.monotonic()
                    client.send_raw((frame_head(client.session, len(small)) + small) * DESKTOP_TOGETHER)
                    return [(client.read_answer(), time.monotonic() - sent) for _ in range(DESKTOP_TOGETHER)]

            asker = threading.Thread(target=lambda: desktop.extend(run_as(DESKTOP_UID, DESKTOP_UID, desktop_requests)))
            asker.start()
            # Two rounds of the storm at least: the server closes an unfinished frame's connection 10 s after its
            # first byte, and the user sends it again on a new one.
            storm_ends = time.monotonic() + STORM_SECONDS
            times = self.round_trips_until(lambda: time.monotonic() > storm_ends and not asker.is_alive())
            asker.join()
        finally:
            stop_storm(stop, holders)
        peak, settled = self.sizes_since(idle)
        self.report(f"{len(uids)} users x {UNFINISHED_PLACES} unfinished frames of {LARGEST_DATA >> 20} MiB", idle,
                    peak, settled, times)
        print("another user's requests of 1 MiB answered after " +
              ", ".join(f"{took:.1f} s" for _, took in desktop), flush=True)
        self.assertEqual([answer for answer, _ in desktop], [{"success": True, "net_mode": 0}] * DESKTOP_TOGETHER)
        self.assertLess(max(took for _, took in desktop), CLIENT_WAIT)
        self.assertLess(percentile(times, 0.99), 0.100)
        self.assertLess(peak, PEAK_LIMIT_KIB)
        self.assertLess(settled, idle + SETTLED_MARGIN_KIB)

    def test_whole_requests_of_many_users_at_once_hold_a_bounded_share(self):
        """12 users send a request of 16 MiB (a million small members) at once, five times each: every one is
        answered, the server's peak stays under 600 MB and it comes back to within 100 MB of its idle size."""
        idle = memory_kib(self.pid, "VmRSS")
        reset_peak(self.pid)
        ready, go = SIGNALS + "whole-", SIGNALS + "go-whole"
        data = large_data()
        uids = STORM_UIDS[:WHOLE_USERS]
        senders, results = as_users(uids, lambda uid: send_whole_requests(uid, WHOLE_ROUNDS, data, ready, go))
        try:
            wait_for_signals(ready, uids, 120, "the senders' logins")
        finally:
            open(go, "w").close()
        times = self.round_trips_until(lambda: not any(sender.is_alive() for sender in senders))
        for sender in senders:
            sender.join()
        peak, settled = self.sizes_since(idle)
        self.report(f"{len(uids)} users x {WHOLE_ROUNDS} whole requests of {LARGEST_DATA >> 20} MiB", idle, peak,
                    settled, times)
        self.assertEqual(sorted(uid for uid, _ in results), list(uids))
        for uid, answers in results:
            self.assertEqual(answers, [True] * WHOLE_ROUNDS, uid)
        self.assertLess(percentile(times, 0.99), 0.100)
        self.assertLess(peak, PEAK_LIMIT_KIB)
        self.assertLess(settled, idle + SETTLED_MARGIN_KIB)

    def test_answers_left_unread_by_many_users_hold_a_bounded_share(self):
        """8 users ask for a list of 3,000 rules (3 MB) 20 times in one write, and again as far as the server
        reads, on 14 connections each and read nothing (a role-2 account, which may read no list, asks for the
        network mode 2,000 times), anew as the server closes them, for two minutes: the server's peak stays
        under 600 MB, root is answered at once, and another user's request is answered and its lists come whole
        however slowly it reads them."""
        fill_rules(UNREAD_RULES)
        rules = query("SELECT count(*) FROM rules")[0][0]
        add_user(READER, "pw-" + READER, AUDITOR)
        idle = memory_kib(self.pid, "VmRSS")
        reset_peak(self.pid)
        stop, ready = SIGNALS + "stop-unread", SIGNALS + "unread-"
        uids = STORM_UIDS[:UNREAD_USERS]
        holders, closed = as_users(uids, lambda uid: leave_answers_unread(uid, UNREAD_PLACES, stop, ready))
        reader = []
        try:
            wait_for_signals(ready, uids, 300, "the storm's answers")

            def read_lists():
                with WireClient(timeout=CLIENT_WAIT) as client:
                    assert client.login(READER, "pw-" + READER)["success"]
                    answers = [(client.request("settings", "get_net_mode"), 0)]
                    for _ in range(READER_LISTS):
                        client.send_raw(request_frame(*LIST, client.session))
                        answers.append(read_slowly(client))
                    return answers

            asker = threading.Thread(target=lambda: reader.extend(run_as(DESKTOP_UID, DESKTOP_UID, read_lists)))
            asker.start()
            # The lists are worked out a few at a time: the storm goes on until many have been.
            storm_ends = time.monotonic() + UNREAD_SECONDS
            times = self.round_trips_until(lambda: not asker.is_alive() and (
                time.monotonic() > storm_ends or memory_kib(self.pid, "VmHWM") > PEAK_LIMIT_KIB))
            asker.join()
        finally:
            stop_storm(stop, holders)
        peak, settled = self.sizes_since(idle)
        self.report(f"{len(uids)} users x {UNREAD_PLACES} connections leaving lists unread", idle, peak, settled,
                    times)
        print(f"another user's lists of {reader[1][1]:,} bytes read slowly; the storm's connections closed for "
              f"others': {sum(count for _, count in closed)}", flush=True)
        self.assertEqual(reader[0][0], {"success": True, "net_mode": 0})
        for answer, _ in reader[1:]:
            self.assertTrue(answer["success"], answer)
            self.assertEqual(len(answer["rules"]), rules)
        self.assertLess(percentile(times, 0.99), 0.100)
        self.assertLess(peak, PEAK_LIMIT_KIB)
        self.assertLess(settled, idle + SETTLED_MARGIN_KIB)


if __name__ == "__main__":
    import unittest
    unittest.main()
