"""The language pop-up's frame on screen: a 1 px (60, 60, 60) outline on all
four sides around the (24, 24, 30) fill, on the licence gate and in the top
bar, in French and in English (1280 x 720 window, client coordinates)."""
import unittest

from harness import Desktop, keep_screenshot

FILL = (24, 24, 30)
OUTLINE = (60, 60, 60)
FRENCH_BLUE = (0, 40, 130)

# Where each screen puts the flag button (its centre) and its pop-up's top
# edge (4 px under the 24 px button), and the English row of that pop-up.
SCREENS = {
    "gate": {"flag": (1242, 12), "top": 28, "english_row": (1240, 77)},
    "main": {"flag": (1250, 32), "top": 48, "english_row": (1240, 97)},
}
POPUP_HEIGHT = 70  # two 22 px rows 6 px apart, 10 px margins
CORNER = 8  # the rounded corners, left out of the straight-edge checks


PARKED_AT = (5, 700)  # nothing to hover there, and no tooltip over the pop-up


def popup_shown(top):
    """The pop-up is up and nothing lies over its top edge."""
    middle = top + POPUP_HEIGHT // 2
    return lambda shot: (shot.pixel(1275, middle) in (FILL, OUTLINE) and shot.pixel(1200, top + 5) == FILL
                         and shot.pixel(1200, top) == OUTLINE)


def flag_is_french(flag):
    return lambda shot: shot.pixel(flag[0] - 12, flag[1]) == FRENCH_BLUE


def flag_is_english(flag):
    return lambda shot: shot.pixel(flag[0] - 12, flag[1]) not in (FRENCH_BLUE, (0, 0, 0))


class LanguagePopupFrameTest(unittest.TestCase):
    def assertFramed(self, shot, top):
        """Checks the pixels of each straight edge, and the fill inside them."""
        bottom = top + POPUP_HEIGHT - 1
        # The first row's French flag sits 10 px inside the left edge; the
        # pop-up ends at the window's right edge.
        row_y = top + 21
        blue = [x for x in range(1000, 1280) if shot.pixel(x, row_y) == FRENCH_BLUE]
        self.assertTrue(blue, "no French flag in the pop-up of %s" % shot.path)
        left, right = blue[0] - 10, 1279
        middle_x = (left + right) // 2
        where = "pop-up %d..%d x %d..%d in %s" % (left, right, top, bottom, shot.path)
        for x, inner in ((left, left + 1), (right, right - 1)):
            column = [shot.pixel(x, y) for y in range(top + CORNER, bottom - CORNER + 1)]
            self.assertEqual(set(column), {OUTLINE}, "side at x %d of %s" % (x, where))
            self.assertEqual(shot.pixel(inner, row_y), FILL, where)
        for y, inner in ((top, top + 1), (bottom, bottom - 1)):
            row = [shot.pixel(x, y) for x in range(left + CORNER, right - CORNER + 1)]
            self.assertEqual(set(row), {OUTLINE}, "side at y %d of %s" % (y, where))
            self.assertEqual(shot.pixel(middle_x, inner), FILL, where)
        # Nothing of the outline outside the frame.
        self.assertNotEqual(shot.pixel(left - 1, row_y), OUTLINE, where)
        self.assertNotEqual(shot.pixel(middle_x, bottom + 1), OUTLINE, where)

    def test_outline_on_all_four_sides(self):
        for screen, place in SCREENS.items():
            with Desktop() as desktop:
                if screen == "main":
                    desktop.write_marker()
                with desktop.start() as launcher:
                    launcher.wait_window()
                    # The screen is drawn before the first click.
                    launcher.capture_until(flag_is_french(place["flag"]))
                    for language in ("french", "english"):
                        with self.subTest(screen=screen, language=language):
                            name = "popup-%s-%s.png" % (screen, language)
                            if language == "english":
                                # Pick English (which closes the pop-up), then open it again.
                                launcher.click(*place["english_row"])
                                launcher.capture_until(flag_is_english(place["flag"]))
                            launcher.click(*place["flag"])
                            launcher.hover(*PARKED_AT)
                            shot = launcher.capture_until(popup_shown(place["top"]), name=name)
                            keep_screenshot(shot.path, name)
                            self.assertTrue(popup_shown(place["top"])(shot), "no pop-up in %s" % shot.path)
                            self.assertFramed(shot, place["top"])


if __name__ == "__main__":
    unittest.main()
