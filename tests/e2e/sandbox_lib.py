"""Helpers for end-to-end tests that run inside tests/sandbox/run (as root, in private namespaces)."""

import base64
import hashlib
import os
import select
import shutil
import signal
import sqlite3
import subprocess
import sys
import time
import unittest

# The server's client is the product's own, beside fwctl; every test module and bench imports this one first.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))

PRODUCT_DIR = "/opt/ve_zorid"
CONFIG_DB = PRODUCT_DIR + "/db/fw_aud"
JOURNAL_DB = PRODUCT_DIR + "/db/fw_net_log"
SYSTEM_OBJECT = "Система"
NETSTAT_STATE = "/run/netstat-stand-in"
FWCTL = os.path.join(os.environ.get("PW_SOURCE_DIR", ""), "scripts", "fwctl")
# The stored password format of the server: pbkdf2-sha256$<iterations>$<salt>$<hash>, base64 with padding.
PBKDF2_ITERATIONS = 250000
ADMINISTRATOR, USER, AUDITOR = 1, 2, 4


# The leak checker's suppressions for the consoles, copied where a console of any user may read them: the checkout
# may lie in a folder that only root may enter (root's home folder, mode 0700).
SUPPRESSIONS = "/run/sandbox/offscreen-leaks.supp"


def leak_options():
    """LSAN_OPTIONS for a console of any user: the leaks that Qt's platform plug-ins leave are suppressed."""
    if not os.path.exists(SUPPRESSIONS):
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "offscreen-leaks.supp"), SUPPRESSIONS)
        os.chmod(SUPPRESSIONS, 0o644)
    return f"print_suppressions=0:suppressions={SUPPRESSIONS}"


def command_as(uid, *command):
    """The command line that runs command as the local user uid (group the same number, no other groups), from /:
    nothing it does may need the checkout, which other users may not be able to enter."""
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "env", "-C", "/", *command]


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


def password_hash(password, iterations=PBKDF2_ITERATIONS):
    salt = os.urandom(16)
    digest = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, iterations)
    return f"pbkdf2-sha256${iterations}${base64.b64encode(salt).decode()}${base64.b64encode(digest).decode()}"


def add_user(login, password, role, name=None):
    """Inserts a console account the way the installation does; returns its id."""
    execute("INSERT INTO users (login, pwd, name, role) VALUES (?, ?, ?, ?)",
            (login, password_hash(password), name or login, role))
    return query("SELECT id FROM users WHERE login = ?", (login,))[0][0]


def audit_rows():
    """(id, user_id, object, argument, action) of every audit row, oldest first."""
    return query("SELECT id, user_id, object, argument, action FROM audit ORDER BY id")


def fill_audit_journal(count, text="filler"):
    """Adds count rows of the system with their hashes (event 9, text as object and argument) at once."""
    connection = sqlite3.connect(CONFIG_DB, timeout=30)
    with connection:
        first = connection.execute("SELECT coalesce(max(id), 0) FROM audit").fetchone()[0] + 1
        connection.executemany("INSERT INTO audit (id, user_id, object, argument, action) VALUES (?, -1, ?, ?, 9)",
                               ((first + i, text, text) for i in range(count)))
        row_hash = record_hash(9, -1, text, text)
        connection.executemany("INSERT INTO hash_audit (id, hash) VALUES (?, ?)",
                               ((first + i, row_hash) for i in range(count)))
    connection.close()


def fill_rules(count):
    """count rules of the private network, each with an address book and a protocol book of its own."""
    connection = sqlite3.connect(CONFIG_DB, timeout=30)
    with connection:
        connection.executemany("INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES (?, ?, ?, ?, 1)",
                               [row for n in range(count) for row in (
                                   (10_000 + 2 * n, f"Адрес {n}", f"10.{n // 250}.{n % 250}.1", 0),
                                   (10_001 + 2 * n, f"Порт {n}", f"TCP.any:{1024 + n}", 1))])
        connection.executemany("INSERT INTO rules (id, action, name, fwmode, fwtype, [order]) VALUES (?, 'ACCEPT', ?, 1, 2, ?)",
                               ((100 + n, f"Фильтр {n}", n) for n in range(count)))
        connection.executemany("INSERT INTO links (linktype, src, dst) VALUES (?, ?, ?)",
                               [row for n in range(count) for row in ((64, 100 + n, 10_000 + 2 * n),
                                                                      (256, 100 + n, 10_001 + 2 * n))])
    connection.close()


