"""Local users who send the real RequestBroker requests of the largest size it takes, or ask for its largest
answers and leave them unread, for the memory test (broker_memory_test.py) and the request path benchmark: frames
left unfinished on every connection that they may hold, whole requests answered over and over, and lists asked
for on every connection and never read. Each storm runs as other uids (setpriv's effect, through run_as), logged
in as accounts of roles 1, 2 and 4; the server's memory is read from the kernel."""

import json
import os
import select
import socket
import threading
import time

from sandbox_lib import ADMINISTRATOR, AUDITOR, USER, add_user, memory_kib, run_as, wait_for
from wire_client import ANSWER_HEADER, ANSWER_MAGIC, REQUEST_HEADER, REQUEST_MAGIC, WireClient, request_frame

# The longest data a request may carry.
LARGEST_DATA = 16 << 20
# The accounts the storms log in as, one of each role; add_accounts makes them.
ACCOUNTS = (("admin", ADMINISTRATOR), ("user", USER), ("audit", AUDITOR))
# A request every role may make, whose page reads its data as JSON and answers a few bytes.
PAGE, ACTION = "settings", "get_net_mode"
# Uids of the storms' local users: none of them has an account of the system's own.
STORM_UIDS = range(3000, 3012)
# What each account asks for on every connection in one write, over and over, and never reads: the list of the
# rules with their books 20 times (the memory test's UNREAD_RULES rules, which fill_rules makes: 3 MB, worked
# out in half a second); an account of role 2, which may read no list, the network mode 2,000 times.
LIST = ("rules", "list", {})
UNREAD_ASKED = {"admin": (LIST, 20), "audit": (LIST, 20), "user": ((PAGE, ACTION, {}), 2000)}
UNREAD_RULES = 3000


def add_accounts():
    for login, role in ACCOUNTS:
        add_user(login, "pw-" + login, role)


def account_of(uid):
    """The login that the storms use as `uid`: the three roles in turn."""
    return ACCOUNTS[uid % len(ACCOUNTS)][0]


def reset_peak(pid):
    """Starts a new peak: the kernel sets VmHWM to the present resident size."""
    with open(f"/proc/{pid}/clear_refs", "w", encoding="ascii") as clear:
        clear.write("5")


