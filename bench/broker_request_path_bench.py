#!/usr/bin/env python3
"""The real RequestBroker inside tests/sandbox/run while local users try to hold its request path: what another
user waits for beside each attack, set beside the same wait without it, measured in the same run:

  - root's "userinfo" (p99, broker_socket_bench) while a role-2 account sends 100 logins in one write;
  - another client's "userinfo" (p99) while two clients list 1,000 rules and one the traffic journal's 10,000
    groups (2.9 MB), one sends a request of 4 MB and one 20,000 requests at once, each over and over;
  - an administrator's "journal" "count" right after an auditor asked for the applications and closed the
    connection 60 times, netstat answering only after 20 s;
  - root's one-row "journal_audit" "list" while an auditor reads a million audit rows, sorted, on 16 connections;
  - a desktop user's logins while 8 users without an account keep every connection that they may open;
  - an auditor's and a role-2 user's logins, each as a local user of its own, right after 39 local users each
    sent 3 wrong logins at once;
  - another auditor's one-row read, and its searched read of the million audit rows, while two auditors and an
    administrator, each logged in as two local users, read the audit journal searched, or ask for the
    applications (netstat answering after 25 s), over and over on 3 connections each;
  - an administrator's counts of the traffic journal, and its lists of the accounts, while an auditor logged in
    as the same local user asks for the applications (netstat: 2 s), or lists 1,000 rules, over and over on 8
    connections;
  - the server's peak and its resident size 30 s later while 8 users keep a frame of 16 MiB unfinished on 14
    connections each, while 12 users send 5 requests of 16 MiB each at once, and while 8 users ask for the list
    of 1,000 rules 20 times in each write, over and over, on 14 connections each and read nothing, beside its
    idle size, with root's "userinfo" (p99) meanwhile beside it alone;
  - root's "userinfo" (p99) and logins while the journal cleaner trims a million audit rows at the start.
  - ten consoles of other users logging in at once, each typing its login for up to 10 s, while 125 users each
    re-open a silent connection as soon as it is closed, and while 7 users are logged in on 16 connections each
    and one more re-opens a silent connection;
  - a login once a second as the role-2 account while 10 users log in as it over and over;
  - root's "userinfo" (p99) while 30 users write 64-KB login texts on 4 connections each.

Use a build without the sanitizers for figures worth quoting (bench/run does all of this):

    scripts/build --release
    tests/sandbox/run --build build-release -- python3 bench/broker_request_path_bench.py [SECONDS]

Prints one line per figure: "row TITLE|FIGURE|REFERENCE|figure seconds|reference seconds".
"""

import os
import re
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from sandbox_lib import (ADMINISTRATOR, AUDITOR, NOBODY, SIGNALS, USER, add_user, ask_over_and_over,  # noqa: E402
                         connect_as, connected, consoles_type_and_log_in, execute, fill_audit_journal, fill_rules,
                         fill_traffic_journal, hold_logged_in_connections, hold_silent_connections, log_in_once_a_second,
                         logged_in, logins_after_guesses, long_login_text, loop_logins, make_signals_folder,
                         memory_kib, processes_with, query, require_sandbox, run_as, send_long_logins, slow_netstat,
                         start_server, wait_for, wait_for_signals)
from memory_storms import (STORM_UIDS, as_users, hold_unfinished_frames, large_data,  # noqa: E402
                           leave_answers_unread, reset_peak, send_whole_requests, settled_rss)
from wire_client import WireClient, request_frame, socket_path  # noqa: E402

DESKTOP_UID = 1000
ATTACKER_UIDS = range(NOBODY - 8, NOBODY)
# Local users that guess at logins, each sending a few at once; with the two that log in meanwhile, they take
# every place of the users but root.
GUESSING_UIDS = range(3000, 3039)
GUESSES_AT_ONCE = 3
# The local users whose logins follow the guesses: their audit rows of the minute are not yet bounded.
GUESSED_UID = 1010
# Accounts that flood the threads of the requests that take long, each logged in as two local users.
FLOODS = {"flood-1": AUDITOR, "flood-2": AUDITOR, "flood-3": ADMINISTRATOR}
FLOODING_UIDS = {3100 + i: login for i, login in enumerate(login for login in FLOODS for _ in range(2))}
SEARCHED = {"search": "no such text"}
# The consoles of other users that log in beside the storms, each typing its login for a while after it connected.
CONSOLE_UIDS = range(1000, 1010)
TYPING = [10 * i / 9 for i in range(10)]
ACCOUNTS = ("admin", "user", "audit")
BUSY = "Server busy, try again in a few seconds."
CLIENT_LINE = re.compile(r"p50\s+(\d+) us\s+p90\s+\d+ us\s+p99\s+(\d+) us")


