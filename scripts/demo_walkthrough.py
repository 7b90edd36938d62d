#!/usr/bin/env python3
"""The demo's walk through the product, run inside tests/sandbox/run by scripts/demo. With --console-window the
console deskpanel opens on the person's own display (its socket shown in the sandbox by scripts/demo) once the
product runs, and stays open while the demo keeps running."""

import json
import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from sandbox_lib import (ADMINISTRATOR, CONFIG_DB, JOURNAL_DB, NOBODY, PRODUCT_DIR, Daemon,  # noqa: E402
                         add_user, audit_codes, audit_rows, broken_audit_hashes, kernel_rules, peer_python,
                         private_tmpfs, processes_with, query, require_sandbox, run_as, sensor_calls,
                         stand_in_calls, start_server, wait_for)
from wire_client import SOCKET_PATH_FILE, WireClient, socket_path  # noqa: E402

PEER = os.environ.get("PW_PEER_IPV4")
LOCAL = os.environ.get("PW_LOCAL_IPV4")
PASSWORD = "Demo-pass-1"
LOGOUT = 47  # the audit event of a session's end
SELF_TEST_RESULTS = (12, 13)  # the audit events of a self-test passed and failed
# The console's home inside the sandbox, where it keeps a remembered login: never the host's /root; and its
# runtime folder, since the host's is not in the sandbox. "scripts/demo --console" gives it the same.
CONSOLE_HOME = "/run/sandbox/home"
CONSOLE_RUNTIME = "/run/sandbox/runtime"
# The daemons' logs under names that a person can type.
ENGINE_LOG = "/run/sandbox/pktwarden.log"
SERVER_LOG = "/run/sandbox/RequestBroker.log"
# The console as installed, which "scripts/demo --console" too runs in the sandbox.
CONSOLE = f"{PRODUCT_DIR}/deskpanel"
# Raised once the keep-running demo stops: "scripts/demo --console" then tells that its console closed with the demo.
STOPPING = "/run/sandbox/demo-stopping"
# Every daemon the demo started, so that an interruption stops each one the way the system would.
started = []


def say(text):
    print(f"\n== {text}", flush=True)


_audit_shown = 0


def show_audit():
    """The audit rows written since the last call, with the acting user, and the check of every hash."""
    global _audit_shown
    names = dict(query("SELECT id, desc FROM audit_event_type"))
    users = dict(query("SELECT id, login FROM users"))
    for row_id, user_id, obj, argument, action in audit_rows():
        if row_id <= _audit_shown:
            continue
        _audit_shown = row_id
        actor = "the system" if user_id == -1 else users.get(user_id, f"user {user_id}")
        print(f"   #{row_id:<3} event {action:>2} {names.get(action, '?')!r:<40} {actor:<10} "
              f"object {obj!r} argument {argument!r}")
    broken = broken_audit_hashes()
    print("   every record hash of the journal verifies" if not broken else f"   BROKEN record hashes: {broken}")


def skip_audit():
    """The next show_audit() shows only the rows written from now on."""
    global _audit_shown
    rows = audit_rows()
    _audit_shown = rows[-1][0] if rows else 0


def show_kernel_rules(only=None):
    for tool in ("iptables-save", "ip6tables-save"):
        rules = [rule for rule in kernel_rules(tool) if only is None or only in rule]
        print(f"   {tool} -t filter:")
        for rule in rules:
            print(f"   | {rule}")


def show_journal(after_id=0):
    rows = query("SELECT id, timestamp, rule_id, action, protocol, src, dst FROM journal WHERE id > ? ORDER BY id",
                 (after_id,), db=JOURNAL_DB)
    actions = {1: "ACCEPT", 2: "LOG", 4: "DROP"}
    for row_id, timestamp, rule_id, action, protocol, src, dst in rows:
        print(f"   #{row_id} {timestamp}  rule {rule_id} {actions.get(action, action):<6} protocol {protocol:>2}"
              f"  {src} -> {dst}")
    return rows[-1][0] if rows else after_id