def fill_traffic_journal(groups):
    """One journal row for each of `groups` connections, so that a listing answers as many groups as it may; the
    journal's limits lifted, or the server's cleaner would trim the rows away on its first pass."""
    connection = sqlite3.connect(JOURNAL_DB, timeout=30)
    with connection:
        connection.executemany(
            "INSERT INTO journal (timestamp, src, dst, rule_id, protocol, action) VALUES (?, ?, ?, 1, 6, 4)",
            ((f"2024-03-01 00:{i // 600 % 60:02}:{i // 10 % 60:02}",
              f"10.{i // 250 % 250}.{i % 250}.1:{40000 + i % 20000}", "192.168.1.1:443") for i in range(groups)))
    connection.close()
    execute("UPDATE settings SET value = '0' WHERE name IN ('sec_live_traf', 'journal_traffic_size')")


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
    """A product daemon started from its installed place as a service manager starts it, in a session of its
    own (a Ctrl-C on the terminal does not reach it), its output captured in a file; with uid, as that user
    (group the same number, no other groups), as a desktop user runs the console, from / (command_as). Its log
    is log_path, by default a new file that names the daemon."""

    def __init__(self, name, env=None, uid=None, log_path=None):
        self.name = name
        self.log_path = log_path or f"/run/sandbox/{name}-{time.monotonic_ns()}.log"
        self._log = open(self.log_path, "wb")
        as_user = {} if uid is None else {"user": uid, "group": uid, "extra_groups": [], "cwd": "/"}
        self.process = subprocess.Popen([f"{PRODUCT_DIR}/{name}"], stdout=self._log, stderr=subprocess.STDOUT,
                                        env=env, start_new_session=True, **as_user)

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


class DaemonTestCase(unittest.TestCase):
    """A sandboxed test whose daemons, kept in self.daemons, are stopped when it ends however it ends."""

    def setUp(self):
        require_sandbox()
        self.daemons = []

    def tearDown(self):
        self.stop_daemons()

    def stop_daemons(self):
        for daemon in self.daemons:
            daemon.stop()
        self.daemons = []


