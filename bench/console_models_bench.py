#!/usr/bin/env python3
"""The console's models with the real RequestBroker inside tests/sandbox/run: the traffic- and audit-journal
models at 100,000 traffic groups and 100,000 audit rows (the time to the first rows and to filtered rows), the
user filters of one mode at 1,000 rules, the accounts, and the self-test page while the service manager takes
20 s to answer the server; each beside the server's own answer time for the same request, with the longest the
console's event loop stood still (console_models_bench.cpp). The traffic model asks for 1,000 groups, the audit
model for the newest 10,000 rows.

Use a build without the sanitizers for figures worth quoting:

    scripts/build --release
    tests/sandbox/run --build build-release -- python3 bench/console_models_bench.py [ROUNDS]
"""

import json
import os
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from sandbox_lib import (ADMINISTRATOR, AUDITOR, CONFIG_DB, JOURNAL_DB, USER, add_user, execute,  # noqa: E402
                         record_hash, require_sandbox, start_server)
from wire_client import socket_path  # noqa: E402

TRAFFIC_GROUPS = 100_000
AUDIT_ROWS = 100_000
RULES = 20
# The user filters of one mode that the rules model lists, each from the other computers to this one.
USER_FILTERS = 1_000
USER_FILTERS_MODE = 1
FIRST_USER_FILTER = 1_000
SOURCES, DESTINATIONS = 64, 128
# How long the service manager stand-in takes to answer "systemctl is-active" (the server waits up to 30 s).
SYSTEMCTL_SECONDS = 20
SLOW_TOOLS = "/run/sandbox/slow-bin"
START = time.mktime((2026, 3, 1, 0, 0, 0, 0, 0, -1))
TRAFFIC_PER_SECOND = 20
AUDIT_EVERY_SECONDS = 3
USERS = [("oper1", "Оператор Первый", USER), ("oper2", "Оператор Второй", USER), ("audit", "Аудитор", AUDITOR)]
EVENTS = [7, 8, 9, 16, 17, 26, 28, 32, 34, 47]


def stamp(seconds):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(START + seconds))


def action_of(rule):
    return 4 if rule % 3 == 0 else (1 if rule % 3 == 1 else 2)


def fill_traffic():
    """One row per group: every packet from a source port of its own."""
    rows = ((stamp(i // TRAFFIC_PER_SECOND), f"10.{i % 200}.{i // 200 % 250}.{i // 50000 + 1}:{32768 + i % 28000}",
             f"192.168.1.{1 + i % 12}:443", 10 + i % RULES, 6, action_of(10 + i % RULES))
            for i in range(TRAFFIC_GROUPS))
    db = sqlite3.connect(JOURNAL_DB)
    db.executemany("INSERT INTO journal (timestamp, src, dst, rule_id, protocol, action) VALUES (?, ?, ?, ?, ?, ?)",
                   rows)
    db.commit()
    db.close()
    db = sqlite3.connect(CONFIG_DB)
    db.executemany("INSERT INTO rules (id, action, name, fwmode, fwtype) VALUES (?, ?, ?, 0, 2)",
                   ((rule, {1: "ACCEPT", 2: "LOG", 4: "DROP"}[action_of(rule)], f"Правило {rule}")
                    for rule in range(10, 10 + RULES)))
    db.commit()
    db.close()


def fill_user_filters():
    db = sqlite3.connect(CONFIG_DB)
    ids = range(FIRST_USER_FILTER, FIRST_USER_FILTER + USER_FILTERS)
    db.executemany("INSERT INTO rules (id, action, name, fwmode, fwtype, [order]) VALUES (?, 'DROP', ?, ?, 2, ?)",
                   ((rule, f"Фильтр {rule}", USER_FILTERS_MODE, rule - FIRST_USER_FILTER) for rule in ids))
    db.executemany("INSERT INTO links (linktype, src, dst) VALUES (?, ?, ?)",
                   [(SOURCES, rule, 1) for rule in ids] + [(DESTINATIONS, rule, 0) for rule in ids])
    db.commit()
    db.close()


def slow_service_manager():
    """The server's environment with a systemctl that takes SYSTEMCTL_SECONDS to say the agent is inactive."""
    os.makedirs(SLOW_TOOLS, exist_ok=True)
    path = os.path.join(SLOW_TOOLS, "systemctl")
    with open(path, "w", encoding="ascii") as tool:
        tool.write(f"#!/bin/sh\nsleep {SYSTEMCTL_SECONDS}\necho inactive\n")
    os.chmod(path, 0o755)
    return dict(os.environ, PATH=f"{SLOW_TOOLS}:{os.environ['PATH']}")


def fill_audit(user_ids):
    """Rows with their hashes, as the server writes them, or it would refuse to start."""
    rows, hashes = [], []
    for i in range(AUDIT_ROWS):
        user = user_ids[i % len(user_ids)]
        code = EVENTS[i // len(user_ids) % len(EVENTS)]
        obj, argument = ("Система", "Частная сеть" if code == 9 else "")
        rows.append((i + 1, stamp(i * AUDIT_EVERY_SECONDS), user, obj, argument, code))
        hashes.append((i + 1, record_hash(code, user, obj, argument)))
    db = sqlite3.connect(CONFIG_DB)
    db.executemany("INSERT INTO audit (id, date, user_id, object, argument, action) VALUES (?, ?, ?, ?, ?, ?)", rows)
    db.executemany("INSERT INTO hash_audit (id, hash) VALUES (?, ?)", hashes)
    db.commit()
    db.close()


def main():
    require_sandbox()
    rounds = sys.argv[1] if len(sys.argv) > 1 else "10"
    started = time.monotonic()
    add_user("bench", "pw-bench", ADMINISTRATOR, "Администратор")
    user_ids = [-1] + [add_user(login, "pw-" + login, role, name) for login, name, role in USERS]
    fill_traffic()
    fill_audit(user_ids)
    fill_user_filters()
    # Without limits, or the server's journal cleaner would trim the rows away on its first pass.
    execute("UPDATE settings SET value = '0' WHERE name IN ('sec_live_traf', 'journal_traffic_size', "
            "'size_journal_aud', 'aud_sec_live')")
    print(f"{TRAFFIC_GROUPS:,} traffic groups and {AUDIT_ROWS:,} audit rows, {USER_FILTERS:,} rules of one mode "
          f"and {len(USERS) + 1} accounts written in {time.monotonic() - started:.0f} s; systemctl answers in "
          f"{SYSTEMCTL_SECONDS} s", flush=True)
    # Half an hour of one rule's dropped packets (about 1,800 groups, past the 1,000 asked for); one user's
    # logins of one day (about 700 rows).
    traffic = ["Правило 12", "Блокирует", stamp(1800), stamp(3600)]
    audit = ["Оператор Второй", 7, stamp(86400), stamp(2 * 86400)]
    server = start_server(timeout=120, env=slow_service_manager())
    try:
        subprocess.run([os.path.join(os.environ["PW_BUILD_DIR"], "bench", "console_models_bench"), socket_path(),
                        "bench", "pw-bench", rounds, json.dumps(traffic, ensure_ascii=False),
                        json.dumps(audit, ensure_ascii=False), str(USER_FILTERS_MODE),
                        str(max(1, int(rounds) // 5))], check=True)
    finally:
        server.stop()
    print("load:", open("/proc/loadavg", encoding="ascii").read().strip(), flush=True)


if __name__ == "__main__":
    main()
