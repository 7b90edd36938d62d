"""One key written twice in two spellings that Qt's reader takes for one key, sent to the real RequestBroker:
every such text is no JSON to the server, so a login that carries one is refused even with the right password,
a page gets an empty object, and none of them grows the server, whether a stranger sends it before any login
or an administrator in requests."""

from sandbox_lib import (ADMINISTRATOR, NOBODY, DaemonTestCase, add_user, connect_as, memory_kib, run_as,
                         start_server, without_quarantine)
from wire_client import WireClient, request_frame

WRONG_INPUT = "Проверьте входные данные"
LOCKED = "Attempt login is locked to 3 minutes"
# The refused logins a connection may send in a row before the server closes it.
REFUSALS_IN_A_ROW = 10
FFFD, BOM, EMOJI = "\ufffd".encode(), "\ufeff".encode(), "\U0001F600".encode()

# Two spellings of one key as Qt reads it, each a JSON string literal (bytes, quotes included); the first five
# passed the server's check as two keys before, and Qt kept the memory of every dropped value for ever.
SPELLINGS = {
    "a lone high surrogate, then a letter or its escape": (rb'"\ud800A"', rb'"\ud800\u0041"'),
    "U+FFFD and a lone high surrogate": (b'"' + FFFD + b'"', rb'"\ud800"'),
    "U+FFFD and a lone low surrogate": (b'"' + FFFD + b'"', rb'"\udc00"'),
    "U+FFFD twice and two high surrogates": (b'"' + FFFD * 2 + b'"', rb'"\ud800\ud800"'),
    "a letter, then U+FFFD or a lone high surrogate": (b'"x' + FFFD + b'"', rb'"x\ud800"'),
    "a character and its surrogate pair": (b'"' + EMOJI + b'"', rb'"\ud83d\ude00"'),
    "a surrogate pair in capitals and in small letters": (rb'"\uD83D\uDE00"', rb'"\ud83d\ude00"'),
    "a letter and its escape": (b'"a"', rb'"\u0061"'),
}
# Keys written twice in one object; frames of each spelling, sent in rounds, the server's growth checked after each.
PAIRS, FRAMES, ROUND, REQUESTS_PER_ROUND = 100, 20000, 1000, 100
GROWTH_LIMIT_KIB = 20 * 1024


def repeated_keys(spelling):
    """Members of an object (bytes, no braces): PAIRS keys, each in both spellings, the first with an array (the
    value Qt would keep)."""
    first, second = SPELLINGS[spelling]

    def key(literal, i):
        return literal[:1] + f"k{i}".encode() + literal[1:]
    return b", ".join(key(first, i) + b": [1], " + key(second, i) + b': {"b": 2}' for i in range(PAIRS))


def login_data(spelling, user, pwd):
    """A login's object whose keys repeat at its top."""
    return f'{{"user": "{user}", "pwd": "{pwd}", '.encode() + repeated_keys(spelling) + b"}"


class JsonSpellings(DaemonTestCase):
    def setUp(self):
        super().setUp()
        add_user("admin", "pw-admin", ADMINISTRATOR)
        self.server = start_server(env=without_quarantine())
        self.daemons.append(self.server)

    def test_a_repeated_key_refuses_the_login_and_empties_the_request_in_every_spelling(self):
        admin = WireClient(timeout=60)
        self.addCleanup(admin.close)
        self.assertTrue(admin.login("admin", "pw-admin")["success"])
        for number, spelling in enumerate(SPELLINGS):
            with self.subTest(spelling):
                # A local user of its own for each spelling: its one refusal locks nothing.
                uid = NOBODY - 1 - number

                def logins():
                    with WireClient(timeout=30) as client:
                        client.send_raw(request_frame("login", "", login_data(spelling, "admin", "pw-admin")))
                        refused = client.read_answer()
                        return refused, client.login("admin", "pw-admin")["success"]
                self.assertEqual(run_as(uid, uid, logins), [{"success": False, "error": WRONG_INPUT}, True])
                # The page reads an empty object: the limit of one row is not read.
                data = b'{"limit": 1, "x": [{' + repeated_keys(spelling) + b"}]}"
                admin.send_raw(request_frame("journal_audit", "list", data, admin.session))
                answer = admin.read_answer()
                self.assertTrue(answer["success"], answer)
                self.assertGreater(len(answer["journal"]), 1)

    def grows_by(self, spelling):
        """Sends FRAMES logins of a stranger (on new connections, as the server closes each after its refusals
        in a row) and requests of an administrator, all with repeated keys, in rounds; fails as soon as the
        server has grown past the limit since a first round."""
        guess = request_frame("login", "", login_data(spelling, "admin", "wrong"))
        admin = WireClient(timeout=60)
        self.addCleanup(admin.close)
        self.assertTrue(admin.login("admin", "pw-admin")["success"])
        request = request_frame("settings", "get_net_mode", b"{" + repeated_keys(spelling) + b"}", admin.session)

        def one_round():
            for _ in range(ROUND // REFUSALS_IN_A_ROW):
                with connect_as(NOBODY, timeout=30) as client:
                    client.send_raw(guess * REFUSALS_IN_A_ROW)
                    for _ in range(REFUSALS_IN_A_ROW):
                        self.assertIn(client.read_answer()["error"], (WRONG_INPUT, LOCKED))
            admin.send_raw(request * REQUESTS_PER_ROUND)
            for _ in range(REQUESTS_PER_ROUND):
                self.assertEqual(admin.read_answer(), {"success": True, "net_mode": 0})

        # What the allocator keeps of a first round stays; only what grows after it counts.
        one_round()
        before = memory_kib(self.server.process.pid)
        for done in range(ROUND, FRAMES + 1, ROUND):
            one_round()
            grown = memory_kib(self.server.process.pid) - before
            self.assertLess(grown, GROWTH_LIMIT_KIB, f"{spelling}: grown by {grown} KiB after {done:,} logins")
        print(f"{spelling}: RSS {before} KiB, grown by {grown} KiB over {FRAMES:,} logins and "
              f"{FRAMES // ROUND * REQUESTS_PER_ROUND:,} requests of {len(guess):,} bytes", flush=True)

    def test_a_lone_high_surrogate_then_a_letter_or_its_escape_does_not_grow_the_server(self):
        self.grows_by("a lone high surrogate, then a letter or its escape")

    def test_u_fffd_and_a_lone_high_surrogate_do_not_grow_the_server(self):
        self.grows_by("U+FFFD and a lone high surrogate")

    def test_u_fffd_and_a_lone_low_surrogate_do_not_grow_the_server(self):
        self.grows_by("U+FFFD and a lone low surrogate")

    def test_u_fffd_twice_and_two_high_surrogates_do_not_grow_the_server(self):
        self.grows_by("U+FFFD twice and two high surrogates")

    def test_a_letter_then_u_fffd_or_a_lone_high_surrogate_do_not_grow_the_server(self):
        self.grows_by("a letter, then U+FFFD or a lone high surrogate")

    def test_a_character_and_its_surrogate_pair_do_not_grow_the_server(self):
        self.grows_by("a character and its surrogate pair")

    def test_a_surrogate_pair_in_capitals_and_in_small_letters_do_not_grow_the_server(self):
        self.grows_by("a surrogate pair in capitals and in small letters")

    def test_a_letter_and_its_escape_do_not_grow_the_server(self):
        self.grows_by("a letter and its escape")