def from_peer(what):
    """Sends one ping and one UDP datagram to port 5000 from the peer namespace; True when the ping came back."""
    print(f"   {what}: from {PEER}, ping {LOCAL} and one UDP datagram to port 5000")
    pinged = peer_python(f"import subprocess, sys\nsys.exit(subprocess.run(['ping', '-c', '1', '-W', '1', {LOCAL!r}],"
                         f" stdout=subprocess.DEVNULL).returncode)", check=False).returncode == 0
    peer_python(f"import socket\nsocket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(b'demo', ({LOCAL!r}, 5000))")
    print(f"   the ping {'came back' if pinged else 'got no answer'}")
    return pinged


def show_rule_application(engine):
    say("The rule set of network mode 0 that the engine compiled and loaded into the sandbox kernel")
    show_kernel_rules()
    print(f"   the intrusion-detection sensor stand-in: {sensor_calls()}")

    say("Traffic from the peer namespace meets the default rule (DROP); the journal rows it produced")
    from_peer("before")
    wait_for(lambda: query("SELECT count(*) FROM journal WHERE dst = ?", (f"{LOCAL}:5000",), db=JOURNAL_DB)[0][0],
             10, what="the datagram's journal row")
    last = show_journal()

    say("Through the server, as the console does: a protocol book for ICMP, a rule that accepts it, apply")
    with WireClient() as client:
        client.login("admin", PASSWORD)
        book = {"name": "ICMP", "value": "ICMP.any:any", "type": 1, "visible": True, "exceptions": [],
                "content": [{"id": -1, "name": "ICMP.any:any", "value": "ICMP.any:any", "type": 1, "visible": False}]}
        answer = client.request("refbooks", "add", book)
        print(f"   refbooks add {book['name']!r} -> {answer}")
        for listed in client.request("refbooks", "list", {"type": 1})["refs"]:
            print(f"   refbooks list: book {listed['id']} {listed['name']!r} holds "
                  f"{[item['value'] for item in listed['content']]}")
        rule = {"action": "ACCEPT", "name": "Разрешить ICMP", "enabled": True, "fwmode": 0, "fwtype": 2, "order": 1,
                "src": [], "dst": [], "protocol": [{"id": answer["id"], "type": 1}], "timetable": []}
        print(f"   rules add {rule['name']!r} -> {client.request('rules', 'add', rule)}")
        for listed in client.request("rules", "list", {"fwmode": 0})["rules"]:
            print(f"   rules list: rule {listed['id']} {listed['name']!r} {listed['action']}, protocols "
                  f"{[item['name'] for item in listed['protocol']]}")
        done = engine.log().count("Iptables rules updated!")
        print(f"   rules apply -> {client.request('rules', 'apply')}  (the marker for the engine)")
        started = time.monotonic()
        wait_for(lambda: engine.log().count("Iptables rules updated!") > done, 12, what="the re-application")
        print(f"   the engine applied the rules {time.monotonic() - started:.1f} s later; the new rule's lines:")
        show_kernel_rules(only="icmp")

        say("The same traffic again: ICMP passes now, the datagram is still dropped; the new journal rows")
        from_peer("after")
        wait_for(lambda: query("SELECT count(*) FROM journal WHERE id > ? AND dst = ?", (last, f"{LOCAL}:5000"),
                               db=JOURNAL_DB)[0][0], 10, what="the datagram's journal row")
        show_journal(last)

        say("The traffic-journal page's answer (page \"journal\", action \"list\", {\"limit\": 1000})")
        for group in client.request("journal", "list", {"limit": 1000})["journal"]:
            print(f"   {group['date']}  {group['src']} -> {group['dst']}  protocol {group['protocol']:>2}"
                  f"  {group['action']:<6} x{group['count']}  rule {group['rid']} {group['rname']!r}")


def apply_rules(engine, why):
    """Asks for the rules to be applied, as the console's mode tiles do after a switch; waits for the engine."""
    done = engine.log().count("Iptables rules updated!")
    print(f"   rules apply -> {console_request('rules', 'apply', {})}")
    wait_for(lambda: engine.log().count("Iptables rules updated!") > done, 12, what=why)


def console_request(page, action, data, uid=0):
    """One request of the administrator's console, run by a process of the local user uid."""
    def send():
        with WireClient() as client:
            client.login("admin", PASSWORD)
            return client.request(page, action, data)
    return run_as(uid, uid, send) if uid else send()


