"""Logged packets and sensor alerts reach the traffic journal: the real pktwarden in the sandbox, traffic sent
from the peer namespace (tests/sandbox/run --peer). The engine runs with the firewall off (firewall_off.sql), so
the NFLOG rules that a test adds are the only rules in the kernel."""

import os
import re
import signal
import sqlite3
import subprocess
import threading
import time
import unittest

from sandbox_lib import (JOURNAL_DB, Daemon, journal_rows, peer_python, require_sandbox, wait_for)

STARTED = "going into main loop"
LOCAL4, PEER4 = os.environ.get("PW_LOCAL_IPV4"), os.environ.get("PW_PEER_IPV4")
LOCAL6, PEER6 = os.environ.get("PW_LOCAL_IPV6"), os.environ.get("PW_PEER_IPV6")
ALERT_FILE = "/var/ravlo/logs/net/alert.full"
TRACE_LINE = "[fuzz][net record parse]"
SUMMARY = re.compile(r"^Packet log, last \d+ s: (\d+) logged packets and (\d+) sensor alerts queued, (\d+) rows "
                     r"journaled; dropped: (\d+) unreadable, (\d+) over the queue limit; NFLOG socket overruns: (\d+)$",
                     re.MULTILINE)


def log_first(tool, *match, prefix):
    """Puts an NFLOG rule for `match` ahead of every other rule of INPUT."""
    subprocess.run([tool, "-I", "INPUT", "1", *match, "-j", "NFLOG", "--nflog-group", "0", "--nflog-prefix", prefix],
                   check=True)


def summed_summaries(log):
    """The engine's summary lines added up: (packets, alerts, journaled, unreadable, queue full, overruns)."""
    return tuple(map(sum, zip((0,) * 6, *(map(int, match) for match in SUMMARY.findall(log)))))


def send_udp(count, port, size=16, address=None, family="AF_INET"):
    peer_python(f"import socket\ns = socket.socket(socket.{family}, socket.SOCK_DGRAM)\n"
                f"for i in range({count}): s.sendto(b'x' * {size}, ({(address or LOCAL4)!r}, {port}))\n")


def alert(rule, action, second, src, dst, protocol="TCP"):
    return (f"[**] [1:4000500:1] User rule {{{rule}.{action}}} [**]\n"
            f"[Classification: string-detect] [Priority: 1] \n"
            f"01/02-03:04:{second:02d}.000001 {src} -> {dst}\n{protocol} TTL:64\n\n")


