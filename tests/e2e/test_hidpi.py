"""A 2x desktop, on X11 (Xft.dpi: 192 on the root window, as a desktop's
settings daemon publishes it) and on Wayland (weston at scale 2): the window
is 1280 x 720 logical pixels, 2560 x 1440 device pixels, laid out exactly as
at 1x, with text rasterised at 2x rather than enlarged."""
import os
import re
import signal
import subprocess
import time
import unittest

from harness import Desktop, Screenshot, default_binary, keep_screenshot, selection_owned, wait_for
from test_gate_and_close import ACCENT, AGREEMENT_AT, BACKGROUND, BOX, PARKED_AT, TOP_BAR, Checks
from test_window_manager import reference_window
import wayland_desktop
from wayland_desktop import TITLE_BAR_HEIGHT, WaylandDesktop

SIDEBAR = (18, 18, 22)
TITLE_PANEL = (3, 3, 7)
# Flat fills of the main view at 1x: the top bar, the action button, the side
# bar and the game title's panel.
MAIN_VIEW_FILLS = [((600, 10), TOP_BAR), ((1000, 50), TOP_BAR), ((160, 580), ACCENT), ((300, 640), ACCENT),
                   ((60, 400), SIDEBAR), ((200, 120), TITLE_PANEL)]
GATE_FILLS = [((5, 5), BACKGROUND), ((290, 80), BOX), ((640, 640), BOX)]
# The game's title, 22 px text at 1x.
TITLE_TEXT = (300, 83, 420, 108)
# libdecor's title bar takes two presses within 400 ms as a double click.
DOUBLE_CLICK_TIME = 0.5


def fills_drawn(fills):
    """A capture predicate: every fill at its doubled place (a loaded machine
    may still be drawing the first frame, or be half-way through a swap)."""
    return lambda shot: all(shot.pixel(2 * x, 2 * y) == colour for (x, y), colour in fills)


def text_sharpness(shot, x0, y0, x1, y1):
    """Two measures of text in a 2x screenshot (box given at 1x): the share
    of 2 x 2 pixel blocks on the text that are not one colour (0 when 1x text
    was enlarged pixel by pixel), and the steepest step between neighbours
    against the region's contrast (about half when it was enlarged smoothly)."""
    def light(x, y):
        return max(shot.pixel(x, y))
    region = [(x, y) for y in range(2 * y0, 2 * y1) for x in range(2 * x0, 2 * x1)]
    values = [light(x, y) for x, y in region]
    contrast = max(values) - min(values)
    blocks = mixed = 0
    for y in range(2 * y0, 2 * y1, 2):
        for x in range(2 * x0, 2 * x1, 2):
            block = [light(x + dx, y + dy) for dy in (0, 1) for dx in (0, 1)]
            if max(block) > 100:
                blocks += 1
                mixed += max(block) - min(block) > 8
    step = max(abs(light(x + 1, y) - light(x, y)) for x, y in region if x + 1 < 2 * x1)
    return mixed / max(blocks, 1), step / max(contrast, 1)


class DoubledChecks(Checks):
    def assertFillsAt2x(self, shot, fills):
        self.assertEqual((shot.width, shot.height), (2560, 1440))
        for (x, y), colour in fills:
            for dx, dy in ((0, 0), (1, 0), (0, 1), (1, 1)):
                self.assertColour(shot, 2 * x + dx, 2 * y + dy, colour)

    def assertTextAt2x(self, shot):
        mixed, step = text_sharpness(shot, *TITLE_TEXT)
        self.assertGreater(mixed, 0.4, "the text looks enlarged pixel by pixel")
        self.assertGreater(step, 0.75, "the text looks enlarged smoothly")