def userinfo(seconds):
    """Root's "userinfo" on one connection for `seconds`, by broker_socket_bench: p50 and p99 in seconds."""
    client = os.path.join(os.environ["PW_BUILD_DIR"], "bench", "broker_socket_bench")
    line = subprocess.run([client, socket_path(), "admin", "pw-admin", "1", str(seconds)], check=True,
                          capture_output=True, text=True).stdout
    found = CLIENT_LINE.search(line)
    return int(found[1]) / 1e6, int(found[2]) / 1e6


def timed(request):
    sent = time.monotonic()
    answer = request()
    return time.monotonic() - sent, answer


def ms(seconds):
    return f"{seconds * 1e3:.1f} ms" if seconds < 1 else f"{seconds:.2f} s"


def row(title, figure, reference, figure_seconds, reference_seconds):
    print(f"row {title}|{figure}|{reference}|{figure_seconds}|{reference_seconds}", flush=True)


def login_burst(seconds, alone):
    burst = 100

    def logins():
        with WireClient(timeout=300) as client:
            client.send_raw(request_frame("login", "", {"user": "user", "pwd": "pw-user"}) * burst)
            return sum(client.read_answer()["success"] for _ in range(burst))

    accepted = []
    sender = threading.Thread(target=lambda: accepted.append(run_as(DESKTOP_UID, DESKTOP_UID, logins)))
    sender.start()
    p50, p99 = userinfo(seconds)
    sender.join()
    row(f'root\'s "userinfo" during {burst} logins in one write of a role-2 account ({accepted[0]} accepted)',
        f"p99 {ms(p99)}, p50 {ms(p50)}", f"alone: p99 {ms(alone[1])}", p99, alone[1])


def heavy_pages(seconds, alone, everything):
    """Another client's "userinfo" beside lists of rules and of the traffic journal, over and over; with
    `everything`, also beside a request of 4 MB and 20,000 requests sent at once."""
    stop = threading.Event()
    answered = []
    megabytes = ("{" + ", ".join(f'"k{i}": {i}' for i in range(400_000)) + "}").encode()

    def ask_in_a_loop(page, action, data, together=1):
        with WireClient(timeout=120) as client:
            client.login("admin", "pw-admin")
            frames = request_frame(page, action, data, client.session) * together
            while not stop.is_set():
                client.send_raw(frames)
                for _ in range(together):
                    assert client.read_answer()["success"]
                answered.append(page)

    asked = [("rules", "list", b"{}"), ("rules", "list", b"{}"), ("journal", "list", b"{}")]
    if everything:
        asked += [("settings", "get_net_mode", megabytes), ("userinfo", "", b"{}", 20_000)]
    askers = [threading.Thread(target=ask_in_a_loop, args=args) for args in asked]
    for asker in askers:
        asker.start()
    p50, p99 = userinfo(seconds)
    stop.set()
    for asker in askers:
        asker.join()
    more = (f', a request of 4 MB ({answered.count("settings")}) and 20,000 requests sent at once '
            f'({answered.count("userinfo")})') if everything else ""
    row(f'"userinfo" beside loops of "rules" "list" (1,000 rules, 1 MB; 2 loops, {answered.count("rules")} lists) '
        f'and "journal" "list" (10,000 groups, 3 MB; {answered.count("journal")}){more}',
        f"p99 {ms(p99)}, p50 {ms(p50)}", f"alone: p99 {ms(alone[1])}", p99, alone[1])


