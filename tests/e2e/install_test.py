"""scripts/install and scripts/uninstall on a host without the product: /opt, the unit folder, the desktop's
menu folder and /var/backups are empty tmpfs seen only inside this sandbox, and systemctl is the recording
stand-in."""

import base64
import filecmp
import glob
import hashlib
import hmac
import os
import pty
import select
import shutil
import stat
import subprocess
import time
import unittest

from sandbox_lib import (CONFIG_DB, JOURNAL_DB, PRODUCT_DIR, add_user, audit_codes, Daemon, DaemonTestCase, execute,
                         private_tmpfs, query, stand_in_calls, start_server, wait_for)
from wire_client import WireClient

SOURCE = os.environ.get("PW_SOURCE_DIR", "")
BUILD = os.environ.get("PW_BUILD_DIR", "")
UNITS = "/etc/systemd/system"
APPLICATIONS = "/usr/share/applications"
DESKTOP_ENTRY = "ve_zorid-deskpanel.desktop"
ENGINE_UNIT, SERVER_UNIT = "fw_service.service", "fw_commander.service"
BACKUPS = "/var/backups/ve_zorid"
INTEGRITY_OK, INTEGRITY_FAILED = 10, 11
PASSWORD = "Пароль-Администратора-1"
SQLITE = "libsqlite3.so.0.8.6"
DELIVERABLES = {"pktwarden": "engine/pktwarden", "RequestBroker": "server/RequestBroker",
                "deskpanel": "console/deskpanel", SQLITE: f"engine/{SQLITE}",
                "WDL_Logo_blue.png": "console/images/WDL_Logo_blue.png"}


# As on the computer's own console, whatever session runs the tests.
CONSOLE = {name: value for name, value in os.environ.items() if name not in ("SSH_CONNECTION", "SSH_CLIENT")}


def run(script, *arguments, password=None, env=None):
    """Runs scripts/<script>; the password, if any, goes to its standard input (else there is none)."""
    return subprocess.run([f"{SOURCE}/scripts/{script}", *arguments], capture_output=True, text=True, timeout=240,
                          input=None if password is None else password + "\n",
                          stdin=subprocess.DEVNULL if password is None else None, env=env or CONSOLE)


def install(*arguments, password=PASSWORD):
    options = ["--password-stdin"] if password is not None else []
    return run("install", "--build", BUILD, *options, *arguments, password=password)


def password_matches(stored, password):
    scheme, iterations, salt, digest = stored.split("$")
    computed = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), base64.b64decode(salt), int(iterations))
    return scheme == "pbkdf2-sha256" and hmac.compare_digest(computed, base64.b64decode(digest))


def users(db=CONFIG_DB):
    return query("SELECT login, pwd, name, role FROM users ORDER BY id", db=db)


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


