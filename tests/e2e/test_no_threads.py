"""Start-up when its threads cannot be started (a used-up process limit): the
picture decoding and the font rasterising are done on the main thread instead,
and the tray, whose toolkit cannot live without threads, is left out."""
import os
import unittest

from harness import Desktop, TrayHost

NO_THREADS = os.environ.get("ORVANE_NO_THREADS_LIBRARY")


@unittest.skipUnless(NO_THREADS, "ORVANE_NO_THREADS_LIBRARY names the library that refuses threads")
class NoThreadsTest(unittest.TestCase):
    def test_without_any_thread_of_its_own_it_runs_without_the_update_check(self):
        # Not one of the program's threads starts (the decoder's, the fonts',
        # the update check's, GLib's); only the GL driver's can.
        refused = {"LD_PRELOAD": NO_THREADS, "ORVANE_THREADS_ONLY_FROM": "/dri/,libgallium,libLLVM"}
        with Desktop() as desktop, desktop.start(extra_env=refused) as launcher:
            launcher.wait_window()
            shot = launcher.capture_until(lambda shot: shot.pixel(640, 30) == (11, 11, 15))
            self.assertEqual(shot.pixel(640, 30), (11, 11, 15), "the licence gate is not drawn")
            launcher.request_close()
            self.assertEqual(launcher.wait_exit(), 0)
            self.assertEqual(launcher.stderr(), "")

    def test_without_threads_for_the_toolkit_it_runs_without_a_tray(self):
        # GLib ends the process when it cannot start its own threads
        # ('gmain'): the tray is not tried then. Only the program's own
        # threads (std::thread, from libstdc++) and the GL driver's (Mesa's
        # software renderer waits for its own forever) can start here.
        refused = {"LD_PRELOAD": NO_THREADS, "ORVANE_THREADS_ONLY_FROM": "libstdc++,/dri/,libgallium,libLLVM"}
        with Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
            with desktop.start(extra_env=refused) as launcher:
                launcher.wait_window()
                shot = launcher.capture_until(lambda shot: shot.pixel(640, 30) == (11, 11, 15))
                self.assertEqual(shot.pixel(640, 30), (11, 11, 15), "the licence gate is not drawn")
                # The tray is made, or not, before the window appears, and
                # an item's icon file is written before the item is: no
                # file now, no item ever.
                self.assertEqual(desktop.tray_folders(), [])
                status, _, _ = host.run("item", timeout=0)
                self.assertEqual(status, 1, "an item registered")
                launcher.request_close()
                self.assertEqual(launcher.wait_exit(), 0)
                self.assertEqual(launcher.stderr(), "")

    def test_threads_glib_asks_for_later_cannot_end_it(self):
        # The room runs out after the launcher looked (other programs of the
        # user took it): every thread GLib itself starts is refused, which
        # GLib answers by ending the process. The reserve runs them instead.
        refused = {"LD_PRELOAD": NO_THREADS, "ORVANE_REFUSED_STARTS_IN": "libglib"}
        with Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
            with desktop.start(extra_env=refused) as launcher:
                launcher.wait_window()
                self.assertTrue(host.wait_event("registered"), "no tray: " + launcher.stderr())
                self.assertEqual(host.run("layout")[0], 0)
                launcher.request_close()
                self.assertEqual(launcher.wait_exit(), 0, launcher.stderr())
                self.assertEqual(launcher.stderr(), "")


if __name__ == "__main__":
    unittest.main()
