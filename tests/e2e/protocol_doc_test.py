"""docs/protocol.md against the real RequestBroker: every exchange of the document is sent as it is written
and its answer matched by the document's own rule (its section "Reading the examples"), the frame example is
compared byte for byte, and the role table is checked for every role. The fixture is the one that section
lists; the accounts are read from its table."""

import itertools
import json
import os
import re
import socket
import time
import unittest
from dataclasses import dataclass, field

from sandbox_lib import JOURNAL_DB, add_user, audit_rows, connect_as, execute, require_sandbox, start_server
from wire_client import request_frame

DOCUMENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "protocol.md")
DENIED = "Permission denied"
# The fixture besides the accounts, as the document lists it.
LISTENER = ("127.0.0.1", 5555)
BROKEN_FILE, BROKEN_CONTENT = "/tmp/broken.json", '{"Rules": 5}'
JOURNAL_ROWS = [  # (seconds before the start, src, dst, rule_id, protocol, action)
    (120, "10.0.0.7:51000", "10.0.0.1:22", 1, 6, 4),
    (60, "10.0.0.7:51000", "10.0.0.1:22", 1, 6, 4),
    (30, "10.0.0.1", "10.0.0.7", 77, 1, 1),
]

NAME = r"[a-z_][a-z0-9_]*"
PLACEHOLDER = re.compile(rf"^<(int|text|bool|time|uuid|any)(?::({NAME}))?>$")
KINDS = {
    "int": lambda v: isinstance(v, int) and not isinstance(v, bool),
    "text": lambda v: isinstance(v, str),
    "bool": lambda v: isinstance(v, bool),
    "time": lambda v: isinstance(v, str) and re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", v) is not None,
    "uuid": lambda v: isinstance(v, str) and re.fullmatch(r"[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}", v) is not None,
    "any": lambda v: True,
}
VARIABLE = re.compile(rf"\$({NAME})")


def markdown_table(text, first_header):
    """The rows (lists of cells) of the first table whose first header cell is first_header."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if line.startswith("|") and cells[0] == first_header:
            rows = []
            for row in lines[i + 2:]:
                if not row.startswith("|"):
                    break
                rows.append([c.strip() for c in row.strip().strip("|").split("|")])
            return rows
    raise AssertionError(f"no table headed {first_header!r} in the document")


def substitute(text, kept, as_json):
    def value(match):
        if match.group(1) not in kept:
            raise AssertionError(f"${match.group(1)} is not known at this point")
        kept_value = kept[match.group(1)]
        return json.dumps(kept_value, ensure_ascii=False) if as_json else str(kept_value)
    return VARIABLE.sub(value, text)


def match(expected, actual, kept, where="answer"):
    """Raises AssertionError where actual does not match expected by the document's rule; keeps captures."""
    if isinstance(expected, str) and PLACEHOLDER.match(expected):
        kind, name = PLACEHOLDER.match(expected).groups()
        if not KINDS[kind](actual):
            raise AssertionError(f"{where}: {actual!r} is no {kind}")
        if name:
            if name in kept and kept[name] != actual:
                raise AssertionError(f"{where}: {actual!r} differs from ${name} = {kept[name]!r}")
            kept[name] = actual
    elif isinstance(expected, dict):
        if not isinstance(actual, dict) or set(actual) != set(expected):
            raise AssertionError(f"{where}: keys {sorted(actual) if isinstance(actual, dict) else actual!r}, "
                                 f"expected {sorted(expected)}")
        for key in expected:
            match(expected[key], actual[key], kept, f"{where}.{key}")
    elif isinstance(expected, list):
        open_end = bool(expected) and expected[-1] == "..."
        items = expected[:-1] if open_end else expected
        if not isinstance(actual, list) or len(actual) < len(items) or (not open_end and len(actual) != len(items)):
            raise AssertionError(f"{where}: {len(actual) if isinstance(actual, list) else actual!r} elements, "
                                 f"expected {len(items)}{' or more' if open_end else ''}")
        for i, item in enumerate(items):
            match(item, actual[i], kept, f"{where}[{i}]")
    elif type(expected) is not type(actual) or expected != actual:
        raise AssertionError(f"{where}: {actual!r}, expected {expected!r}")


