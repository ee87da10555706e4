"""The licence gate on first start, and the question asked when the window is
closed afterwards (1280 x 720 window, client coordinates)."""
import unittest

from harness import Desktop, accepted_launcher, keep_screenshot, wait_for

BACKGROUND = (11, 11, 15)
BOX = (18, 18, 22)
ACCENT = (64, 200, 220)
DECLINE = (40, 40, 40)
DECLINE_HOVER = (60, 60, 60)
QUIT = (200, 60, 60)
TOP_BAR = (14, 14, 18)
# The disabled accept button: (63, 200, 221) at 35 % over the box.
ACCEPT_DISABLED = tuple(round(0.35 * c + 0.65 * b) for c, b in zip((63, 200, 221), BOX))

ACCEPT_AT = (812, 604)
DECLINE_AT = (468, 604)
AGREEMENT_AT = (640, 400)
MINIMISE_AT = (528, 424)
QUIT_AT = (752, 424)
PARKED_AT = (5, 700)  # a spot with nothing to hover, on both screens


def main_view_drawn(shot):
    return shot.pixel(600, 10) == TOP_BAR


def question_drawn(shot):
    return shot.pixel(660, 410) == QUIT


def close_to(actual, expected, tolerance=2):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


class Checks(unittest.TestCase):
    def assertColour(self, shot, x, y, expected, tolerance=0):
        actual = shot.pixel(x, y)
        self.assertTrue(close_to(actual, expected, tolerance),
                        "pixel (%d, %d) of %s is %s, expected %s" % (x, y, shot.path, actual, expected))

    def assertColourSoon(self, launcher, x, y, expected):
        shot = launcher.capture_until(lambda s: s.pixel(x, y) == expected)
        self.assertColour(shot, x, y, expected)

    def assertQuiet(self, launcher):
        self.assertEqual(launcher.stdout(), "")
        errors = [line for line in launcher.stderr().splitlines() if line.startswith("Error")]
        self.assertEqual(errors, [])

    def assertGateShown(self, shot):
        self.assertColour(shot, 5, 5, BACKGROUND)
        self.assertColour(shot, 290, 80, BOX)
        self.assertColour(shot, 640, 640, BOX)

    def assertMainViewShown(self, shot):
        self.assertColour(shot, 600, 10, TOP_BAR)
        self.assertColour(shot, 1000, 50, TOP_BAR)
        self.assertColour(shot, 160, 580, ACCENT)  # the action button


class GateTest(Checks):
    def test_accept_needs_the_agreement_read_to_the_end_then_writes_the_marker(self):
        with Desktop() as desktop:
            with desktop.start() as launcher:
                launcher.wait_window()
                gate = launcher.capture("gate.png")
                keep_screenshot(gate.path, "gate.png")
                self.assertGateShown(gate)
                self.assertColour(gate, 400, 590, DECLINE)
                self.assertColour(gate, 700, 590, ACCEPT_DISABLED, tolerance=2)
                self.assertColour(gate, 900, 590, ACCEPT_DISABLED, tolerance=2)

                # Hovering the decline button lights it up, until the pointer leaves.
                launcher.hover(*DECLINE_AT)
                self.assertColourSoon(launcher, 400, 590, DECLINE_HOVER)
                launcher.hover(*PARKED_AT)
                self.assertColourSoon(launcher, 400, 590, DECLINE)

                # Accept does nothing before the agreement has been read.
                launcher.click(*ACCEPT_AT)
                launcher.hover(*PARKED_AT)
                shot = launcher.capture()
                self.assertIsNone(desktop.read_marker())
                self.assertTrue(launcher.running())
                self.assertGateShown(shot)
                self.assertColour(shot, 900, 590, ACCEPT_DISABLED, tolerance=2)

                # Part of the way down is not enough.
                launcher.scroll_down(*AGREEMENT_AT, clicks=2)
                self.assertColour(launcher.capture(), 900, 590, ACCEPT_DISABLED, tolerance=2)
                launcher.click(*ACCEPT_AT)
                self.assertIsNone(desktop.read_marker())

                # At the end the button is enabled, and accepting stores the choice.
                launcher.scroll_down(*AGREEMENT_AT, clicks=60)
                self.assertColourSoon(launcher, 900, 590, ACCENT)
                self.assertIsNone(desktop.read_marker())
                launcher.click(*ACCEPT_AT)
                self.assertEqual(wait_for(desktop.read_marker, 15), b"1")
                self.assertTrue(launcher.running())
                launcher.hover(*PARKED_AT)
                self.assertMainViewShown(launcher.capture_until(main_view_drawn, name="after-accept.png"))
                self.assertQuiet(launcher)

            # The next start opens directly on the main view.
            with desktop.start() as launcher:
                launcher.wait_window()
                self.assertMainViewShown(launcher.capture_until(main_view_drawn, name="second-start.png"))
                self.assertEqual(desktop.read_marker(), b"1")
                self.assertQuiet(launcher)

    def test_decline_ends_with_status_0_and_no_marker(self):
        with Desktop() as desktop, desktop.start() as launcher:
            launcher.wait_window()
            launcher.scroll_down(*AGREEMENT_AT, clicks=60)  # even once read to the end
            launcher.click(*DECLINE_AT)
            self.assertEqual(launcher.wait_exit(10), 0)
            self.assertIsNone(desktop.read_marker())
            self.assertQuiet(launcher)

    def test_close_request_during_the_gate_ends_with_status_0_and_no_marker(self):
        with Desktop() as desktop, desktop.start() as launcher:
            launcher.wait_window()
            launcher.request_close()
            self.assertEqual(launcher.wait_exit(10), 0)
            self.assertIsNone(desktop.read_marker())
            self.assertQuiet(launcher)


