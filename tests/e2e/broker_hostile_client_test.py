"""What a hostile local user (another uid, no product login) and hostile texts can do to the real RequestBroker
and pktwarden in the sandbox: the audit journal stays intact and small, nobody else is locked out, and the
audit list always fits in one answer."""

import collections
import hashlib
import json
import re
import sqlite3
import threading
import time
import unittest

from sandbox_lib import (ADMINISTRATOR, CONFIG_DB, NOBODY, USER, add_user, audit_rows, broken_audit_hashes, connect_as,
                         Daemon, DaemonTestCase, fill_audit_journal, memory_kib, query, run_as, start_server, wait_for,
                         without_quarantine)
from wire_client import WireClient, request_frame

DENIED = "Permission denied"
WRONG_INPUT = "Проверьте входные данные"
LOCKED = "Attempt login is locked to 3 minutes"
EVENT_LOGIN_FAILED, EVENT_MODE_CHANGED, EVENT_CORRUPTED, EVENT_LOCKED = 8, 9, 20, 38
MODE_NAMES = ["Публичная сеть", "Частная сеть"]
ENGINE_STARTED = "going into main loop"
# What the server keeps of an audit text, of a session id and of a login name (characters).
AUDIT_TEXT_LIMIT, CLIENT_TEXT_LIMIT = 256, 64
# The refused requests of one account audited one by one each minute, and those a connection may send in a row.
ROWS_PER_MINUTE, REFUSALS_IN_A_ROW = 5, 10
# The connections one local user may hold, and the seconds within which a frame begun must be whole and a
# connection must log in.
PLACES_PER_USER, FRAME_DEADLINE, LOGIN_DEADLINE = 16, 10, 30
SUMMARY = "Refused requests not audited one by one: "
EMOJI = "\U0001F600"

# Hostile texts: how each is written in a JSON string (a Python text, lone surrogates allowed, or raw bytes
# put between the quotes as they are) and as the raw bytes of a frame's session or action field.
HOSTILE_TEXTS = {
    "a surrogate pair across the 64th character": ("a" * 63 + EMOJI + "b", ("a" * 63 + EMOJI + "b").encode()),
    "a lone high surrogate": ("x\ud800y", b"x\xed\xa0\x80y"),
    "a lone low surrogate": ("\udc00z", b"\xed\xb0\x80z"),
    "invalid UTF-8": (b"\xff\xfe\xc3(\xc0\xaf\xf4\x90\x80\x80", b"\xff\xfe\xc3(\xc0\xaf\xf4\x90\x80\x80"),
    "a NUL inside": ("a\x00b", b"a\x00b"),
    "10,000 characters": ("Я" * 9999 + EMOJI, ("Я" * 9999 + EMOJI).encode()),
}


def json_string(text):
    """A JSON string literal (bytes) for a hostile text."""
    return b'"' + text + b'"' if isinstance(text, bytes) else json.dumps(text).encode()


def json_object(**fields):
    """A JSON object (bytes) whose values are hostile texts (json_string) or plain JSON values."""
    members = [json.dumps(key).encode() + b": " + (value if isinstance(value, bytes) else json.dumps(value).encode())
               for key, value in fields.items()]
    return b"{" + b", ".join(members) + b"}"


def send(client, page, action="", data=b"{}", session=None):
    client.send_raw(request_frame(page, action, data, client.session if session is None else session))
    return client.read_answer()


def audit_texts():
    """(id, action, object, argument) of every audit row, the texts as the bytes stored."""
    connection = sqlite3.connect(f"file:{CONFIG_DB}?mode=ro", uri=True, timeout=10)
    connection.text_factory = bytes
    try:
        return connection.execute("SELECT id, action, object, argument FROM audit ORDER BY id").fetchall()
    finally:
        connection.close()


