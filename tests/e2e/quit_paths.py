#!/usr/bin/python3
"""Types into the real window and quits it at once, every way a coach's session ends, then
starts the app again and reads the field back: nothing typed may be lost, and the process
must end by itself.

For each way out (the window manager's close, Ctrl+Q, SIGTERM, SIGINT, SIGHUP), ROUNDS times:
prepare a data folder holding "Alfa", start `quit_probe edit`, type a few letters at the end
of the field through the X server (XTEST, as a keyboard does), wait between 0 and 500 ms,
quit, wait for the process to end, and check that `quit_probe read` prints what was typed.

Usage: quit_paths.py QUIT_PROBE [ROUNDS]   (under xvfb-run; QT_QPA_PLATFORM=xcb)
"""
import os
import random
import select
import signal
import string
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

PROBE = sys.argv[1]
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
EXIT_TIMEOUT = 20


def start(mode, env):
    return subprocess.Popen([PROBE, mode], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def wait_ready(process, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], 0.2)
        if ready:
            line = process.stdout.readline()
            if line.startswith("ready "):
                return int(line.split()[1])
            if not line and process.poll() is not None:
                break
    raise RuntimeError("the app never showed the sheet: " + process.stderr.read())


def press(xd, keysym, modifier=None):
    code = xd.keysym_to_keycode(keysym)
    if modifier is not None:
        xtest.fake_input(xd, X.KeyPress, xd.keysym_to_keycode(modifier))
    xtest.fake_input(xd, X.KeyPress, code)
    xtest.fake_input(xd, X.KeyRelease, code)
    if modifier is not None:
        xtest.fake_input(xd, X.KeyRelease, xd.keysym_to_keycode(modifier))
    xd.sync()


def close_window(xd, window_id):
    # What a window manager sends for its close button and for Alt+F4.
    window = xd.create_resource_object("window", window_id)
    protocols = xd.intern_atom("WM_PROTOCOLS")
    delete = xd.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    xd.sync()


def one_round(xd, way, env):
    assert subprocess.run([PROBE, "prepare"], env=env, capture_output=True).returncode == 0
    process = start("edit", env)
    try:
        window_id = wait_ready(process)
        typed = "".join(random.choice(string.ascii_lowercase) for _ in range(random.randint(1, 6)))
        for letter in typed:
            press(xd, XK.string_to_keysym(letter))
        time.sleep(random.uniform(0, 0.5))
        started = time.monotonic()
        if way == "close":
            close_window(xd, window_id)
        elif way == "ctrl-q":
            press(xd, XK.string_to_keysym("q"), XK.string_to_keysym("Control_L"))
        else:
            process.send_signal(getattr(signal, way))
        try:
            status = process.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            return f"{way}: still running {EXIT_TIMEOUT} s after the quit"
        took = time.monotonic() - started
        if status != 0:
            return f"{way}: ended with status {status}: {process.stderr.read()[-2000:]}"
        stored = subprocess.run([PROBE, "read"], env=env, capture_output=True, text=True).stdout.strip()
        print(f"{way}: typed {typed!r}, stored {stored!r}, ended {took:.2f} s after the quit")
        if stored != "Alfa" + typed:
            return f"{way}: typed 'Alfa{typed}', found {stored!r} after a restart"
        return None
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def main():
    xd = display.Display()
    failures = []
    for way in ["close", "ctrl-q", "SIGTERM", "SIGINT", "SIGHUP"]:
        for _ in range(ROUNDS):
            with tempfile.TemporaryDirectory() as data:
                env = dict(os.environ, XDG_DATA_HOME=data, QT_QPA_PLATFORM="xcb")
                failure = one_round(xd, way, env)
                if failure:
                    print("LOST: " + failure)
                    failures.append(failure)
    print(f"{len(failures)} lost edits")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
