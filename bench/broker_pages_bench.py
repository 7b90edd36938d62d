#!/usr/bin/env python3
"""The two heaviest page requests through the real RequestBroker inside tests/sandbox/run, timed end to end
(the server's work, its JSON and the frames) by broker_socket_bench with one client:

  - the traffic-journal page's default "list" ({"limit": 1000}, what the console asks first) on
    1,000,000 journal rows written as the engine writes them, almost every packet its own group;
  - the rules page's "list" of every rule, with 1,000 rules that each use two books.

Use a build without the sanitizers for figures worth quoting:

    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-bench
    tests/sandbox/run --build build-bench -- python3 bench/broker_pages_bench.py [SECONDS]
"""

import os
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from sandbox_lib import (ADMINISTRATOR, CONFIG_DB, JOURNAL_DB, add_user, execute, require_sandbox,  # noqa: E402
                         start_server)
from wire_client import socket_path  # noqa: E402

JOURNAL_ROWS = 1_000_000
RULES = 1000
JOURNAL_RULES = 20
ROWS_PER_SECOND = 200
START = time.mktime((2024, 3, 1, 0, 0, 0, 0, 0, -1))


def packet(i):
    """Packet i of the stream: a new source port for nearly every packet; one in 50 repeats an earlier
    connection, so that a few groups have more than one row."""
    k = i // 2 if i % 50 == 0 else i
    rule = 1 + k % JOURNAL_RULES
    protocol = 17 if k % 7 == 0 else 6
    action = 4 if rule % 3 == 0 else (1 if rule % 3 == 1 else 2)
    src = f"10.{k % 200}.{k // 200 % 250}.{k // 50000 % 250 + 1}:{32768 + k * 7919 % 28000}"
    dst = f"192.168.1.{1 + k % 12}:{53 if protocol == 17 else 443}"
    stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(START + i // ROWS_PER_SECOND))
    return stamp, src, dst, rule, protocol, action


def fill_journal():
    db = sqlite3.connect(JOURNAL_DB)
    batch = 100_000
    for first in range(0, JOURNAL_ROWS, batch):
        db.executemany("INSERT INTO journal (timestamp, src, dst, rule_id, protocol, action) VALUES (?, ?, ?, ?, ?, ?)",
                       (packet(i) for i in range(first, first + batch)))
        db.commit()
    db.close()


def fill_rules():
    db = sqlite3.connect(CONFIG_DB)
    db.executemany("INSERT INTO rules (id, action, name, fwmode, fwtype) VALUES (?, 'DROP', ?, 0, 2)",
                   ((rule, f"Правило {rule}") for rule in range(10, 10 + JOURNAL_RULES)))
    books = []
    links = []
    for n in range(RULES):
        rule = 100 + n
        address, protocol = 10_000 + 2 * n, 10_001 + 2 * n
        books += [(address, f"Адрес {n}", f"10.{n // 250}.{n % 250}.1", 0), (protocol, f"Порт {n}", f"TCP.any:{1024 + n}", 1)]
        links += [(64, rule, address), (256, rule, protocol)]
    db.executemany("INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES (?, ?, ?, ?, 1)", books)
    db.executemany("INSERT INTO rules (id, action, name, fwmode, fwtype, [order]) VALUES (?, 'ACCEPT', ?, 1, 2, ?)",
                   ((100 + n, f"Фильтр {n}", n) for n in range(RULES)))
    db.executemany("INSERT INTO links (linktype, src, dst) VALUES (?, ?, ?)", links)
    db.commit()
    db.close()


def show_server_times(log):
    """The journal page's own timing lines: the data layer's read, and the building of the answer."""
    for label in ("Elapsed get DB: ", "Elapsed fill result: "):
        times = sorted(int(line.split(label)[1].split()[0]) for line in log.splitlines() if label in line)
        if times:
            print(f"   server: {label.strip(': ').lower()} p50 {times[len(times) // 2]} ms", flush=True)


def main():
    require_sandbox()
    seconds = sys.argv[1] if len(sys.argv) > 1 else "10"
    started = time.monotonic()
    fill_journal()
    # Without limits, or the server's journal cleaner would trim the old rows away on its first pass.
    execute("UPDATE settings SET value = '0' WHERE name IN ('sec_live_traf', 'journal_traffic_size')")
    fill_rules()
    print(f"{JOURNAL_ROWS:,} journal rows and {RULES:,} rules written in {time.monotonic() - started:.0f} s",
          flush=True)
    add_user("bench", "pw-bench", ADMINISTRATOR)
    server = start_server()
    try:
        client = os.path.join(os.environ["PW_BUILD_DIR"], "bench", "broker_socket_bench")
        for title, page, action, data in (
                ('journal "list" {"limit": 1000}', "journal", "list", '{"limit": 1000}'),
                ('journal "list" {} (capped)', "journal", "list", "{}"),
                ('rules "list" {}', "rules", "list", "{}")):
            print(f"{title}, {seconds} s:", flush=True)
            logged = len(server.log())
            subprocess.run([client, socket_path(), "bench", "pw-bench", "1", seconds, page, action, data], check=True)
            show_server_times(server.log()[logged:])
    finally:
        server.stop()


if __name__ == "__main__":
    main()
