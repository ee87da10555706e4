"""A real desktop panel as the notification host: xfce4-panel with its
notification-area plugin, which is both a StatusNotifier watcher and host
(and an XEmbed tray). The launcher's item is driven through the panel's
watcher and the item's D-Bus menu, as the panel itself reads them; its
XEmbed icon through the icon's window in the panel."""
import os
import shutil
import subprocess
import unittest

from harness import Desktop, TrayHost, wait_for
from test_hostile_host import HostileHostTest, launcher_windows, start_without_bus
from test_tray import OPEN_LABEL, QUIT_LABEL
from test_tray_hosts import minimise_and_see

PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=960;y=1060"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""


def name_owned(desktop, name):
    r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                       env=desktop.env, capture_output=True, text=True)
    return "boolean true" in r.stdout


def host_registered(desktop):
    r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                        "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                        "string:org.kde.StatusNotifierWatcher", "string:IsStatusNotifierHostRegistered"],
                       env=desktop.env, capture_output=True, text=True)
    return "boolean true" in r.stdout


class Panel:
    """xfce4-panel with one panel holding the notification area, on the
    desktop's bus (its settings daemon, xfconfd, is started by the bus)."""

    def __init__(self, desktop):
        self.desktop = desktop
        folder = os.path.join(desktop.env["XDG_CONFIG_HOME"], "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w") as f:
            f.write(PANEL_CONFIG)
        self.proc = None
        self.start()

    def start(self):
        self.proc = subprocess.Popen(["xfce4-panel"], env=self.desktop.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        if not wait_for(lambda: host_registered(self.desktop), 20):
            self.close()
            raise RuntimeError("xfce4-panel did not become a notification host")

    def close(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def item_client(desktop):
    """tray_host.py's client commands, which read any watcher; no watcher
    of its own is started (the panel is the watcher)."""
    client = TrayHost.__new__(TrayHost)
    client.desktop = desktop
    return client


@unittest.skipUnless(shutil.which("xfce4-panel"), "xfce4-panel is not installed")
class DesktopPanelTest(unittest.TestCase):
    # The XEmbed icon's menu, opened and used as with trayer.
    check_menu = HostileHostTest.check_menu
    open_menu_and_choose = HostileHostTest.open_menu_and_choose

    def test_the_panel_shows_the_item_its_menu_brings_the_window_back_and_quits(self):
        with Desktop(dbus=True) as desktop, Panel(desktop) as panel:
            desktop.write_marker()
            client = item_client(desktop)
            with desktop.start() as launcher:
                launcher.wait_window()
                item = client.json("item")
                self.assertEqual((item["Id"], item["Title"]), ("orvane-studio-launcher", "Orvane Studio Launcher"))
                entries = client.json("layout")
                self.assertEqual([e["label"] for e in entries if e["type"] != "separator"],
                                 [OPEN_LABEL, "Quillmarch", QUIT_LABEL])

                self.assertEqual(minimise_and_see(self, desktop, launcher), "hidden")
                client.click(OPEN_LABEL)
                self.assertTrue(wait_for(launcher.is_viewable, 5), "the panel's menu did not bring it back")

                # The panel restarts: the item registers again and hiding
                # is safe again once it has.
                panel.close()
                self.assertEqual(minimise_and_see(self, desktop, launcher), "iconified")
                desktop.x("wmctrl", "-i", "-a", launcher.window)
                self.assertTrue(wait_for(launcher.is_viewable, 5))
                panel.start()
                self.assertTrue(wait_for(lambda: client.run("item", timeout=1.0)[0] == 0, 20), "no item after restart")
                self.assertEqual(minimise_and_see(self, desktop, launcher), "hidden")

                # The panel quits while the window is hidden: it comes back.
                panel.close()
                self.assertTrue(wait_for(launcher.is_viewable, 5), "the window stays hidden")
                panel.start()
                self.assertTrue(wait_for(lambda: client.run("item", timeout=1.0)[0] == 0, 20))
                client.click(QUIT_LABEL)
                self.assertEqual(launcher.wait_exit(10), 0)
                self.assertEqual(launcher.stderr(), "")

    def test_without_a_bus_the_panel_takes_the_xembed_icon_and_its_menu_works(self):
        # The panel on the desktop's bus, the launcher with none it can reach.
        with Desktop(dbus=True) as desktop, Panel(desktop):
            desktop.write_marker()
            with start_without_bus(desktop, "unix:path=/nonexistent/bus") as launcher:
                found = wait_for(lambda: all(launcher_windows(desktop, launcher))
                                 and launcher_windows(desktop, launcher), 20)
                self.assertTrue(found, "no window or no icon in the panel: " + launcher.stderr())
                self.check_menu(desktop, launcher, found[1])
                self.assertEqual(launcher.stderr(), "")


if __name__ == "__main__":
    unittest.main()