def closed_requests(admin):
    alone = statistics.median(timed(lambda: admin.request("journal", "count"))[0] for _ in range(5))
    slow_netstat(20)

    def ask_and_close(times):
        for _ in range(times):
            with WireClient(timeout=35) as client:
                client.login("audit", "pw-audit")
                client.send_raw(request_frame("applications", "list", {}, client.session))
        return times

    run_as(DESKTOP_UID, DESKTOP_UID, lambda: ask_and_close(60))
    took, answer = timed(lambda: admin.request("journal", "count"))
    assert answer["success"], answer
    slow_netstat(None)
    ended, _ = timed(lambda: wait_for(lambda: not processes_with("netstat"), 60, interval=0.01, what="no netstat"))
    row('an administrator\'s "journal" "count" after 60 "applications" "list" of closed connections (netstat: 20 s)',
        f"{ms(took)}, no netstat left {ms(ended)} later", f"alone: {ms(alone)}", took, alone)


def fair_share(admin):
    alone = statistics.median(timed(lambda: admin.request("journal_audit", "list", {"limit": 1}))[0]
                              for _ in range(5))
    stop, started = SIGNALS + "stop-readers", SIGNALS + "reading-"

    def read_in_a_loop(reader):
        with logged_in("audit", 120) as client:
            open(f"{started}{reader}", "w").close()
            while not os.path.exists(stop):
                client.request("journal_audit", "list", {"dir": 2})

    readers = [threading.Thread(target=run_as, args=(DESKTOP_UID, DESKTOP_UID, lambda i=i: read_in_a_loop(i)))
               for i in range(16)]
    for reader in readers:
        reader.start()
    wait_for_signals(started, range(16), 120, "the readers")
    times = [timed(lambda: admin.request("journal_audit", "list", {"limit": 1}))[0] for _ in range(5)]
    open(stop, "w").close()
    for reader in readers:
        reader.join()
    row("root's one-row \"journal_audit\" \"list\" beside an auditor reading 1M rows sorted on 16 connections",
        f"median {ms(statistics.median(times))}, longest {ms(max(times))}", f"alone: {ms(alone)}",
        statistics.median(times), alone)


def places():
    def log_in():
        with connected(10) as client:
            sent = time.monotonic()
            return client.login("user", "pw-user")["success"] and time.monotonic() - sent

    alone = statistics.median(run_as(DESKTOP_UID, DESKTOP_UID, log_in) for _ in range(5))
    stop, holding = SIGNALS + "stop-holders", SIGNALS + "holding-"

    holders = [threading.Thread(target=run_as, args=(uid, uid, lambda uid=uid: hold_silent_connections(
        [uid], 16, stop, holding))) for uid in ATTACKER_UIDS]
    for holder in holders:
        holder.start()
    wait_for_signals(holding, ATTACKER_UIDS, 30, "the holders")
    logins = []
    for _ in range(10):
        try:
            logins.append(run_as(DESKTOP_UID, DESKTOP_UID, log_in))
        except AssertionError:
            logins.append(False)
    open(stop, "w").close()
    for holder in holders:
        holder.join()
    times = [t for t in logins if t]
    median = statistics.median(times) if times else None
    row("a desktop user's logins beside 8 users keeping 16 connections each open without a login",
        f"{len(times)} of 10{median and f', median {ms(median)}' or ''}", f"alone: {ms(alone)}", median, alone)


def guessed_logins():
    users = (("audit", GUESSED_UID), ("user", GUESSED_UID + 1))

    def login_alone(login, uid):
        with connect_as(uid, 120) as client:
            return timed(lambda: client.login(login, "pw-" + login))[0]

    alone = [statistics.median(login_alone(login, uid) for _ in range(5)) for login, uid in users]
    results = logins_after_guesses(GUESSING_UIDS, GUESSES_AT_ONCE, users)
    took = [t if answer["success"] else None for answer, t, _ in results]
    row(f"an auditor's and a role-2 user's logins, each as a local user of its own, right after "
        f"{len(GUESSING_UIDS)} local users each sent {GUESSES_AT_ONCE} wrong logins at once",
        " and ".join(ms(t) if t else "refused" for t in took) + " (" + " and ".join(
            str(checked) for _, _, checked in results) + f" of the {len(GUESSING_UIDS) * GUESSES_AT_ONCE} checked "
        "meanwhile before them)", "alone: " + " and ".join(ms(t) for t in alone),
        max(took) if all(took) else None, max(alone))