@dataclass
class Exchange:
    request_line: str
    data: str = ""
    answer: str = ""


@dataclass
class Block:
    line: int
    header: dict
    exchanges: list = field(default_factory=list)


def fenced_blocks(text, kind):
    """(line number, body) of every fenced block of that kind."""
    for found in re.finditer(rf"^```{kind}\n(.*?)^```[ \t]*$", text, re.M | re.S):
        yield text.count("\n", 0, found.start()) + 1, found.group(1)


def exchange_blocks(text):
    blocks = []
    for line, body in fenced_blocks(text, "exchange"):
        block = Block(line, {})
        part = None
        for row in body.splitlines():
            if row.startswith(">"):
                block.exchanges.append(Exchange(row[1:].strip()))
                part = "data"
            elif row.startswith("<"):
                block.exchanges[-1].answer = row[1:]
                part = "answer"
            elif part is None:
                key, _, value = row.partition(":")
                block.header[key.strip()] = value.strip()
            elif part == "data":
                block.exchanges[-1].data += row + "\n"
            else:
                block.exchanges[-1].answer += "\n" + row
        blocks.append(block)
    return blocks


def role_table(text):
    """(page, action, {role: allowed}, refusal event) of every row; action "" for "(any)"."""
    rows = []
    for page, action, admin, user, auditor, refusal in markdown_table(text, "page"):
        allowed = {1: admin == "yes", 2: user == "yes", 4: auditor == "yes"}
        rows.append((page, "" if action == "(any)" else action, allowed, int(refusal)))
    return rows


def accounts(text):
    """(login, password, role, name, id variable) of the fixture's accounts."""
    return [(login, password, int(role.split()[0]), name, variable.lstrip("$"))
            for login, password, role, name, variable in markdown_table(text, "account (login)")]


def last_audit_id():
    rows = audit_rows()
    return rows[-1][0] if rows else 0