class X11At2xTest(DoubledChecks):
    def test_xft_dpi_192_doubles_the_window_and_keeps_the_layout(self):
        with Desktop(width=2800, height=1600) as desktop:
            subprocess.run(["xrdb", "-merge"], input="Xft.dpi: 192\n", text=True, env=desktop.env, check=True)
            with desktop.start() as launcher:
                launcher.wait_window()
                self.assertEqual(launcher.geometry()[2:], (2560, 1440))
                launcher.hover(*(2 * c for c in PARKED_AT))
                self.assertFillsAt2x(launcher.capture_until(fills_drawn(GATE_FILLS)), GATE_FILLS)

                # The pointer lands where it is at 1x: the agreement scrolls
                # under it and the accept button at (812, 604) takes the click.
                launcher.scroll_down(*(2 * c for c in AGREEMENT_AT), clicks=60)
                launcher.capture_until(lambda s: s.pixel(2 * 900, 2 * 590) == ACCENT)
                launcher.click(2 * 812, 2 * 604)
                self.assertEqual(wait_for(desktop.read_marker, 15), b"1")
                launcher.hover(*(2 * c for c in PARKED_AT))
                shot = launcher.capture_until(fills_drawn(MAIN_VIEW_FILLS), name="x11-2x.png")
                keep_screenshot(shot.path, "x11-2x-main.png")
                self.assertFillsAt2x(shot, MAIN_VIEW_FILLS)
                self.assertTextAt2x(shot)

                # The minimum size is doubled too.
                launcher.resize(2000, 1200)
                self.assertEqual(launcher.geometry()[2:], (2560, 1440))
                self.assertEqual(launcher.stderr(), "")


# Edges and 1 px strokes, as (what, screen, 1x point where a profile starts,
# direction, length in 1x pixels): at 2x each must read as the 1x pixels
# doubled, within one level per channel.
EDGES = [
    ("action button's left edge", "main", (136, 610), (1, 0), 8),
    ("tile ring", "main", (5, 130), (1, 0), 10),
    ("top bar separator", "main", (700, 60), (0, 1), 8),
    ("game list separator", "main", (115, 400), (1, 0), 8),
    ("page separator", "main", (700, 454), (0, 1), 8),
    ("page separator's start", "main", (155, 458), (1, 0), 8),
    ("flag button outline", "main", (1224, 32), (1, 0), 12),
    ("log-in button's edge", "main", (1078, 32), (1, 0), 8),
    ("pop-up outline, left", "popup", (1144, 70), (1, 0), 10),
    ("pop-up outline, top", "popup", (1200, 44), (0, 1), 10),
    ("dialog outline, left", "close", (395, 360), (1, 0), 8),
    ("dialog outline, top", "close", (640, 245), (0, 1), 8),
    ("dialog button's edge", "close", (644, 420), (1, 0), 8),
]


def screens(desktop, scale):
    """The main view, its language pop-up and the close question, each as a
    Screenshot, from a launcher on a desktop at `scale`."""
    at = lambda x, y: (x * scale, y * scale)
    shots = {}
    with desktop.start() as launcher:
        launcher.wait_window()
        launcher.hover(*at(*PARKED_AT))
        launcher.next_frames(2)
        shots["main"] = launcher.capture("main-%d.png" % scale)
        launcher.click(*at(1250, 32))
        launcher.hover(*at(*PARKED_AT))
        launcher.next_frames(2)
        shots["popup"] = launcher.capture("popup-%d.png" % scale)
        launcher.click(*at(*PARKED_AT))
        launcher.request_close()
        launcher.next_frames(2)
        shots["close"] = launcher.capture("close-%d.png" % scale)
    return shots


class EdgesAt2xTest(unittest.TestCase):
    def test_edges_and_strokes_at_2x_are_the_1x_ones_doubled(self):
        with Desktop(width=2800, height=1600) as desktop:
            desktop.write_marker()
            at_1x = screens(desktop, 1)
            set_dpi(desktop, 192)
            at_2x = screens(desktop, 2)
        for what, screen, (x, y), (dx, dy), length in EDGES:
            with self.subTest(what):
                one = [at_1x[screen].pixel(x + i * dx, y + i * dy) for i in range(length)]
                doubled = [p for p in one for _ in (0, 1)]
                two = [at_2x[screen].pixel(2 * x + i * dx, 2 * y + i * dy) for i in range(2 * length)]
                worst = max(abs(a - b) for p, q in zip(doubled, two) for a, b in zip(p, q))
                self.assertLessEqual(worst, 1, "%s\n1x doubled: %s\n2x:         %s" % (
                    what, [p[0] for p in doubled], [p[0] for p in two]))


def set_dpi(desktop, dpi):
    """What a desktop's settings daemon does when the user picks another
    scale: the root window's resources get a new Xft.dpi."""
    subprocess.run(["xrdb", "-merge"], input="Xft.dpi: %d\n" % dpi, text=True, env=desktop.env, check=True)