class Install(DaemonTestCase):
    def setUp(self):
        super().setUp()
        for folder in ("/opt", UNITS, APPLICATIONS, "/var/backups"):
            private_tmpfs(folder)

    def assert_ran(self, result):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def assert_console_in_the_menu(self):
        """The console's desktop entry is valid and starts the installed console with its installed icon."""
        self.assertEqual(os.listdir(APPLICATIONS), [DESKTOP_ENTRY])
        path = f"{APPLICATIONS}/{DESKTOP_ENTRY}"
        validate = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((validate.returncode, validate.stdout + validate.stderr), (0, ""))
        with open(path, encoding="utf-8") as entry:
            keys = dict(line.split("=", 1) for line in entry.read().splitlines() if "=" in line)
        self.assertEqual(keys["Exec"], f"{PRODUCT_DIR}/deskpanel")
        self.assertTrue(os.access(keys["Exec"], os.X_OK))
        self.assertEqual(keys["Icon"], f"{PRODUCT_DIR}/WDL_Logo_blue.png")
        with open(keys["Icon"], "rb") as icon:
            self.assertEqual(icon.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertRegex(keys["Name"], "^[А-Яа-яЁё ]+ Norvel Wardline$")

    def test_install_lays_out_a_product_that_starts_and_lets_the_administrator_in(self):
        self.assert_ran(install())

        built = {name: f"{BUILD}/{path}" for name, path in DELIVERABLES.items() if os.path.exists(f"{BUILD}/{path}")}
        self.assertEqual(sorted(os.listdir(PRODUCT_DIR)),
                         sorted([*built, "libsqlite3.so.0", "List", "List.CRG", "db"]))
        for name, path in built.items():
            self.assertTrue(filecmp.cmp(f"{PRODUCT_DIR}/{name}", path, shallow=False), name)
        self.assertEqual(mode(f"{PRODUCT_DIR}/pktwarden"), 0o755)
        self.assertEqual(os.readlink(f"{PRODUCT_DIR}/libsqlite3.so.0"), SQLITE)
        self.assertEqual(sorted(os.listdir(f"{PRODUCT_DIR}/db")), ["fw_aud", "fw_net_log"])
        self.assertEqual(mode(f"{PRODUCT_DIR}/db"), 0o700)
        self.assertEqual(mode(CONFIG_DB), 0o600)
        self.assertEqual(glob.glob("/opt/.ve_zorid-install*"), [])

        [(login, stored, name, role)] = users()
        self.assertEqual((login, name, role), ("admin", "Администратор", 1))
        self.assertTrue(stored.startswith("pbkdf2-sha256$250000$"), stored)
        self.assertTrue(password_matches(stored, PASSWORD))

        for unit in (ENGINE_UNIT, SERVER_UNIT):
            self.assertTrue(filecmp.cmp(f"{UNITS}/{unit}", f"{SOURCE}/scripts/lib/units/{unit}", shallow=False))
        verify = subprocess.run(["systemd-analyze", "verify", f"{UNITS}/{ENGINE_UNIT}", f"{UNITS}/{SERVER_UNIT}"],
                                capture_output=True, text=True)
        self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)
        self.assertEqual(stand_in_calls(), ["systemctl daemon-reload",
                                            f"systemctl enable {ENGINE_UNIT} {SERVER_UNIT}",
                                            f"systemctl start {ENGINE_UNIT} {SERVER_UNIT}"])
        self.assert_console_in_the_menu()

        # What the units would start: the engine passes its integrity gate over the installed files ...
        engine = Daemon("pktwarden")
        self.daemons.append(engine)
        wait_for(lambda: INTEGRITY_OK in audit_codes() or INTEGRITY_FAILED in audit_codes(), 60,
                 what="the engine's integrity gate")
        self.assertNotIn(INTEGRITY_FAILED, audit_codes(), engine.log())
        # ... and the administrator logs in to the server, with the password given and no other.
        self.daemons.append(start_server())
        with WireClient() as client:
            self.assertFalse(client.login("admin", PASSWORD + "x")["success"])
            answer = client.login("admin", PASSWORD)
            self.assertTrue(answer["success"], answer)
            info = client.request("userinfo")
            self.assertEqual((info["login"], info["name"], info["role"]), ("admin", "Администратор", 1))
        self.stop_daemons()

        calls_before = len(stand_in_calls())
        self.assert_ran(run("uninstall", "--purge"))
        self.assertFalse(os.path.exists(PRODUCT_DIR))
        self.assertEqual(os.listdir(UNITS), [])
        self.assertEqual(os.listdir(APPLICATIONS), [])
        self.assertEqual(stand_in_calls()[calls_before:],
                         [f"systemctl disable --now {SERVER_UNIT} {ENGINE_UNIT}", "systemctl daemon-reload"])

    def test_installing_again_keeps_the_data_and_uninstalling_keeps_it_unless_purged(self):
        self.assert_ran(install())
        add_user("ivan", "Пароль-Ивана-2", 2, "Иван")
        accounts = users()
        event_types = query("SELECT * FROM audit_event_type ORDER BY id")
        indexes = "SELECT name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name"
        journal_indexes = query(indexes, db=JOURNAL_DB)
        # As databases of an older version, which knows no event past 49, and whose journal lacks the
        # timestamp index and has the indexes by protocol and by action that the engine no longer keeps up.
        execute("DELETE FROM audit_event_type WHERE id > 49")
        execute("DROP INDEX journal_by_timestamp", db=JOURNAL_DB)
        execute("CREATE INDEX journal_by_protocol ON journal (protocol, timestamp)", db=JOURNAL_DB)
        execute("CREATE INDEX journal_by_action ON journal (action, timestamp)", db=JOURNAL_DB)
        execute("INSERT INTO journal (timestamp, src, dst, rule_id, protocol, action) "
                "VALUES ('2026-01-02 03:04:05', '10.0.0.1:4000', '10.0.0.2:80', 1, 6, 4)", db=JOURNAL_DB)
        journal = query("SELECT * FROM journal", db=JOURNAL_DB)
        calls_before = len(stand_in_calls())

        # No password is asked for: the accounts stay as they are, the kept database learns this version's
        # events, and the kept journal has the indexes of this version and no other.
        result = install(password=None)
        self.assert_ran(result)
        self.assertEqual(users(), accounts)
        self.assertEqual(query("SELECT * FROM audit_event_type ORDER BY id"), event_types)
        self.assertIn(f"the kept {CONFIG_DB} now lists the audit events of this version (2 added)", result.stdout)
        self.assertEqual(query("SELECT * FROM journal", db=JOURNAL_DB), journal)
        self.assertEqual(query(indexes, db=JOURNAL_DB), journal_indexes)
        self.assertIn(f"the kept {JOURNAL_DB} now has the indexes of this version (1 added, 2 dropped)",
                      result.stdout)
        self.assertEqual(stand_in_calls()[calls_before:],
                         [f"systemctl stop {SERVER_UNIT}", f"systemctl stop {ENGINE_UNIT}", "systemctl daemon-reload",
                          f"systemctl enable {ENGINE_UNIT} {SERVER_UNIT}",
                          f"systemctl start {ENGINE_UNIT} {SERVER_UNIT}"])

        # Only when told: new databases, the old ones kept aside.
        self.assert_ran(install("--new-databases", password="Новый-Пароль-3"))
        [(login, stored, _, _)] = users()
        self.assertTrue(password_matches(stored, "Новый-Пароль-3"))
        [backup] = glob.glob(f"{BACKUPS}/db-*")
        self.assertEqual(users(f"{backup}/fw_aud"), accounts)

        # The lists of the reinstalled files still hold.
        engine = Daemon("pktwarden")
        self.daemons.append(engine)
        wait_for(lambda: INTEGRITY_OK in audit_codes() or INTEGRITY_FAILED in audit_codes(), 60,
                 what="the engine's integrity gate")
        self.assertNotIn(INTEGRITY_FAILED, audit_codes(), engine.log())
        self.stop_daemons()

        # Without a terminal to ask on, uninstall keeps the databases; --purge removes them.
        self.assert_console_in_the_menu()
        self.assert_ran(run("uninstall"))
        self.assertEqual(os.listdir(PRODUCT_DIR), ["db"])
        self.assertEqual(users()[0][0], "admin")
        self.assertEqual(os.listdir(UNITS), [])
        self.assertEqual(os.listdir(APPLICATIONS), [])
        self.assert_ran(run("uninstall", "--purge"))
        self.assertFalse(os.path.exists(PRODUCT_DIR))
        self.assertTrue(os.path.exists(f"{backup}/fw_aud"))

    def test_the_password_is_asked_for_twice_on_the_terminal_and_never_echoed(self):
        pid, terminal = pty.fork()
        if pid == 0:
            os.execve(f"{SOURCE}/scripts/install", [f"{SOURCE}/scripts/install", "--build", BUILD], CONSOLE)
        shown = bytearray()

        def read_until(text, timeout=60):
            deadline = time.monotonic() + timeout
            while text not in shown:
                ready, _, _ = select.select([terminal], [], [], max(0.0, deadline - time.monotonic()))
                if not ready:
                    self.fail(f"no {text!r} on the terminal: {shown.decode(errors='replace')}")
                try:
                    chunk = os.read(terminal, 4096)
                except OSError:  # the terminal closed with the process
                    chunk = b""
                if not chunk:
                    return
                shown.extend(chunk)

        # A mistyped second entry asks again.
        first, second = b'"admin": ', b"again: "
        for prompt, answer in ((first, PASSWORD), (second, "другой"), (first, PASSWORD), (second, PASSWORD)):
            read_until(prompt)
            del shown[:]  # keeps what follows the prompt apart from what came before
            os.write(terminal, answer.encode() + b"\n")
            read_until(b"\n")
            self.assertNotIn(answer.encode(), shown)
        read_until(b"enabled and started")
        _, status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, shown.decode(errors="replace"))
        self.assertTrue(password_matches(users()[0][1], PASSWORD))

    def test_a_refused_password_or_an_incomplete_build_changes_nothing(self):
        incomplete = "/run/sandbox/incomplete-build"
        os.makedirs(f"{incomplete}/engine")
        os.makedirs(f"{incomplete}/server")
        for built in ("engine/pktwarden", "server/RequestBroker", f"engine/{SQLITE}"):
            shutil.copy(f"{BUILD}/{built}", f"{incomplete}/{built}")
        cases = [
            ("empty password", install(password=""), "the password is empty"),
            ("white space", install(password="two words"), "white space"),
            ("no terminal", install(password=None), "no terminal"),
            ("no crglist", run("install", "--build", incomplete, "--password-stdin", password=PASSWORD),
             "crglist is missing"),
            ("over SSH", run("install", "--build", BUILD, "--password-stdin", password=PASSWORD,
                             env=dict(CONSOLE, SSH_CONNECTION="10.0.0.2 50000 10.0.0.1 22")), "--over-ssh"),
        ]
        for what, result, message in cases:
            with self.subTest(what):
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
        self.assertEqual(os.listdir("/opt"), [])
        self.assertEqual(os.listdir(UNITS), [])
        self.assertEqual(os.listdir(APPLICATIONS), [])
        self.assertEqual(stand_in_calls(), [])


if __name__ == "__main__":
    unittest.main()