class CloseQuestionTest(Checks):
    def assertQuestionShown(self, shot):
        self.assertColour(shot, 660, 410, QUIT)
        self.assertColour(shot, 752, 406, QUIT)
        self.assertColour(shot, 428, 424, DECLINE)  # the minimise button, left of its label
        self.assertColour(shot, 640, 380, BOX)

    def test_close_request_asks_a_second_keeps_the_question_and_minimise_hides(self):
        with accepted_launcher() as (desktop, launcher):
            launcher.request_close()
            self.assertTrue(launcher.running())
            self.assertQuestionShown(launcher.capture_until(question_drawn, name="question.png"))

            # Asking again does not dismiss (or answer) the question.
            launcher.request_close()
            self.assertTrue(launcher.running())
            self.assertTrue(launcher.is_viewable())
            self.assertQuestionShown(launcher.capture("question-again.png"))

            launcher.click(*MINIMISE_AT)
            self.assertTrue(wait_for(lambda: not launcher.is_viewable(), 5), "the window is still shown")
            launcher.next_frames(2)  # the frame routine runs on while hidden
            self.assertTrue(launcher.running())
            self.assertFalse(launcher.is_viewable())
            self.assertEqual(desktop.read_marker(), b"1")
            self.assertQuiet(launcher)

    def test_quit_ends_with_status_0(self):
        with accepted_launcher() as (desktop, launcher):
            launcher.request_close()
            self.assertQuestionShown(launcher.capture_until(question_drawn))
            launcher.click(*QUIT_AT)
            self.assertEqual(launcher.wait_exit(10), 0)
            self.assertEqual(desktop.read_marker(), b"1")
            self.assertQuiet(launcher)

    def test_button_labels_stay_inside_their_buttons(self):
        # Light label pixels beside the buttons (424..631 and 648..855 wide),
        # or just above or below them (402..445 high), mean a label runs over
        # its button.
        def overflow(shot):
            beside = {x for y in range(402, 446) for x in list(range(404, 424)) + list(range(632, 648))
                      + list(range(856, 876)) if max(shot.pixel(x, y)) > 100}
            above_below = {x for y in list(range(385, 402)) + list(range(446, 462)) for x in range(424, 856)
                           if max(shot.pixel(x, y)) > 100}
            return sorted(beside | above_below)

        with Desktop() as desktop:
            desktop.write_marker()
            for language, choose in (("french", None), ("english", (1240, 97))):
                with self.subTest(language), desktop.start() as launcher:
                    launcher.wait_window()
                    if choose:
                        launcher.click(1250, 32)  # the flag, then a row of its pop-up
                        launcher.click(*choose)
                    launcher.request_close()
                    shot = launcher.capture_until(question_drawn, name="question-%s.png" % language)
                    keep_screenshot(shot.path, "question-%s.png" % language)
                    self.assertQuestionShown(shot)
                    columns = overflow(shot)
                    self.assertFalse(columns, "label pixels outside the buttons at x %s..%s"
                                     % (columns[0], columns[-1]) if columns else "")


if __name__ == "__main__":
    unittest.main()