def without_quarantine():
    """The environment for a daemon of a sanitized build that hands freed memory back at once: the sanitizer
    otherwise holds it for a while (which reads as growth) and later recycles it on the thread that frees, at
    a cost that a build without the sanitizers never pays."""
    asan = ":".join(filter(None, (os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0")))
    return dict(os.environ, ASAN_OPTIONS=asan)


def memory_kib(pid, field="VmRSS"):
    """A figure of /proc/PID/status ("VmRSS", "VmHWM"), in KiB."""
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        return next(int(line.split()[1]) for line in status if line.startswith(field + ":"))


def start_server(timeout=60, env=None, log_path=None):
    """Starts RequestBroker and waits until it has written its socket-path file (it then listens): it says so in
    its log, whatever stood at that path before."""
    server = Daemon("RequestBroker", env, log_path=log_path)
    wait_for(lambda: "tcp started" in server.log() or server.process.poll() is not None, timeout,
             what="the server's socket-path file")
    if server.process.poll() is not None:
        log = server.log()
        server.stop()
        raise AssertionError(f"RequestBroker exited with status {server.process.returncode}:\n{log}")
    return server


def fwctl(*arguments, password=None):
    """Runs scripts/fwctl with standard input that is no terminal and empty; the password, if any, in
    FWCTL_PASSWORD."""
    env = {key: value for key, value in os.environ.items() if key != "FWCTL_PASSWORD"}
    if password is not None:
        env["FWCTL_PASSWORD"] = password
    return subprocess.run([FWCTL, *arguments], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=60)


def start_request_broker_stand_in():
    """A process named exactly RequestBroker (a copy of sleep), for the self-test's process check."""
    path = "/run/sandbox/RequestBroker"
    if not os.path.exists(path):
        shutil.copy("/bin/sleep", path)
    return subprocess.Popen([path, "infinity"])


def write_lists(*files):
    """Rewrites /opt/ve_zorid/List and List.CRG for the given files with the product's crglist."""
    subprocess.run([os.environ["PW_BUILD_DIR"] + "/crg_list/crglist", PRODUCT_DIR + "/List", *files], check=True)


def journal_rows():
    """(rule_id, action, protocol, src, dst) of every traffic-journal row, oldest first."""
    return query("SELECT rule_id, action, protocol, src, dst FROM journal ORDER BY id", db=JOURNAL_DB)


def sensor_calls():
    """Lines the sensor stand-in recorded: its starts (with arguments), SIGHUPs and SIGTERMs."""
    with open(os.environ["PW_SENSOR_LOG"], encoding="utf-8") as calls:
        return calls.read().splitlines()


def in_peer(*command, check=True, timeout=30, **kwargs):
    """Runs a command in the peer network namespace (tests/sandbox/run --peer)."""
    return subprocess.run(["ip", "netns", "exec", os.environ["PW_PEER_NS"], *command], check=check,
                          timeout=timeout, **kwargs)


def peer_python(code, **kwargs):
    """Runs Python code in the peer namespace, for sockets that must leave from there."""
    return in_peer("python3", "-c", code, **kwargs)


def kernel_rules(tool="iptables-save"):
    """The rule lines ("-A ...") of the filter table as the kernel holds it."""
    output = subprocess.run([tool, "-t", "filter"], check=True, capture_output=True, text=True).stdout
    return [line for line in output.splitlines() if line.startswith("-A ")]


NOBODY = 65534


def run_as(uid, gid, function):
    """Runs function() in a child process that has become user uid and group gid (no other groups), as a
    console user's process would be, in / (command_as); returns what it returned (anything JSON can carry)."""
    import json
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        try:
            os.chdir("/")
            os.setgroups([])
            os.setgid(gid)
            os.setuid(uid)
            result = {"value": function()}
        except BaseException as error:  # everything goes back to the test
            result = {"error": repr(error)}
        with os.fdopen(write_end, "w") as out:
            json.dump(result, out)
        os._exit(0)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        result = json.loads(pipe.read() or '{"error": "the child died"}')
    os.waitpid(pid, 0)
    if "error" in result:
        raise AssertionError(f"as user {uid}: {result['error']}")
    return result["value"]


# Where a test and the processes that it runs as other local users (run_as) tell each other when to start and
# stop: a file there says that something happened.
SIGNALS = "/run/sandbox/signals/"


def make_signals_folder():
    """Makes SIGNALS a folder that every user may put files in and nobody may remove another's from, as /tmp."""
    os.makedirs(SIGNALS, exist_ok=True)
    os.chmod(SIGNALS, 0o1777)


def wait_for_signals(prefix, names, timeout, what):
    """Waits until the file `prefix` + name exists for each of `names`."""
    files = [f"{prefix}{name}" for name in names]
    wait_for(lambda: all(os.path.exists(path) for path in files), timeout, what=what)


def connect_as(uid, timeout=60):
    """A WireClient whose connection the server sees as made by the local account uid (it notes the peer's
    effective uid when the connection is made); the test itself goes on as root."""
    from wire_client import WireClient
    os.seteuid(uid)
    try:
        return WireClient(timeout=timeout)
    finally:
        os.seteuid(0)


def private_tmpfs(path):
    """A fresh empty tmpfs over path, seen only inside this sandbox; the checkout and the build stay visible
    at their paths if they lie below it."""
    os.makedirs(path, exist_ok=True)
    subprocess.run([os.path.join(os.environ["PW_SOURCE_DIR"], "tests", "sandbox", "cover"), path,
                    "-t", "tmpfs", "-o", "mode=0755", "tmpfs"], check=True)


def writable_overlay(path):
    """Lays a tmpfs over path so that what is written there stays inside the sandbox, the host's files
    unchanged below."""
    upper = f"/run/sandbox/overlay{path.replace('/', '-')}"
    os.makedirs(upper + "/upper", exist_ok=True)
    os.makedirs(upper + "/work", exist_ok=True)
    subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                    f"lowerdir={path},upperdir={upper}/upper,workdir={upper}/work", path], check=True)


KESL_PID_FILE = "/var/run/kesl.pid"
KESL_STATE = "/run/kesl-stand-in"


class Antivirus:
    """The antivirus product's stand-in daemon (tests/sandbox/kesl): a process named "kesl" whose pid file
    exists while it runs."""

    def __init__(self, timeout=10):
        self.process = subprocess.Popen(["/opt/kaspersky/kesl/sbin/kesl"])
        wait_for(lambda: self._pid_file() == str(self.process.pid), timeout, what="the antivirus pid file")

    @staticmethod
    def _pid_file():
        try:
            with open(KESL_PID_FILE, encoding="ascii") as pid_file:
                return pid_file.read().strip()
        except FileNotFoundError:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


def set_antivirus_events(listing):
    """What the control tool stand-in prints for "kesl-control -E"."""
    os.makedirs(KESL_STATE, exist_ok=True)
    with open(KESL_STATE + "/events.new", "w", encoding="utf-8") as events:
        events.write(listing)
    os.rename(KESL_STATE + "/events.new", KESL_STATE + "/events")


def antivirus_control_calls():
    """How many times the control tool stand-in has printed its listing."""
    try:
        with open(KESL_STATE + "/calls", encoding="utf-8") as calls:
            return len(calls.read().splitlines())
    except FileNotFoundError:
        return 0


def hang_antivirus_control(hang):
    """Makes the control tool stand-in hang (with a child of its own) until called with False."""
    os.makedirs(KESL_STATE, exist_ok=True)
    if hang:
        open(KESL_STATE + "/hang", "w", encoding="utf-8").close()
    else:
        os.remove(KESL_STATE + "/hang")


def processes_with(text):
    """Pids of the live processes (zombies excluded) whose command line contains text."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode(errors="replace")
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except (OSError, IndexError):
            continue
        if state not in ("Z", "X") and text in command:
            found.append(int(entry))
    return found


def _plant_link(path):
    os.symlink("/opt/ve_zorid/db/fw_aud", path)


def _plant_file(path):
    with open(path, "w", encoding="utf-8") as planted:
        planted.write("planted")


# What a local user may put at a fixed path that a program of ours uses, by name: a folder (with a file in it,
# so that it cannot be removed as an empty one), a FIFO, a link to the configuration database and a file of
# the user's own.
PLANTS = {
    "a folder": lambda path: (os.mkdir(path), _plant_file(path + "/inside")),
    "a FIFO": os.mkfifo,
    "a link": _plant_link,
    "a file": _plant_file,
}


def plant_as(uid, what, path):
    """Puts PLANTS[what] at path as user uid; returns None, or the name of the error that refused it (EACCES
    where only root may write)."""
    import errno

    def plant():
        try:
            PLANTS[what](path)
        except OSError as error:
            return errno.errorcode[error.errno]
        return None

    return run_as(uid, uid, plant)


def owner_and_mode(path):
    """(owner's uid, st_mode) of what the path names itself (a link is not followed)."""
    status = os.lstat(path)
    return status.st_uid, status.st_mode


def slow_netstat(seconds):
    """Makes the netstat stand-in answer only after `seconds` (None: at once)."""
    os.makedirs(NETSTAT_STATE, exist_ok=True)
    delay = NETSTAT_STATE + "/delay"
    if seconds is None:
        if os.path.exists(delay):
            os.remove(delay)
        return
    with open(delay, "w", encoding="ascii") as out:
        out.write(str(seconds))


def netstat_calls():
    """How many times the netstat stand-in has been called."""
    try:
        with open(NETSTAT_STATE + "/calls", encoding="utf-8") as calls:
            return len(calls.read().splitlines())
    except FileNotFoundError:
        return 0


def percentile(values, fraction):
    """The value below which `fraction` of the values lie."""
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def has_answer(client):
    """Whether bytes from the server (or its end of the connection) wait to be read."""
    return select.select([client.sock], [], [], 0)[0] != []


def closed_by_server(client):
    """Whether the server has closed the connection (without waiting)."""
    if not has_answer(client):
        return False
    try:
        return client.sock.recv(1) == b""
    except OSError:
        return True


def hold_silent_connections(uids, places, stop, holding):
    """Keeps `places` connections of each local user of `uids` open without a word, opening a new one as soon as
    the server closes one, until the file `stop` exists; the file `holding` + uid says that it holds those of that
    user. The caller runs it as the one user of `uids`, or as root, which makes each connection as its user.
    Returns how many it held at the end."""
    from wire_client import WireClient

    def connect(uid):
        return WireClient(timeout=1) if os.geteuid() == uid else connect_as(uid, timeout=1)

    held = {uid: [] for uid in uids}
    told = set()
    while not os.path.exists(stop):
        for uid, clients in held.items():
            for client in [client for client in clients if closed_by_server(client)]:
                client.close()
                clients.remove(client)
            while len(clients) < places:
                try:
                    clients.append(connect(uid))
                except OSError:
                    break
            if uid not in told:
                open(f"{holding}{uid}", "w").close()
                told.add(uid)
        time.sleep(0.05)
    return sum(len(clients) for clients in held.values())


def ask_over_and_over(login, connections, request, stop, started):
    """As the calling local user: logs `login` in on `connections` connections, each of its own thread, and sends
    `request` (page, action, data) on each over and over, each time after the answer to the last, until the file
    `stop` exists; the file `started` + the connection's number (from 0) says that that one has logged in."""
    import threading

    def ask(i):
        with logged_in(login, 120) as client:
            open(f"{started}{i}", "w").close()
            while not os.path.exists(stop):
                client.request(*request)

    askers = [threading.Thread(target=ask, args=(i,)) for i in range(connections)]
    for asker in askers:
        asker.start()
    for asker in askers:
        asker.join()


def wrong_logins_at_once(count, sent):
    """As the calling local user: `count` logins of an unknown name, each on a connection of its own, sent at once;
    the file `sent` says that they are. Returns whether each succeeded, once all are answered."""
    from wire_client import request_frame

    clients = [connected(120) for _ in range(count)]
    for client in clients:
        client.send_raw(request_frame("login", "", {"user": "nobody", "pwd": "wrong"}))
    open(sent, "w").close()
    answers = [client.read_answer()["success"] for client in clients]
    for client in clients:
        client.close()
    return answers


def logins_after_guesses(guessing_uids, guesses, users):
    """The logins of `users` ((login, local uid), ... with the password "pw-" + login), sent together on
    connections made beforehand as those local users, right after each of `guessing_uids` sent `guesses` wrong
    logins at once (wrong_logins_at_once, signalling in SIGNALS). For each: its answer, the seconds
    until it came, and how many wrong logins were checked between the sending and its own check (by the order of
    their audit rows)."""
    import threading
    from wire_client import request_frame

    clients = [connect_as(uid, 120) for _, uid in users]
    answers = [None] * len(users)
    try:
        sent = SIGNALS + "guessed-"
        guessers = [threading.Thread(target=run_as, args=(uid, uid, lambda uid=uid: wrong_logins_at_once(
            guesses, f"{sent}{uid}"))) for uid in guessing_uids]
        for guesser in guessers:
            guesser.start()
        try:
            wait_for_signals(sent, guessing_uids, 120, "every guess sent")
            # The journal may be large: only the rows after this one are read.
            last = query("SELECT coalesce(max(id), 0) FROM audit")[0][0]
            start = time.monotonic()
            for client, (login, _) in zip(clients, users):
                client.send_raw(request_frame("login", "", {"user": login, "pwd": "pw-" + login}))

            def read(i):
                answers[i] = (clients[i].read_answer(), time.monotonic() - start)

            readers = [threading.Thread(target=read, args=(i,)) for i in range(len(users))]
            for reader in readers:
                reader.start()
            for reader in readers:
                reader.join()
        finally:
            for guesser in guessers:
                guesser.join()
    finally:
        for client in clients:
            client.close()
    rows = query("SELECT id, object, action FROM audit WHERE id > ? ORDER BY id", (last,))
    results = []
    for (answer, took), (login, _) in zip(answers, users):
        logged = next((row for row, obj, action in rows if action == 7 and obj == login), None)
        checked = logged and sum(row < logged and action == 8 and obj == "nobody" for row, obj, action in rows)
        results.append((answer, took, checked))
    return results


def connected(timeout):
    """A new connection, once the server's queue of new connections has room for it."""
    from wire_client import WireClient

    def attempt():
        try:
            return WireClient(timeout=timeout)
        except BlockingIOError:
            return None
    return wait_for(attempt, 10, interval=0.01, what="a connection taken")


def logged_in(login, timeout):
    """A connection on which `login` has logged in: one of a user's many connections, which the server may close
    before the login while the user's other ones have not logged in yet."""
    def attempt():
        client = connected(timeout)
        try:
            if client.login(login, "pw-" + login)["success"]:
                return client
        except ConnectionError:
            pass
        client.close()
        return None
    return wait_for(attempt, 60, what=f"a login of {login}")


def type_and_log_in(login, typing, timeout=35):
    """As a console's user: connects, waits `typing` seconds (a person typing), logs in as `login` and asks who it
    is; the seconds from sending the login to its answer, or None when either failed."""
    try:
        with connected(timeout) as client:
            time.sleep(typing)
            sent = time.monotonic()
            if not client.login(login, "pw-" + login)["success"]:
                return None
            took = time.monotonic() - sent
            return took if client.request("userinfo")["login"] == login else None
    except (ConnectionError, OSError):
        return None


def consoles_type_and_log_in(uids, logins, typing):
    """A console of each local user of `uids` at once, each logging in as its login of `logins` (in turn) after
    typing for its time of `typing` (type_and_log_in): the seconds from each login sent to its answer, None
    where it failed."""
    import threading
    results = [None] * len(uids)

    def console(index, uid):
        results[index] = run_as(uid, uid, lambda: type_and_log_in(logins[index % len(logins)], typing[index]))

    threads = [threading.Thread(target=console, args=item) for item in enumerate(uids)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def hold_logged_in_connections(login, count, stop, holding, timeout=35):
    """As a local user: `count` connections on which `login` has logged in, kept until the file `stop` exists; the
    file `holding` + uid says that it holds them."""
    clients = [logged_in(login, timeout) for _ in range(count)]
    open(f"{holding}{os.geteuid()}", "w").close()
    while not os.path.exists(stop):
        time.sleep(0.1)
    for client in clients:
        client.close()
    return count


def loop_logins(login, stop, started, timeout=35):
    """As a local user: logs in as `login` over and over, on a new connection whenever the server closes one,
    until the file `stop` exists; the file `started` + uid says that it has begun. The logins that succeeded."""
    from wire_client import WireClient
    logins = 0
    while not os.path.exists(stop):
        try:
            with WireClient(timeout=timeout) as client:
                while not os.path.exists(stop):
                    logins += client.login(login, "pw-" + login)["success"]
                    open(f"{started}{os.geteuid()}", "w").close()
        except (ConnectionError, OSError):
            pass
    return logins


def log_in_once_a_second(login, times, timeout=35):
    """As a local user: a login as `login` on a new connection every second; for each, the answer's error (None for
    a success) and the seconds it took."""
    from wire_client import WireClient
    results = []
    start = time.monotonic()
    for attempt in range(times):
        time.sleep(max(0.0, start + attempt - time.monotonic()))
        with WireClient(timeout=timeout) as client:
            sent = time.monotonic()
            error = client.login(login, "pw-" + login).get("error")
            results.append([error, time.monotonic() - sent])
    return results


def long_login_text(login, pwd, size=(64 << 10) - 100):
    """A login's JSON text of nearly `size` bytes (a frame before a login is at most 64 KiB): the credentials and
    a key for every few bytes more."""
    keys, text = 0, '{"user": "%s", "pwd": "%s"' % (login, pwd)
    while len(text) < size - 20:
        text += ', "k%d": %d' % (keys, keys)
        keys += 1
    return (text + "}").encode()


def send_long_logins(connections, frame, stop, started, timeout=35):
    """As a local user: writes `frame` over and over on `connections` connections that never log in, each opened
    again when the server closes it, until the file `stop` exists; the file `started` + uid says that it has
    begun. The number of answers."""
    from wire_client import WireClient
    answers = 0
    clients = []
    while not os.path.exists(stop):
        while len(clients) < connections:
            try:
                clients.append(WireClient(timeout=timeout))
            except OSError:
                break
        for client in list(clients):
            try:
                client.send_raw(frame)
                client.read_answer()
                answers += 1
            except (ConnectionError, OSError):
                client.close()
                clients.remove(client)
        open(f"{started}{os.geteuid()}", "w").close()
    for client in clients:
        client.close()
    return answers
