"""The console's probe programs (tests/console/*/*_probe.cpp): each runs a part of the console in a process of its
own, with the real server in the sandbox, reading one JSON command a line and answering one JSON object a line."""

import json
import os
import subprocess


class Probe:
    """One probe program, one command at a time; `program` is its path in the build."""

    def __init__(self, program):
        self.process = subprocess.Popen([os.path.join(os.environ["PW_BUILD_DIR"], program)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def run(self, *command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError(f"the probe ended during {command!r}")
        return json.loads(line)

    def login(self, user, pwd):
        return self.run("login", user, pwd)["result"]

    def query(self, page, action="", data=None):
        """The answer of the console's server client itself to one request."""
        return self.run("query", page, action, data or {})["answer"]

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
        self.process.stdout.close()


class ModelProbe(Probe):
    """The console's models and objects (tests/console/models/model_probe.cpp), driven as the screens drive them
    and kept under names of the test's choosing. Each answer comes once its object has stopped being busy; an
    object still busy after a minute, or a command that could not be carried out, fails the test."""

    def __init__(self):
        super().__init__("tests/console/models/console_model_probe")

    def run(self, *command):
        answer = super().run(*command)
        if "error" in answer:
            raise AssertionError(f"{command!r}: {answer['error']}")
        return answer

    def new(self, name, kind):
        self.run("new", name, kind)

    def set(self, name, prop, value):
        self.run("set", name, prop, value)

    def get(self, name, prop):
        return self.run("get", name, prop)["value"]

    def call(self, name, method, *args):
        """The operation's result; for one that answers through its signal METHODDone, what that signal
        gave (a list when it gives several values)."""
        return self.run("call", name, method, *args)["result"]

    def rows(self, name):
        """The model's rows, each {role name: value}."""
        return self.run("rows", name)["rows"]

    def rows_after(self, name, method, *args):
        """The rows that the model shows after the operation."""
        self.call(name, method, *args)
        return self.rows(name)
