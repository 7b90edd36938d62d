"""Helpers for end-to-end tests that run inside tests/sandbox/run (as root, in private namespaces)."""

import hashlib
import os
import shutil
import signal
import sqlite3
import subprocess
import time

PRODUCT_DIR = "/opt/ve_zorid"
CONFIG_DB = PRODUCT_DIR + "/db/fw_aud"
JOURNAL_DB = PRODUCT_DIR + "/db/fw_net_log"
SYSTEM_OBJECT = "Система"


def require_sandbox():
    if "PW_CALLS_LOG" not in os.environ:
        raise RuntimeError("end-to-end tests run only inside tests/sandbox/run")


def wait_for(predicate, timeout, interval=0.1, what="condition"):
    """Polls predicate until it returns a true value; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def query(sql, params=(), db=CONFIG_DB):
    connection = sqlite3.connect(f"file:{db}?mode=ro", uri=True, timeout=10)
    try:
        return connection.execute(sql, params).fetchall()
    finally:
        connection.close()


def execute(sql, params=(), db=CONFIG_DB):
    connection = sqlite3.connect(db, timeout=10)
    try:
        connection.execute(sql, params)
        connection.commit()
    finally:
        connection.close()


def audit_rows():
    """(id, user_id, object, argument, action) of every audit row, oldest first."""
    return query("SELECT id, user_id, object, argument, action FROM audit ORDER BY id")


def audit_codes():
    return [row[4] for row in audit_rows()]


def record_hash(action, user_id, obj, argument):
    return hashlib.md5(f"{action};{user_id};{obj};{argument}".encode("utf-8")).hexdigest().upper()


def broken_audit_hashes():
    """Audit rows whose stored hash is missing or differs from the recomputed one."""
    rows = query("SELECT A.id, A.action, A.user_id, A.object, A.argument, H.hash "
                 "FROM audit A LEFT JOIN hash_audit H ON H.id = A.id")
    return [row[0] for row in rows if row[5] != record_hash(row[1], row[2], row[3], row[4])]


def stand_in_calls():
    with open(os.environ["PW_CALLS_LOG"], encoding="utf-8") as calls:
        return calls.read().splitlines()


class Daemon:
    """A product daemon started from its installed place, its output captured in a file."""

    def __init__(self, name, env=None):
        self.name = name
        self.log_path = f"/run/sandbox/{name}-{time.monotonic_ns()}.log"
        self._log = open(self.log_path, "wb")
        self.process = subprocess.Popen([f"{PRODUCT_DIR}/{name}"], stdout=self._log, stderr=subprocess.STDOUT,
                                        env=env)

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def wait_for_log(self, text, timeout):
        return wait_for(lambda: text in self.log(), timeout, what=f"{text!r} in the {self.name} log")

    def wait_exit(self, timeout):
        return self.process.wait(timeout=timeout)

    def terminate(self):
        self.process.send_signal(signal.SIGTERM)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._log.close()


def start_request_broker_stand_in():
    """A process named exactly RequestBroker (a copy of sleep), for the self-test's process check."""
    path = "/run/sandbox/RequestBroker"
    if not os.path.exists(path):
        shutil.copy("/bin/sleep", path)
    return subprocess.Popen([path, "infinity"])


def write_lists(*files):
    """Rewrites /opt/ve_zorid/List and List.CRG for the given files with the product's crglist."""
    subprocess.run([os.environ["PW_BUILD_DIR"] + "/crg_list/crglist", PRODUCT_DIR + "/List", *files], check=True)
