"""The main view once the licence is accepted: its flat fills in both
languages, the status line, and the layout of a larger window."""
import unittest

from harness import accepted_launcher, keep_screenshot

TOP_BAR = (14, 14, 18)
GAME_LIST = (18, 18, 22)
ACCENT = (64, 200, 220)
FRENCH_BLUE = (0, 40, 130)
PARKED_AT = (5, 700)  # in the game list, below the tiles: nothing to hover
FLAG_AT = (1250, 32)
FRENCH_ROW_AT = (1240, 68)
ENGLISH_ROW_AT = (1240, 97)
STATUS_LINE = (160, 700, 560, 718)  # x0, y0, x1, y1
LOG_IN_LABEL = (1100, 22, 1196, 43)


def light_pixels(shot, box):
    """Pixels brighter than anything the page's picture has there."""
    return sum(1 for p in shot.region(*box) if max(p) > 60)


def status_written(shot):
    return light_pixels(shot, STATUS_LINE) > 50


def french_flag(shot):
    return shot.pixel(1238, 26) == FRENCH_BLUE


def extent(shot, colour, points):
    hits = [i for i, (x, y) in points if shot.pixel(x, y) == colour]
    return (hits[0], hits[-1]) if hits else None


class MainViewTest(unittest.TestCase):
    def assertColour(self, shot, x, y, expected):
        self.assertEqual(shot.pixel(x, y), expected, "pixel (%d, %d) of %s" % (x, y, shot.path))

    def assertQuiet(self, launcher):
        self.assertEqual(launcher.stdout(), "")
        errors = [line for line in launcher.stderr().splitlines() if line.startswith("Error")]
        self.assertEqual(errors, [])

    def assertFlatFills(self, shot):
        for x, y in ((5, 5), (600, 10), (1000, 50), (1275, 60)):
            self.assertColour(shot, x, y, TOP_BAR)
        for x, y in ((60, 300), (60, 600), (5, 715), (115, 200)):
            self.assertColour(shot, x, y, GAME_LIST)
        # The selected tile's ring, outside the 96 px tile.
        for x, y in ((60, 82), (60, 181), (10, 130), (109, 130)):
            self.assertColour(shot, x, y, ACCENT)
        for x, y in ((150, 576), (160, 600), (335, 640), (330, 580)):
            self.assertColour(shot, x, y, ACCENT)  # the action button, around its label
        for x, y in ((1095, 32), (1205, 32), (1147, 45)):
            self.assertColour(shot, x, y, ACCENT)  # the log-in button, around its label

    def assertCards(self, shot):
        # The requirements card is black at 160/255 over the picture: just
        # inside its top edge the picture is dimmed to 95/255 of what is just
        # outside.
        for x in (700, 1000, 1200):
            outside, inside = shot.pixel(x, 517), shot.pixel(x, 522)
            self.assertGreater(sum(outside), 30, "the picture is too dark here to tell")
            expected = tuple(round(c * 95 / 255) for c in outside)
            self.assertTrue(all(abs(a - e) <= 2 for a, e in zip(inside, expected)),
                            "(%d, 522) is %s, expected about %s" % (x, inside, expected))
        # The description card dims the picture too (more than half).
        for x in (700, 1000):
            outside, inside = shot.pixel(x, 154), shot.pixel(x, 162)
            self.assertGreater(sum(outside), 30)
            self.assertTrue(all(i * 2 <= o + 1 for i, o in zip(inside, outside)), (x, outside, inside))

    def test_french_then_english_screens(self):
        with accepted_launcher() as (_, launcher):
            self.assertEqual(launcher.geometry()[2:], (1280, 720))
            launcher.hover(*PARKED_AT)
            french = launcher.capture("main-fr.png")
            keep_screenshot(french.path, "main-fr.png")
            self.assertFlatFills(french)
            self.assertCards(french)
            self.assertColour(french, 1238, 26, FRENCH_BLUE)

            launcher.click(*FLAG_AT)
            launcher.click(*ENGLISH_ROW_AT)
            launcher.hover(*PARKED_AT)
            english = launcher.capture_until(lambda s: not french_flag(s), name="main-en.png")
            keep_screenshot(english.path, "main-en.png")
            self.assertFlatFills(english)
            self.assertCards(english)
            self.assertNotEqual(english.pixel(1238, 26), FRENCH_BLUE)
            self.assertNotEqual(english.region(*LOG_IN_LABEL), french.region(*LOG_IN_LABEL))
            self.assertNotEqual(english.region(170, 590, 320, 630), french.region(170, 590, 320, 630))

            # And back: the French screen again, pixel for pixel where it matters.
            launcher.click(*FLAG_AT)
            launcher.click(*FRENCH_ROW_AT)
            launcher.hover(*PARKED_AT)
            again = launcher.capture_until(french_flag, name="main-fr-again.png")
            self.assertColour(again, 1238, 26, FRENCH_BLUE)
            self.assertEqual(again.region(*LOG_IN_LABEL), french.region(*LOG_IN_LABEL))
            self.assertEqual(again.region(140, 158, 1260, 496), french.region(140, 158, 1260, 496))
            self.assertQuiet(launcher)

    def test_log_in_and_action_buttons_write_the_status_line(self):
        with accepted_launcher() as (_, launcher):
            launcher.hover(*PARKED_AT)
            self.assertEqual(light_pixels(launcher.capture(), STATUS_LINE), 0)

            launcher.click(1147, 32)  # log in
            launcher.hover(*PARKED_AT)
            after_log_in = launcher.capture_until(status_written, name="status-log-in.png")
            self.assertGreater(light_pixels(after_log_in, STATUS_LINE), 50)
            # The line sits below the requirements card, left of it.
            self.assertEqual(light_pixels(after_log_in, (160, 680, 360, 700)), 0)
            self.assertColour(after_log_in, 1095, 32, ACCENT)  # not hovered once the pointer left

            launcher.click(244, 590)  # the action button, above its label
            launcher.hover(*PARKED_AT)
            after_action = launcher.capture_until(
                lambda s: s.region(*STATUS_LINE) != after_log_in.region(*STATUS_LINE), name="status-action.png")
            self.assertGreater(light_pixels(after_action, STATUS_LINE), 50)
            self.assertNotEqual(after_action.region(*STATUS_LINE), after_log_in.region(*STATUS_LINE))
            self.assertTrue(launcher.running())
            self.assertQuiet(launcher)

    def test_larger_window_keeps_the_layout(self):
        with accepted_launcher() as (_, launcher):
            launcher.resize(1600, 900)
            self.assertEqual(launcher.geometry()[2:], (1600, 900))
            launcher.hover(*PARKED_AT)
            shot = launcher.capture_until(lambda s: s.pixel(1595, 10) == TOP_BAR, name="main-1600.png")
            # The top bar spans the width; the game list the height.
            for x in (5, 800, 1300, 1595):
                self.assertColour(shot, x, 10, TOP_BAR)
                self.assertColour(shot, x, 60, TOP_BAR)
            for y in (300, 600, 895):
                self.assertColour(shot, 60, y, GAME_LIST)
            # The log-in button and the flag keep to the right edge.
            for x, y in ((1415, 32), (1525, 32), (1467, 45)):
                self.assertColour(shot, x, y, ACCENT)
            self.assertColour(shot, 1558, 26, FRENCH_BLUE)
            # The action button keeps its size, 20 px from the page's left
            # and 66 px above the bottom: (140, 746)-(348, 834).
            self.assertEqual(extent(shot, ACCENT, [(x, (x, 760)) for x in range(125, 400)]), (140, 347))
            self.assertEqual(extent(shot, ACCENT, [(y, (244, y)) for y in range(700, 900)]), (746, 833))
            self.assertQuiet(launcher)


if __name__ == "__main__":
    unittest.main()
