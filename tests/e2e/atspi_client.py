"""A screen reader's view of the launcher, for the tests: pyatspi (the
client library Orca uses) on the accessibility bus of the test's session.
Reads one command a line on standard input and answers one JSON line:

    tree                     every object under the launcher's application
    action NAME INDEX        runs the "click" action of the INDEXth object named NAME
    focus_events             the focus changes seen since the last call
    wait_focus NAME SECONDS  waits until the object NAME takes the focus; the focus changes until then
    caret NAME OFFSET        moves a text object's caret
    read NAME                reads a text object sentence by sentence to its end
    next_line NAME           a text's caret and the start and first characters of the line after it
    lines NAME ROLE COUNT    a text object's first COUNT lines (text, first character's window extents
                             and the offset found back at that character's middle) and its caret
    app_names                the names of every application on the bus
    tray_tree                the objects of the application the tray's GTK registers
    tray_action NAME         runs the first action of the GTK object NAME
    hold NAME ROLE           keeps the object NAME of ROLE (spaces in ROLE as _), as a reader keeps one it met
    held_states NAME         the states of the object kept as NAME, as the reader's library knows them now

Objects are found by the launcher's process id (ORVANE_PID).
"""
import json
import os
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

PID = int(os.environ["ORVANE_PID"])
focus_events = []
held = {}


def application(toolkit="Dear ImGui"):
    """The launcher's application of this toolkit: its own, or the one the
    tray's GTK registers ("gtk")."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == PID and app.getRole() == pyatspi.ROLE_APPLICATION \
                    and app.get_toolkit_name().lower() == toolkit.lower():
                return app
        except Exception:
            continue
    return None


def locale(app):
    """The application's locale as it answers now, asked over D-Bus (libatspi
    keeps the first answer it got for good)."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                                Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    try:
        def call(name, path, interface, method, args):
            return bus.call_sync(name, path, interface, method, args, None, Gio.DBusCallFlags.NONE, 5000,
                                 None).unpack()[0]

        for name in call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", None):
            if name.startswith(":") and call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                             "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,))) == PID:
                return call(name, app.path, "org.freedesktop.DBus.Properties", "Get",
                            GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Locale")))
        return None
    finally:
        bus.close_sync(None)


def describe(obj, depth):
    states = obj.getState()
    entry = {
        "depth": depth,
        "role": obj.getRoleName(),
        "name": obj.name,
        "states": sorted(pyatspi.stateToString(s) for s in states.getStates()),
        "path": obj.path,
    }
    try:
        c = obj.queryComponent()
        entry["screen"] = list(c.getExtents(pyatspi.DESKTOP_COORDS))
        entry["window"] = list(c.getExtents(pyatspi.WINDOW_COORDS))
    except NotImplementedError:
        pass
    try:
        a = obj.queryAction()
        entry["actions"] = [a.getName(i) for i in range(a.nActions)]
    except NotImplementedError:
        pass
    try:
        t = obj.queryText()
        entry["characters"] = t.characterCount
    except NotImplementedError:
        pass
    return entry


def walk(obj, depth=0, out=None):
    out = [] if out is None else out
    out.append(describe(obj, depth))
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)
    return out


def find(name, index=0, role=None, toolkit="Dear ImGui"):
    app = application(toolkit)
    found = []

    def visit(obj):
        if obj.name == name and (role is None or obj.getRoleName() == role):
            found.append(obj)
        for i in range(obj.childCount):
            child = obj.getChildAtIndex(i)
            if child is not None:
                visit(child)

    visit(app)
    return found[index] if len(found) > index else None


def on_focus(event):
    if event.detail1 != 1:
        return
    try:
        if event.source.get_process_id() != PID:
            return
        focus_events.append({"name": event.source.name, "role": event.source.getRoleName()})
    except Exception as error:
        sys.stderr.write("focus event: %r\n" % error)


def wait_focus(name, timeout):
    """Runs the event loop until the object called `name` took the focus;
    returns the focus changes seen until then (and takes them)."""
    deadline = time.monotonic() + timeout
    context = GLib.MainContext.default()
    while not any(e["name"] == name for e in focus_events) and time.monotonic() < deadline:
        context.iteration(False) or time.sleep(0.01)
    seen = list(focus_events)
    focus_events.clear()
    return seen


def answer(line):
    words = line.split(" ", 1)
    command, rest = words[0], (words[1] if len(words) > 1 else "")
    if command == "tree":
        app = application()
        if app is None:
            return None
        return {"application": app.name, "toolkit": app.get_toolkit_name(), "locale": locale(app),
                "objects": walk(app)}
    if command == "tray_tree":
        app = application("GTK")
        return None if app is None else {"application": app.name, "objects": walk(app)}
    if command == "tray_action":
        obj = find(rest, toolkit="GTK")
        return False if obj is None else bool(obj.queryAction().doAction(0))
    if command == "app_names":
        desktop = pyatspi.Registry.getDesktop(0)
        return [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)
                if desktop.getChildAtIndex(i) is not None]
    if command == "action":
        name, index = rest.rsplit(" ", 1)
        obj = find(name, int(index))
        if obj is None:
            return False
        return bool(obj.queryAction().doAction(0))
    if command == "caret":
        name, offset = rest.rsplit(" ", 1)
        return bool(find(name, role="text").queryText().setCaretOffset(int(offset)))
    if command == "read":
        text = find(rest, role="text").queryText()
        offset, pieces = 0, 0
        while offset < text.characterCount:
            piece, start, end = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_SENTENCE_START)
            if end <= offset:
                break
            offset, pieces = end, pieces + 1
        return {"end": offset, "pieces": pieces}
    if command == "lines":
        name, role, count = rest.rsplit(" ", 2)
        text = find(name, role=role.replace("_", " ")).queryText()
        offset, lines = 0, []
        while offset < text.characterCount and len(lines) < int(count):
            line, start, end = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
            if end <= offset:
                break
            x, y, w, h = text.getCharacterExtents(start, pyatspi.WINDOW_COORDS)
            back = text.getOffsetAtPoint(x + w // 2, y + h // 2, pyatspi.WINDOW_COORDS)
            lines.append({"text": line, "start": start, "extents": [x, y, w, h], "back": back})
            offset = end
        return {"caret": text.caretOffset, "lines": lines}
    if command == "next_line":
        # Read without reaching the text's end, which would count as reading it.
        text = find(rest, role="text").queryText()
        caret, count = text.caretOffset, text.characterCount
        _, start, end = text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)
        if end >= count:
            return {"caret": caret, "next": None}
        return {"caret": caret, "next": end, "begins": text.getText(end, min(end + 40, count - 1))}
    if command == "hold":
        name, role = rest.rsplit(" ", 1)
        obj = find(name, role=role.replace("_", " "))
        if obj is None:
            return False
        obj.getState()  # read once: libatspi keeps it, and follows it through the events
        held[name] = obj
        return True
    if command == "held_states":
        return sorted(pyatspi.stateToString(s) for s in held[rest].getState().getStates())
    if command == "wait_focus":
        name, timeout = rest.rsplit(" ", 1)
        return wait_focus(name, float(timeout))
    if command == "focus_events":
        seen = list(focus_events)
        focus_events.clear()
        return seen
    return {"error": "unknown command " + command}


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line:
        pyatspi.Registry.stop()
        return False
    line = line.strip()
    if line:
        try:
            result = answer(line)
        except Exception as error:  # reported to the test, which decides
            result = {"error": repr(error)}
        sys.stdout.write(json.dumps(result) + "\n")
        sys.stdout.flush()
    return True


if __name__ == "__main__":
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
    pyatspi.Registry.start()
