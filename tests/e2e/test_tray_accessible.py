"""The tray menu is GTK's: with a screen reader running, GTK's own
accessibility bridge shows the menu the XEmbed icon opens, with its entries
named and their actions working."""
import unittest

import harness
from screen_reader import Reader, set_status
from test_hostile_host import Trayer, launcher_windows

ENTRIES = ["Ouvrir Orvane Studio Launcher", "Quillmarch", "Quitter"]


class TrayAccessibleTest(unittest.TestCase):
    def test_the_xembed_icons_menu_through_gtks_bridge(self):
        with harness.Desktop(dbus=True) as desktop, Trayer(desktop):
            set_status(desktop, "IsEnabled", True)
            desktop.write_marker()
            with desktop.start(extra_env={"NO_AT_BRIDGE": None}) as launcher:
                found = harness.wait_for(lambda: all(launcher_windows(desktop, launcher))
                                         and launcher_windows(desktop, launcher), 20)
                self.assertTrue(found, "no window or no icon: " + launcher.stderr())
                with Reader(desktop, launcher) as reader:
                    desktop.x("xdotool", "mousemove", "--window", found[1], "8", "8", "click", "1")

                    def menu():
                        tree = reader.ask("tray_tree")
                        items = tree and [o for o in tree["objects"] if o["role"] == "menu item"]
                        return items if items and all("showing" in o["states"] for o in items) else None

                    items = harness.wait_for(menu, 20)
                    self.assertTrue(items, "the menu did not show: %s" % reader.ask("tray_tree"))
                    self.assertEqual([o["name"] for o in items], ENTRIES)
                    for item in items:
                        self.assertIn("click", item.get("actions", []), item)
                        self.assertTrue({"enabled", "sensitive"} <= set(item["states"]), item)
                    # Quitting through the menu item's action.
                    self.assertTrue(reader.ask("tray_action Quitter"))
                    self.assertEqual(launcher.wait_exit(10), 0, launcher.stderr())


if __name__ == "__main__":
    unittest.main()