def flooded(uids, connections, request, measure):
    """measure() while each local user of `uids` (uid: login) sends `request` over and over on `connections`
    connections; what measure() returned."""
    stop, started = SIGNALS + "stop-floods", SIGNALS + "flooding-"
    flooders = [threading.Thread(target=run_as, args=(uid, uid, lambda uid=uid: ask_over_and_over(
        uids[uid], connections, request, stop, f"{started}{uid}-"))) for uid in uids]
    for flooder in flooders:
        flooder.start()
    try:
        wait_for_signals(started, (f"{uid}-{i}" for uid in uids for i in range(connections)), 120, "the floods")
        return measure()
    finally:
        open(stop, "w").close()
        slow_netstat(None)
        for flooder in flooders:
            flooder.join()
        for name in os.listdir(SIGNALS):
            if (SIGNALS + name).startswith((stop, started)):
                os.remove(SIGNALS + name)


def reads_as(uid, login, data, times=10):
    """`times` "journal_audit" "list" of `login` as the local user uid: how many succeeded, and how long each took."""
    def read():
        with logged_in(login, 120) as client:
            took = [timed(lambda: client.request("journal_audit", "list", data)) for _ in range(times)]
        return sum(answer["success"] for _, answer in took), [t for t, _ in took]
    return run_as(uid, uid, read)


def long_request_floods():
    """Another auditor's reads beside three accounts on six local users flooding the long requests' threads."""
    floods = f"two auditors and an administrator on {len(FLOODING_UIDS)} local users, 3 connections each"
    for what, data in (("one-row", {"limit": 1}), ("searched (1M rows)", SEARCHED)):
        alone = statistics.median(reads_as(DESKTOP_UID, "audit", data, 5)[1])
        for flood, request, netstat in (
                ("searched reads of 1M audit rows", ("journal_audit", "list", SEARCHED), None),
                ('"applications" "list" (netstat: 25 s)', ("applications", "list", {}), 25)):
            slow_netstat(netstat)
            succeeded, times = flooded(FLOODING_UIDS, 3, request, lambda: reads_as(DESKTOP_UID, "audit", data))
            median = statistics.median(times)
            row(f'another auditor\'s {what} "journal_audit" "list" beside {floods} looping {flood}',
                f"{succeeded} of {len(times)}, median {ms(median)}, longest {ms(max(times))}", f"alone: {ms(alone)}",
                median, alone)


def shared_local_user(seconds):
    """An administrator's requests beside an auditor that floods the same local user's places."""
    for mine, flood, request, netstat in (
            (("journal", "count"), '"applications" "list" (netstat: 2 s)', ("applications", "list", {}), 2),
            (("users", "list"), '"rules" "list" (1,000 rules)', ("rules", "list", {}), None)):
        def ask(count=None):
            with logged_in("admin", 120) as client:
                answers, deadline = [], time.monotonic() + seconds
                while (count is None and time.monotonic() < deadline) or (count and len(answers) < count):
                    answers.append(timed(lambda: client.request(*mine)))
            return [(t, answer.get("error")) for t, answer in answers]

        alone = statistics.median(t for t, _ in run_as(DESKTOP_UID, DESKTOP_UID, lambda: ask(5)))
        slow_netstat(netstat)
        answers = flooded({DESKTOP_UID: "audit"}, 8, request, lambda: run_as(DESKTOP_UID, DESKTOP_UID, ask))
        served = [t for t, error in answers if error is None]
        busy = sum(error == BUSY for _, error in answers)
        median = statistics.median(served) if served else None
        row(f'an administrator\'s "{mine[0]}" "{mine[1]}" over and over for {seconds} s beside an auditor on 8 '
            f"connections of the same local user looping {flood}",
            f"{len(served)} of {len(answers)} served, {busy} busy{median and f', median {ms(median)}' or ''}",
            f"alone: {ms(alone)}", median, alone)


def mib(kib):
    return f"{kib / 1024:.0f} MiB"


