"""Minimising to the notification area only while an icon can be seen there:
notification hosts and XEmbed trays that are missing, arrive late or go away
while the launcher runs. With no icon shown the minimise choice iconifies the
window; a window hidden to an icon that goes away comes back."""
import unittest

from harness import Desktop, TrayHost, launcher_in_the_tray, wait_for
from test_hostile_host import Trayer, launcher_windows, start_without_bus
from test_tray import OPEN_LABEL, fallback_icon_window
from test_window_manager import MINIMISE_AT, iconified, listed, reference_window


def minimise(launcher):
    """The close confirmation's minimise choice."""
    launcher.request_close()
    launcher.click(*MINIMISE_AT)


def outcome(desktop, launcher):
    """What the minimise choice did: "hidden" (withdrawn, for the tray to
    bring back), "iconified" (in the window list) or None (neither, yet)."""
    if launcher.is_viewable():
        return None
    if not listed(desktop, launcher.window):
        return "hidden"
    return "iconified" if iconified(desktop, launcher.window) else None


def minimise_and_see(test, desktop, launcher):
    minimise(launcher)
    seen = wait_for(lambda: outcome(desktop, launcher), 5)
    test.assertTrue(seen, "the window is still shown")
    launcher.next_frames(1)  # nothing else follows the first turn
    test.assertTrue(launcher.running())
    return outcome(desktop, launcher)


def bring_back_from_the_window_list(test, desktop, launcher):
    desktop.x("wmctrl", "-i", "-a", launcher.window)
    test.assertTrue(wait_for(launcher.is_viewable, 5), "the window did not come back")


class TrayHostsTest(unittest.TestCase):
    def assert_silent(self, launcher):
        self.assertEqual(launcher.stderr(), "")

    def test_no_watcher_and_a_watcher_without_a_host_iconify(self):
        for case in ("no watcher", "a watcher without a host"):
            with self.subTest(case), Desktop(dbus=True) as desktop:
                host = TrayHost(desktop, host=False) if case != "no watcher" else None
                try:
                    desktop.write_marker()
                    with desktop.start() as launcher:
                        launcher.wait_window()
                        if host:
                            self.assertTrue(host.wait_event("registered"), "the item did not register")
                        else:
                            # AppIndicator has fallen back to an XEmbed icon no tray takes.
                            self.assertTrue(wait_for(lambda: fallback_icon_window(desktop), 10))
                        self.assertEqual(minimise_and_see(self, desktop, launcher), "iconified")
                        bring_back_from_the_window_list(self, desktop, launcher)
                        self.assert_silent(launcher)
                finally:
                    if host:
                        host.close()

    def test_a_host_arriving_late_then_leaving_while_shown(self):
        with Desktop(dbus=True) as desktop, TrayHost(desktop, host=False) as host:
            desktop.write_marker()
            with desktop.start() as launcher:
                launcher.wait_window()
                self.assertTrue(host.wait_event("registered"))
                self.assertEqual(minimise_and_see(self, desktop, launcher), "iconified")
                bring_back_from_the_window_list(self, desktop, launcher)

                host.set_host(True)
                self.assertEqual(minimise_and_see(self, desktop, launcher), "hidden")
                host.click(OPEN_LABEL)
                self.assertTrue(wait_for(launcher.is_viewable, 5), "the tray did not bring the window back")

                host.set_host(False)
                self.assertEqual(minimise_and_see(self, desktop, launcher), "iconified")
                self.assert_silent(launcher)

    def test_the_watcher_going_away_while_shown(self):
        with launcher_in_the_tray() as (desktop, host, launcher):
            host.close()
            # Past AppIndicator's fallback, which no tray takes either.
            self.assertTrue(wait_for(lambda: fallback_icon_window(desktop), 10))
            self.assertEqual(minimise_and_see(self, desktop, launcher), "iconified")
            self.assert_silent(launcher)

    def test_a_window_hidden_to_a_host_that_goes_away_comes_back(self):
        for how in ("the host leaves", "the watcher goes"):
            with self.subTest(how), Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
                desktop.write_marker()
                with desktop.start() as launcher:
                    launcher.wait_window()
                    self.assertTrue(host.wait_event("registered"))
                    self.assertEqual(minimise_and_see(self, desktop, launcher), "hidden")
                    if how == "the host leaves":
                        host.set_host(False)
                    else:
                        host.close()
                    self.assertTrue(wait_for(launcher.is_viewable, 5), "the window stays hidden")
                    self.assertTrue(listed(desktop, launcher.window))
                    self.assert_silent(launcher)

    def test_a_window_that_comes_back_on_its_own_leaves_the_focus_where_it_is(self):
        # The user works in another window while the launcher is hidden; the
        # host goes away and the launcher comes back, behind the keyboard
        # focus. Shown from the tray menu again later, it takes the focus.
        for window_manager in (True, "xfwm4"):
            with self.subTest(window_manager="openbox" if window_manager is True else window_manager):
                self.focus_stays_with_the_other_window(window_manager)

    def focus_stays_with_the_other_window(self, window_manager):
        with launcher_in_the_tray(window_manager=window_manager) as (desktop, host, launcher):
            self.assertEqual(minimise_and_see(self, desktop, launcher), "hidden")
            with reference_window(desktop, 400, 300) as other:
                active = lambda: desktop.x("xdotool", "getactivewindow", check=False).strip()
                self.assertTrue(wait_for(lambda: active() == other, 5), "the other window has no focus")
                host.set_host(False)
                self.assertTrue(wait_for(launcher.is_viewable, 5), "the window stays hidden")
                desktop.wm_round_trip(launcher.window)
                self.assertEqual(active(), other)
                # Hidden again; shown from the menu over the other window.
                host.set_host(True)
                self.assertTrue(host.wait_event("registered"))
                desktop.x("wmctrl", "-i", "-a", launcher.window)
                self.assertEqual(minimise_and_see(self, desktop, launcher), "hidden")
                desktop.x("wmctrl", "-i", "-a", other)
                self.assertTrue(wait_for(lambda: active() == other, 5))
                host.click(OPEN_LABEL)
                self.assertTrue(wait_for(lambda: launcher.is_viewable() and active() == launcher.window, 5),
                                "shown from the menu, the window has no focus")
            self.assert_silent(launcher)

    def test_xembed_trays_that_start_late_or_go_away(self):
        # With no bus the icon is an XEmbed one only: it docks into a tray
        # that starts after the launcher (a login race), and a tray that
        # goes away takes the hidden window's way back with it.
        with Desktop() as desktop:
            desktop.write_marker()
            with start_without_bus(desktop) as launcher:
                launcher.wait_window()
                self.assertEqual(minimise_and_see(self, desktop, launcher), "iconified")
                bring_back_from_the_window_list(self, desktop, launcher)
                with Trayer(desktop) as trayer:
                    found = wait_for(lambda: launcher_windows(desktop, launcher)[1], 20)
                    self.assertTrue(found, "the late tray did not get the icon")
                    self.assertEqual(minimise_and_see(self, desktop, launcher), "hidden")
                    trayer.close()
                    self.assertTrue(wait_for(launcher.is_viewable, 5), "the window stays hidden")
                self.assertEqual(minimise_and_see(self, desktop, launcher), "iconified")
                self.assert_silent(launcher)


if __name__ == "__main__":
    unittest.main()
