"""At 1x the screens are pixel for pixel the reference pictures in
reference-1x/: the licence gate and its language pop-up, the main view in
French and in English, its pop-up and the flag's tooltip, and the close
question. Whatever the launcher learns to do at other scales, the 1x picture
stays as it is; a change to a screen that is meant brings new references:

    ORVANE_UPDATE_REFERENCES=1 /usr/bin/python3 -m unittest test_screens_1x
"""
import os
import shutil
import unittest

from harness import Desktop

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCES = os.path.join(HERE, "reference-1x")
PARKED_AT = (5, 700)


def gate_screens(launcher):
    launcher.hover(*PARKED_AT)
    yield "gate"
    launcher.click(1242, 12)
    launcher.hover(*PARKED_AT)
    yield "gate_popup"


def main_screens(launcher):
    for name, action in (("main_fr", None), ("popup", (1250, 32)), ("main_en", (1240, 97))):
        if action:
            launcher.click(*action)
        launcher.hover(*PARKED_AT)
        launcher.next_frames(2)
        yield name
    launcher.hover(1250, 32)
    launcher.next_frames(3)
    yield "tooltip"
    launcher.hover(*PARKED_AT)
    launcher.request_close()
    launcher.next_frames(2)
    yield "close"


class ScreensAt1xTest(unittest.TestCase):
    def check(self, accepted, screens):
        with Desktop() as desktop:
            if accepted:
                desktop.write_marker()
            with desktop.start() as launcher:
                launcher.wait_window()
                for name in screens(launcher):
                    shot = launcher.capture(name + ".png")
                    reference = os.path.join(REFERENCES, name + ".png")
                    if os.environ.get("ORVANE_UPDATE_REFERENCES"):
                        shutil.copyfile(shot.path, reference)
                        continue
                    with self.subTest(name):
                        expected = type(shot)(reference)
                        self.assertEqual((shot.width, shot.height), (expected.width, expected.height))
                        differing = sum(1 for i in range(0, len(shot._rgb), 3)
                                        if shot._rgb[i:i + 3] != expected._rgb[i:i + 3])
                        self.assertEqual(differing, 0, "%s: %d pixels differ from %s" % (name, differing, reference))

    def test_the_gate_and_its_pop_up(self):
        self.check(False, gate_screens)

    def test_the_main_view_in_both_languages_its_pop_up_tooltip_and_close_question(self):
        self.check(True, main_screens)


if __name__ == "__main__":
    unittest.main()
