"""The window on a screen of several monitors, and on a scale raised while it
runs: the scale is fitted to the monitor the window appears on (its part of
the work area), a side or bottom border may hang over the screen's own edge
but the content and the title bar stay on the monitor, and a window grown by
a new scale is moved back into its monitor and held to what fits there."""
import subprocess
import unittest

from harness import Desktop, wait_for
from test_hidpi import set_dpi
from test_window_manager import reference_window

LEFT_1600 = (0, 0, 1600, 1200)
RIGHT_1920 = (1600, 0, 1920, 1200)


def frame_of(desktop, launcher):
    """The client area (x, y, width, height) and the frame's extents."""
    extents = desktop.x("xprop", "-id", launcher.window, "_NET_FRAME_EXTENTS")
    left, right, top, bottom = map(int, extents.split("=")[1].split(","))
    return launcher.geometry(), (left, right, top, bottom)


def settled(desktop, dpi, pointer):
    """The desktop's scale set, the pointer where the user is, and openbox
    past its first moments (it drops what it is asked then)."""
    set_dpi(desktop, dpi)
    desktop.x("xdotool", "mousemove", str(pointer[0]), str(pointer[1]))
    with reference_window(desktop, 200, 100):
        pass


class MonitorTest(unittest.TestCase):
    def assertOnMonitor(self, desktop, launcher, monitor):
        """The content and the title bar on `monitor`; the frame too, but
        for a border over the screen's own edge."""
        (x, y, width, height), (left, right, top, bottom) = frame_of(desktop, launcher)
        mx, my, mw, mh = monitor
        screen_w, screen_h = desktop.size
        where = "client %dx%d at (%d,%d), frame %s, monitor %s" % (width, height, x, y, (left, right, top, bottom),
                                                                  monitor)
        self.assertGreaterEqual(x, mx, where)
        self.assertGreaterEqual(y - top, my, where)
        self.assertLessEqual(x + width, mx + mw, where)
        self.assertLessEqual(y + height, my + mh, where)
        self.assertTrue(x - left >= mx or mx == 0, where)
        self.assertTrue(x + width + right <= mx + mw or mx + mw == screen_w, where)
        self.assertTrue(y + height + bottom <= my + mh or my + mh == screen_h, where)

    def test_the_start_up_scale_fits_the_monitor_the_window_appears_on(self):
        cases = [
            # screen, monitors, dpi, pointer, client size
            ((3520, 1200), [LEFT_1600, RIGHT_1920], 192, (800, 600), (1280, 720)),
            ((3840, 1200), [(0, 0, 1920, 1200), (1920, 0, 1920, 1200)], 144, (900, 600), (1600, 900)),
            # A 200 % and a 300 % laptop: the borders may hang over the edges.
            ((2560, 1600), None, 192, (1280, 800), (2560, 1440)),
            ((3840, 2400), None, 288, (1920, 1200), (3840, 2160)),
        ]
        for (width, height), monitors, dpi, pointer, size in cases:
            with self.subTest(screen=(width, height), monitors=monitors, dpi=dpi), \
                    Desktop(width=width, height=height, monitors=monitors) as desktop:
                settled(desktop, dpi, pointer)
                with desktop.start() as launcher:
                    launcher.wait_window()
                    self.assertEqual(launcher.geometry()[2:], size)
                    desktop.wm_round_trip(launcher.window)
                    self.assertOnMonitor(desktop, launcher, (monitors or [(0, 0, width, height)])[0])
                    self.assertEqual(launcher.stderr(), "")

    def test_a_scale_raised_while_running_keeps_the_window_on_its_monitor(self):
        cases = [
            # screen, monitors, where the frame was put at 1x, client size at 2x, its monitor
            ((1920, 1080), None, (600, 320), (1600, 900), (0, 0, 1920, 1080)),
            ((3520, 1200), [LEFT_1600, RIGHT_1920], (2000, 300), (1600, 900), RIGHT_1920),
            ((2560, 1600), None, (600, 320), (2560, 1440), (0, 0, 2560, 1600)),
        ]
        for (width, height), monitors, (at_x, at_y), size, monitor in cases:
            with self.subTest(screen=(width, height), monitors=monitors, at=(at_x, at_y)), \
                    Desktop(width=width, height=height, monitors=monitors) as desktop:
                settled(desktop, 96, (monitor[0] + 10, monitor[1] + 10))
                with desktop.start() as launcher:
                    launcher.wait_window()
                    desktop.x("wmctrl", "-i", "-r", launcher.window, "-e", "0,%d,%d,-1,-1" % (at_x, at_y))
                    desktop.wm_round_trip(launcher.window)
                    set_dpi(desktop, 192)
                    self.assertTrue(wait_for(lambda: launcher.geometry()[2:] == size, 10), launcher.geometry())
                    self.assertTrue(wait_for(lambda: self.on_monitor(desktop, launcher, monitor), 5),
                                    frame_of(desktop, launcher))
                    self.assertOnMonitor(desktop, launcher, monitor)
                    self.assertEqual(launcher.stderr(), "")

    def on_monitor(self, desktop, launcher, monitor):
        try:
            self.assertOnMonitor(desktop, launcher, monitor)
            return True
        except AssertionError:
            return False


if __name__ == "__main__":
    unittest.main()
