"""The window as the window manager and the tray see it: placement left to the
window manager, a window minimised from its title bar brought back by the
tray, and the close confirmation's minimise choice with and without a tray."""
import unittest

from harness import Desktop, TrayHost, wait_for

OPEN_LABEL = "Ouvrir Orvane Studio Launcher"
GAME_LABEL = "Quillmarch"
MINIMISE_AT = (528, 424)  # the close confirmation's minimise button


def listed(desktop, window):
    """Whether the window manager lists the window (wmctrl -l), as a taskbar
    or a window list would."""
    rows = desktop.x("wmctrl", "-l").splitlines()
    return any(int(row.split()[0], 16) == int(window) for row in rows)


def iconified(desktop, window):
    state = desktop.x("xprop", "-id", window, "_NET_WM_STATE", "WM_STATE")
    return "_NET_WM_STATE_HIDDEN" in state or "Iconic" in state


def shown_and_active(launcher):
    return launcher.is_viewable() and launcher.is_focused()


class WindowManagerTest(unittest.TestCase):
    def test_the_window_manager_places_the_window(self):
        with Desktop() as desktop, desktop.start() as launcher:
            launcher.wait_window()
            hints = desktop.x("xprop", "-id", launcher.window, "WM_NORMAL_HINTS")
            self.assertNotIn("user specified location", hints)

    def test_tray_items_bring_back_a_window_minimised_by_the_window_manager(self):
        with Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
            desktop.write_marker()
            with desktop.start() as launcher:
                launcher.wait_window()
                for label in (OPEN_LABEL, GAME_LABEL):
                    with self.subTest(label):
                        # The title bar's minimise button, through the window manager.
                        desktop.x("xdotool", "windowminimize", launcher.window)
                        self.assertTrue(wait_for(lambda: iconified(desktop, launcher.window)
                                                 and not launcher.is_viewable(), 5), "not minimised")
                        launcher.next_frames(2)  # the launcher has seen it
                        host.click(label)
                        self.assertTrue(wait_for(lambda: shown_and_active(launcher), 5),
                                        "the window stays minimised")

    def test_minimise_choice_iconifies_without_a_tray_and_hides_to_the_tray_with_one(self):
        for with_tray in (False, True):
            with self.subTest(tray=with_tray), Desktop(dbus=with_tray) as desktop:
                host = TrayHost(desktop) if with_tray else None
                try:
                    desktop.write_marker()
                    with desktop.start() as launcher:
                        launcher.wait_window()
                        if host:
                            self.assertTrue(host.wait_event("registered"), "no tray icon")
                        launcher.request_close()
                        launcher.click(*MINIMISE_AT)
                        self.assertTrue(wait_for(lambda: not launcher.is_viewable(), 5), "the window is still shown")
                        launcher.next_frames(2)
                        self.assertTrue(launcher.running())
                        if host:
                            # Hidden to the tray, which brings it back.
                            self.assertFalse(listed(desktop, launcher.window))
                            continue
                        # Without a tray the window stays within reach: the
                        # window list has it, and activating it brings it back.
                        self.assertTrue(listed(desktop, launcher.window), "the window manager lost the window")
                        self.assertTrue(iconified(desktop, launcher.window))
                        desktop.x("wmctrl", "-i", "-a", launcher.window)
                        self.assertTrue(wait_for(lambda: shown_and_active(launcher), 5), "the window did not come back")
                finally:
                    if host:
                        host.close()


if __name__ == "__main__":
    unittest.main()
