#!/usr/bin/env python3
"""The demo's walk through the product, run inside tests/sandbox/run by scripts/demo."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from sandbox_lib import (ADMINISTRATOR, CONFIG_DB, PRODUCT_DIR, Daemon, add_user, audit_rows,  # noqa: E402
                         broken_audit_hashes, query, require_sandbox, stand_in_calls, start_server)
from wire_client import WireClient, socket_path  # noqa: E402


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

    say("A console account: the administrator 'admin' with the password 'Demo-pass-1'")
    print("   (stored as a salted PBKDF2 hash; a real installation asks for the first administrator's password)")
    add_user("admin", "Demo-pass-1", ADMINISTRATOR, "Администратор")
    for user in query("SELECT id, login, name, role, substr(pwd, 1, 24) FROM users"):
        print(f"   user {user[0]}: {user[1]!r} {user[2]!r} role {user[3]}, stored password {user[4]}...")

    say("Starting the management server RequestBroker as the system would (/opt/ve_zorid/RequestBroker)")
    server = start_server()
    for line in server.log().splitlines():
        if any(word in line for word in ("LOCALE", "Integrity journal", "Сервер запущен", "started")):
            print(f"   | {line}")
    print(f"   it listens on {socket_path()} (named in /tmp/ve_zorid/fw_path_socket)")

    say("Starting the engine pktwarden beside it (/opt/ve_zorid/pktwarden)")
    engine = Daemon("pktwarden")
    engine.wait_for_log("going into main loop", 60)
    print("   its log:")
    for line in engine.log().splitlines()[:20]:
        print(f"   | {line}")

    say("The audit journal after start-up")
    show_audit()

    say("Logging in through the socket, as the console would")
    with WireClient() as client:
        print(f"   wrong password -> {client.login('admin', 'wrong')}")
        answer = client.login("admin", "Demo-pass-1")
        print(f"   right password -> success {answer['success']}, a session id of {len(answer['sessionId'])} characters")
        print(f"   userinfo       -> {client.request('userinfo')}")
        print(f"   logout         -> {client.request('logout')}")
    time.sleep(0.2)  # the server notes the closed connection
    show_audit()

    if not once:
        say(f"The sandbox keeps running (engine pid {engine.process.pid}, server pid {server.process.pid}).")
        print("   Enter it from another terminal (as root):  nsenter -t $(pgrep -of demo_walkthrough) -a")
        print("   Press Ctrl-C to stop.")
        try:
            while engine.process.poll() is None and server.process.poll() is None:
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
    print(f"   commands it ran: {stand_in_calls()} (stand-ins here: the server is not really killed)")
    show_audit()
    tampered.stop()

    say("Stopping the server with SIGTERM")
    server.terminate()
    print(f"   exit status {server.wait_exit(10)}")
    server.stop()


if __name__ == "__main__":
    main()
