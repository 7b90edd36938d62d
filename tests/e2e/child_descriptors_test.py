"""What the daemons' children hold of them, with the real pktwarden and RequestBroker in the sandbox: nothing but
their standard streams. The service manager leaves a stopped engine's restore tools running to finish what they
were handed (KillMode=process); a tool that kept the engine's NFLOG socket would keep the next engine from
binding its groups."""

import json
import os
import signal
import threading
import unittest

from rule_application_test import HANDED, STARTED, lay_over_tools, request_application, watch_restore_tools
from sandbox_lib import (AUDITOR, Daemon, add_user, processes_with, require_sandbox, slow_netstat, start_server,
                         wait_for)
from wire_client import WireClient

# A restore tool that writes down the descriptors it was started with, then becomes the real tool.
RECORDING_TOOL = """#!/usr/bin/env python3
import json, os, sys
name, real = os.path.basename(sys.argv[0]), {real!r}
held = {{}}
for fd in os.listdir("/proc/self/fd"):
    try:
        held[fd] = os.readlink("/proc/self/fd/" + fd)
    except OSError:
        pass  # the listing's own, closed by now
with open({folder!r} + "/" + name + "-" + str(os.getpid()), "w") as record:
    json.dump({{"argv": sys.argv[1:], "held": {{fd: what for fd, what in held.items() if int(fd) > 2}}}}, record)
os.execv(real, [real, name, *sys.argv[1:]])
"""
RECORDS = "/run/sandbox/tool-descriptors"
# Past this line a new engine has bound its NFLOG groups.
NFLOG_BOUND = "registering callback for group 0"


def held_by(pid):
    """What each descriptor of a process refers to (a path, "socket:[inode]", ...), by descriptor number."""
    held = {}
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            held[int(fd)] = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            pass
    return held


def shared_beyond_standard_streams(child, parent):
    """The descriptors above 2 of `child` that refer to something `parent` holds too."""
    theirs = set(held_by(parent).values())
    return {fd: what for fd, what in held_by(child).items() if fd > 2 and what in theirs}


class EngineChildren(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        self.engines = []

    def tearDown(self):
        for engine in self.engines:
            engine.stop()

    def start(self):
        self.engines.append(Daemon("pktwarden"))
        return self.engines[-1]

    def test_no_restore_tool_nor_the_sensor_holds_a_descriptor_of_the_engine(self):
        engine = self.start()
        engine.wait_for_log(STARTED, 60)
        [sensor] = wait_for(lambda: processes_with("ravlo-net -Q"), 10, what="the sensor")
        self.assertEqual(shared_beyond_standard_streams(sensor, engine.process.pid), {})
        os.makedirs(RECORDS, exist_ok=True)
        real = os.path.realpath("/usr/sbin/iptables-restore")
        lay_over_tools({tool: RECORDING_TOOL.format(real=real, folder=RECORDS)
                        for tool in ("iptables-restore", "ip6tables-restore")})
        done = engine.log().count("Iptables rules updated!")
        request_application()
        wait_for(lambda: engine.log().count("Iptables rules updated!") > done, 15, what="the application")
        records = {}
        for name in os.listdir(RECORDS):
            with open(f"{RECORDS}/{name}", encoding="utf-8") as record:
                run = json.load(record)
            records[" ".join([name.rsplit("-", 1)[0], *run["argv"]])] = run["held"]
        # The loads of both families and the test of the IPv6 text.
        self.assertEqual(records, {"iptables-restore": {}, "ip6tables-restore": {}, "ip6tables-restore --test": {}})

    def test_an_engine_started_while_the_stopped_ones_tools_finish_runs(self):
        watch_restore_tools()
        hold = f"{HANDED}/iptables-restore.hold"
        engine = self.start()
        running = []
        for _ in range(10):
            engine.wait_for_log(STARTED, 60)
            for state in os.listdir(HANDED):
                os.remove(f"{HANDED}/{state}")
            # The IPv4 tool was handed its COMMIT line and holds it: the stop finds it running.
            open(hold, "w").close()
            request_application()
            wait_for(lambda: os.path.exists(f"{HANDED}/iptables-restore.committed"), 20, what="IPv4's COMMIT")
            engine.terminate()
            engine.wait_exit(30)
            engine = self.start()
            wait_for(lambda: NFLOG_BOUND in engine.log() or engine.process.poll() is not None, 60,
                     what="the new engine past its NFLOG set-up")
            os.remove(hold)
            wait_for(lambda: os.path.exists(f"{HANDED}/iptables-restore.ended"), 30, what="the old tool's end")
            wait_for(lambda: STARTED in engine.log() or engine.process.poll() is not None, 60, what="the new engine")
            running.append(engine.process.poll() is None or engine.log())
            if engine.process.poll() is not None:
                engine = self.start()
        self.assertEqual(running, [True] * 10)


class ServerChildren(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        add_user("audit", "pw-audit", AUDITOR)
        self.server = start_server()

    def tearDown(self):
        slow_netstat(None)
        self.server.stop()

    def test_a_command_of_the_server_holds_no_descriptor_of_it(self):
        # netstat answers late, so that what it runs can be looked at while the server waits for it.
        slow_netstat(30)

        def list_applications():
            with WireClient(timeout=60) as client:
                client.login("audit", "pw-audit")
                client.request("applications", "list")

        threading.Thread(target=list_applications, daemon=True).start()
        [waiting] = wait_for(lambda: processes_with("sleep 30"), 20, what="netstat under way")
        self.assertEqual(shared_beyond_standard_streams(waiting, self.server.process.pid), {})
        os.kill(waiting, signal.SIGKILL)


if __name__ == "__main__":
    unittest.main()