def show_network_modes(engine):
    say("Full blocking (network mode 4), switched through the settings page, then back to mode 0")
    for mode in (4, 0):
        print(f"   set_net_mode {mode} -> {console_request('settings', 'set_net_mode', {'net_mode': mode})}")
        apply_rules(engine, f"the rules of mode {mode}")
        print(f"   the kernel holds {len(kernel_rules())} IPv4 filter rules")
        from_peer(f"in mode {mode}")
    print(f"   set_net_mode 7 -> {console_request('settings', 'set_net_mode', {'net_mode': 7})}")
    mode = query("SELECT value FROM settings WHERE name = 'net_mode'")[0][0]
    print(f"   refused: the server refuses modes outside 0-4 (the engine knows no other), so mode {mode} stays")


def self_test_results():
    return len([code for code in audit_codes() if code in SELF_TEST_RESULTS])


def show_self_test():
    say("A self-test asked for through the server (page \"global_settings\", action \"selftest\")")
    skip_audit()
    results = self_test_results()
    print(f"   selftest -> {console_request('global_settings', 'selftest', {})}")
    # The engine looks for the marker between passes 10 s apart; on a busy machine a pass takes a while longer.
    wait_for(lambda: self_test_results() > results, 120, what="the engine's self-test result")
    print("   the engine saw the marker, checked that both daemons live, and recorded the result:")
    show_audit()


def show_configuration_exchange(engine):
    say("The configuration exported into the home folder of the console's local user (uid 65534)")
    private_tmpfs("/home")
    os.makedirs("/home/console", mode=0o700)
    os.chown("/home/console", NOBODY, NOBODY)
    path = "/home/console/firewall.json"
    print(f"   upload {path} -> {console_request('global_settings', 'upload', {'file': path}, NOBODY)}")
    status = os.stat(path)
    with open(path, encoding="utf-8") as exported:
        content = json.load(exported)
    print(f"   the file belongs to uid {status.st_uid} with mode {status.st_mode & 0o777:o}; it holds "
          + ", ".join(f"{len(value)} {key}" if isinstance(value, list) else f"{key} {value}"
                      for key, value in content.items()))
    for rule in content["Rules"]:
        print(f"   | rule {rule['Name']!r} action code {rule['Action']} mode bit {rule['Mode']}"
              f" protocols {rule['ProtocolIds']}")
    for target in ("/opt/ve_zorid/db/fw_aud", "/etc/shadow", "/dev/zero"):
        action = "upload" if target.startswith("/opt") else "download"
        print(f"   {action} {target} -> {console_request('global_settings', action, {'file': target}, NOBODY)}")

    say("The file imported back: the whole configuration replaced in one transaction, then applied")
    last = audit_rows()[-1][0]
    print(f"   download {path} -> {console_request('global_settings', 'download', {'file': path}, NOBODY)}")
    wait_for(lambda: not os.path.exists("/opt/ve_zorid/db/upd_iptables.lock"), 12, what="the re-application")
    print("   the rules now; each has a new id, so old journal rows keep the names of the rules they were logged for:")
    for rule in query("SELECT id, name, action, fwmode FROM rules ORDER BY id"):
        print(f"   rule {rule[0]}: {rule[1]!r} {rule[2]} in mode {rule[3]}")
    names = dict(query("SELECT id, desc FROM audit_event_type"))
    for _, user_id, obj, _, action in (row for row in audit_rows() if row[0] > last):
        print(f"   event {action:>2} {names.get(action, '?')!r} by {user_id}: {obj}")
    from_peer("after the import")