def large_data(size=LARGEST_DATA, shape="members"):
    """A JSON object of exactly `size` bytes: small members (a key and a number each: what costs the server's
    readers most), or one long text."""
    if shape == "text":
        return b'{"pad":"' + b"x" * (size - 10) + b'"}'
    member = b'"k%07d":0,'
    body = b"".join(member % i for i in range((size - 16) // len(member % 0)))
    return b"{" + body + b'"z":"' + b"y" * (size - 8 - len(body)) + b'"}'


def frame_head(session, data_size, page=PAGE, action=ACTION):
    """A request frame up to its data: the header and the session, page and action."""
    session_b, page_b, action_b = session.encode(), page.encode(), action.encode()
    return (REQUEST_HEADER.pack(REQUEST_MAGIC, len(session_b), len(page_b), len(action_b), data_size) + session_b
            + page_b + action_b)


def send_until(client, parts, stop):
    """Sends the byte strings in `parts` while the server takes them; False when `stop` came first."""
    client.sock.settimeout(0.2)
    for part in parts:
        view = memoryview(part)
        while view:
            if os.path.exists(stop):
                return False
            try:
                view = view[client.sock.send(view[:1 << 20]):]
            except socket.timeout:
                continue
    return True


def closed_or_stopped(client, stop):
    """Waits until the server closes the connection or `stop` exists."""
    client.sock.settimeout(0.2)
    while not os.path.exists(stop):
        try:
            if client.sock.recv(1 << 16) == b"":
                return
        except socket.timeout:
            continue
        except OSError:
            return


def keep_places(uid, connections, stop, ready, serve, wait, what):
    """As `uid` (the caller runs it as that user): `connections` connections logged in as the uid's account, each
    running serve(client, under_way) and again on a new connection as soon as it returns, until the file `stop`
    exists; serve calls under_way() once its connection is under way, and the file `ready` + uid says (within
    `wait` seconds, for `what`) that all of them were once. Returns how many times serve returned true."""
    login = account_of(uid)
    under_way, counted = [], []

    def one_place():
        while not os.path.exists(stop):
            try:
                with WireClient(timeout=60) as client:
                    if not client.login(login, "pw-" + login)["success"]:
                        time.sleep(0.2)
                        continue
                    if serve(client, lambda: under_way.append(True)):
                        counted.append(True)
            except (OSError, ConnectionError):
                time.sleep(0.2)  # a place not given yet: the others of this user are still logging in

    places = [threading.Thread(target=one_place) for _ in range(connections)]
    for place in places:
        place.start()
    wait_for(lambda: len(under_way) >= connections or os.path.exists(stop), wait, what=what)
    open(f"{ready}{uid}", "w").close()
    for place in places:
        place.join()
    return len(counted)


def hold_unfinished_frames(uid, connections, data, stop, ready):
    """As `uid`: `connections` connections logged in as the uid's account, each sending all but the last byte of a
    request of `data`, and again on a new connection as soon as the server closes one, until the file `stop`
    exists; the file `ready` + uid says that all of them were logged in once. Returns how many frames were sent up
    to their last byte."""

    def serve(client, under_way):
        under_way()
        sent = send_until(client, (frame_head(client.session, len(data)), data[:-1]), stop)
        closed_or_stopped(client, stop)
        return sent

    return keep_places(uid, connections, stop, ready, serve, 120, "the logins")


def send_whole_requests(uid, rounds, data, ready, go):
    """As `uid`: once the file `go` exists, `rounds` requests of `data` one after the other on one connection
    logged in as the uid's account, each answer read before the next; the file `ready` + uid says that it has
    logged in. Returns the answers' "success"."""
    login = account_of(uid)
    with WireClient(timeout=120) as client:
        assert client.login(login, "pw-" + login)["success"]
        open(f"{ready}{uid}", "w").close()
        wait_for(lambda: os.path.exists(go), 120, interval=0.01, what="the start")
        answers = []
        for _ in range(rounds):
            client.send_raw(frame_head(client.session, len(data)))
            client.send_raw(data)
            answers.append(client.read_answer()["success"])
        return answers


def ask_without_reading(client, asked, stop):
    """Sends `asked` over and over as far as the server takes it, reading nothing, until the server closes the
    connection (True) or `stop` exists (False)."""
    try:
        while send_until(client, (asked,), stop):
            pass
    except OSError:
        return True
    return False


def answer_come(client, stop):
    """Waits, reading nothing, until an answer's first bytes have come (True) or `stop` exists (False)."""
    while not os.path.exists(stop):
        if select.select([client.sock], [], [], 0.2)[0]:
            return True
    return False


def leave_answers_unread(uid, connections, stop, ready):
    """As `uid`: `connections` connections logged in as the uid's account, each sending what UNREAD_ASKED says for
    that account in one write, and again and again as far as the server reads it, reading nothing, and anew on a
    new connection as soon as the server closes one, until the file `stop` exists; the file `ready` + uid says
    that answers came on all of them once. Returns how many connections the server closed meanwhile."""
    (page, action, data), times = UNREAD_ASKED[account_of(uid)]

    def serve(client, under_way):
        asked = request_frame(page, action, data, client.session) * times
        client.send_raw(asked)
        if answer_come(client, stop):
            under_way()
        return ask_without_reading(client, asked, stop)

    # Each login costs a password hash, and the server checks a few at a time: the storm's first round takes long.
    return keep_places(uid, connections, stop, ready, serve, 300, "the first answers")


def read_slowly(client, chunk=16 << 10, pause=0.01):
    """The next answer of `client`, read `chunk` bytes at a time with a pause between: a client that reads slowly
    but reads. Returns the answer and its length."""
    magic, length = ANSWER_HEADER.unpack(client._read_exactly(ANSWER_HEADER.size))
    assert magic == ANSWER_MAGIC, magic
    parts, left = [], length
    while left:
        parts.append(client._read_exactly(min(chunk, left)))
        left -= len(parts[-1])
        time.sleep(pause)
    return json.loads(b"".join(parts)), length


def as_users(uids, function):
    """Runs function(uid) as each of `uids` at once, each in a process of its own; the threads that wait for
    them, started, and the list that receives (uid, result) as each ends."""
    results = []
    threads = [threading.Thread(target=lambda uid=uid: results.append((uid, run_as(uid, uid, lambda: function(uid)))))
               for uid in uids]
    for thread in threads:
        thread.start()
    return threads, results


def settled_rss(pid, idle_kib, seconds=30, margin_kib=100 << 10):
    """The resident size once it is back within `margin_kib` of `idle_kib`, or after `seconds` if it never is."""
    deadline = time.monotonic() + seconds
    while True:
        rss = memory_kib(pid, "VmRSS")
        if rss <= idle_kib + margin_kib or time.monotonic() > deadline:
            return rss
        time.sleep(0.5)
