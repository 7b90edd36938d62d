"""Who may do what: every page and action of the server with every role, against the real RequestBroker.
The expected policy is written out here on its own, from what the console offers each role."""

import itertools
import unittest

from sandbox_lib import (ADMINISTRATOR, AUDITOR, USER, add_user, audit_rows, require_sandbox, run_as, start_server,
                         wait_for)
from wire_client import WireClient

A, U, D = ADMINISTRATOR, USER, AUDITOR
DENIED = "Permission denied"
LOGGED_OUT = 47
# Each page's own answer to an action that it does not serve ("no such action").
UNKNOWN_ACTION = {
    "rules": "Action is wrong: no such action", "refbooks": "Wrong request. Action not supported.",
    "users": "Action is wrong: no such action", "settings": "Wrong request. Action value not found.",
    "journal": "Query is wrong: no such action", "journal_audit": "Query is wrong: no such action",
    "global_settings": "Query is wrong: no such action", "applications": "Query is wrong: no such action",
}

# The simple console (every role) switches modes, which also applies the rules, and reads the settings;
# the expert console (administrators and auditors) does the rest, some of it for administrators only.
POLICY = {
    "rules": {"list": {A, D}, "add": {A, D}, "edit": {A, D}, "del": {A, D}, "apply": {A, U, D}},
    "refbooks": {"list": {A, D}, "add": {A, D}, "edit": {A}, "del": {A}, "exists": {A}},
    "users": {"list": {A, D}, "exist": {A, D}, "edit": {A, D}, "add": {A}, "del": {A}},
    "settings": {"server_get": {A, U, D}, "main_get": {A, U, D}, "get_net_mode": {A, U, D},
                 "set_net_mode": {A, U, D}, "server_set": {A}, "main_set": {A}},
    "journal": {"list": {A, D}, "times": {A, D}, "filters": {A, D}, "count": {A, D}},
    "journal_audit": {"list": {A, D}, "src_names": {A, D}, "last_selftest": {A, D}},
    "global_settings": {"upload": {A}, "download": {A}, "selftest": {A}},
    "applications": {"list": {A, D}},
}


def request_as(uid, login, page, action):
    """One request on a connection of its own, logged in as login, from the local account uid: the server
    audits only a few refusals a minute of one account, and closes a connection after ten in a row."""
    def request():
        with WireClient(timeout=60) as client:
            assert client.login(login, "pw-" + login)["success"]
            return client.request(page, action, {})

    def closes():
        return sum(1 for row in audit_rows() if row[4] == LOGGED_OUT and row[2] == login)
    before = closes()
    answer = run_as(uid, uid, request)
    # The connection's end is audited after its answer, while the login's session stays open on the test's own
    # connection: wait for that row, or it would land among the rows of the next request.
    wait_for(lambda: closes() > before, 30, what=f"the end of {login}'s connection in the audit journal")
    return answer


class BrokerRoles(unittest.TestCase):
    def setUp(self):
        require_sandbox()
        for login, role in (("admin", A), ("user", U), ("audit", D)):
            add_user(login, "pw-" + login, role)
        self.server = start_server()

    def tearDown(self):
        self.server.stop()

    def test_every_page_and_action_with_every_role(self):
        uids = itertools.count(60000)
        for login, role in (("admin", A), ("user", U), ("audit", D)):
            with WireClient(timeout=60) as client:
                self.assertTrue(client.login(login, "pw-" + login)["success"])
                self.assertEqual(client.request("userinfo")["role"], role)
                for page, actions in POLICY.items():
                    for action, roles in actions.items():
                        with self.subTest(login=login, page=page, action=action):
                            before = len(audit_rows())
                            # A request expected to be refused comes from an account of its own.
                            answer = (client.request(page, action, {}) if role in roles else
                                      request_as(next(uids), login, page, action))
                            refused = answer.get("error") == DENIED
                            self.assertEqual(refused, role not in roles, answer)
                            if refused:
                                rows = audit_rows()[before:]
                                self.assertTrue(any(row[2] == login and row[3] == f"{DENIED}: {page} {action}"
                                                    for row in rows), rows)
                    with self.subTest(login=login, page=page, action="unlisted"):
                        # A mistyped action is answered by the page, when the role may use it, and audited
                        # as nothing; on any other page it is refused like the page's own actions.
                        before = len(audit_rows())
                        usable = any(role in roles for roles in actions.values())
                        answer = (client.request(page, "no such action", {}) if usable else
                                  request_as(next(uids), login, page, "no such action"))
                        self.assertEqual(answer.get("error"), UNKNOWN_ACTION[page] if usable else DENIED)
                        self.assertEqual(len(audit_rows()) == before, usable)
                self.assertEqual(client.request("logout"), {"success": True})


if __name__ == "__main__":
    unittest.main()