def refused_flood(seconds):
    """Sends requests with a made-up session as fast as one process can for `seconds`, each connection until
    the server closes it; the number of refusals answered, and how many each connection got."""
    frames = request_frame("userinfo", session="made-up") * (REFUSALS_IN_A_ROW + 5)
    answered, per_connection = 0, set()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        with WireClient(timeout=10) as client:
            try:
                client.send_raw(frames)
            except OSError:
                pass  # closed while the frames were on their way; their answers are still there to read
            count = 0
            try:
                while True:
                    answer = client.read_answer()
                    assert answer == {"success": False, "error": DENIED}, answer
                    count += 1
            except (ConnectionError, OSError):
                pass
        answered += count
        per_connection.add(count)
    return answered, sorted(per_connection)

def refusals_on_one_connection(count):
    """Sends `count` requests with a made-up session (fewer than the server closes a connection for) and reads
    their answers; whether each was refused."""
    with WireClient(timeout=30) as client:
        client.send_raw(request_frame("userinfo", session="made-up") * count)
        return all(client.read_answer() == {"success": False, "error": DENIED} for _ in range(count))

# The loops of a role-2 account ("user"), all at once, in processes of one local account: what its role allows,
# and some that it is refused. A login costs the server the password hash's time, during which it serves nobody
# else, so the loops that log in make a fixed number of attempts; the others run as fast as they can for the
# whole time. Each returns what it saw.
def flood_mode_changes(seconds):
    """Switches between the public and the private network, applying the rules after each switch as the
    console does; the modes of the switches that took effect, in order."""
    changes = []
    deadline = time.monotonic() + seconds
    with WireClient(timeout=60) as client:
        assert client.login("user", "pw-user")["success"]
        mode = client.request("settings", "get_net_mode")["net_mode"]
        while time.monotonic() < deadline:
            if client.request("settings", "set_net_mode", {"net_mode": 1 - mode})["success"]:
                mode = 1 - mode
                changes.append(mode)
            client.request("rules", "apply")
    return changes


def flood_reads(seconds):
    """The settings and who it is, served, between requests that its role is refused (the journals, the
    accounts); the number of requests."""
    requests = 0
    deadline = time.monotonic() + seconds
    with WireClient(timeout=60) as client:
        assert client.login("user", "pw-user")["success"]
        while time.monotonic() < deadline:
            for page, action in (("settings", "main_get"), ("journal_audit", "list"), ("settings", "get_net_mode"),
                                 ("journal", "list"), ("userinfo", ""), ("users", "list"),
                                 ("settings", "server_get")):
                answer = client.request(page, action)
                assert answer["success"] or answer["error"] == DENIED, answer
                requests += 1
    return requests


def flood_sessions(logins):
    """Logs in, asks who it is and closes the connection, again and again (a logout would end the session
    that the other loops share); the number of logins."""
    for _ in range(logins):
        with WireClient(timeout=60) as client:
            assert client.login("user", "pw-user")["success"]
            assert client.request("userinfo")["success"]
    return logins


def flood_failed_logins(rounds):
    """Two logins that fail (a name never tried before, then its own login with a wrong password) and one of its
    own, which keeps the account from being locked; the number of failed logins."""
    failed = 0
    with WireClient(timeout=60) as client:
        for guess in range(rounds):
            for user, pwd in ((f"guess-{guess}", "wrong"), ("user", "wrong")):
                failed += not client.login(user, pwd)["success"]
            assert client.login("user", "pw-user")["success"]
    return failed


def run_all_as(uid, functions):
    """Runs each function in a process of its own as user uid, all at once; their results in order."""
    results = [None] * len(functions)

    def run(index):
        results[index] = run_as(uid, uid, functions[index])
    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(functions))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert None not in results, "a loop failed"
    return results


