#!/usr/bin/python3
"""Reads the accessibility tree of the real window through AT-SPI, as a screen reader does,
at every stop of a11y_tour, and fails when an interactive control has no name, when a name
the tour expects is not there, when two inputs of a stop with expected names share a name
(a reader could not tell them apart), or when the tour's own walk with Tab finds a control
out of reach or out of reading order.

Usage: a11y_tree.py A11Y_TOUR [REPORT.txt]
Needs a D-Bus session (dbus-run-session), an X server and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
Debian's python3 carries python3-pyatspi, hence the interpreter above.
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

INPUTS = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY}

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_LINK, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_BUTTON if hasattr(pyatspi, "ROLE_BUTTON") else -1,
}


def application(pid, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.5)
    raise SystemExit("the app never appeared on the accessibility bus")


def walk(node, path, found):
    try:
        role = node.getRole()
        states = node.getState()
        if not states.contains(pyatspi.STATE_SHOWING) and role != pyatspi.ROLE_APPLICATION:
            return
        name = (node.name or "").strip()
        if role in INTERACTIVE:
            found.append((role, name, path))
        label = name or node.getRoleName()
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                walk(child, path + " › " + label, found)
    except Exception as error:  # a node that went away between two calls
        print(f"  (skipped a node: {error})")


def main():
    tour = sys.argv[1]
    report_path = sys.argv[2] if len(sys.argv) > 2 else None
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    totals = [0, 0]
    lines = []
    expected = {}
    misnamed = 0
    with tempfile.TemporaryDirectory() as acks:
        # The registry must be up before the app starts, or the app's announcement is lost.
        pyatspi.Registry.getDesktop(0).childCount
        process = subprocess.Popen([tour, acks], stdout=subprocess.PIPE, text=True, env=env)
        app = None
        for line in process.stdout:
            if line.startswith("TAB ") or line.startswith("  "):
                lines.append(line.rstrip())
                print(lines[-1], flush=True)
                continue
            line = line.strip()
            if line.startswith("NAME "):
                step, name = line[5:].split("\t", 1)
                expected.setdefault(step, []).append(name)
                continue
            if line.startswith("END"):
                lines.append(line)
                break
            if not line.startswith("STEP "):
                continue
            step = line[5:]
            app = app or application(process.pid)
            found = []
            walk(app, "", found)
            unnamed = [f for f in found if not f[1]]
            totals[0] += len(found)
            totals[1] += len(unnamed)
            lines.append(f"{step}: {len(found)} controls, {len(found) - len(unnamed)} named, "
                         f"{len(unnamed)} unnamed")
            for role, _, path in unnamed:
                lines.append(f"  unnamed {pyatspi.Role(role).value_nick if hasattr(pyatspi.Role(role), 'value_nick') else role} at {path}")
            print("\n".join(lines[-1 - len(unnamed):]), flush=True)
            if step in expected:
                names = [name for role, name, _ in found if role in INPUTS]
                faults = [f"  missing name: {name}" for name in expected[step] if name not in names]
                faults += [f"  shared by {names.count(name)} inputs: {name}"
                           for name in sorted(set(names)) if names.count(name) > 1]
                misnamed += len(faults)
                lines.extend(faults)
                print("\n".join(faults or [f"  {len(expected[step])} expected names found"]), flush=True)
            open(os.path.join(acks, step), "w").close()
        status = process.wait(timeout=60)
    lines.append(f"total: {totals[0]} controls, {totals[0] - totals[1]} named, {totals[1]} unnamed")
    text = "\n".join(lines)
    print(text)
    if report_path:
        with open(report_path, "w") as report:
            report.write(text + "\n")
    if status != 0 or not lines[-2].startswith("END ok"):
        raise SystemExit("the tour failed or did not reach its end (see above)")
    if totals[0] == 0 or totals[1] or misnamed:
        raise SystemExit(1)


if __name__ == "__main__":
    main()
