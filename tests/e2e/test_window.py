"""The window itself: title, size, the minimum size, and start-up failure."""
import os
import re
import signal
import subprocess
import time
import unittest

from harness import Desktop, Screenshot, default_binary, TITLE

# The window's own grey, which the X server fills uncovered parts with
# before the launcher draws them.
CLEAR_GREY = (12, 12, 12)


def stop_outside_a_server_grab(desktop, launcher):
    """Stops the launcher (SIGSTOP) at a moment when it does not hold the X
    server grabbed (the tray's toolkit grabs it for a moment now and then):
    stopped inside a grab, it would keep every other client waiting."""
    for _ in range(20):
        os.kill(launcher.proc.pid, signal.SIGSTOP)
        try:
            subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=desktop.env, capture_output=True,
                           timeout=2, check=True)
            return
        except subprocess.TimeoutExpired:
            os.kill(launcher.proc.pid, signal.SIGCONT)
            time.sleep(0.2)  # a moment to finish what it holds the server for
    raise AssertionError("the launcher holds the X server whenever it is stopped")


class WindowTest(unittest.TestCase):
    def test_title_size_and_minimum_size(self):
        with Desktop() as desktop, desktop.start() as launcher:
            launcher.wait_window()
            self.assertEqual(launcher.title(), TITLE)
            self.assertEqual(launcher.geometry()[2:], (1280, 720))
            # A request to shrink the window is held at the minimum size.
            launcher.resize(800, 500)
            self.assertEqual(launcher.geometry()[2:], (1280, 720))
            # Growing is allowed.
            launcher.resize(1500, 900)
            self.assertEqual(launcher.geometry()[2:], (1500, 900))
            self.assertEqual(launcher.stdout(), "")
            self.assertEqual(launcher.stderr(), "")

    def test_a_part_uncovered_before_the_next_frame_is_the_windows_grey(self):
        # The launcher stopped, so that no frame of its own can paint the
        # new part: what shows there is what the X server fills it with.
        with Desktop() as desktop, desktop.start() as launcher:
            launcher.wait_window()
            stop_outside_a_server_grab(desktop, launcher)
            try:
                desktop.x("xdotool", "windowsize", launcher.window, "1600", "1000")
                desktop.wm_round_trip(launcher.window)
                self.assertEqual(launcher.geometry()[2:], (1600, 1000))
                shot = Screenshot(launcher.screenshot(os.path.join(desktop.tmp, "grown.png")))
                for x, y in ((1500, 500), (640, 900), (1590, 990)):
                    self.assertEqual(shot.pixel(x, y), CLEAR_GREY, "pixel (%d, %d) of %s" % (x, y, shot.path))
            finally:
                os.kill(launcher.proc.pid, signal.SIGCONT)

    def test_the_icon_comes_at_the_sizes_task_lists_use(self):
        with Desktop() as desktop, desktop.start() as launcher:
            launcher.wait_window()
            listing = desktop.x("xprop", "-len", "1000000", "-id", launcher.window, "_NET_WM_ICON")
            sizes = [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", listing)]
            self.assertEqual(sizes, [(s, s) for s in (16, 24, 32, 48, 64, 128, 256)])

    def test_without_a_display_it_says_why_and_exits_1(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": "/nonexistent"}
        r = subprocess.run([default_binary()], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 1)
        # Our one line and nothing else: no display back-end that the session
        # does not offer is probed (Wayland's would complain about the missing
        # runtime folder).
        self.assertEqual(r.stderr, "Error: could not open a window: no X11 or Wayland display is available\n")
        self.assertEqual(r.stdout, "")

    def test_without_a_loadable_gl_driver_it_says_why_and_exits_1(self):
        with Desktop() as desktop, desktop.start(extra_env={"LIBGL_DRIVERS_PATH": "/nonexistent"}) as launcher:
            self.assertEqual(launcher.wait_exit(30), 1)
            lines = launcher.stderr().splitlines()
            # Our one line, last; before it only Mesa's own words on the
            # driver it could not load, never Xlib's report of a failed
            # request (which would also have ended the process on its own).
            self.assertTrue(lines and lines[-1].startswith("Error: "), "standard error: %r" % lines)
            self.assertIn("OpenGL", lines[-1])
            self.assertEqual([line for line in lines[:-1] if not line.startswith("libGL error: ")], [])
            self.assertEqual(launcher.stdout(), "")


if __name__ == "__main__":
    unittest.main()