class PacketLog(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        self.engine = Daemon("pktwarden")
        self.engine.wait_for_log(STARTED, 60)

    def tearDown(self):
        self.engine.stop()

    def wait_rows(self, count, timeout=15):
        return wait_for(lambda: len(journal_rows()) >= count and journal_rows(), timeout,
                        what=f"{count} journal rows")

    def test_each_logged_packet_becomes_one_journal_row(self):
        log_first("iptables", "-s", PEER4, "-p", "udp", "--dport", "5000", prefix="21.1")
        log_first("iptables", "-s", PEER4, "-p", "tcp", "--dport", "5001", "--syn", prefix="22.4")
        log_first("iptables", "-s", PEER4, "-p", "icmp", prefix="23.2")
        log_first("ip6tables", "-s", PEER6, "-p", "ipv6-icmp", "--icmpv6-type", "echo-request", prefix="24.4")
        subprocess.run(["iptables", "-I", "INPUT", "3", "-s", PEER4, "-p", "tcp", "--dport", "5001", "-j", "DROP"],
                       check=True)

        send_udp(3, 5000)
        peer_python(f"import socket\ns = socket.socket()\ns.settimeout(0.5)\n"
                    f"try: s.connect(({LOCAL4!r}, 5001))\nexcept OSError: pass\n")
        peer_python(f"import subprocess\nsubprocess.run(['ping', '-c', '1', '-W', '1', {LOCAL4!r}])",
                    stdout=subprocess.DEVNULL)
        peer_python(f"import subprocess\nsubprocess.run(['ping', '-6', '-c', '1', '-W', '1', {LOCAL6!r}])",
                    stdout=subprocess.DEVNULL)

        rows = self.wait_rows(6)
        time.sleep(2)  # nothing more may come
        rows = journal_rows()
        udp = [row for row in rows if row[0] == 21]
        self.assertEqual(len(udp), 3)
        for row in udp:
            self.assertEqual(row[1:3], (1, 17))
            self.assertTrue(row[3].startswith(PEER4 + ":"), row)
            self.assertEqual(row[4], f"{LOCAL4}:5000")
        self.assertEqual([(r[1], r[2], r[4]) for r in rows if r[0] == 22], [(4, 6, f"{LOCAL4}:5001")])
        self.assertEqual([r[1:] for r in rows if r[0] == 23], [(2, 1, PEER4, LOCAL4)])
        self.assertEqual([r[1:] for r in rows if r[0] == 24], [(4, 58, PEER6, LOCAL6)])
        self.assertEqual(len(rows), 6)

    def test_a_flood_writes_no_line_per_packet_only_the_summary(self):
        log_first("iptables", "-s", PEER4, "-p", "udp", "--dport", "9999", prefix="61.4")
        flood = subprocess.run(["ip", "netns", "exec", os.environ["PW_PEER_NS"],
                                os.path.join(os.environ["PW_BUILD_DIR"], "bench", "udp_flood"), LOCAL4, "9999",
                                "10000", "2"], check=True, capture_output=True, text=True)
        sent = int(flood.stdout.split()[0])
        self.assertGreater(sent, 15000)
        count = lambda: len([row for row in journal_rows() if row[0] == 61])  # noqa: E731
        wait_for(lambda: count() >= sent * 0.99, 30, what="the flood's journal rows")
        self.engine.terminate()
        self.assertEqual(self.engine.wait_exit(20), 15)
        log = self.engine.log()
        self.assertNotIn(TRACE_LINE, log)
        self.assertLess(len(log.splitlines()), 100, "the log does not grow with the packets")
        packets, alerts, journaled, unreadable, queue_full, _ = summed_summaries(log)
        self.assertEqual((packets, alerts, unreadable, queue_full), (count(), 0, 0, 0))
        self.assertEqual(journaled, count())

    def test_a_flood_waits_for_the_engine_held_from_the_processor(self):
        # As a busy host may hold the engine: stopped for two seconds while 50,000 logged packets a second
        # (some 11 MB of the kernel's batches) go on arriving; the socket keeps them for the loop.
        log_first("iptables", "-s", PEER4, "-p", "udp", "--dport", "9998", prefix="63.1")
        flood = subprocess.Popen(["ip", "netns", "exec", os.environ["PW_PEER_NS"],
                                  os.path.join(os.environ["PW_BUILD_DIR"], "bench", "udp_flood"), LOCAL4, "9998",
                                  "50000", "4"], stdout=subprocess.PIPE, text=True)
        count = lambda: len([row for row in journal_rows() if row[0] == 63])  # noqa: E731
        wait_for(count, 30, what="the flood's first rows")
        self.engine.process.send_signal(signal.SIGSTOP)
        time.sleep(2)  # how long the engine is held: the fault itself, not a wait for it
        self.engine.process.send_signal(signal.SIGCONT)
        self.assertEqual(flood.wait(60), 0)
        logged = int(subprocess.run(["iptables", "-L", "INPUT", "1", "-v", "-x", "-n"], check=True,
                                    capture_output=True, text=True).stdout.split()[0])
        self.assertGreater(logged, 100000)
        wait_for(lambda: count() >= logged or "NFLOG socket overrun" in self.engine.log(), 60,
                 what=f"{logged} journal rows or a loss")
        self.assertNotIn("NFLOG socket overrun", self.engine.log())
        self.assertEqual(count(), logged)

    def test_the_packet_log_threads_run_above_the_rest_of_the_host(self):
        pid = self.engine.process.pid

        def threads():
            """(thread id, name, nice value) of each of the engine's threads."""
            found = []
            for tid in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{tid}/stat", encoding="ascii") as stat:
                    text = stat.read()
                found.append((int(tid), text[text.index("(") + 1:text.rindex(")")],
                              int(text.rsplit(")", 1)[1].split()[16])))  # field 19 of stat
            return found

        raised = ["journal writer", "packet log"]
        found = wait_for(lambda: set(raised) <= {name for _, name, _ in threads()} and threads(), 30,
                         what="the packet-log threads")
        [engine] = [nice for tid, _, nice in found if tid == pid]
        self.assertEqual(sorted((name, nice) for _, name, nice in found if name in raised),
                         [(name, engine - 4) for name in raised])
        self.assertEqual({nice for _, name, nice in found if name not in raised}, {engine},
                         "the engine's other threads stay as they are")

    def test_the_switch_writes_a_line_per_packet(self):
        self.engine.stop()
        self.engine = Daemon("pktwarden", env=dict(os.environ, VE_ZORID_TRACE="1"))
        self.engine.wait_for_log(STARTED, 60)
        log_first("iptables", "-s", PEER4, "-p", "udp", "--dport", "5005", prefix="62.1")
        send_udp(30, 5005)
        self.wait_rows(30)
        self.assertIn("VE_ZORID_TRACE=1: a diagnostic line for every logged packet and sensor alert", self.engine.log())
        wait_for(lambda: self.engine.log().count(f"{TRACE_LINE} ipv6: 0 prefix: 62.1 data: ") == 30, 10,
                 what="30 diagnostic lines")

    def test_large_datagram_loses_no_other_record(self):
        log_first("iptables", "-s", PEER4, "-p", "udp", "--dport", "5002", prefix="31.1")
        log_first("iptables", "-s", PEER4, "-p", "udp", "--dport", "5003", prefix="32.1")
        peer_python(f"import socket\ns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                    f"for i in range(50):\n"
                    f"    s.sendto(b'x' * 20, ({LOCAL4!r}, 5002))\n"
                    f"    if i % 10 == 0: s.sendto(b'y' * 10240, ({LOCAL4!r}, 5003))\n")
        rows = self.wait_rows(55)
        time.sleep(2)
        rows = journal_rows()
        self.assertEqual(sum(1 for row in rows if row[0] == 31), 50)
        self.assertEqual(sum(1 for row in rows if row[0] == 32), 5)
        self.assertNotIn("skipping", self.engine.log())

    def test_locked_journal_loses_no_row(self):
        log_first("iptables", "-s", PEER4, "-p", "udp", "--dport", "5004", prefix="41.4")
        locked = threading.Event()

        def hold_lock():
            connection = sqlite3.connect(JOURNAL_DB, timeout=10, isolation_level=None)
            connection.execute("BEGIN EXCLUSIVE")
            locked.set()
            time.sleep(12)  # well beyond the writer's busy timeout of 5 s
            connection.execute("COMMIT")
            connection.close()

        holder = threading.Thread(target=hold_lock)
        holder.start()
        locked.wait(10)
        send_udp(20, 5004)
        time.sleep(2)
        send_udp(20, 5004)
        holder.join()
        self.wait_rows(40, timeout=25)
        self.assertEqual(len([row for row in journal_rows() if row[0] == 41]), 40)
        self.assertIn("records kept for the next attempt", self.engine.log())

    def test_alerts_reach_the_journal_once_also_across_a_restart(self):
        with open(ALERT_FILE, "a", encoding="utf-8") as alerts:
            alerts.write(alert(51, 4, 1, "10.0.0.1:1", "10.0.0.2:80") + alert(52, 1, 2, "fd00::1", "fd00::2",
                                                                           "IPV6-ICMP"))
        self.wait_rows(2)
        self.engine.terminate()
        self.assertEqual(self.engine.wait_exit(10), 15)
        self.assertEqual(summed_summaries(self.engine.log()), (0, 2, 2, 0, 0, 0))
        with open(ALERT_FILE, "a", encoding="utf-8") as alerts:
            alerts.write(alert(53, 2, 3, "10.0.0.3:5", "10.0.0.4:53", "UDP"))
        self.engine = Daemon("pktwarden")
        self.engine.wait_for_log(STARTED, 60)
        self.wait_rows(3)
        time.sleep(2)
        self.assertEqual(journal_rows(), [(51, 4, 6, "10.0.0.1:1", "10.0.0.2:80"),
                                          (52, 1, 58, "fd00::1", "fd00::2"),
                                          (53, 2, 17, "10.0.0.3:5", "10.0.0.4:53")])


if __name__ == "__main__":
    unittest.main()
