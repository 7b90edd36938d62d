#!/usr/bin/env python3
"""Runs broker_socket_bench against the real RequestBroker inside tests/sandbox/run: "userinfo" with 1, 8
and 32 clients; then, as the reference, the same clients against socket_echo_server, which only reads the
frames and answers each at once. Use a build without the sanitizers for figures worth quoting (bench/run
does all of this):

    scripts/build --release
    tests/sandbox/run --build build-release -- python3 bench/broker_socket_bench.py [SECONDS]
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from sandbox_lib import ADMINISTRATOR, add_user, require_sandbox, start_server, wait_for  # noqa: E402
from wire_client import socket_path  # noqa: E402

CLIENTS = (1, 8, 32)
ECHO_SOCKET = "/run/sandbox/echo-socket"


def run_clients(path, seconds):
    client = os.path.join(os.environ["PW_BUILD_DIR"], "bench", "broker_socket_bench")
    for clients in CLIENTS:
        subprocess.run([client, path, "bench", "pw-bench", str(clients), seconds], check=True)


def main():
    require_sandbox()
    seconds = sys.argv[1] if len(sys.argv) > 1 else "5"
    add_user("bench", "pw-bench", ADMINISTRATOR)
    server = start_server()
    try:
        print(f'"userinfo" over {socket_path()}, {seconds} s per run', flush=True)
        run_clients(socket_path(), seconds)
    finally:
        server.stop()

    echo = subprocess.Popen([os.path.join(os.environ["PW_BUILD_DIR"], "bench", "socket_echo_server"), ECHO_SOCKET])
    try:
        wait_for(lambda: os.path.exists(ECHO_SOCKET), 10, what="the echo server's socket")
        print(f"reference: the framing alone (socket_echo_server), {seconds} s per run", flush=True)
        run_clients(ECHO_SOCKET, seconds)
    finally:
        echo.kill()
        echo.wait()


if __name__ == "__main__":
    main()
