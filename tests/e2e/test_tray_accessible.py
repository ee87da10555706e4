"""The tray menu is GTK's: with a screen reader running, GTK's own
accessibility bridge shows the menu the XEmbed icon opens, with its entries
named and their actions working. Without one, the launcher starts none of
the accessibility bus's programs (the bus launcher, its bus daemon, the
registry): only a reader's coming starts them, and the menu is read then.
These tests run without the harness's NO_AT_BRIDGE, as on a desktop."""
import os
import re
import subprocess
import unittest

import harness
from screen_reader import Reader, set_status
from test_hostile_host import Trayer, launcher_windows

ENTRIES = ["Ouvrir Orvane Studio Launcher", "Quillmarch", "Quitter"]
# The accessibility bus's programs, as the kernel names them (15 characters).
A11Y_PROGRAMS = {"at-spi-bus-laun", "at-spi2-registr"}


class BusLog:
    """dbus-monitor on the desktop's session bus, written to a file."""

    CALL = re.compile(r"^method call .* sender=(\S+) -> destination=(\S+) serial=(\d+) .*member=(\w+)")
    ANSWER = re.compile(r"^(method return|error) .* destination=(\S+) .*reply_serial=(\d+)")

    def __init__(self, desktop):
        self.path = os.path.join(desktop.tmp, "session-bus.log")
        self.out = open(self.path, "w")
        self.proc = subprocess.Popen(["dbus-monitor", "--session"], env=desktop.env, stdout=self.out,
                                     stderr=subprocess.DEVNULL)
        # It says it lost its own name once it monitors.
        if not harness.wait_for(lambda: "NameLost" in self.text(), 10):
            self.close()
            raise RuntimeError("dbus-monitor did not start")

    def text(self):
        with open(self.path) as f:
            return f.read()

    def answer(self, destination, member):
        """"method return" or "error" once the first call of `member` to
        `destination` has its answer, else None."""
        call = None
        for line in self.text().splitlines():
            found = self.CALL.match(line)
            if call is None and found and found.group(2) == destination and found.group(4) == member:
                call = (found.group(1), found.group(3))
            answered = self.ANSWER.match(line)
            if call and answered and (answered.group(2), answered.group(3)) == call:
                return answered.group(1)
        return None

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)
        self.out.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def accessibility_programs(desktop):
    """The accessibility bus's programs serving this desktop's session bus."""
    wanted = b"DBUS_SESSION_BUS_ADDRESS=" + desktop.env["DBUS_SESSION_BUS_ADDRESS"].encode()
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/comm" % entry) as f:
                name = f.read().strip()
            if name not in A11Y_PROGRAMS:
                continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if wanted in f.read().split(b"\0"):
                    found.append(name)
        except OSError:
            continue
    return found


def name_owned(desktop, name):
    reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                           env=desktop.env, check=True, capture_output=True, text=True, timeout=30).stdout
    return reply.split()[-1] == "true"


def open_menu(test, desktop, icon, reader):
    """Clicks the XEmbed icon and returns the menu's items as the reader
    sees them, once all are showing."""
    desktop.x("xdotool", "mousemove", "--window", icon, "8", "8", "click", "1")

    def menu():
        tree = reader.ask("tray_tree")
        items = tree and [o for o in tree["objects"] if o["role"] == "menu item"]
        return items if items and all("showing" in o["states"] for o in items) else None

    items = harness.wait_for(menu, 20)
    test.assertTrue(items, "the menu did not show: %s" % reader.ask("tray_tree"))
    test.assertEqual([o["name"] for o in items], ENTRIES)
    return items


class TrayAccessibleTest(unittest.TestCase):
    def wait_icon(self, desktop, launcher):
        found = harness.wait_for(lambda: all(launcher_windows(desktop, launcher))
                                 and launcher_windows(desktop, launcher), 20)
        self.assertTrue(found, "no window or no icon: " + launcher.stderr())
        return found[1]

    def test_the_xembed_icons_menu_through_gtks_bridge(self):
        with harness.Desktop(dbus=True) as desktop, Trayer(desktop):
            set_status(desktop, "IsEnabled", True)
            desktop.write_marker()
            with desktop.start(extra_env={"NO_AT_BRIDGE": None}) as launcher:
                icon = self.wait_icon(desktop, launcher)
                with Reader(desktop, launcher) as reader:
                    for item in open_menu(self, desktop, icon, reader):
                        self.assertIn("click", item.get("actions", []), item)
                        self.assertTrue({"enabled", "sensitive"} <= set(item["states"]), item)
                    # Quitting through the menu item's action.
                    self.assertTrue(reader.ask("tray_action Quitter"))
                    self.assertEqual(launcher.wait_exit(10), 0, launcher.stderr())

    def assert_no_accessibility_bus(self, desktop, bus_log, launcher):
        """Once the launcher has asked whether an assistive technology runs
        (and GTK has started, the tray being up), nothing of the
        accessibility bus runs."""
        answered = harness.wait_for(lambda: bus_log.answer("org.a11y.Bus", "GetAll"), 20)
        self.assertTrue(answered, "the launcher never asked for org.a11y.Status: " + launcher.stderr())
        self.assertFalse(name_owned(desktop, "org.a11y.Bus"), "the accessibility bus launcher was started")
        self.assertEqual(accessibility_programs(desktop), [])

    def test_no_accessibility_bus_without_a_reader_until_one_comes(self):
        with harness.Desktop(dbus=True) as desktop, Trayer(desktop), BusLog(desktop) as bus_log:
            desktop.write_marker()
            with desktop.start(extra_env={"NO_AT_BRIDGE": None}) as launcher:
                icon = self.wait_icon(desktop, launcher)
                self.assert_no_accessibility_bus(desktop, bus_log, launcher)
                # A reader comes while the launcher runs: the menu is read.
                set_status(desktop, "IsEnabled", True)
                with Reader(desktop, launcher) as reader:
                    open_menu(self, desktop, icon, reader)

    def test_no_accessibility_bus_with_a_notification_host(self):
        with harness.Desktop(dbus=True) as desktop, harness.TrayHost(desktop) as host, BusLog(desktop) as bus_log:
            desktop.write_marker()
            with desktop.start(extra_env={"NO_AT_BRIDGE": None}) as launcher:
                self.assertTrue(host.wait_event("registered", 20), "no tray: " + launcher.stderr())
                self.assert_no_accessibility_bus(desktop, bus_log, launcher)


if __name__ == "__main__":
    unittest.main()
