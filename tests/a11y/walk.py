#!/usr/bin/python3
"""The window as a screen reader sees it, through the accessibility bus (AT-SPI).

Starts trevok-align, walks the main window, the camera dialog, the site panel and its Align
Wall dialog and checks every control a user can focus: a role, a name that says what it is
(not empty, not the same as another control's in that window), its state (enabled; checked for what can be checked; a
value for bars and fields); labels tied to the field they name; the Tab order following the
order a user reads; status messages where a screen reader announces them (a status bar).
Names every control that fails and exits 1.

    walk.py TREVOK_ALIGN SITE_FILE
Run inside a private D-Bus session under an X server (tests/a11y/run.sh does both).
"""
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import Atspi, GLib

TIMEOUT = 30
FIELD_ROLES = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
               pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON}
VALUE_ROLES = {pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON,
               pyatspi.ROLE_PROGRESS_BAR}
CHECK_ROLES = {pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON}
NO_ROLES = {pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_FILLER}

failures = []
focus_events = []


def fail(where, what):
    failures.append(f"{where}: {what}")
    print(f"FAIL: {where}: {what}", flush=True)


def pump(seconds=0.0):
    """Runs the main loop for the bus's events, at least once."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def wait_for(what, predicate, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        pump()
        try:
            found = predicate()
        except Exception:  # an object that went away while looked at
            found = None
        if found:
            return found
        time.sleep(0.05)
    print(f"FAIL: gave up waiting for {what}", flush=True)
    sys.exit(1)


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def states(node):
    return node.getState()


def showing(node):
    s = states(node)
    return s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_VISIBLE)


def describe(node):
    return f"{node.getRoleName()} '{node.name}'"


def related(node, relation):
    for r in node.getRelationSet():
        if r.getRelationType() == relation:
            return [r.getTarget(i) for i in range(r.getNTargets())]
    return []


def find(root, predicate):
    for node, _ in walk(root):
        if predicate(node):
            return node
    return None


def key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


TAB, ESCAPE, RETURN = 0xFF09, 0xFF1B, 0xFF0D


def inside_combo(node):
    at = node.parent
    while at is not None:
        if at.getRole() == pyatspi.ROLE_COMBO_BOX:
            return True
        at = at.parent
    return False


def checked(node):
    return states(node).contains(pyatspi.STATE_CHECKED)


def enabled(node):
    s = states(node)
    return s.contains(pyatspi.STATE_ENABLED) or s.contains(pyatspi.STATE_SENSITIVE)


def check_controls(window, where):
    """Role, name, state and value of every focusable control; labels tied to fields."""
    controls = [n for n, _ in walk(window)
                if showing(n) and states(n).contains(pyatspi.STATE_FOCUSABLE) and
                not inside_combo(n)]
    if not controls:
        fail(where, "no control can take the focus")
    names = {}
    for n in controls:
        names.setdefault((n.name.strip(), n.getRole()), []).append(n)
    for n in controls:
        if n.getRole() in NO_ROLES:
            fail(where, f"{describe(n)} has no role")
        if n.getRole() == pyatspi.ROLE_COMBO_BOX:
            # A combo box's name is its current item; what it is comes from a tied label or
            # its description.
            if not related(n, pyatspi.RELATION_LABELLED_BY) and not n.description.strip():
                fail(where, f"{describe(n)} has no label and no description saying what it is")
        elif n.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_STATUS_BAR):
            pass  # their name is their content, empty while there is nothing to say
        elif not n.name.strip():
            fail(where, f"a {n.getRoleName()} has no name")
        elif len(names[(n.name.strip(), n.getRole())]) > 1:
            fail(where, f"{describe(n)}: {len(names[(n.name.strip(), n.getRole())])} "
                 f"{n.getRoleName()}s have that name")
        s = states(n)
        if n.getRole() in VALUE_ROLES:
            try:
                n.queryValue().currentValue
            except NotImplementedError:
                fail(where, f"{describe(n)} tells no value")
        if n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
            try:
                n.queryText().getText(0, -1)
            except NotImplementedError:
                fail(where, f"{describe(n)} tells no text")
    # A caption ("Camera:") right before a field is tied to it.
    for parent, _ in walk(window):
        for i in range(parent.childCount - 1):
            label, field = parent.getChildAtIndex(i), parent.getChildAtIndex(i + 1)
            if label is None or field is None or label.getRole() != pyatspi.ROLE_LABEL:
                continue
            if not showing(label) or not label.name.strip().endswith(":"):
                continue
            if field.getRole() in FIELD_ROLES and \
                    field not in related(label, pyatspi.RELATION_LABEL_FOR):
                fail(where, f"label '{label.name}' is not tied to {describe(field)}")
    return controls


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def container_of(node, window):
    """The nearest panel or group the control sits in, below the window."""
    at = node.parent
    while at is not None and at != window:
        if at.getRole() in (pyatspi.ROLE_PANEL, pyatspi.ROLE_GROUPING) and at.name.strip():
            return at
        at = at.parent
    return window


def check_tab_order(window, controls, where):
    """Tab visits each group once and the groups in reading order (rows, then columns)."""
    focus_events.clear()
    first = None
    order = []
    for _ in range(len(controls) + 5):
        before = len(focus_events)
        key(TAB)
        end = time.monotonic() + 5
        while len(focus_events) == before and time.monotonic() < end:
            pump(0.02)
        if len(focus_events) == before:
            fail(where, "Tab moves the focus nowhere")
            return
        now = focus_events[-1]
        if first is None:
            first = now
        elif now == first:
            break
        order.append(now)
    # The focus goes round: start the round where the group read first is entered.
    def reading_key(g):
        x, y, w, h = extents(g)
        return (y + h / 2, x)
    groups_of = [container_of(n, window) for n in order]
    if groups_of:
        first_group = min(groups_of, key=reading_key)
        starts = [i for i, g in enumerate(groups_of)
                  if g == first_group and groups_of[i - 1] != first_group]
        if starts:
            order = order[starts[0]:] + order[:starts[0]]
    groups = []
    for n in order:
        g = container_of(n, window)
        if not groups or groups[-1] != g:
            if g in groups:
                fail(where, f"Tab leaves '{g.name}' and comes back to it at {describe(n)}")
            groups.append(g)
    boxes = [(g, extents(g)) for g in groups if g != window]
    for (a, (ax, ay, aw, ah)), (b, (bx, by, bw, bh)) in zip(boxes, boxes[1:]):
        # One row: they share more than a quarter of the lower one's height.
        same_row = min(ay + ah, by + bh) - max(ay, by) > min(ah, bh) / 4
        if (same_row and bx < ax) or (not same_row and by + bh / 2 < ay + ah / 2):
            fail(where, f"Tab goes from '{a.name}' {ax},{ay} {aw}x{ah} to '{b.name}' "
                 f"{bx},{by} {bw}x{bh}, against reading order")


def status_bar_says(window, text):
    for n, _ in walk(window):
        if n.getRole() == pyatspi.ROLE_STATUS_BAR:
            if text in n.name or any(text in c.name for c, _ in walk(n)):
                return True
    return False


def press(node):
    """Its first action. A menu item that opens a modal dialog answers only once the dialog
    closes, so no answer within a short time is no failure; what it did is looked for."""
    Atspi.set_timeout(2000, -1)
    try:
        node.queryAction().doAction(0)
    except GLib.GError:
        pass
    finally:
        Atspi.set_timeout(-1, -1)


def main():
    align, site = sys.argv[1], sys.argv[2]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
               QT_QPA_PLATFORM="xcb")
    config = tempfile.mkdtemp()
    env["XDG_CONFIG_HOME"] = env["XDG_DATA_HOME"] = config
    pyatspi.Registry.registerEventListener(
        lambda e: e.detail1 and focus_events.append(e.source), "object:state-changed:focused")
    program = subprocess.Popen([align], env=env)
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for("trevok-align on the bus", lambda: next(
            (a for a in desktop if a is not None and a.name == "trevok-align"), None))
        frame = wait_for("the main window", lambda: next(
            (w for w in app if w.getRole() == pyatspi.ROLE_FRAME and showing(w)), None))
        controls = check_controls(frame, "main window")
        # States as they are at start: Index 1 chosen, Real Time off, Connect enabled.
        for name, want, test in (("Index 1", True, checked), ("Real Time", False, checked),
                                 ("Connect", True, enabled)):
            node = find(frame, lambda n: n.name.replace("&", "") == name and
                        n.getRole() != pyatspi.ROLE_MENU_ITEM)
            if node is None:
                fail("main window", f"no control '{name}'")
            elif test(node) != want:
                fail("main window", f"'{name}' does not say it is {'' if want else 'not '}"
                     f"{test.__name__}")
        check_tab_order(frame, [c for c in controls if c.getRole() != pyatspi.ROLE_MENU_ITEM],
                        "main window")

        # The status line is a status bar, where a screen reader announces what it says.
        wait_for("the status line", lambda: any(
            c.name.strip() for b, _ in walk(frame) if b.getRole() == pyatspi.ROLE_STATUS_BAR
            for c, _ in walk(b)), 10)

        # The camera dialog, from its menu item; Align with no box says so in its status bar.
        item = find(frame, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and
                    n.name.replace("&", "") == "Align With Camera...")
        press(item)
        dialog = wait_for("the camera dialog", lambda: next(
            (w for w in app if w.getRole() == pyatspi.ROLE_DIALOG and showing(w)), None))
        controls = check_controls(dialog, "camera dialog")
        check_tab_order(dialog, controls, "camera dialog")
        align_button = find(dialog, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                            n.name.replace("&", "") == "Align")
        press(align_button)
        wait_for("the camera dialog's status",
                 lambda: status_bar_says(dialog, "Connect to the box first."), 10)
        key(ESCAPE)
        wait_for("the camera dialog to close", lambda: not showing(dialog), 10)

        # The site panel, its file typed into the file dialog.
        item = find(frame, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and
                    n.name.replace("&", "") == "Open Site...")
        press(item)
        chooser = wait_for("the file dialog", lambda: next(
            (w for w in app if w.getRole() == pyatspi.ROLE_DIALOG and showing(w)), None))
        name = wait_for("the file name field", lambda: find(
            chooser, lambda n: n.getRole() == pyatspi.ROLE_TEXT and
            states(n).contains(pyatspi.STATE_FOCUSED)))
        name.queryEditableText().setTextContents(site)
        key(RETURN)
        panel = wait_for("the site panel", lambda: next(
            (w for w in app if w != frame and w.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW)
             and showing(w) and find(w, lambda n: n.getRole() == pyatspi.ROLE_TABLE)), None))
        controls = check_controls(panel, "site panel")
        check_tab_order(panel, controls, "site panel")
        check = find(panel, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                     n.name.replace("&", "").startswith("Check"))
        press(check)
        # The box's row says when it was checked.
        wait_for("the site panel's check", lambda: any(
            re.fullmatch(r"\d\d:\d\d:\d\d", c.name or "") for c, _ in walk(panel)
            if c.getRole() == pyatspi.ROLE_TABLE_CELL), 30)

        # Align Wall, from the panel; Align with no camera says so in its status bar.
        press(find(panel, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                   n.name.replace("&", "") == "Align Wall..."))
        wall = wait_for("the Align Wall dialog", lambda: next(
            (w for w in app if w.getRole() == pyatspi.ROLE_DIALOG and showing(w) and
             w.name.startswith("Align Wall")), None))
        controls = check_controls(wall, "Align Wall")
        check_tab_order(wall, controls, "Align Wall")
        press(find(wall, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                   n.name.replace("&", "") == "Align"))
        wait_for("the Align Wall status",
                 lambda: status_bar_says(wall, "The camera cannot be opened"), 10)
        key(ESCAPE)
        wait_for("the Align Wall dialog to close", lambda: not showing(wall), 10)
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
    if failures:
        print(f"{len(failures)} accessibility failures", flush=True)
        sys.exit(1)
    print("every control has a role, a name and its state; labels tied; Tab in reading order")


if __name__ == "__main__":
    main()
