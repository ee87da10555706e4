"""The window as the window manager and the tray see it: placement left to the
window manager, a window minimised from its title bar brought back by the
tray, and the close confirmation's minimise choice with and without a tray."""
import contextlib
import subprocess
import unittest

from harness import PYTHON, Desktop, TrayHost, end_helper, launcher_in_the_tray, wait_for

OPEN_LABEL = "Ouvrir Orvane Studio Launcher"
GAME_LABEL = "Quillmarch"
MINIMISE_AT = (528, 424)  # the close confirmation's minimise button


def listed(desktop, window):
    """Whether the window manager lists the window (wmctrl -l), as a taskbar
    or a window list would). xfwm4 removes the list while it manages no
    window, which wmctrl reports as an error."""
    rows = desktop.x("wmctrl", "-l", check=False).splitlines()
    return any(int(row.split()[0], 16) == int(window) for row in rows)


def iconified(desktop, window):
    state = desktop.x("xprop", "-id", window, "_NET_WM_STATE", "WM_STATE")
    return "_NET_WM_STATE_HIDDEN" in state or "Iconic" in state


def shown_and_active(launcher):
    return launcher.is_viewable() and launcher.is_focused()


# A plain GTK window of a given size that prints its X id once mapped and
# ends when its standard input closes.
REFERENCE_WINDOW = """
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
window = Gtk.Window(title="reference")
window.set_size_request(int(sys.argv[1]), int(sys.argv[2]))
window.connect("map-event", lambda *args: print(window.get_window().get_xid(), flush=True))
GLib.io_add_watch(0, GLib.IO_IN | GLib.IO_HUP, lambda *args: Gtk.main_quit())
window.show()
Gtk.main()
"""


@contextlib.contextmanager
def reference_window(desktop, width=1280, height=720):
    """A window of this size and minimum size, with no position of its own,
    mapped for as long as the block runs: the window manager places it as it
    places any new window. Yields its id."""
    proc = subprocess.Popen([PYTHON, "-c", REFERENCE_WINDOW, str(width), str(height)], env=desktop.env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        window = proc.stdout.readline().strip()
        if not window:
            raise AssertionError("the reference window did not appear")
        desktop.wm_round_trip(window)
        yield window
    finally:
        end_helper(proc)
        proc.stdout.close()


def client_origin(desktop, window):
    info = desktop.x("xwininfo", "-id", window)
    values = dict(line.strip().split(":", 1) for line in info.splitlines() if line.strip().startswith("Absolute"))
    return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])


class WindowManagerTest(unittest.TestCase):
    def test_the_window_manager_places_the_window(self):
        with Desktop() as desktop, desktop.start() as launcher:
            launcher.wait_window()
            hints = desktop.x("xprop", "-id", launcher.window, "WM_NORMAL_HINTS")
            self.assertNotIn("user specified location", hints)

    def test_placed_where_a_window_of_the_same_size_goes(self):
        # Under the pointer, as the user asked the window manager.
        with Desktop(placement="UnderMouse") as desktop:
            desktop.x("xdotool", "mousemove", "300", "260")
            with reference_window(desktop) as reference:
                expected = client_origin(desktop, reference)
            with desktop.start() as launcher:
                launcher.wait_window()
                self.assertEqual(launcher.geometry(), expected + (1280, 720))

    def test_two_launchers_do_not_land_on_top_of_each_other(self):
        with Desktop() as desktop, desktop.start() as first:
            first.wait_window()
            with desktop.start() as second:
                second.wait_window()
                self.assertNotEqual(second.window, first.window)
                self.assertNotEqual(second.geometry()[:2], first.geometry()[:2])

    def test_hidden_to_the_tray_and_shown_again_it_comes_back_where_it_was_at_its_size(self):
        with launcher_in_the_tray() as (desktop, host, launcher):
            # Moved and enlarged by the user.
            desktop.x("xdotool", "windowmove", launcher.window, "150", "90")
            launcher.resize(1400, 800)
            minimise_at = (MINIMISE_AT[0] + 60, MINIMISE_AT[1] + 40)  # the question stays centred
            left = launcher.geometry()
            self.assertEqual(left[2:], (1400, 800))
            for round_trip in range(2):
                with self.subTest(round_trip=round_trip):
                    launcher.request_close()
                    launcher.click(*minimise_at)
                    self.assertTrue(wait_for(lambda: not launcher.is_viewable(), 5), "the window is still shown")
                    launcher.next_frames(2)
                    host.click(OPEN_LABEL)
                    self.assertTrue(wait_for(lambda: shown_and_active(launcher), 5), "the window did not come back")
                    desktop.wm_round_trip(launcher.window)
                    self.assertEqual(launcher.geometry(), left)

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
