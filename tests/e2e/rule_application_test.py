"""Rule application with the real pktwarden and the real compiler in the sandbox: the rules of the fixture
database (rule_application.sql) in the kernel, traffic from the peer namespace (tests/sandbox/run --peer)
allowed and dropped, re-application on request, the network modes, and the sensor stand-in."""

import os
import shlex
import socket
import subprocess
import threading
import time
import unittest

from sandbox_lib import (JOURNAL_DB, NOBODY, SYSTEM_OBJECT, Daemon, audit_codes, audit_rows, broken_audit_hashes,
                         execute, journal_rows, kernel_rules, peer_python, processes_with, query, require_sandbox,
                         run_as, sensor_calls, start_request_broker_stand_in, wait_for)

STARTED = "going into main loop"
MARKER = "/opt/ve_zorid/db/upd_iptables.lock"
LOCAL4, PEER4 = os.environ.get("PW_LOCAL_IPV4"), os.environ.get("PW_PEER_IPV4")
LOCAL6, PEER6 = os.environ.get("PW_LOCAL_IPV6"), os.environ.get("PW_PEER_IPV6")
SENSOR_START = "ravlo-net start -Q -c /var/ravlo/etc/net/net.conf -f"
SELF_TEST_MARKER = "/opt/ve_zorid/db/start_selftest.lock"
EVENT_STARTED, EVENT_START_FAILED, EVENT_SELF_TEST_PASSED, EVENT_SELF_TEST_FAILED = 1, 2, 12, 13
EVENT_RULES_NOT_APPLIED, EVENT_RULES_APPLIED = 50, 51
# The lines of a restore text that rule 12 (ICMP) writes once its action is DROP, as an extended regular expression.
DROPPED_ICMP = r"--nflog-prefix 12\.4$"
# Where the copies of the restore texts were written once, in a folder that every user may write to.
OLD_RESTORE_COPIES = ("/tmp/fw_iptables.pck", "/tmp/fw_ip6tables.pck")
RESTORE_COPY_FOLDER = "/run/ve_zorid"


class Listener:
    """A socket in the sandbox that counts what reaches it from the peer."""

    def __init__(self, kind, port, family=socket.AF_INET, address=""):
        self.socket = socket.socket(family, kind)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind((address, port))
        self.received = []
        if kind == socket.SOCK_STREAM:
            self.socket.listen(8)
        threading.Thread(target=self._serve, args=(kind,), daemon=True).start()

    def _serve(self, kind):
        while True:
            try:
                if kind == socket.SOCK_STREAM:
                    connection, _ = self.socket.accept()
                    connection.settimeout(2)
                    self.received.append(connection.recv(4096))
                    connection.close()
                else:
                    self.received.append(self.socket.recv(65536))
            except OSError:
                return


def udp_from_peer(port, count=1, address=None, family="AF_INET"):
    peer_python(f"import socket\ns = socket.socket(socket.{family}, socket.SOCK_DGRAM)\n"
                f"for i in range({count}): s.sendto(b'hello', ({(address or LOCAL4)!r}, {port}))\n")


def tcp_from_peer(port, data=b"", address=None, source_port=0, timeout=1.5):
    """True when the connection from the peer was made."""
    result = peer_python(f"import socket, sys\ns = socket.socket()\ns.settimeout({timeout})\n"
                         f"s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                         f"s.bind(('', {source_port}))\n"
                         f"try:\n    s.connect(({(address or LOCAL4)!r}, {port}))\n    s.sendall({data!r})\n"
                         f"except OSError:\n    sys.exit(1)\n", check=False)
    return result.returncode == 0


def ping_from_peer(address, version=4):
    return peer_python(f"import subprocess, sys\nsys.exit(subprocess.run(['ping', '-{version}', '-c', '1', '-W', '1', "
                       f"{address!r}], stdout=subprocess.DEVNULL).returncode)", check=False).returncode == 0


def set_setting(name, value):
    execute("UPDATE settings SET value = ? WHERE name = ?", (str(value), name))


def request_application():
    with open(MARKER, "w", encoding="utf-8"):
        pass


def reject_ip6tables_restore(tests_too=True, only_holding=None, loads_first=False):
    """From now on ip6tables-restore rejects every rule set: a tool of that name that reads the set whole and
    fails, laid over /usr/sbin in this sandbox's mount namespace only. Unless tests_too, its test mode
    (--test) is the real tool's, which passes a set that only the kernel refuses. With only_holding (an
    extended regular expression) it rejects only sets with a line that matches it, and loads the others (such
    as a set put back). With loads_first it loads the set as the real tool does, and then ends in failure all
    the same."""
    real = os.path.realpath("/usr/sbin/ip6tables-restore")
    load = f'printf "%s\\n" "$input" | {real} ip6tables-restore "$@"'
    script = "" if tests_too else f'case " $* " in *" --test "*) exec {real} ip6tables-restore "$@";; esac\n'
    script += "input=$(cat)\n"
    if only_holding:
        script += f'if ! printf "%s" "$input" | grep -qE -- {shlex.quote(only_holding)}; then\n  {load}\n  exit $?\nfi\n'
    if loads_first:
        script += f"{load}\n"
    lay_over_ip6tables_restore(f"{script}echo 'ip6tables-restore: line 4 failed' >&2\nexit 1\n")