def memory_storm(pid, seconds, alone, what, storm, uids, signals):
    """The server's peak and settled size while storm(uid, ready, go, stop) runs as each of `uids`, beside its idle
    size; root's "userinfo" meanwhile beside it alone. The storm says through the files `ready` + uid that it is
    under way (logged in, or its first answers come); it may wait for `go` to begin, and ends by itself or once
    `stop` exists."""
    ready, go, stop = (signals + name for name in ("ready-", "go", "stop"))
    idle = memory_kib(pid, "VmRSS")
    reset_peak(pid)
    threads, _ = as_users(uids, lambda uid: storm(uid, ready, go, stop))
    wait_for_signals(ready, uids, 300, "the storm's logins")
    open(go, "w").close()
    p50, p99 = userinfo(seconds)
    open(stop, "w").close()
    for thread in threads:
        thread.join()
    peak = memory_kib(pid, "VmHWM")
    settled = settled_rss(pid, idle, seconds=30, margin_kib=0)
    row(f"the server's resident size while {what}", f"peak {mib(peak)}, {mib(settled)} 30 s after",
        f"idle: {mib(idle)}", peak, idle)
    row(f"root's \"userinfo\" while {what}", f"p99 {ms(p99)}, p50 {ms(p50)}", f"alone: p99 {ms(alone[1])}", p99,
        alone[1])


def memory_storms(pid, seconds, alone):
    unfinished, whole = large_data(shape="text"), large_data()
    memory_storm(pid, seconds, alone, "8 users keep a frame of 16 MiB unfinished on 14 connections each",
                 lambda uid, ready, go, stop: hold_unfinished_frames(uid, 14, unfinished, stop, ready),
                 STORM_UIDS[:8], SIGNALS + "unfinished-")
    memory_storm(pid, seconds, alone, "12 users send 5 requests of 16 MiB each at once",
                 lambda uid, ready, go, stop: send_whole_requests(uid, 5, whole, ready, go),
                 STORM_UIDS[:12], SIGNALS + "whole-")
    memory_storm(pid, seconds, alone, "8 users ask for the list of 1,000 rules on 14 connections each, reading none",
                 lambda uid, ready, go, stop: leave_answers_unread(uid, 14, stop, ready),
                 STORM_UIDS[:8], SIGNALS + "unread-")


def audit_trim(seconds, alone):
    """Root's "userinfo" and logins while the cleaner trims the audit journal (a million rows) at the start."""
    rows = query("SELECT count(*) FROM audit")[0][0]
    execute("UPDATE settings SET value = '1000' WHERE name = 'size_journal_aud'")
    server = start_server()
    try:
        logins = []
        stop = threading.Event()

        def log_in():
            while not stop.is_set():
                with WireClient(timeout=60) as client:
                    took, answer = timed(lambda: client.login("admin", "pw-admin"))
                    assert answer["success"], answer
                    logins.append(took)

        login_loop = threading.Thread(target=log_in)
        login_loop.start()
        p50, p99 = userinfo(seconds)
        stop.set()
        login_loop.join()
        left = query("SELECT count(*) FROM audit")[0][0]
    finally:
        server.stop()
    row(f"root's \"userinfo\" while the cleaner trims {rows:,} audit rows to 750 ({left:,} left after {seconds} s), "
        f"root logging in meanwhile", f"p99 {ms(p99)}, p50 {ms(p50)}; logins longest {ms(max(logins))}",
        f"alone: p99 {ms(alone[1])}", p99, alone[1])


def in_background(uid, function):
    """Runs function() as user uid (root: as root) in a process of its own; the thread that waits for it."""
    thread = threading.Thread(target=run_as, args=(uid, uid, function))
    thread.start()
    return thread


def end_background(stop, threads):
    open(stop, "w").close()
    for thread in threads:
        thread.join()


def consoles_log_in():
    return consoles_type_and_log_in(CONSOLE_UIDS, ACCOUNTS, TYPING)


def typed_logins_row(title, results, alone):
    times = [took for took in results if took is not None]
    median = statistics.median(times) if times else None
    row(title, f"{len(times)} of {len(results)}{median and f', median {ms(median)}' or ''}", f"alone: {ms(alone)}",
        median, alone)


