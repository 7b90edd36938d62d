#!/usr/bin/env python3
"""The console's start-up inside tests/sandbox/run, on a virtual display (Xvfb) with Mesa's OpenGL: the time
from its start to its first frame (the login screen drawn) and its resident memory once drawn, beside windows
of the same size started by qmlscene, in the same renderer and the same rounds:

  - Qt Quick's software renderer asked for (QT_QUICK_BACKEND=software): the console; a minimal window by
    qmlscene as shipped (which makes a shared OpenGL context at its start all the same) and by qmlscene
    --disable-context-sharing (which draws without OpenGL, as the console does); and by the latter a window
    of what the console's first screen takes of Qt (Qt Quick Controls 1 with a style, Controls 2 dialogs);
  - Qt Quick's default renderer (OpenGL, here through Mesa's software rasteriser): the console and the
    minimal window by qmlscene.

Each round starts every program once, in a random order, one after another; the figures are the medians.
Use a build without the sanitizers for figures worth quoting:

    scripts/build --release
    tests/sandbox/run --build build-release -- python3 bench/console_start_bench.py [ROUNDS]
"""

import os
import random
import select
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from sandbox_lib import PRODUCT_DIR, memory_kib, require_sandbox, wait_for  # noqa: E402

QMLSCENE = "/usr/lib/qt5/bin/qmlscene"
DISPLAY = ":5"
X_SOCKET = "/tmp/.X11-unix/X5"
FOLDER = "/run/sandbox/console-start"
# The login screen's window.
MINIMAL_WINDOW = """import QtQuick 2.15

Rectangle {
    width: 600
    height: 600
    color: "white"
}
"""
# What the console's first screen takes of Qt: the first version's window, text fields with a style of their
# own, a check box and a button, and the second version's dialogs.
TOOLKIT_WINDOW = """import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import QtQuick.Controls 2.15 as Controls2

ApplicationWindow {
    visible: true
    width: 600
    height: 600

    Column {
        TextField { style: TextFieldStyle {} }
        TextField { style: TextFieldStyle {} }
        CheckBox { text: "check" }
        Button { text: "button" }
    }
    Controls2.Dialog {}
    Controls2.Dialog {}
    Controls2.Dialog {}
}
"""
# Each frame drawn, with the render loop's name, in Qt Quick's own category.
FRAME_LOG = "qt.scenegraph.time.renderloop=true"
FRAME_LINE = b"Frame rendered with"
# What the memory is read after the first frame: the console announces its screen once drawn.
SETTLE_SECONDS = 0.5
START_TIMEOUT = 60
SOFTWARE = {"QT_QUICK_BACKEND": "software"}
# name: (command, environment of its own)
PROGRAMS = {
    "console, software renderer": ([f"{PRODUCT_DIR}/deskpanel"], SOFTWARE),
    "qmlscene, software renderer": ([QMLSCENE, "WINDOW"], SOFTWARE),
    "qmlscene --disable-context-sharing, software renderer":
        ([QMLSCENE, "--disable-context-sharing", "WINDOW"], SOFTWARE),
    "qmlscene --disable-context-sharing, the console's Qt, software renderer":
        ([QMLSCENE, "--disable-context-sharing", "TOOLKIT"], SOFTWARE),
    "console, default renderer": ([f"{PRODUCT_DIR}/deskpanel"], {}),
    "qmlscene, default renderer": ([QMLSCENE, "WINDOW"], {}),
}


def start_once(command, environment):
    """Starts the program, waits for its first frame; (seconds to it, resident kB, peak kB). Ends it."""
    started = time.monotonic()
    program = subprocess.Popen(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    said = b""
    try:
        while FRAME_LINE not in said:
            readable, _, _ = select.select([program.stdout], [], [], START_TIMEOUT)
            chunk = os.read(program.stdout.fileno(), 65536) if readable else b""
            if not chunk:
                raise RuntimeError(f"{command[0]} drew no frame:\n{said.decode(errors='replace')[-3000:]}")
            said += chunk
        first_frame = time.monotonic() - started
        time.sleep(SETTLE_SECONDS)
        resident, peak = memory_kib(program.pid), memory_kib(program.pid, "VmHWM")
    finally:
        program.send_signal(signal.SIGTERM)
        try:
            program.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            program.kill()
            program.communicate()
    return first_frame, resident, peak


def main():
    require_sandbox()
    if not os.access(QMLSCENE, os.X_OK):
        sys.exit(f"console_start_bench: {QMLSCENE} is missing (scripts/install-deps installs qmlscene)")
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    os.makedirs(os.path.join(FOLDER, "runtime"), mode=0o700, exist_ok=True)
    windows = {"WINDOW": os.path.join(FOLDER, "window.qml"), "TOOLKIT": os.path.join(FOLDER, "toolkit.qml")}
    for key, text in (("WINDOW", MINIMAL_WINDOW), ("TOOLKIT", TOOLKIT_WINDOW)):
        with open(windows[key], "w", encoding="utf-8") as qml:
            qml.write(text)
    display = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: os.path.exists(X_SOCKET), 30, what="the X server")
        base = dict(os.environ, DISPLAY=DISPLAY, QT_QPA_PLATFORM="xcb", HOME=FOLDER,
                    XDG_RUNTIME_DIR=os.path.join(FOLDER, "runtime"), QT_LOGGING_RULES=FRAME_LOG)
        runs = {name: [] for name in PROGRAMS}
        for _ in range(rounds):
            for name in random.sample(list(PROGRAMS), len(PROGRAMS)):
                command, own = PROGRAMS[name]
                run = start_once([windows.get(part, part) for part in command], dict(base, **own))
                runs[name].append(run)
                print(f"start: {name}: first frame {run[0] * 1e3:.1f} ms, resident {run[1]} kB, peak {run[2]} kB",
                      flush=True)
    finally:
        display.kill()
        display.wait()
    for name, samples in runs.items():
        print(f"program {name}: first frame p50 {statistics.median(s[0] for s in samples) * 1e3:.1f} ms, "
              f"resident p50 {statistics.median(s[1] for s in samples):.0f} kB, "
              f"peak p50 {statistics.median(s[2] for s in samples):.0f} kB, runs {len(samples)}", flush=True)
    print("load:", open("/proc/loadavg", encoding="ascii").read().strip(), flush=True)


if __name__ == "__main__":
    main()