def fonts_lines(launcher):
    """The scales the e2e build rasterised its fonts at again ("fonts S")."""
    return [line.split()[1] for line in launcher.stdout().splitlines() if line.startswith("fonts ")]


def main_view(launcher, name):
    """The main view with nothing hovered, once the picture is still."""
    launcher.hover(*PARKED_AT)
    launcher.next_frames(2)
    return launcher.capture(name)


class X11ScaleChangeTest(DoubledChecks):
    def test_a_new_xft_dpi_while_running_draws_as_a_launcher_started_at_that_scale(self):
        # A screen where the window, grown from where it was placed at 1x,
        # is still whole.
        with Desktop(width=4000, height=2400) as desktop:
            desktop.write_marker()
            # The references: the launcher started at 2x and at 1x.
            set_dpi(desktop, 192)
            with desktop.start() as launcher:
                launcher.wait_window()
                started_at_2x = main_view(launcher, "started-2x.png")
            set_dpi(desktop, 96)
            with desktop.start() as launcher:
                launcher.wait_window()
                started_at_1x = main_view(launcher, "started-1x.png")

                # A resource that is not the scale changes nothing.
                subprocess.run(["xrdb", "-merge"], input="Xcursor.size: 32\n", text=True, env=desktop.env,
                               check=True)
                launcher.next_frames(3)
                self.assertEqual(fonts_lines(launcher), [])

                set_dpi(desktop, 192)
                self.assertTrue(wait_for(lambda: launcher.geometry()[2:] == (2560, 1440), 10), launcher.geometry())
                shot = main_view(launcher, "changed-2x.png")
                self.assertEqual(fonts_lines(launcher), ["2"])
                self.assertEqual(shot._rgb, started_at_2x._rgb, "differs from a start at 2x")
                self.assertTextAt2x(shot)

                set_dpi(desktop, 96)
                self.assertTrue(wait_for(lambda: launcher.geometry()[2:] == (1280, 720), 10), launcher.geometry())
                shot = main_view(launcher, "changed-1x.png")
                self.assertEqual(fonts_lines(launcher), ["2", "1"])
                self.assertEqual(shot._rgb, started_at_1x._rgb, "differs from a start at 1x")
                self.assertEqual(launcher.stderr(), "")


    def test_a_new_xft_dpi_from_the_settings_daemon_while_running_doubles_the_window(self):
        with Desktop(width=4000, height=2400) as desktop:
            desktop.write_marker()
            config = os.path.join(desktop.tmp, "xsettingsd.conf")
            with open(config, "w") as f:
                f.write("Xft/DPI %d\n" % (96 * 1024))
            daemon = subprocess.Popen(["xsettingsd", "-c", config], env=desktop.env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            desktop.procs.append(daemon)
            self.assertTrue(wait_for(lambda: selection_owned(desktop.env["DISPLAY"], "_XSETTINGS_S0"), 10))
            with desktop.start() as launcher:
                launcher.wait_window()
                self.assertEqual(launcher.geometry()[2:], (1280, 720))
                with open(config, "w") as f:
                    f.write("Xft/DPI %d\n" % (192 * 1024))
                daemon.send_signal(signal.SIGHUP)  # it reads its settings again and publishes them
                self.assertTrue(wait_for(lambda: launcher.geometry()[2:] == (2560, 1440), 10), launcher.geometry())
                shot = main_view(launcher, "xsettings-2x.png")
                self.assertEqual(fonts_lines(launcher), ["2"])
                self.assertFillsAt2x(shot, MAIN_VIEW_FILLS)
                self.assertTextAt2x(shot)
                self.assertEqual(launcher.stderr(), "")


class ScaleHeldByTheScreenTest(unittest.TestCase):
    def test_the_scale_steps_down_until_the_minimum_window_fits_the_screen(self):
        # 2x and 3x on a full HD screen: 1.25 is the largest quarter step at
        # which 1280 x 720 and openbox's frame fit 1920 x 1080.
        for resources, gdk_scale in (("Xft.dpi: 192\n", None), ("", "3")):
            with self.subTest(resources=resources, gdk_scale=gdk_scale), Desktop() as desktop:
                if resources:
                    subprocess.run(["xrdb", "-merge"], input=resources, text=True, env=desktop.env, check=True)
                # openbox drops what it is asked in its first moments; once it
                # has managed a window it answers every request.
                with reference_window(desktop, 200, 100):
                    pass
                with desktop.start(extra_env={"GDK_SCALE": gdk_scale}) as launcher:
                    launcher.wait_window()
                    x, y, width, height = launcher.geometry()
                    self.assertEqual((width, height), (1600, 900))
                    # The whole frame, title bar included, is on the screen.
                    extents = desktop.x("xprop", "-id", launcher.window, "_NET_FRAME_EXTENTS")
                    left, right, top, bottom = map(int, extents.split("=")[1].split(","))
                    self.assertGreaterEqual(x - left, 0)
                    self.assertGreaterEqual(y - top, 0)
                    self.assertLessEqual(x + width + right, 1920)
                    self.assertLessEqual(y + height + bottom, 1080)
                    self.assertEqual(launcher.stderr(), "")


class WaylandAt2xTest(DoubledChecks):
    def test_weston_at_scale_2_gets_a_2560_by_1440_surface_laid_out_as_at_1x(self):
        with WaylandDesktop(scale=2) as desktop:
            desktop.write_marker()
            with desktop.start() as launcher:
                launcher.wait_window()
                self.assertEqual(launcher.geometry()[2:], (1280, 720))  # logical, as weston places it
                launcher.hover(*PARKED_AT)
                shot = launcher.capture_until(fills_drawn(MAIN_VIEW_FILLS), name="wayland-2x.png")
                keep_screenshot(shot.path, "wayland-2x-main.png")
                self.assertFillsAt2x(shot, MAIN_VIEW_FILLS)
                self.assertTextAt2x(shot)
                self.assertEqual(launcher.stderr(), "")


class TwoOutputsDesktop(WaylandDesktop):
    """weston with two outputs side by side, X1 at scale 1 and X2 at scale 2
    (both 1600 x 1000 logical pixels): a window dragged from one to the other
    is drawn at another scale while the launcher runs. Each output is a
    window on the Xvfb root; X2's is moved right of X1's, so the pointer can
    reach both. A drag that starts on X1 keeps X1's window (the pointer is
    grabbed), which hands weston positions past X1's right edge: on X2."""

    OUTPUT = (1600, 1000)
    X2_AT = (1650, 0)  # where X2's window is put on the root

    def __init__(self):
        super().__init__(scale=1, output=self.OUTPUT)
        self.size = (self.X2_AT[0] + 2 * self.OUTPUT[0] + 50, 2 * self.OUTPUT[1] + 50)

    def _start_weston(self):
        config = os.path.join(self.tmp, "weston.ini")
        mode = "mode=%dx%d\n" % self.OUTPUT
        with open(config, "w") as f:
            f.write("[core]\nidle-time=0\n[shell]\nlocking=false\nbackground-color=0xff303040\n"
                    "animation=none\nclose-animation=none\nstartup-animation=none\n"
                    "[output]\nname=X1\n" + mode + "scale=1\n[output]\nname=X2\n" + mode + "scale=2\n")
        with open(os.path.join(self.tmp, "weston.log"), "wb") as log:
            self.weston = subprocess.Popen(
                ["weston", "--backend=x11-backend.so", "--output-count=2", "--socket=" + wayland_desktop.SOCKET,
                 "--debug", "--config=" + config], env=self.env, stdout=log, stderr=log)
        self.procs.append(self.weston)
        self.env["WAYLAND_DISPLAY"] = wayland_desktop.SOCKET
        if not wait_for(lambda: self.weston.poll() is None and self._weston_answers(), 20, 0.1):
            raise RuntimeError("weston did not start: %s" % self.weston_log())
        tree = self.x("xwininfo", "-root", "-tree")
        x2 = re.search(r'(0x[0-9a-f]+) "Weston Compositor - X2"', tree).group(1)
        self.x("xdotool", "windowmove", x2, *map(str, self.X2_AT))
        wait_for(lambda: "+%d+%d" % self.X2_AT in self.x("xwininfo", "-id", x2), 10)
        self.output_origin = (0, 0)  # X1's, which the pointer and the first captures use

    def on_x2(self, x, y):
        """Logical compositor coordinates on X2 to device pixels on the root."""
        return (self.X2_AT[0] + 2 * (x - self.OUTPUT[0]), self.X2_AT[1] + 2 * y)


class WaylandScaleChangeTest(DoubledChecks):
    def test_a_window_dragged_to_a_2x_output_gets_its_fonts_made_again_at_2x(self):
        # The reference for X1: the main view at 1x on X11, which native
        # Wayland at 1x draws pixel for pixel alike.
        with Desktop() as x11:
            x11.write_marker()
            with x11.start() as launcher:
                launcher.wait_window()
                at_1x = main_view(launcher, "x11-1x.png")
        with TwoOutputsDesktop() as desktop:
            desktop.write_marker()
            desktop.x("xdotool", "mousemove", "800", "500")  # weston opens the window on X1
            # The e2e build, which says when it makes its fonts again.
            with desktop.start(default_binary()) as launcher:
                launcher.wait_window()
                x, y, width, height = launcher.geometry()
                self.assertLess(x + width, desktop.OUTPUT[0])
                # Once on X1 the fonts are at 1x, whatever SDL assumed before
                # the surface entered an output.
                self.assertTrue(wait_for(lambda: (fonts_lines(launcher) or ["1"])[-1] == "1", 10),
                                fonts_lines(launcher))
                before = len(fonts_lines(launcher))
                launcher.hover(-60, 300)  # off the window: weston's screenshots show the pointer
                on_x1 = wait_for(lambda: (lambda s: s if s._rgb == at_1x._rgb else None)(launcher.capture("x1.png")), 10)
                self.assertTrue(on_x1, "on the 1x output the window differs from 1x on X11")

                # The title bar, dragged right: the pointer stops at X1's
                # edge (weston holds it to the output its events come from),
                # which leaves most of the window on X2; a second drag, on X2,
                # puts it there wholly.
                def drag(start, to_root, distance, moved):
                    """A drag of the title bar, tried again should the busy
                    compositor miss the press (the pointer just came in)."""
                    for _ in range(3):
                        desktop.x("xdotool", "mousemove", *map(str, to_root(*start)))
                        desktop.x("xdotool", "mousemove", *map(str, to_root(start[0] + 1, start[1])), "mousedown", "1")
                        for step in range(1, 21):
                            desktop.x("xdotool", "mousemove",
                                      *map(str, to_root(start[0] + 1 + distance * step // 20, start[1])))
                        desktop.x("xdotool", "mouseup", "1")
                        if wait_for(moved, 15):
                            return
                        # A second press on the title bar within the
                        # double-click time would maximise the window.
                        time.sleep(DOUBLE_CLICK_TIME)
                    self.fail("the window did not move: %s" % (launcher.geometry(),))

                drag((x + 300, y - TITLE_BAR_HEIGHT // 2), desktop.to_root, desktop.OUTPUT[0],
                     lambda: launcher.geometry()[0] + width // 2 > desktop.OUTPUT[0])
                x, y = launcher.geometry()[:2]
                drag((desktop.OUTPUT[0] + 300, y - TITLE_BAR_HEIGHT // 2), desktop.on_x2, 400,
                     lambda: launcher.geometry()[0] >= desktop.OUTPUT[0])
                self.assertTrue(wait_for(lambda: fonts_lines(launcher)[before:] == ["2"], 10), fonts_lines(launcher))

                # Drawn at 2x: the layout doubled, the text sharp.
                x, y, width, height = launcher.geometry()
                self.assertEqual((width, height), (1280, 720), "the drags resized the window")
                left, top = desktop.on_x2(x, y)
                path = os.path.join(desktop.tmp, "on-x2.png")

                def capture():
                    desktop.x("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (2 * width, 2 * height, left, top),
                              "+repage", path)
                    return Screenshot(path)
                desktop.x("xdotool", "mousemove", *map(str, desktop.on_x2(x - 60, y + 300)))
                deadline_shot = wait_for(lambda: (lambda s: s if fills_drawn(MAIN_VIEW_FILLS)(s) else None)(capture()),
                                         10)
                shot = deadline_shot or capture()
                keep_screenshot(shot.path, "wayland-moved-to-2x.png")
                self.assertFillsAt2x(shot, MAIN_VIEW_FILLS)
                self.assertTextAt2x(shot)
                launcher.next_frames(3)
                self.assertEqual(fonts_lines(launcher)[before:], ["2"], "made again while nothing changed")
                self.assertEqual(launcher.stderr(), "")


if __name__ == "__main__":
    unittest.main()