def typed_logins():
    alone = statistics.median(took for took in consoles_log_in() if took is not None)
    stop, holding = SIGNALS + "stop-silent", SIGNALS + "silent-"
    silent = range(20000, 20125)
    threads = [in_background(0, lambda: hold_silent_connections(silent, 1, stop, holding))]
    wait_for_signals(holding, silent, 60, "the silent connections")
    typed_logins_row("10 consoles' logins typed for up to 10 s beside 125 users each re-opening a silent connection",
                     consoles_log_in(), alone)
    end_background(stop, threads)

    stop, holding = SIGNALS + "stop-logged-in", SIGNALS + "logged-in-"
    holders = range(21000, 21007)
    threads = [in_background(uid, lambda: hold_logged_in_connections("user", 16, stop, holding)) for uid in holders]
    wait_for_signals(holding, holders, 120, "the logged-in users")
    threads.append(in_background(0, lambda: hold_silent_connections([21100], 1, stop, SIGNALS + "silent-")))
    wait_for_signals(SIGNALS + "silent-", [21100], 60, "the silent connection")
    typed_logins_row("10 consoles' logins typed for up to 10 s beside 7 users logged in on 16 connections each and "
                     "one re-opening a silent connection", consoles_log_in(), alone)
    end_background(stop, threads)


def looped_logins():
    def times(results):
        return [took for error, took in results if error is None]

    alone = statistics.median(times(run_as(DESKTOP_UID, DESKTOP_UID, lambda: log_in_once_a_second("user", 5))))
    stop, started = SIGNALS + "stop-loops", SIGNALS + "looping-"
    loopers = range(23000, 23010)
    threads = [in_background(uid, lambda: loop_logins("user", stop, started)) for uid in loopers]
    wait_for_signals(started, loopers, 120, "the loops")
    logins = times(run_as(DESKTOP_UID, DESKTOP_UID, lambda: log_in_once_a_second("user", 20)))
    end_background(stop, threads)
    median = statistics.median(logins) if logins else None
    row("logins of the role-2 account once a second beside 10 users logging in as it over and over",
        f"{len(logins)} of 20{median and f', median {ms(median)}' or ''}", f"alone: {ms(alone)}", median, alone)


def long_login_texts(seconds, alone):
    stop, started = SIGNALS + "stop-long-logins", SIGNALS + "long-logins-"
    senders = range(24000, 24030)
    threads = []
    for index, uid in enumerate(senders):
        frame = request_frame("login", "", long_login_text(ACCOUNTS[index % len(ACCOUNTS)], "wrong"))
        threads.append(in_background(uid, lambda frame=frame: send_long_logins(4, frame, stop, started)))
    wait_for_signals(started, senders, 60, "the senders")
    p50, p99 = userinfo(seconds)
    end_background(stop, threads)
    row('root\'s "userinfo" beside 30 users writing 64-KB login texts on 4 connections each',
        f"p99 {ms(p99)}, p50 {ms(p50)}", f"alone: p99 {ms(alone[1])}", p99, alone[1])


def main():
    require_sandbox()
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    make_signals_folder()
    for login, role in (("admin", ADMINISTRATOR), ("user", USER), ("audit", AUDITOR), *FLOODS.items()):
        add_user(login, "pw-" + login, role)
    fill_rules(1000)
    fill_traffic_journal(20_000)
    fill_audit_journal(1_000_000)
    execute("UPDATE settings SET value = '0' WHERE name = 'size_journal_aud'")
    server = start_server()
    try:
        alone = userinfo(seconds)
        login_burst(seconds, alone)
        heavy_pages(seconds, alone, False)
        heavy_pages(seconds, alone, True)
        with WireClient(timeout=120) as admin:
            admin.login("admin", "pw-admin")
            closed_requests(admin)
            fair_share(admin)
        places()
        guessed_logins()
        long_request_floods()
        shared_local_user(seconds)
        memory_storms(server.process.pid, seconds, alone)
        typed_logins()
        looped_logins()
        long_login_texts(seconds, alone)
    finally:
        server.stop()
    audit_trim(seconds, alone)


if __name__ == "__main__":
    main()