def walk_through():
    """From the shipped database to a self-test through the server; returns the running engine and server."""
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

    say(f"A console account: the administrator 'admin' with the password '{PASSWORD}'")
    print("   (stored as a salted PBKDF2 hash; a real installation asks for the first administrator's password)")
    add_user("admin", PASSWORD, ADMINISTRATOR, "Администратор")
    for user in query("SELECT id, login, name, role, substr(pwd, 1, 24) FROM users"):
        print(f"   user {user[0]}: {user[1]!r} {user[2]!r} role {user[3]}, stored password {user[4]}...")

    say("Starting the management server RequestBroker as the system would (/opt/ve_zorid/RequestBroker)")
    server = start_server(log_path=SERVER_LOG)
    started.append(server)
    for line in server.log().splitlines():
        if any(word in line for word in ("LOCALE", "Integrity journal", "Сервер запущен", "started")):
            print(f"   | {line}")
    print(f"   it listens on {socket_path()} (named in {SOCKET_PATH_FILE})")

    say("Starting the engine pktwarden beside it (/opt/ve_zorid/pktwarden)")
    engine = Daemon("pktwarden", log_path=ENGINE_LOG)
    started.append(engine)
    engine.wait_for_log("going into main loop", 60)
    print("   its log, without the per-rule diagnostics:")
    for line in engine.log().splitlines():
        if any(word in line for word in ("Integrity", "binding", "going into main loop", "Snort",
                                         "Iptables", "Not exist local")):
            print(f"   | {line}")

    say("The audit journal after start-up")
    show_audit()

    say("Logging in through the socket, as the console would")
    recorded = len(audit_codes())
    with WireClient() as client:
        print(f"   wrong password -> {client.login('admin', 'wrong')}")
        answer = client.login("admin", PASSWORD)
        print(f"   right password -> success {answer['success']}, a session id of {len(answer['sessionId'])} characters")
        print(f"   userinfo       -> {client.request('userinfo')}")
        print(f"   logout         -> {client.request('logout')}")
    wait_for(lambda: LOGOUT in audit_codes()[recorded:], 30, what="the logout's audit row")
    show_audit()

    show_rule_application(engine)
    show_network_modes(engine)
    show_configuration_exchange(engine)
    show_self_test()
    return engine, server


def console_env():
    """The console's environment on the person's display: X when DISPLAY names one, else Wayland."""
    env = dict(os.environ, HOME=CONSOLE_HOME, ASAN_OPTIONS="detect_leaks=0")
    if env.get("DISPLAY"):
        env["QT_QPA_PLATFORM"] = "xcb"
    else:
        env["QT_QPA_PLATFORM"] = "wayland"
        env["WAYLAND_DISPLAY"] = os.path.join(env.get("XDG_RUNTIME_DIR", ""), env["WAYLAND_DISPLAY"])
    env["XDG_RUNTIME_DIR"] = CONSOLE_RUNTIME
    return env


def open_console():
    say("Starting the console deskpanel on your display (/opt/ve_zorid/deskpanel), against the server above")
    os.makedirs(CONSOLE_HOME, exist_ok=True)
    console = Daemon("deskpanel", env=console_env())
    started.append(console)
    console.wait_for_log("Shown: login", 120)
    print(f"   its window shows the login screen; its log: {console.log_path}")
    return console


def keep_running(engine, server, console=None):
    """Until Ctrl-C, "scripts/demo --stop" or the end of a daemon."""
    demo = os.path.join(os.environ["PW_SOURCE_DIR"], "scripts", "demo")
    say(f"The sandbox keeps running: the engine (pid {engine.process.pid}) and the server (pid {server.process.pid})"
        " serve until the demo is stopped")
    if console:
        print(f"""   The console is open on your display: log in as the demo's administrator, login "admin", password
   "{PASSWORD}". Closed, it opens again with:
     {demo} --console""")
    if os.environ.get("PW_DEMO_PICTURES"):
        print(f"   The console's walk-through on a virtual display left a picture of every step in\n"
              f"     {os.environ['PW_DEMO_PICTURES']}")
    print(f"""   From another terminal, as root:
     {demo} --enter
         a shell inside the sandbox: its processes (ps), files, network and kernel rules (iptables-save)
     FWCTL_PASSWORD={PASSWORD} {demo} --enter scripts/fwctl settings get_net_mode
         one request to the server as admin; scripts/fwctl --help tells how (page, action, JSON data)
     {demo} --console
         the console deskpanel on that terminal's display (DISPLAY, or WAYLAND_DISPLAY without X), run in
         a terminal of your desktop session: log in as "admin" with the password "{PASSWORD}"
     {demo} --enter tail -f {engine.log_path}
         the engine's log; the server's is {server.log_path}
     {demo} --enter ip netns exec peer ping -c 3 {LOCAL}
         traffic from the peer ({PEER}) that the filter "Разрешить ICMP" lets in and logs: the traffic journal
         shows it
     {demo} --stop
         stops the demo as Ctrl-C here does
   The server listens on {socket_path()} (named in {SOCKET_PATH_FILE}); its framed JSON requests,
   pages and actions are described in docs/protocol.md, and scripts/wire_client.py speaks them too.
   The engine sums up the logged packets once a minute in its log; VE_ZORID_TRACE=1 in a daemon's environment
   adds a line for every packet (engine) or every answer (server).
   Press Ctrl-C to stop: the demo then stops both daemons with SIGTERM.""", flush=True)
    try:
        while engine.process.poll() is None and server.process.poll() is None:
            # Waited for as soon as it ends, or it would stand as a zombie until the demo ends.
            if console and console.process.returncode is None and console.process.poll() is not None:
                print(f"   The console was closed (exit status {console.process.returncode}); it opens again with the"
                      " command above", flush=True)
            time.sleep(1)
    except KeyboardInterrupt:
        return
    for daemon in (engine, server):
        if daemon.process.poll() is not None:
            print(f"   {daemon.name} ended by itself with exit status {daemon.process.returncode}")


