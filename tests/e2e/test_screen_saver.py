"""The launcher plays no video, so it leaves the screen saver and the
desktop's idle timer alone, shown or hidden to the tray: on X11 the server's
screen saver turns on after its time-out as if the launcher were not there;
on Wayland no idle inhibitor is ever created on its surface."""
import ctypes
import subprocess
import unittest

from harness import Desktop, TrayHost, wait_for
from test_gate_and_close import MINIMISE_AT
from wayland_desktop import WaylandDesktop

SAVER_SECONDS = 2
SAVER_ON = 1  # ScreenSaverOn, as XScreenSaverQueryInfo reports it


class _SaverInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong), ("event_mask", ctypes.c_ulong)]


def saver_state(display_name):
    """The X server's screen-saver state (0 off, 1 on, 3 disabled)."""
    x = ctypes.CDLL("libX11.so.6")
    xss = ctypes.CDLL("libXss.so.1")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_SaverInfo)]
    display = x.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError("cannot open display %s" % display_name)
    try:
        info = _SaverInfo()
        if not xss.XScreenSaverQueryInfo(display, x.XDefaultRootWindow(display), ctypes.byref(info)):
            raise RuntimeError("no MIT-SCREEN-SAVER extension")
        return info.state
    finally:
        x.XCloseDisplay(display)


class ScreenSaverTest(unittest.TestCase):
    def assertSaverTurnsOn(self, desktop, when):
        # Any input wakes the screen; then it must blank again on its own.
        desktop.x("xdotool", "mousemove_relative", "1", "1")
        self.assertTrue(wait_for(lambda: saver_state(desktop.env["DISPLAY"]) == SAVER_ON, 6 * SAVER_SECONDS, 0.1),
                        "the screen saver never turned on while the window was %s" % when)

    def test_x11_screen_saver_turns_on_shown_and_hidden_to_the_tray(self):
        with Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
            desktop.x("xset", "s", str(SAVER_SECONDS), "0")
            desktop.write_marker()
            with desktop.start() as launcher:
                launcher.wait_window()
                self.assertTrue(host.wait_event("registered"), "no tray icon")
                self.assertSaverTurnsOn(desktop, "shown")
                launcher.request_close()
                launcher.click(*MINIMISE_AT)
                self.assertTrue(wait_for(lambda: not launcher.is_viewable(), 5), "the window is still shown")
                self.assertSaverTurnsOn(desktop, "hidden to the tray")
                self.assertTrue(launcher.running())

    def test_wayland_neither_an_idle_inhibitor_nor_a_bus_inhibition(self):
        # weston 10 offers no idle-inhibit protocol, so SDL's other way of
        # keeping the screen awake is watched too: the desktop's screen-saver
        # service on the session bus.
        with WaylandDesktop(dbus=True) as desktop:
            monitor = subprocess.Popen(["dbus-monitor", "--session", "interface='org.freedesktop.ScreenSaver'"],
                                       env=desktop.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            try:
                desktop.write_marker()
                with desktop.start(extra_env={"WAYLAND_DEBUG": "1"}) as launcher:
                    launcher.wait_window()
                    launcher.proc.kill()
                    launcher.proc.wait()
                    protocol = launcher.stderr()
            finally:
                monitor.terminate()
                watched = monitor.communicate(timeout=10)[0]
            self.assertNotIn("create_inhibitor", protocol)
            self.assertNotIn("member=Inhibit", watched)


if __name__ == "__main__":
    unittest.main()