class HostileClient(DaemonTestCase):
    def setUp(self):
        super().setUp()
        self.ids = {login: add_user(login, "pw-" + login, role) for login, role in
                    (("admin", ADMINISTRATOR), ("user", USER))}
        self.server = self.start_server()

    def start_server(self):
        server = start_server()
        self.daemons.append(server)
        return server

    def console(self, login):
        client = WireClient(timeout=120)
        self.addCleanup(client.close)
        self.assertTrue(client.login(login, "pw-" + login)["success"])
        return client

    def test_hostile_texts_in_every_audited_field_keep_the_journal_intact_across_restarts(self):
        engine = Daemon("pktwarden")
        self.daemons.append(engine)
        engine.wait_for_log(ENGINE_STARTED, 60)
        admin = self.console("admin")
        stranger_uid = NOBODY
        for name, (text, raw) in HOSTILE_TEXTS.items():
            with self.subTest(name):
                # A stranger's made-up session id (the object of the refusal)...
                def unknown_session():
                    with WireClient(timeout=30) as client:
                        return send(client, "userinfo", session=raw)
                self.assertEqual(run_as(stranger_uid, stranger_uid, unknown_session), {"success": False, "error": DENIED})
                stranger_uid -= 1

                # ... and login name: three failures lock the stranger's account and that login in it.
                def bad_logins():
                    with WireClient(timeout=30) as client:
                        return [send(client, "login", data=json_object(user=json_string(text), pwd="x"))["error"]
                                for _ in range(4)]
                self.assertEqual(run_as(stranger_uid, stranger_uid, bad_logins), [WRONG_INPUT] * 3 + [LOCKED])
                stranger_uid -= 1

                # An action that the role of a logged-in user may not do (the argument of the refusal).
                def refused_action():
                    with WireClient(timeout=30) as client:
                        assert client.login("user", "pw-user")["success"]
                        return send(client, "users", raw)
                self.assertEqual(run_as(stranger_uid, stranger_uid, refused_action), {"success": False, "error": DENIED})
                stranger_uid -= 1

                # What an administrator names: a rule (added, then deleted: its stored name is audited), a book
                # and an account, whose stored login is audited when it logs in and out.
                rule = send(admin, "rules", "add", json_object(
                    name=json_string(text), action="DROP", enabled=True, fwmode=0, fwtype=2, order=1, src=[], dst=[],
                    protocol=[], timetable=[]))
                if rule["success"]:
                    self.assertTrue(send(admin, "rules", "del", json_object(id=rule["rule"]))["success"])
                send(admin, "refbooks", "add", json_object(
                    name=json_string(text), value="10.0.0.1", type=0, visible=True, exceptions=[],
                    content=[{"id": -1, "name": "10.0.0.1", "value": "10.0.0.1", "type": 0, "visible": False}]))
                password = "pw-" + hashlib.md5(name.encode()).hexdigest()
                send(admin, "users", "add", json_object(login=json_string(text), name="n", pwd=password, role=USER))

                def account_logs_in_and_out():
                    with WireClient(timeout=30) as account:
                        if send(account, "login", data=json_object(user=json_string(text), pwd=password))["success"]:
                            account.request("userinfo")
                run_as(stranger_uid, stranger_uid, account_logs_in_and_out)
                stranger_uid -= 1

        stored = audit_texts()
        for row_id, action, obj, argument in stored:
            for field in (obj, argument):
                with self.subTest(row=row_id, field=field[:80]):
                    text = field.decode("utf-8")  # raises on anything that is not valid UTF-8
                    self.assertNotIn("\x00", text)
                    self.assertLessEqual(len(text), AUDIT_TEXT_LIMIT)
        objects = [row[2].decode() for row in stored]
        self.assertIn("a" * 63 + EMOJI, objects, "the session id is cut after its 64th whole character")
        self.assertIn("Я" * AUDIT_TEXT_LIMIT, objects, "a rule's name is cut after 256 whole characters")
        self.assertTrue([o for o in objects if re.fullmatch("x\ufffd+y", o)], "a lone surrogate's bytes become U+FFFD")
        self.assertIn("x?y", objects, "a lone surrogate in JSON becomes what Qt writes for it")
        self.assertEqual(broken_audit_hashes(), [])

        # Both daemons start again: the server's check passes and the engine finds no corruption recorded.
        self.server.terminate()
        self.assertEqual(self.server.wait_exit(30), 15)
        server = self.start_server()
        server.wait_for_log("Integrity journal checked", 60)
        self.console("admin")
        engine.terminate()
        self.assertEqual(engine.wait_exit(30), 15)
        engine = Daemon("pktwarden")
        self.daemons.append(engine)
        engine.wait_for_log(ENGINE_STARTED, 60)
        self.assertNotIn("Journal audit integrity is corrupted", engine.log())
        self.assertNotIn(EVENT_CORRUPTED, [row[1] for row in audit_texts()])

    def test_a_strangers_bad_logins_lock_out_only_the_stranger(self):
        def bad_login(pwd="wrong"):
            with WireClient(timeout=30) as client:
                return client.login("admin", pwd)

        since = audit_rows()[-1][0] if audit_rows() else 0
        stranger, administrator = [], []
        for _ in range(15):
            stranger.append(run_as(NOBODY, NOBODY, bad_login)["error"])
            with WireClient(timeout=30) as console:
                administrator.append(console.login("admin", "pw-admin")["success"])
        self.assertEqual(administrator, [True] * 15, "every administrator login is accepted")
        self.assertEqual(stranger, [WRONG_INPUT] * 3 + [LOCKED] * 12, "the stranger's guessing stays limited")
        self.assertEqual(run_as(NOBODY, NOBODY, lambda: bad_login("pw-admin"))["error"], LOCKED)

        rows = [row[1:] for row in audit_rows() if row[0] > since and row[4] != 7]
        account = f"uid {NOBODY}"
        self.assertEqual(rows[:5], [(-1, "admin", "", EVENT_LOGIN_FAILED)] * 3 +
                         [(-1, "Система", account, EVENT_LOCKED), (-1, "Система", account + ": admin", EVENT_LOCKED)])
        # Refusals during the lock-out are audited a few a minute (the minute may have ended meanwhile,
        # with a row that counts the rest).
        refused = [row for row in rows[5:] if row == (-1, "", LOCKED, EVENT_LOGIN_FAILED)]
        counts = [row for row in rows[5:] if row[1] == account and row[2].startswith(SUMMARY)]
        self.assertEqual(len(refused) + len(counts), len(rows) - 5)
        self.assertGreaterEqual(len(refused), ROWS_PER_MINUTE)
        self.assertLessEqual(len(refused), 2 * ROWS_PER_MINUTE)

    def test_a_flood_of_refused_requests_writes_a_few_rows_a_minute_and_then_their_count(self):
        admin = self.console("admin")
        since = audit_rows()[-1][0]
        answered, per_connection = run_as(NOBODY, NOBODY, lambda: refused_flood(5))
        self.assertEqual(per_connection, [REFUSALS_IN_A_ROW], "each connection is closed after 10 refusals in a row")
        self.assertTrue(admin.request("userinfo")["success"])

        def flood_rows():
            return [row for row in audit_rows() if row[0] > since and row[4] == EVENT_LOGIN_FAILED]

        def accounted():
            rows = flood_rows()
            counted = sum(int(row[3][len(SUMMARY):]) for row in rows if row[2] == f"uid {NOBODY}")
            one_by_one = [row for row in rows if row[2] == "made-up"]
            return counted + len(one_by_one) == answered and (one_by_one, counted)

        # The count is written at the end of the minute; the flood may have spanned two.
        one_by_one, counted = wait_for(accounted, 150, interval=1, what="every refusal audited or counted")
        print(f"{answered} refused requests in 5 s: {len(one_by_one)} rows one by one, {counted} counted")
        self.assertLessEqual(len(one_by_one), 2 * ROWS_PER_MINUTE)
        self.assertLessEqual(len(flood_rows()), 2 * ROWS_PER_MINUTE + 2)
        self.assertEqual(broken_audit_hashes(), [])

    def test_a_minute_of_a_role_2_flood_leaves_at_most_1000_rows_and_trims_no_older_row(self):
        """Any local user with an ordinary account, looping every request that its role allows as fast as it can,
        must not fill the journal so that the cleaner trims the rows of others: a journal a thousand rows under
        the shipped limit (100,000) keeps every row, and every switch of the network mode is audited."""
        fill_audit_journal(99000 - len(audit_rows()))
        older = [row[0] for row in audit_rows()]
        flood_uid = 1000
        changes, requests, logins, failed = run_all_as(flood_uid, [
            lambda: flood_mode_changes(60), lambda: flood_reads(60), lambda: flood_sessions(10),
            lambda: flood_failed_logins(5)])
        print(f"A minute of flood: {len(changes)} mode switches, {requests} reads and refused requests, {logins} "
              f"logins, {failed} failed logins")
        flood_end = audit_rows()[-1][0]

        # The counts of what was not audited one by one are written at the end of the minute, which may have
        # come before flood_end was read. A few more refusals of the account, past its share, make the end of
        # the minute write a count after flood_end whenever it comes; the refusals' count is the minute's last
        # row, so once it is there every count of the flood is.
        assert run_as(flood_uid, flood_uid, lambda: refusals_on_one_connection(ROWS_PER_MINUTE + 1))

        def counted_after_the_flood():
            return [row for row in audit_rows()
                    if row[0] > flood_end and row[2] == f"uid {flood_uid}" and row[3].startswith(SUMMARY)]
        wait_for(counted_after_the_flood, 150, interval=1, what="the refusals counted after the flood")
        flood_rows = [row for row in audit_rows() if row[0] > older[-1]]
        by_code = collections.Counter(row[4] for row in flood_rows)
        print(f"The flood left {len(flood_rows)} audit rows, by event code: {sorted(by_code.items())}")
        self.assertLessEqual(len(flood_rows), 1000)
        self.assertEqual([row[3] for row in flood_rows if row[4] == EVENT_MODE_CHANGED],
                         [MODE_NAMES[mode] for mode in changes], "every switch that took effect, one by one")
        self.assertEqual(broken_audit_hashes(), [])

        # The cleaner's first pass, at the server's start, finds the journal within its limit.
        self.server.terminate()
        self.assertEqual(self.server.wait_exit(30), 15)
        server = self.start_server()
        server.wait_for_log("Run Sleeping", 120)
        self.assertEqual(query("SELECT count(*) FROM audit WHERE id <= ?", (older[-1],))[0][0], len(older))
        self.assertEqual(query("SELECT min(id) FROM audit")[0][0], older[0])

    def test_eight_users_holding_half_frames_leave_root_a_place_and_lose_theirs(self):
        half_frame = request_frame("login", "", {"user": "admin", "pwd": "guess"})[:20]
        users = range(NOBODY - 8, NOBODY)
        holders = []
        def connected(uid):
            """A connection of uid, once the server's queue of new connections has room for it."""
            try:
                return connect_as(uid)
            except BlockingIOError:
                return None

        # A stranger that says nothing holds its place until its login is due.
        silent = connect_as(NOBODY)
        self.addCleanup(silent.close)
        for uid in users:
            for _ in range(PLACES_PER_USER):
                holder = wait_for(lambda: connected(uid), 10, interval=0.01, what="a connection taken")
                self.addCleanup(holder.close)
                try:
                    holder.send_raw(half_frame)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # past the places that users other than root may hold: closed as soon as taken
                holders.append(holder)
        # Root's console gets in within a few seconds, whoever holds the other places: 5 s for the server to
        # take the connection, 5 s for each answer.
        console = wait_for(lambda: connected(0), 5, interval=0.01, what="root's connection taken")
        self.addCleanup(console.close)
        console.sock.settimeout(5)
        self.assertTrue(console.login("admin", "pw-admin")["success"])
        self.assertEqual(console.request("userinfo")["login"], "admin")
        for holder in holders:
            self.assertTrue(holder.is_closed_by_server(timeout=FRAME_DEADLINE + 10))
        self.assertTrue(silent.is_closed_by_server(timeout=LOGIN_DEADLINE + 10))
        # One line for each user, not one for each connection.
        self.server.wait_for_log(f"uid {NOBODY}: a connection closed, no login within {LOGIN_DEADLINE} s", 10)
        log = self.server.log()
        for uid in users:
            self.assertEqual(log.count(f"uid {uid}: a connection closed, "), 1, uid)
            self.assertIn(f"uid {uid}: a connection closed, a frame not finished within {FRAME_DEADLINE} s", log)

    def test_json_that_repeats_keys_does_not_grow_the_server(self):
        self.server.stop()
        self.daemons.remove(self.server)
        self.server = start_server(env=without_quarantine())
        self.daemons.append(self.server)
        # Each repeated key first with an array: the case that Qt's parser would keep for ever.
        data = ("{" + ", ".join(f'"k{i}": [1], "k{i}": {{"b": 2}}' for i in range(100)) + "}").encode()
        guess = request_frame("login", "", data)

        def guesses(count):
            """A stranger's logins, on new connections as the server closes them (refused ones in a row)."""
            for _ in range(count // REFUSALS_IN_A_ROW):
                with connect_as(NOBODY, timeout=30) as client:
                    client.send_raw(guess * REFUSALS_IN_A_ROW)
                    for _ in range(REFUSALS_IN_A_ROW):
                        self.assertIn(client.read_answer()["error"], (WRONG_INPUT, LOCKED))

        admin = self.console("admin")
        request = request_frame("settings", "get_net_mode", data, admin.session)

        def requests(count, batch=100):
            for _ in range(count // batch):
                admin.send_raw(request * batch)
                for _ in range(batch):
                    self.assertEqual(admin.read_answer(), {"success": True, "net_mode": 0})

        # What the allocator keeps of a first round stays; only what grows after it counts.
        guesses(1000)
        requests(1000)
        before = memory_kib(self.server.process.pid)
        guesses(20000)
        requests(20000)
        grown = memory_kib(self.server.process.pid) - before
        print(f"RSS grew by {grown} KiB over 20,000 logins and 20,000 requests of {len(data)} bytes")
        self.assertLess(grown, 20 * 1024)

    def test_the_audit_list_answers_at_most_the_newest_10000_rows(self):
        """The journal of the shipped size limit (100,000 rows) answered whole would be an answer far past
        what the server sends (its connection was cut with no answer)."""
        self.server.stop()
        self.daemons.remove(self.server)
        # A journal at the shipped size limit (100,000 rows), each row with the longest texts stored; a few rows
        # below the limit, so that the cleaner leaves them while the test adds its own.
        fill_audit_journal(99990 - len(audit_rows()), EMOJI * AUDIT_TEXT_LIMIT)
        self.start_server()
        admin = self.console("admin")
        newest = query("SELECT max(id) FROM audit")[0][0]
        for limit in (None, 0, -5, 10001, 100000):
            with self.subTest(limit=limit):
                answer = admin.request("journal_audit", "list", {} if limit is None else {"limit": limit})
                self.assertTrue(answer["success"], answer.get("error"))
                ids = [row["id"] for row in answer["journal"]]
                self.assertEqual(len(ids), 10000)
                self.assertEqual(ids[0], newest)
                self.assertEqual(ids, sorted(ids, reverse=True))
                newest = query("SELECT max(id) FROM audit")[0][0]  # each read is audited too
        self.assertEqual(len(admin.request("journal_audit", "list", {"limit": 50})["journal"]), 50)


if __name__ == "__main__":
    unittest.main()
