#!/usr/bin/env python3
"""Runs broker_socket_bench against the real RequestBroker inside tests/sandbox/run: "userinfo" with 1, 8
and 32 clients. Use a build without the sanitizers for figures worth quoting:

    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-bench
    tests/sandbox/run --build build-bench -- python3 bench/broker_socket_bench.py [SECONDS]
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from sandbox_lib import ADMINISTRATOR, add_user, require_sandbox, start_server  # noqa: E402
from wire_client import socket_path  # noqa: E402


def main():
    require_sandbox()
    seconds = sys.argv[1] if len(sys.argv) > 1 else "5"
    add_user("bench", "pw-bench", ADMINISTRATOR)
    server = start_server()
    try:
        client = os.path.join(os.environ["PW_BUILD_DIR"], "bench", "broker_socket_bench")
        print(f'"userinfo" over {socket_path()}, {seconds} s per run', flush=True)
        for clients in (1, 8, 32):
            subprocess.run([client, socket_path(), "bench", "pw-bench", str(clients), seconds], check=True)
    finally:
        server.stop()


if __name__ == "__main__":
    main()
