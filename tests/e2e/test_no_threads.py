"""Start-up when its threads cannot be started (a used-up process limit): the
picture decoding and the font rasterising are done on the main thread instead."""
import os
import unittest

from harness import Desktop

NO_THREADS = os.environ.get("ORVANE_NO_THREADS_LIBRARY")


@unittest.skipUnless(NO_THREADS, "ORVANE_NO_THREADS_LIBRARY names the library that refuses threads")
class NoThreadsTest(unittest.TestCase):
    def test_the_window_comes_up_and_closes_normally(self):
        refused = {"LD_PRELOAD": NO_THREADS, "ORVANE_REFUSED_THREADS": "2"}  # the decoder's and the fonts'
        with Desktop() as desktop, desktop.start(extra_env=refused) as launcher:
            launcher.wait_window()
            shot = launcher.capture_until(lambda shot: shot.pixel(640, 30) == (11, 11, 15))
            self.assertEqual(shot.pixel(640, 30), (11, 11, 15), "the licence gate is not drawn")
            launcher.request_close()  # closing during the gate ends the launcher
            self.assertEqual(launcher.wait_exit(), 0)
            self.assertEqual(launcher.stderr(), "")


if __name__ == "__main__":
    unittest.main()
