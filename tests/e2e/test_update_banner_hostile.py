"""Hostile version answers from the local version service: whatever the
version text, the notice stays on one line inside the strip and the
Download button stays inside the window and works."""
import unittest

import test_update_banner as banner
from harness import Desktop, wait_for
from test_update_banner import BANNER, BUTTON, DOWNLOAD_URL, PARKED_AT, close_to

CASES = {
    "line feeds first": "\n\n\n\n2.0.0",
    "5,000 trailing spaces": "2.0.0" + " " * 5000,
    "900,000 leading zeros": "0" * 900000 + "2.0.0",
}


class HostileVersionTest(unittest.TestCase):
    # The opener stub and the service, as the banner's own tests set them up.
    setUp = banner.BannerTest.setUp
    serve = banner.BannerTest.serve
    start = banner.BannerTest.start
    opened = banner.BannerTest.opened

    def test_any_version_text_leaves_a_one_line_notice_and_a_working_button(self):
        for name, version in CASES.items():
            with self.subTest(name):
                service = self.serve(version)
                try:
                    self.check_banner()
                finally:
                    # Each case gets its own service and opener record.
                    service.stop()
                    open(self.opened_path, "w").close()

    def check_banner(self):
        with Desktop() as desktop:
            desktop.write_marker()
            with self.start(desktop) as launcher:
                launcher.hover(*PARKED_AT)
                shot = wait_for(lambda: (lambda s: s if s.pixel(5, 82) == BANNER else None)(
                    launcher.capture("banner.png")), 10, 0.2)
                self.assertTrue(shot, "the banner did not appear")
                # The Download button's fill on the strip's middle row,
                # wholly inside the window, 17 to 24 px high.
                row = [x for x in range(0, 1280) if close_to(shot.pixel(x, 82), BUTTON)]
                self.assertTrue(row, "no Download button in %s" % shot.path)
                left, right = row[0], row[-1]
                self.assertTrue(40 <= right - left <= 140 and right <= 1270, (left, right))
                column = [y for y in range(60, 110) if close_to(shot.pixel(left + 2, y), BUTTON)]
                self.assertTrue(64 <= column[0] and column[-1] <= 99, column)
                # The notice's first letters are on the strip, from x = 20.
                ink = [x for x in range(0, 60) if any(shot.pixel(x, y) != BANNER for y in range(70, 95))]
                self.assertTrue(ink and 19 <= ink[0] <= 23, ink[:1])

                launcher.click((left + right) // 2, 82)
                self.assertTrue(wait_for(self.opened, 5), "the opener was not run")
                launcher.next_frames(2)  # a second opening would come from these frames' input handling
                self.assertEqual(self.opened(), [["1", DOWNLOAD_URL]])
                self.assertTrue(launcher.running())

if __name__ == "__main__":
    unittest.main()