def hang_ip6tables_restore(only_holding):
    """From now on ip6tables-restore reads each set with a line that matches only_holding (an extended regular
    expression) whole, and then hangs; it loads the others, and its test mode is the real tool's."""
    real = os.path.realpath("/usr/sbin/ip6tables-restore")
    lay_over_ip6tables_restore(f'case " $* " in *" --test "*) exec {real} ip6tables-restore "$@";; esac\n'
                               f"input=$(cat)\n"
                               f'if printf "%s" "$input" | grep -qE -- {shlex.quote(only_holding)}; then\n'
                               f"  exec sleep 3600\nfi\n"
                               f'printf "%s\\n" "$input" | exec {real} ip6tables-restore "$@"\n')


def stall_ip6tables_restore(only_holding, in_test_mode):
    """From now on ip6tables-restore, in its test mode or in its loads, reads 64 KiB of each set and stops
    reading where those hold only_holding (bytes); the other sets, and its other mode, go to the real tool."""
    real = os.path.realpath("/usr/sbin/ip6tables-restore")
    lay_over_tools({"ip6tables-restore": STALLING_TOOL.format(real=real, only_holding=only_holding,
                                                              in_test_mode=in_test_mode, stalled=STALLED)})


# Where the stalling ip6tables-restore writes its pid when it stops reading.
STALLED = "/run/sandbox/stalled"
STALLING_TOOL = """#!/usr/bin/env python3
import os, subprocess, sys, time
real, args = {real!r}, sys.argv[1:]
if ("--test" in args) != {in_test_mode!r}:
    os.execv(real, [real, "ip6tables-restore", *args])
head = b""
while len(head) < 65536 and (chunk := os.read(0, 65536 - len(head))):
    head += chunk
if {only_holding!r} in head:
    with open({stalled!r}, "w") as stalled:
        stalled.write(str(os.getpid()))
    time.sleep(3600)
tool = subprocess.Popen([real, "ip6tables-restore", *args], stdin=subprocess.PIPE)
tool.stdin.write(head)
while chunk := os.read(0, 1 << 16):
    tool.stdin.write(chunk)
tool.stdin.close()
sys.exit(tool.wait())
"""


def add_rule_for_many_ports(ports):
    """Rule 14 of network mode 0 accepts TCP to each of the ports, from anywhere: lines in both families."""
    execute("INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES (30, 'Many ports', '', 1, 1)")
    execute("WITH RECURSIVE port(n) AS (SELECT ? UNION ALL SELECT n + 1 FROM port WHERE n < ?) "
            "INSERT INTO referencebook (id, name, value, itemtype, visible) "
            "SELECT n, 'tcp ' || n, 'TCP.any:' || n, 1, 0 FROM port", (ports[0], ports[-1]))
    execute("INSERT INTO links (linktype, src, dst) SELECT 4, 30, id FROM referencebook WHERE id BETWEEN ? AND ?",
            (ports[0], ports[-1]))
    execute("INSERT INTO rules (id, type, action, name, enabled, fwmode, fwtype, [order], deleted) "
            "VALUES (14, '', 'ACCEPT', 'Many ports', 1, 0, 2, 4, 0)")
    execute("INSERT INTO links (linktype, src, dst) VALUES (256, 14, 30)")


def lay_over_ip6tables_restore(script):
    """A shell script named ip6tables-restore laid over /usr/sbin in this sandbox's mount namespace only."""
    lay_over_tools({"ip6tables-restore": f"#!/bin/sh\n{script}"})


def lay_over_tools(tools):
    """Programs (name: text) laid over /usr/sbin in this sandbox's mount namespace only."""
    folder = "/run/sandbox/rejecting-tools"
    os.makedirs(folder, exist_ok=True)
    for name, text in tools.items():
        with open(f"{folder}/{name}", "w", encoding="utf-8") as file:
            file.write(text)
        os.chmod(f"{folder}/{name}", 0o755)
    subprocess.run(["mount", "-t", "overlay", "overlay", "-o", f"lowerdir={folder}:/usr/sbin", "/usr/sbin"],
                   check=True)


# What each restore tool is handed, seen on its way: "<tool>.committed" is made when its COMMIT line comes,
# which waits while "<tool>.hold" exists, and "<tool>.ended" when the tool ended.
HANDED = "/run/sandbox/handed"
RESTORE_PROXY = """#!/usr/bin/env python3
import os, subprocess, sys, time
name, real = os.path.basename(sys.argv[0]), {real!r}
if "--test" in sys.argv[1:]:
    os.execv(real, [real, name, *sys.argv[1:]])
state = {handed!r} + "/" + name
tool = subprocess.Popen([real, name, *sys.argv[1:]], stdin=subprocess.PIPE)
for line in sys.stdin.buffer:
    if line == b"COMMIT\\n":
        open(state + ".committed", "w").close()
        while os.path.exists(state + ".hold"):
            time.sleep(0.02)
    tool.stdin.write(line)
tool.stdin.close()
status = tool.wait()
open(state + ".ended", "w").close()
sys.exit(status)
"""


def watch_restore_tools():
    os.makedirs(HANDED, exist_ok=True)
    proxy = RESTORE_PROXY.format(real=os.path.realpath("/usr/sbin/iptables-restore"), handed=HANDED)
    lay_over_tools({"iptables-restore": proxy, "ip6tables-restore": proxy})


