"""A 2x desktop, on X11 (Xft.dpi: 192 on the root window, as a desktop's
settings daemon publishes it) and on Wayland (weston at scale 2): the window
is 1280 x 720 logical pixels, 2560 x 1440 device pixels, laid out exactly as
at 1x, with text rasterised at 2x rather than enlarged."""
import subprocess
import unittest

from harness import Desktop, keep_screenshot, wait_for
from test_gate_and_close import ACCENT, AGREEMENT_AT, BACKGROUND, BOX, PARKED_AT, TOP_BAR, Checks
from wayland_desktop import WaylandDesktop

SIDEBAR = (18, 18, 22)
TITLE_PANEL = (3, 3, 7)
# Flat fills of the main view at 1x: the top bar, the action button, the side
# bar and the game title's panel.
MAIN_VIEW_FILLS = [((600, 10), TOP_BAR), ((1000, 50), TOP_BAR), ((160, 580), ACCENT), ((300, 640), ACCENT),
                   ((60, 400), SIDEBAR), ((200, 120), TITLE_PANEL)]
GATE_FILLS = [((5, 5), BACKGROUND), ((290, 80), BOX), ((640, 640), BOX)]
# The game's title, 22 px text at 1x.
TITLE_TEXT = (300, 83, 420, 108)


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
                self.assertEqual(wait_for(desktop.read_marker, 5), b"1")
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


if __name__ == "__main__":
    unittest.main()
