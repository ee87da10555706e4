"""A screen reader's session for the end-to-end tests: the desktop's private
bus with the accessibility bus behind it (at-spi-bus-launcher and the
registry, started on demand by D-Bus), org.a11y.Status switched on as a
screen reader does, and atspi_client.py reading the launcher through
pyatspi. Nothing sleeps for a fixed time: every wait polls for its
condition with a deadline."""
import json
import os
import subprocess

import harness

CLIENT = os.path.join(harness.HERE, "atspi_client.py")


def set_status(desktop, name, value):
    """Sets org.a11y.Status's IsEnabled or ScreenReaderEnabled on the
    desktop's session bus (which starts the accessibility bus launcher)."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:" + name,
                    "variant:boolean:" + ("true" if value else "false")],
                   env=desktop.env, check=True, capture_output=True, timeout=30)


class Reader:
    """atspi_client.py for one launcher process; use as a context manager."""

    def __init__(self, desktop, launcher):
        self.err_path = os.path.join(desktop.tmp, "atspi_client.err")
        env = dict(desktop.env, ORVANE_PID=str(launcher.proc.pid))
        with open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen([harness.PYTHON, CLIENT], env=env, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=err, text=True)

    def ask(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            with open(self.err_path) as err:
                raise AssertionError("the pyatspi client ended: " + err.read())
        answer = json.loads(line)
        if isinstance(answer, dict) and "error" in answer:
            raise AssertionError("%s: %s" % (command, answer["error"]))
        return answer

    def tree(self):
        """The launcher's application and every object under it, or None
        while it is not on the bus."""
        return self.ask("tree")

    def wait_tree(self, predicate, timeout=20.0, what="the tree"):
        """Polls the tree until predicate(tree) holds; returns it."""
        last = [None]

        def check():
            try:
                last[0] = self.tree()
            except AssertionError:  # an object went while it was read: read again
                return False
            return last[0] is not None and predicate(last[0])

        if not harness.wait_for(check, timeout, 0.1):
            raise AssertionError("%s did not come; last seen: %s" % (what, json.dumps(last[0], ensure_ascii=False)[:3000]))
        return last[0]

    def action(self, name, index=0):
        return self.ask("action %s %d" % (name, index))

    def close(self):
        if not self.proc.stdin.closed:
            harness.end_helper(self.proc)
            self.proc.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def type_key(launcher, name):
    """A key typed through the X server, taken by frames of its own."""
    launcher.key(name)


def find(tree, name=None, role=None):
    """The objects of a tree with this name and/or role."""
    return [o for o in tree["objects"] if (name is None or o["name"] == name) and (role is None or o["role"] == role)]


def one(tree, name, role=None):
    found = find(tree, name, role)
    if len(found) != 1:
        raise AssertionError("%d objects named %r (%s)" % (len(found), name, role))
    return found[0]


def has(name, role=None, state=None):
    """A predicate: the tree holds such an object (with that state)."""
    return lambda tree: any(state is None or state in o["states"] for o in find(tree, name, role))