def close_console(console):
    if console.process.poll() is None:
        say("Closing the console with SIGTERM")
        console.terminate()
        print(f"   exit status {console.wait_exit(20)}")
    else:
        say(f"The console was closed already (exit status {console.process.returncode})")
    console.stop()


def close_other_consoles():
    """The consoles that "scripts/demo --console" opened in the sandbox end with SIGTERM, as at the end of a desktop
    session; their terminals learn that the demo stopped."""
    open(STOPPING, "w", encoding="utf-8").close()
    others = processes_with(CONSOLE)
    if not others:
        return
    pids = f"pid{'s' if len(others) > 1 else ''} {', '.join(map(str, others))}"
    say(f"Closing what scripts/demo --console opened with SIGTERM (the console's {pids})")
    for pid in others:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    # A console whose window does not answer ends 10 s after the signal.
    wait_for(lambda: not processes_with(CONSOLE), 30, what="the consoles' end")


def stop_engine(engine):
    say("Stopping the engine with SIGTERM, as the system stops it")
    engine.terminate()
    status = engine.wait_exit(20)
    print(f"   exit status {status}{' (a clean stop)' if status == 15 else ''}; its last lines:")
    for line in engine.log().splitlines():
        if line.startswith(("Handle SIGTERM", "Packet log, last")):
            print(f"   | {line}")
    show_audit()
    engine.stop()


def tamper_with_the_engine():
    say("One changed byte in the installed engine: the integrity gate stops the product")
    with open(f"{PRODUCT_DIR}/pktwarden", "r+b") as program:
        program.seek(-1, os.SEEK_END)  # its section headers, which nothing reads at run time
        last = program.read(1)[0]
        program.seek(-1, os.SEEK_END)
        program.write(bytes([last ^ 1]))
    tampered = Daemon("pktwarden")
    started.append(tampered)
    print(f"   exit status {tampered.wait_exit(60)}")
    for line in tampered.log().splitlines():
        if "Integrity" in line:
            print(f"   | {line}")
    print(f"   commands it ran: {stand_in_calls()} (stand-ins here: the server is not really killed)")
    show_audit()
    tampered.stop()


def stop_server(server):
    say("Stopping the server with SIGTERM")
    server.terminate()
    print(f"   exit status {server.wait_exit(10)}")
    server.stop()


def stop_what_runs():
    """After an interruption: every daemon still running ends with SIGTERM, as the system would stop it."""
    say("Interrupted: stopping what still runs with SIGTERM")
    for daemon in started:
        if daemon.process.poll() is None:
            daemon.terminate()
            print(f"   {daemon.name} exit status {daemon.wait_exit(20)}")
        daemon.stop()


def main():
    require_sandbox()
    once = "--once" in sys.argv[1:]
    window = "--console-window" in sys.argv[1:]
    # "scripts/demo --stop" may send either; both stop the demo as Ctrl-C does, also when the demo was started
    # in the background by a script, whose shell leaves SIGINT ignored in its background commands.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    try:
        engine, server = walk_through()
        if not once:
            console = open_console() if window else None
            keep_running(engine, server, console)
            if console:
                close_console(console)
            close_other_consoles()
        stop_engine(engine)
        # Only the walk that ends by itself shows the integrity gate: a stop asked for is only a stop.
        if once:
            tamper_with_the_engine()
        stop_server(server)
    except KeyboardInterrupt:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        stop_what_runs()
        status = 130
    else:
        status = 0
    say("The demo is over: the daemons have stopped and the sandbox ends with it; the host's own firewall was never "
        "touched")
    return status


if __name__ == "__main__":
    sys.exit(main())