def accept_ip6tables_restore():
    # The engine may be running the rejecting tool just then, which keeps the folder busy for a moment.
    wait_for(lambda: subprocess.run(["umount", "/usr/sbin"], stderr=subprocess.DEVNULL).returncode == 0, 10,
             what="the rejecting tool removed")


def last_rule_of_each_chain(tool="iptables-save"):
    last = {}
    for rule in kernel_rules(tool):
        last[rule.split()[1]] = rule
    return [last.get(chain) for chain in ("INPUT", "FORWARD", "OUTPUT")]


class RuleApplication(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        self.engine = None

    def tearDown(self):
        if self.engine:
            self.engine.stop()

    def start(self, wait=True):
        self.engine = Daemon("pktwarden")
        if wait:
            self.engine.wait_for_log(STARTED, 60)
        return self.engine

    def apply_and_wait(self, timeout=12):
        """Asks for an application (the marker) and waits until the engine reports one done."""
        done = self.engine.log().count("Iptables rules updated!")
        request_application()
        wait_for(lambda: self.engine.log().count("Iptables rules updated!") > done, timeout, what="the application")
        self.assertFalse(os.path.exists(MARKER))

    def rows_of(self, rule_id, count, timeout=10):
        return wait_for(lambda: len(rows := [r for r in journal_rows() if r[0] == rule_id]) >= count and rows,
                        timeout, what=f"{count} journal rows of rule {rule_id}")

    def test_rules_of_the_database_are_loaded_and_enforced(self):
        self.start()
        ipv4 = kernel_rules()
        self.assertIn("-A INPUT -i lo -j ACCEPT", ipv4)
        self.assertIn("-A INPUT -p tcp -m tcp --dport 25004 -j ACCEPT", ipv4)
        # A source port of 25004 passes only in connections already made.
        self.assertIn("-A INPUT -p tcp -m tcp --sport 25004 -m conntrack --ctstate RELATED,ESTABLISHED -j ACCEPT", ipv4)
        self.assertIn('-A INPUT -j NFLOG --nflog-prefix "1.4"', ipv4)
        self.assertIn("-A INPUT -j DROP", ipv4)
        for prefix in ("10.1", "11.4", "12.1"):
            self.assertTrue(any(f'--nflog-prefix "{prefix}"' in line for line in ipv4), prefix)
        self.assertIn('-A INPUT -j NFLOG --nflog-prefix "1.4"', kernel_rules("ip6tables-save"))

        udp = Listener(socket.SOCK_DGRAM, 5000)
        tcp = Listener(socket.SOCK_STREAM, 5001)
        udp_from_peer(5000, count=3)
        self.assertFalse(tcp_from_peer(5001))
        self.assertTrue(ping_from_peer(LOCAL4))
        self.assertTrue(ping_from_peer(LOCAL6, 6))
        udp_from_peer(5009)
        wait_for(lambda: len(udp.received) == 3, 5, what="three datagrams on port 5000")
        self.assertEqual(tcp.received, [])

        for row in self.rows_of(10, 3):
            self.assertEqual(row[1:3], (1, 17))
            self.assertTrue(row[3].startswith(PEER4 + ":"), row)
            self.assertEqual(row[4], f"{LOCAL4}:5000")
        self.assertTrue(all(r[1:3] == (4, 6) and r[4] == f"{LOCAL4}:5001" for r in self.rows_of(11, 1)))
        # The pings, among what else ICMP rule 12 logged from its first moment (the peer's router
        # solicitations, say).
        pings = {(1, 1, PEER4, LOCAL4), (1, 58, PEER6, LOCAL6)}
        wait_for(lambda: pings <= {r[1:] for r in journal_rows() if r[0] == 12}, 10, what="both pings journaled")
        dropped = [r for r in self.rows_of(1, 1) if r[4] == f"{LOCAL4}:5009"]
        self.assertEqual([r[1:3] for r in dropped], [(4, 17)])

    def test_a_rule_stored_with_an_unknown_action_is_left_out_not_accepted(self):
        # As a hand-edited database or an older file may hold it.
        execute("UPDATE rules SET action = 'FOO' WHERE id = 10")
        self.start()
        self.assertIn("Rule 10: its action 'FOO' is not ACCEPT, LOG or DROP, the rule is not compiled",
                      self.engine.log())
        for tool in ("iptables-save", "ip6tables-save"):
            rules = kernel_rules(tool)
            self.assertEqual([line for line in rules if '"10.' in line or "5000" in line], [], tool)
            self.assertTrue(any('--nflog-prefix "12.1"' in line for line in rules), tool)
        udp = Listener(socket.SOCK_DGRAM, 5000)
        udp_from_peer(5000)
        dropped = wait_for(lambda: [r[1:3] for r in journal_rows() if r[0] == 1 and r[4] == f"{LOCAL4}:5000"], 10,
                           what="the datagram journaled by the default rule")
        self.assertEqual(dropped, [(4, 17)])
        self.assertEqual(udp.received, [])

    def test_marker_applies_a_changed_rule_set_within_six_seconds(self):
        self.start()
        self.assertFalse(any('"11.1"' in line for line in kernel_rules()))
        execute("UPDATE rules SET action = 'ACCEPT' WHERE id = 11")
        request_application()
        requested = time.monotonic()
        wait_for(lambda: any('--nflog-prefix "11.1"' in line for line in kernel_rules()), 7.0,
                 what="rule 11 accepting in the kernel")
        wait_for(lambda: not os.path.exists(MARKER), 7.0 - (time.monotonic() - requested), what="marker removed")
        self.engine.wait_for_log("Iptables rules updated!", 5)
        tcp_from_peer(5001, timeout=0.5)
        self.assertEqual({r[1:3] for r in self.rows_of(11, 1)}, {(1, 6)})

    def rejected_request_keeps_the_previous_rules_and_stays_pending(self, tests_too, logged):
        # ICMP dropped: a change in both families, refused in IPv6 only.
        self.start()
        ipv4, ipv6 = kernel_rules(), kernel_rules("ip6tables-save")
        dropped = '--nflog-prefix "12.4"'
        reject_ip6tables_restore(tests_too, only_holding=DROPPED_ICMP)
        execute("UPDATE rules SET action = 'DROP' WHERE id = 12")
        request_application()
        self.engine.wait_for_log(logged, 10)
        time.sleep(1)
        self.assertEqual(kernel_rules(), ipv4)
        self.assertEqual(kernel_rules("ip6tables-save"), ipv6)
        self.assertTrue(os.path.exists(MARKER), "the request must stay pending")
        self.assertNotIn("Iptables rules updated!", self.engine.log())
        self.assertNotIn("critical", self.engine.log())
        # Once the tool accepts again, the pending request is carried out.
        accept_ip6tables_restore()
        self.engine.wait_for_log("Iptables rules updated!", 12)
        self.assertFalse(os.path.exists(MARKER))
        self.assertTrue(any(dropped in line for line in kernel_rules()))
        self.assertTrue(any(dropped in line for line in kernel_rules("ip6tables-save")))

    def test_rejected_rule_set_keeps_the_previous_rules_and_the_request(self):
        # Rejected by the test mode: neither set is loaded.
        self.rejected_request_keeps_the_previous_rules_and_stays_pending(
            True, "ip6tables-restore --test rejected /run/ve_zorid/fw_ip6tables.pck")

    def test_ipv6_refused_at_its_commit_leaves_ipv4_untouched_and_keeps_the_request(self):
        # Passed by the test mode, refused at the load: IPv6, the smaller text, commits first, and IPv4 is
        # handed its COMMIT only once that ended well, so it never took the new set. IPv6, which a failed load
        # may have changed, is put back.
        self.rejected_request_keeps_the_previous_rules_and_stays_pending(
            False, "(exit status 1: ip6tables-restore: line 4 failed), the previous IPv6 rules were put back")

    def test_ipv6_loaded_and_then_failed_is_put_back_alone_and_says_so(self):
        # The tool loads the new IPv6 set (ICMP dropped, in both families) and then ends in failure: its table
        # goes back to what it held, IPv4 never took the new set, and the audit row says what was put back.
        self.start()
        ipv4, ipv6 = kernel_rules(), kernel_rules("ip6tables-save")
        dropped = '--nflog-prefix "12.4"'
        reject_ip6tables_restore(tests_too=False, only_holding=DROPPED_ICMP, loads_first=True)
        execute("UPDATE rules SET action = 'DROP' WHERE id = 12")
        request_application()
        put_back = "the previous IPv6 rules were put back"
        self.engine.wait_for_log(put_back, 10)
        self.assertEqual(kernel_rules(), ipv4)
        self.assertEqual(kernel_rules("ip6tables-save"), ipv6)
        [refused] = wait_for(lambda: [row for row in audit_rows() if row[4] == EVENT_RULES_NOT_APPLIED], 5,
                             what="the refusal's audit row")
        self.assertEqual(refused[2], SYSTEM_OBJECT)
        self.assertEqual(refused[3], "Rule set not loaded: ip6tables-restore rejected /run/ve_zorid/fw_ip6tables.pck "
                                     "(exit status 1: ip6tables-restore: line 4 failed), " + put_back)
        self.assertEqual(broken_audit_hashes(), [])
        self.assertTrue(os.path.exists(MARKER), "the request must stay pending")
        # Once the tool accepts again, the pending request is carried out in both families.
        accept_ip6tables_restore()
        self.engine.wait_for_log("Iptables rules updated!", 12)
        self.assertTrue(any(dropped in line for line in kernel_rules()))
        self.assertTrue(any(dropped in line for line in kernel_rules("ip6tables-save")))

    def test_nothing_planted_where_the_restore_copies_were_stops_an_application(self):
        def plant(kind):
            """Another user's object of that kind at each old path; what is to stay of it."""
            def make():
                for path in OLD_RESTORE_COPIES:
                    if kind == "folder":
                        os.makedirs(path + "/inside")
                    elif kind == "fifo":
                        os.mkfifo(path)
                    elif kind == "link":
                        os.symlink("/run/sandbox/victim", path)
                    else:
                        with open(path, "w", encoding="utf-8") as file:
                            file.write("planted")
            run_as(NOBODY, NOBODY, make)
            return {path: self.planted(path) for path in OLD_RESTORE_COPIES}

        with open("/run/sandbox/victim", "w", encoding="utf-8") as victim:
            victim.write("precious")
        # Also before the first application, which the engine does not run without.
        planted = plant("folder")
        self.start()
        for kind in ("folder", "fifo", "link", "file"):
            with self.subTest(kind):
                if kind != "folder":
                    subprocess.run(["rm", "-rf", *OLD_RESTORE_COPIES], check=True)
                    planted = plant(kind)
                action = "DROP" if kind in ("folder", "link") else "ACCEPT"
                execute("UPDATE rules SET action = ? WHERE id = 12", (action,))
                self.apply_and_wait()
                prefix = f'--nflog-prefix "12.{4 if action == "DROP" else 1}"'
                for tool in ("iptables-save", "ip6tables-save"):
                    self.assertTrue(any(prefix in line for line in kernel_rules(tool)), tool)
                self.assertEqual({path: self.planted(path) for path in OLD_RESTORE_COPIES}, planted)
                with open("/run/sandbox/victim", encoding="utf-8") as victim:
                    self.assertEqual(victim.read(), "precious")
                # The copies, where only root may write.
                folder = os.lstat(RESTORE_COPY_FOLDER)
                self.assertEqual((folder.st_uid, oct(folder.st_mode)), (0, "0o40700"))
                for name in ("fw_iptables.pck", "fw_ip6tables.pck"):
                    copy = os.lstat(f"{RESTORE_COPY_FOLDER}/{name}")
                    self.assertEqual((copy.st_uid, oct(copy.st_mode)), (0, "0o100600"), name)
                    with open(f"{RESTORE_COPY_FOLDER}/{name}", encoding="utf-8") as text:
                        self.assertIn(prefix.replace('"', ""), text.read(), name)
        self.assertNotIn("Rule set not loaded", self.engine.log())

    @staticmethod
    def planted(path):
        """What a planted object is: its kind, owner and what it holds or points to."""
        status = os.lstat(path)
        if os.path.islink(path):
            return "link", status.st_uid, os.readlink(path)
        if os.path.isdir(path):
            return "folder", status.st_uid, sorted(os.listdir(path))
        if not os.path.isfile(path):
            return "other", status.st_uid, oct(status.st_mode)
        with open(path, encoding="utf-8") as file:
            return "file", status.st_uid, file.read()

    def test_both_families_are_handed_their_commit_together_and_a_kill_then_splits_none(self):
        self.start()
        watch_restore_tools()
        # The IPv4 tool holds its COMMIT line: the IPv6 tool must get its own all the same.
        open(f"{HANDED}/iptables-restore.hold", "w").close()
        execute("UPDATE rules SET action = 'DROP' WHERE id = 12")
        request_application()
        wait_for(lambda: os.path.exists(f"{HANDED}/iptables-restore.committed"), 15, what="IPv4's COMMIT")
        wait_for(lambda: os.path.exists(f"{HANDED}/ip6tables-restore.committed"), 10,
                 what="IPv6's COMMIT while the IPv4 tool has not ended")
        # The worst moment for a kill: both COMMITs on their way, neither tool ended.
        self.engine.process.kill()
        self.engine.process.wait()
        os.remove(f"{HANDED}/iptables-restore.hold")
        for tool in ("iptables-restore", "ip6tables-restore"):
            wait_for(lambda: os.path.exists(f"{HANDED}/{tool}.ended"), 15, what=f"the end of {tool}")
        for tool in ("iptables-save", "ip6tables-save"):
            self.assertTrue(any('--nflog-prefix "12.4"' in line for line in kernel_rules(tool)), tool)

    def test_a_hung_tool_is_ended_its_family_put_back_and_full_blocking_asked_meanwhile_follows(self):
        self.start()
        ipv4, ipv6 = kernel_rules(), kernel_rules("ip6tables-save")
        hang_ip6tables_restore(DROPPED_ICMP)
        execute("UPDATE rules SET action = 'DROP' WHERE id = 12")
        request_application()
        wait_for(lambda: processes_with("sleep 3600"), 15, what="the hung tool")
        self.ask_for_full_blocking()
        put_back = "the previous IPv6 rules were put back"
        self.engine.wait_for_log(put_back, 45)
        # IPv6 commits first, and IPv4 only once that ended well: it never took the new set.
        self.assertEqual(kernel_rules(), ipv4)
        self.assert_failure_recorded("(it did not end within 30 s of its last line), " + put_back)
        self.assertEqual(processes_with("sleep 3600"), [], "the hung tool is ended")
        self.full_blocking_follows(ipv4, ipv6)

    def test_a_tool_that_stops_reading_is_ended_and_full_blocking_asked_meanwhile_follows(self):
        # A set too large for the tool's input to hold: the tool stops reading it after 64 KiB, in its test
        # mode or in its load, and takes none of the rest.
        marker = b"--dport 41000:41000"
        self.start()
        add_rule_for_many_ports(range(41000, 45000))
        for in_test_mode, tool in ((False, "ip6tables-restore"), (True, "ip6tables-restore --test")):
            with self.subTest(tool):
                set_setting("net_mode", 0)
                self.apply_and_wait(30)
                ipv4, ipv6 = kernel_rules(), kernel_rules("ip6tables-save")
                stall_ip6tables_restore(marker, in_test_mode)
                failures = len([row for row in audit_rows() if row[4] == EVENT_RULES_NOT_APPLIED])
                request_application()
                # Asked only once the tool holds the set: asked sooner, the engine may read full blocking's
                # mode for this pass already, and no tool gets the set that stalls it.
                wait_for(lambda: os.path.exists(STALLED), 30, what="the tool stopped reading")
                self.ask_for_full_blocking()
                with open(STALLED, encoding="ascii") as stalled_tool:
                    pid = int(stalled_tool.read())
                os.remove(STALLED)
                stalled = f"Rule set not loaded: {tool} rejected /run/ve_zorid/fw_ip6tables.pck (it stopped reading " \
                          f"its input for 30 s), the previous rules stay"
                self.engine.wait_for_log(stalled, 45)
                self.assert_failure_recorded(stalled, failures)
                self.assertFalse(os.path.exists(f"/proc/{pid}"), "the stalled tool is ended")
                self.full_blocking_follows(ipv4, ipv6)
                accept_ip6tables_restore()

    def assert_failure_recorded(self, ending, earlier=0):
        """The failed application's audit row, after `earlier` ones, ends with `ending`."""
        rows = wait_for(lambda: [row for row in audit_rows() if row[4] == EVENT_RULES_NOT_APPLIED][earlier:], 5,
                        what="the failure's audit row")
        self.assertEqual(len(rows), 1)
        self.assertTrue(rows[0][3].endswith(ending), rows[0][3])
        self.assertEqual(broken_audit_hashes(), [])

    def ask_for_full_blocking(self):
        """The administrator switches to full blocking while an application is under way."""
        wait_for(lambda: not os.path.exists(MARKER), 10, what="the request taken")
        self.applied = self.engine.log().count("Iptables rules updated!")
        set_setting("net_mode", 4)
        request_application()

    def full_blocking_follows(self, ipv4, ipv6):
        """Full blocking, asked for meanwhile, is served at the next pass, in both families."""
        blocking = ["-A INPUT -j DROP", "-A FORWARD -j DROP", "-A OUTPUT -j DROP"]
        wait_for(lambda: all(last_rule_of_each_chain(tool) == blocking for tool in ("iptables-save", "ip6tables-save")),
                 15, what="full blocking in both families")
        wait_for(lambda: self.engine.log().count("Iptables rules updated!") > self.applied, 10,
                 what="the application reported")
        self.assertNotEqual(kernel_rules(), ipv4)
        self.assertNotEqual(kernel_rules("ip6tables-save"), ipv6)

    def test_a_rejected_first_rule_set_ends_the_start_with_everything_blocked(self):
        # Refused by the test mode, or at the load after IPv4 went in (then the sets that the kernel held at
        # start are put back first): either way the fixed full-blocking set goes in, where a host after a
        # boot would otherwise stay open while no engine runs. Where even that is refused, the log says so.
        cases = [("every set refused", True, False, "--test rejected /run/ve_zorid/fw_ip6tables.pck", False),
                 ("refused by the test", True, True, "--test rejected /run/ve_zorid/fw_ip6tables.pck", True),
                 ("refused at the load", False, True, "the previous IPv6 rules were put back", True)]
        blocking = ["-A INPUT -j DROP", "-A FORWARD -j DROP", "-A OUTPUT -j DROP"]
        for name, tests_too, only_logging_sets, logged, ipv6_blocked in cases:
            with self.subTest(name):
                ipv6_before = kernel_rules("ip6tables-save")
                rows_before = len(audit_rows())
                reject_ip6tables_restore(tests_too, "NFLOG" if only_logging_sets else None)
                try:
                    engine = self.start(wait=False)
                    self.assertEqual(engine.wait_exit(30), 255)
                finally:
                    accept_ip6tables_restore()
                log = engine.log()
                self.assertIn("Not init iptables!", log)
                self.assertIn(logged, log)
                self.assertEqual(last_rule_of_each_chain(), blocking)
                self.assertIn("-A INPUT -p tcp -m tcp --dport 25004 -j ACCEPT", kernel_rules())
                self.assertFalse(ping_from_peer(LOCAL4), "the host is closed")
                if ipv6_blocked:
                    self.assertEqual(last_rule_of_each_chain("ip6tables-save"), blocking)
                    self.assertIn("Full blocking loaded", log)
                else:
                    self.assertEqual(kernel_rules("ip6tables-save"), ipv6_before)
                    self.assertIn("CRITICAL: the full blocking rule set could not be loaded either", log)
                # The failure with its reason, then the failed start; never a start.
                rows = audit_rows()[rows_before:]
                self.assertEqual([row[4] for row in rows if row[4] in (EVENT_RULES_NOT_APPLIED, EVENT_START_FAILED,
                                                                       EVENT_STARTED)],
                                 [EVENT_RULES_NOT_APPLIED, EVENT_START_FAILED])
                self.assertIn(logged, next(row[3] for row in rows if row[4] == EVENT_RULES_NOT_APPLIED))
                self.assertEqual(broken_audit_hashes(), [])
                engine.stop()

    def test_a_refused_rule_set_is_recorded_once_and_fails_the_self_test_until_one_is_applied(self):
        broker = start_request_broker_stand_in()
        try:
            self.start()
            wait_for(lambda: EVENT_SELF_TEST_PASSED in audit_codes(), 20, what="the first self-test passed")
            reject_ip6tables_restore()
            execute("UPDATE rules SET action = 'ACCEPT' WHERE id = 11")
            request_application()
            self.engine.wait_for_log("--test rejected /run/ve_zorid/fw_ip6tables.pck", 10)
            # A self-test meanwhile does not pass: the rules in force are not those asked for.
            self.assertEqual(self.self_test(), (EVENT_SELF_TEST_FAILED, "rules_not_applied"))

            tries = self.engine.log().count("File exists")
            wait_for(lambda: self.engine.log().count("File exists") > tries, 30, what="the request tried again")
            refused = [row for row in audit_rows() if row[4] == EVENT_RULES_NOT_APPLIED]
            self.assertEqual([row[2] for row in refused], [SYSTEM_OBJECT], "once, not once per try")
            self.assertTrue(refused[0][3].startswith(
                "Rule set not loaded: ip6tables-restore --test rejected /run/ve_zorid/fw_ip6tables.pck (exit status 1: "
                "ip6tables-restore: line 4 failed)"), refused[0][3])

            # Once the tool accepts again, the next change of the rules goes in at the next pass.
            accept_ip6tables_restore()
            execute("UPDATE rules SET name = 'mended' WHERE id = 11")
            self.engine.wait_for_log("Iptables rules updated!", 15)
            self.assertTrue(any('--nflog-prefix "11.1"' in line for line in kernel_rules()))
            codes = audit_codes()
            self.assertEqual(codes.count(EVENT_RULES_APPLIED), 1)
            self.assertGreater(codes.index(EVENT_RULES_APPLIED), codes.index(EVENT_RULES_NOT_APPLIED))
            self.assertEqual(self.self_test(), (EVENT_SELF_TEST_PASSED, ""))
            self.assertEqual(broken_audit_hashes(), [])
        finally:
            broker.kill()
            broker.wait()

    @staticmethod
    def self_test():
        """Asks the engine for a self-test; its outcome (code and argument)."""
        last = audit_rows()[-1][0]
        with open(SELF_TEST_MARKER, "w", encoding="utf-8"):
            pass
        outcome = wait_for(lambda: [row for row in audit_rows() if row[0] > last and row[4] in (
            EVENT_SELF_TEST_PASSED, EVENT_SELF_TEST_FAILED)], 30, what="the self-test's outcome")[0]
        return outcome[4], outcome[3]

    def test_the_statements_and_rules_of_an_application_are_logged_only_when_traced(self):
        # Forty more rules, each with a protocol: a line per rule would show forty times over.
        for rule in range(100, 140):
            execute("INSERT INTO rules (id, type, action, name, enabled, fwmode, fwtype, [order], deleted) "
                    "VALUES (?, '', 'ACCEPT', ?, 1, 0, 2, ?, 0)", (rule, f"rule {rule}", rule))
            execute("INSERT INTO links (linktype, src, dst) VALUES (256, ?, 24)", (rule,))
        for traced in (False, True):
            with self.subTest(traced=traced):
                if self.engine:
                    self.engine.stop()
                self.engine = Daemon("pktwarden", env=dict(os.environ, VE_ZORID_TRACE="1") if traced else None)
                self.engine.wait_for_log(STARTED, 60)
                before = len(self.engine.log().splitlines())
                self.apply_and_wait()
                log = self.engine.log()
                for line in ("Init QUERY: SELECT", "GetRuleItems QUERY: SELECT", "GetItemChildren QUERY: SELECT",
                             "AddRule: argc = ", "RULE: [RULE] id:139, type:2, action:ACCEPT",
                             "RulesGenerator::addRule. RULE {id 139,", "RAW protocols: ", "SUCCESS! Count rules: "):
                    self.assertEqual(line in log, traced, line)
                if not traced:
                    applied = log.splitlines()[before:]
                    self.assertLess(len(applied), 40, "\n".join(applied))

    def test_a_packet_logged_right_after_the_first_rule_set_loads_is_journaled(self):
        self.start(wait=False)
        self.engine.wait_for_log("Rule set of network mode 0 loaded", 60)
        udp_from_peer(5000)
        [(journaled,)] = wait_for(lambda: query("SELECT timestamp FROM journal WHERE rule_id = 10", db=JOURNAL_DB),
                                  10, what="the datagram's journal row")
        self.engine.wait_for_log(STARTED, 60)
        [(started,)] = query("SELECT date FROM audit WHERE action = ?", (EVENT_STARTED,))
        self.assertLess(journaled, started, "journaled at once, not once start-up is over")

    def test_firewall_off_flushes_and_stops_the_sensor(self):
        self.start()
        wait_for(lambda: SENSOR_START in sensor_calls(), 5, what="the sensor started")
        set_setting("net_mode", 3)
        self.apply_and_wait()
        self.assertEqual(kernel_rules(), [])
        self.assertEqual(kernel_rules("ip6tables-save"), [])
        self.assertEqual(sensor_calls()[-1], "ravlo-net SIGTERM")
        Listener(socket.SOCK_STREAM, 5001)
        self.assertTrue(tcp_from_peer(5001))

    def test_full_blocking_drops_all_but_loopback_and_port_25004(self):
        set_setting("net_mode", 4)
        self.start()
        Listener(socket.SOCK_STREAM, 25004)
        other = Listener(socket.SOCK_STREAM, 5009)
        local = Listener(socket.SOCK_STREAM, 5010, address="127.0.0.1")
        self.assertTrue(tcp_from_peer(25004, b"to the open port"))
        self.assertFalse(tcp_from_peer(5009))
        # A source port of 25004 opens nothing: only answers of made connections pass with it.
        self.assertFalse(tcp_from_peer(5009, source_port=25004))
        self.assertFalse(ping_from_peer(LOCAL4))
        self.assertFalse(ping_from_peer(LOCAL6, 6))
        with socket.create_connection(("127.0.0.1", 5010), timeout=2) as loopback:
            loopback.sendall(b"local")
        wait_for(lambda: local.received == [b"local"], 5, what="loopback traffic")
        self.assertEqual(other.received, [])
        for tool in ("iptables-save", "ip6tables-save"):
            self.assertEqual(last_rule_of_each_chain(tool), ["-A INPUT -j DROP", "-A FORWARD -j DROP",
                                                             "-A OUTPUT -j DROP"], tool)

    def test_unknown_network_mode_blocks_like_full_blocking(self):
        set_setting("net_mode", 7)
        self.start()
        self.assertIn("Unknown network mode 7", self.engine.log())
        self.assertEqual(last_rule_of_each_chain(), ["-A INPUT -j DROP", "-A FORWARD -j DROP", "-A OUTPUT -j DROP"])

    def test_sensor_alerts_reach_the_journal_once_also_across_a_restart(self):
        set_setting("net_mode", 2)
        self.start()
        wait_for(lambda: SENSOR_START in sensor_calls(), 5, what="the sensor started")
        Listener(socket.SOCK_STREAM, 5005)
        self.assertTrue(tcp_from_peer(5005, b"GET / HTTP/1.1\r\nHost: x\r\n\r\n"))
        first = self.rows_of(13, 1)
        self.assertEqual([r[1:3] for r in first], [(1, 6)])
        self.assertTrue(first[0][3].startswith(PEER4 + ":") and first[0][4] == f"{LOCAL4}:5005", first)

        self.engine.terminate()
        self.assertEqual(self.engine.wait_exit(10), 15)
        self.assertEqual(sensor_calls()[-1], "ravlo-net SIGTERM", "the sensor ends with the engine")
        self.start()
        wait_for(lambda: sensor_calls().count(SENSOR_START) == 2, 5, what="the sensor started again")
        self.assertTrue(tcp_from_peer(5005, b"GET /again HTTP/1.1\r\n\r\n"))
        self.rows_of(13, 2)
        time.sleep(3)
        self.assertEqual(len([r for r in journal_rows() if r[0] == 13]), 2, "each alert journaled once")

    def test_both_families_hand_the_same_traffic_to_the_sensor(self):
        # No sensor reads the queue, so the kernel drops whatever is handed over.
        set_setting("ravlo_watch", 0)
        self.start()
        for mode in (0, 2):
            if mode:
                set_setting("net_mode", mode)
                self.apply_and_wait()
            queued = {tool: [line for line in kernel_rules(tool) if "NFQUEUE" in line]
                      for tool in ("iptables-save", "ip6tables-save")}
            self.assertEqual(queued["iptables-save"], queued["ip6tables-save"], f"mode {mode}")
            self.assertIn("-A FORWARD -j NFQUEUE --queue-num 4", queued["iptables-save"], f"mode {mode}")
            whole_chains = [line for line in queued["ip6tables-save"]
                            if line.startswith(("-A INPUT -j", "-A OUTPUT -j"))]
            self.assertEqual(whole_chains, [], f"mode {mode}")
        # Mode 2 accepts what no rule decides, in either family.
        ipv4 = Listener(socket.SOCK_DGRAM, 5008)
        ipv6 = Listener(socket.SOCK_DGRAM, 5009, socket.AF_INET6, LOCAL6)
        udp_from_peer(5008)
        udp_from_peer(5009, address=LOCAL6, family="AF_INET6")
        wait_for(lambda: ipv4.received and ipv6.received, 5, what="a datagram of each family")

    def test_sensor_writes_to_the_engine_streams_and_dies_with_a_killed_engine(self):
        self.start()
        self.engine.wait_for_log("ravlo-net: reading queue 4", 10)
        self.engine.process.kill()
        self.engine.process.wait()
        wait_for(lambda: subprocess.run(["pgrep", "-x", "ravlo-net"], stdout=subprocess.DEVNULL).returncode == 1, 5,
                 what="no sensor left")

    def test_sensor_run_by_others_is_reloaded_not_started(self):
        with open("/var/ravlo/ravlo_agent.conf", "w", encoding="utf-8") as agent:
            agent.write('{"server_address": "10.0.0.5"}')
        other = subprocess.Popen(["/usr/bin/ravlo-net", "-Q", "-c", "/var/ravlo/etc/net/net.conf", "-f"])
        try:
            wait_for(lambda: sensor_calls(), 5, what="the other sensor started")
            self.start()
            wait_for(lambda: "ravlo-net SIGHUP" in sensor_calls(), 5, what="the reload")
            self.apply_and_wait()
            wait_for(lambda: sensor_calls().count("ravlo-net SIGHUP") == 2, 5, what="the second reload")
            self.assertEqual(sensor_calls().count(SENSOR_START), 1)
            self.assertIsNone(other.poll())
        finally:
            other.kill()
            other.wait()


if __name__ == "__main__":
    unittest.main()
