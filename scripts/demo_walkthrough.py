#!/usr/bin/env python3
"""The demo's walk through the product, run inside tests/sandbox/run by scripts/demo."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from sandbox_lib import (CONFIG_DB, PRODUCT_DIR, Daemon, audit_rows, broken_audit_hashes, query,  # noqa: E402
                         require_sandbox, stand_in_calls, start_request_broker_stand_in)


def say(text):
    print(f"\n== {text}", flush=True)


def show_audit():
    names = dict(query("SELECT id, desc FROM audit_event_type"))
    for row_id, user_id, obj, argument, action in audit_rows():
        print(f"   #{row_id}  event {action:>2} {names.get(action, '?')!r}  by {obj} ({user_id})  {argument!r}")
    broken = broken_audit_hashes()
    print("   every record hash verifies" if not broken else f"   BROKEN record hashes: {broken}")


def main():
    require_sandbox()
    once = "--once" in sys.argv[1:]

    say(f"The shipped configuration database {CONFIG_DB}")
    mode = query("SELECT value FROM settings WHERE name = 'net_mode'")[0][0]
    print(f"   network mode {mode}; roles: {[r[0] for r in query('SELECT description FROM roles ORDER BY id')]}")
    for rule in query("SELECT id, name, action, fwmode FROM rules ORDER BY id"):
        print(f"   rule {rule[0]}: {rule[1]!r} {rule[2]} in mode {rule[3]}")

    say(f"The checksum lists that the installation wrote with crglist ({PRODUCT_DIR}/List and List.CRG)")
    for name in ("List", "List.CRG"):
        with open(f"{PRODUCT_DIR}/{name}", encoding="utf-8") as listing:
            for line in listing.read().splitlines():
                print(f"   {name}: {line}")

    say("A stand-in process named RequestBroker, so that the engine's self-test finds the server alive")
    broker = start_request_broker_stand_in()

    say("Starting the engine pktwarden as the system would (/opt/ve_zorid/pktwarden)")
    engine = Daemon("pktwarden")
    engine.wait_for_log("going into main loop", 60)
    print("   its log:")
    for line in engine.log().splitlines()[:20]:
        print(f"   | {line}")

    say("The audit journal after start-up")
    show_audit()

    if not once:
        say(f"The sandbox keeps running (engine pid {engine.process.pid} in this pid namespace).")
        print("   Enter it from another terminal (as root):  nsenter -t $(pgrep -of demo_walkthrough) -a")
        print("   Press Ctrl-C to stop.")
        try:
            while engine.process.poll() is None:
                time.sleep(1)
        except KeyboardInterrupt:
            pass

    say("Stopping the engine with SIGTERM")
    engine.terminate()
    print(f"   exit status {engine.wait_exit(10)}")
    show_audit()
    engine.stop()

    say("One changed byte in the installed engine: the integrity gate stops the product")
    with open(f"{PRODUCT_DIR}/pktwarden", "r+b") as program:
        program.seek(-1, os.SEEK_END)  # its section headers, which nothing reads at run time
        last = program.read(1)[0]
        program.seek(-1, os.SEEK_END)
        program.write(bytes([last ^ 1]))
    tampered = Daemon("pktwarden")
    print(f"   exit status {tampered.wait_exit(60)}")
    for line in tampered.log().splitlines():
        if "Integrity" in line:
            print(f"   | {line}")
    print(f"   commands it ran: {stand_in_calls()}")
    show_audit()
    tampered.stop()
    broker.kill()
    broker.wait()


if __name__ == "__main__":
    main()