class ProtocolDocument(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        with open(DOCUMENT, encoding="utf-8") as document:
            self.text = document.read()
        self.accounts = {login: (password, role) for login, password, role, _, _ in accounts(self.text)}
        self.kept = {variable: add_user(login, password, role, name)
                     for login, password, role, name, variable in accounts(self.text)}
        start = time.time()
        for age, src, dst, rule, protocol, action in JOURNAL_ROWS:
            execute("INSERT INTO journal (timestamp, src, dst, rule_id, protocol, action) VALUES (?, ?, ?, ?, ?, ?)",
                    (time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(start - age)), src, dst, rule, protocol,
                     action), db=JOURNAL_DB)
        with open(BROKEN_FILE, "w", encoding="utf-8") as broken:
            broken.write(BROKEN_CONTENT)
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(LISTENER)
        self.listener.listen()
        self.server = start_server()
        # Every connection stays open to the end: a closed one adds its logout event to whatever runs then.
        self.connections = []
        self.accounts_of_connections = itertools.count(61000)
        self.standing = {}

    def tearDown(self):
        for connection in self.connections:
            connection.close()
        self.listener.close()
        self.server.stop()

    def connect(self):
        # Each connection comes from a local account of its own: the server audits only a few refused requests
        # a minute of one account.
        connection = connect_as(next(self.accounts_of_connections))
        self.connections.append(connection)
        return connection

    def standing_connection(self, login):
        if login not in self.standing:
            connection = self.connect()
            answer = connection.login(login, self.accounts[login][0])
            self.assertTrue(answer["success"], f"the standing connection of {login}: {answer}")
            self.kept[f"{login}_session"] = connection.session
            self.standing[login] = connection
        return self.standing[login]

    def restart_server(self):
        self.server.terminate()
        self.server.wait_exit(30)
        self.server.stop()
        self.standing = {}
        self.server = start_server()

    def send(self, connection, exchange):
        """Sends one request of a block; the answer as the server gave it."""
        words = substitute(exchange.request_line, self.kept, as_json=False).split()
        session = connection.session
        for word in [w for w in words if w.startswith("session=")]:
            session = word[len("session="):]
            words.remove(word)
        page, action = (words + ["", ""])[:2]
        data = substitute(exchange.data.strip(), self.kept, as_json=True).encode("utf-8")
        connection.send_raw(request_frame(page, action, data, session))
        answer = connection.read_answer()
        if page == "login" and answer["success"]:
            connection.session = answer["sessionId"]
        return page, action, answer

    def run_block(self, block, covered):
        if block.header.get("server") == "restarted":
            self.restart_server()
        who = block.header["as"]
        connection = self.connect() if who == "nobody" else self.standing_connection(who)
        marker = block.header.get("marker")
        if marker and os.path.exists(marker):
            os.remove(marker)
        since = last_audit_id()
        for exchange in block.exchanges:
            page, action, answer = self.send(connection, exchange)
            expected = json.loads(substitute(exchange.answer, self.kept, as_json=True))
            try:
                match(expected, answer, self.kept)
            except AssertionError as error:
                raise AssertionError(f"> {exchange.request_line}\n{error}\nwhole answer: "
                                     f"{json.dumps(answer, ensure_ascii=False)}") from None
            if expected.get("success") is True:
                covered.add((page, action))
        if "audit" in block.header:
            wanted = [] if block.header["audit"] == "none" else [int(c) for c in block.header["audit"].split(",")]
            added = [row for row in audit_rows() if row[0] > since]
            self.assertEqual([row[4] for row in added], wanted, f"audit rows added: {added}")
        if marker:
            self.assertTrue(os.path.exists(marker), f"{marker} after the block")

    def test_every_exchange_is_answered_as_written(self):
        frames = list(fenced_blocks(self.text, "frame"))
        self.assertTrue(frames, "the document shows a frame")
        for line, body in frames:
            with self.subTest(frame=line):
                fields = dict(row.split(":", 1) for row in body.splitlines() if ":" in row)
                hex_bytes = "".join(row for row in body.splitlines() if ":" not in row)
                self.assertEqual(bytes.fromhex(hex_bytes),
                                 request_frame(fields["page"].strip(), fields["action"].strip(),
                                               fields["data"].strip().encode("utf-8"), fields["session"].strip()))

        blocks = exchange_blocks(self.text)
        for login in sorted({block.header["as"] for block in blocks} - {"nobody"}):
            self.standing_connection(login)
        covered = set()
        for block in blocks:
            with self.subTest(f"the exchange block at line {block.line}"):
                self.run_block(block, covered)

        for page, action, _, _ in role_table(self.text):
            with self.subTest(f"an example that {page} {action or '(any)'} succeeds"):
                self.assertTrue((page, action) in covered or (not action and page in {p for p, _ in covered}))

    def test_every_role_is_allowed_and_refused_as_the_role_table_says(self):
        rows = role_table(self.text)
        # The session of each role ends with its "logout": that row goes last.
        rows.sort(key=lambda row: row[0] == "logout")
        for role in (1, 2, 4):
            login = next(login for login, (_, its_role) in self.accounts.items() if its_role == role)
            connection = self.standing_connection(login)
            for page, action, allowed, refusal in rows:
                with self.subTest(login=login, page=page, action=action):
                    if allowed[role]:
                        answer = connection.request(page, action, {})
                        self.assertNotEqual(answer.get("error"), DENIED, answer)
                        continue
                    # Each refusal on a connection of its own: a connection is closed after ten in a row.
                    refused = self.connect()
                    self.assertTrue(refused.login(login, self.accounts[login][0])["success"])
                    since = last_audit_id()
                    answer = refused.request(page, action, {})
                    self.assertEqual(answer, {"success": False, "error": DENIED})
                    added = [row for row in audit_rows() if row[0] > since]
                    self.assertEqual([(row[2], row[3], row[4]) for row in added],
                                     [(login, f"{DENIED}: {page} {action}", refusal)])


if __name__ == "__main__":
    unittest.main()
