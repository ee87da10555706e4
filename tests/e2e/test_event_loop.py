"""The event loop against a hostile desktop: a tray click left queued while the
licence gate is up must not keep the loop awake, and a display that goes away
ends the launcher the ordinary way."""
import os
import subprocess
import time
import unittest

from harness import Desktop, TrayHost, launcher_in_the_tray, wait_for
from test_tray import OPEN_LABEL
from test_tray_hosts import minimise_and_see

COUNT_CURSOR = os.environ.get("ORVANE_COUNT_CURSOR_LIBRARY")
PARKED_AT = (5, 700)  # in the game list, below the tiles: nothing to hover

# CPU time is measured over this window; the gate asleep uses next to nothing.
MEASURE_SECONDS = 3.0
IDLE_SHARE = 0.10
# Hidden to the tray the frame routine runs every two seconds, shown four
# times a second.
HIDDEN_SECONDS = 8
HIDDEN_CADENCE = 2


class EventLoopTest(unittest.TestCase):
    def test_a_tray_click_during_the_gate_stays_queued_without_keeping_the_loop_awake(self):
        with Desktop(dbus=True) as desktop, TrayHost(desktop) as host, desktop.start() as launcher:
            launcher.wait_window()
            host.click(OPEN_LABEL)  # answered once the launcher has taken it
            before = launcher.cpu_ticks()
            try:
                launcher.proc.wait(MEASURE_SECONDS)
            except subprocess.TimeoutExpired:
                pass
            self.assertTrue(launcher.running())
            share = (launcher.cpu_ticks() - before) / os.sysconf("SC_CLK_TCK") / MEASURE_SECONDS
            self.assertLess(share, IDLE_SHARE, "the gate uses %.0f %% of a core" % (share * 100))
            self.assertIsNone(desktop.read_marker())

    @unittest.skipUnless(COUNT_CURSOR, "ORVANE_COUNT_CURSOR_LIBRARY names the library that counts pointer images")
    def test_the_pointer_image_is_sent_only_when_its_shape_changes(self):
        with Desktop() as desktop:
            desktop.write_marker()
            log = os.path.join(desktop.tmp, "cursor.log")

            def sent():
                try:
                    with open(log) as f:
                        return len(f.readlines())
                except FileNotFoundError:
                    return 0
            with desktop.start(extra_env={"LD_PRELOAD": COUNT_CURSOR, "ORVANE_CURSOR_LOG": log}) as launcher:
                launcher.wait_window()
                launcher.hover(*PARKED_AT)
                launcher.next_frames(2)
                before = sent()
                self.assertGreaterEqual(before, 1, "the window never got its pointer image")
                # Idle over the window: the frames keep coming every 250 ms.
                launcher.next_frames(8)
                self.assertEqual(sent(), before, "pointer images sent while nothing changed")

    def test_hidden_to_the_tray_it_runs_every_two_seconds_and_a_tray_click_still_brings_it_back(self):
        with launcher_in_the_tray() as (desktop, host, launcher):
            self.assertEqual(minimise_and_see(self, desktop, launcher), "hidden")
            first = launcher.frame()
            # A rate needs its time: the runs of a few seconds are counted.
            time.sleep(HIDDEN_SECONDS)
            runs = launcher.frame() - first
            expected = HIDDEN_SECONDS // HIDDEN_CADENCE
            self.assertGreaterEqual(runs, expected - 1, "the frame routine stopped while hidden")
            self.assertLessEqual(runs, expected + 1, "%d runs in %d s while hidden" % (runs, HIDDEN_SECONDS))
            host.click(OPEN_LABEL)
            self.assertTrue(wait_for(launcher.is_viewable, 5), "the tray click did not bring the window back")

    def test_losing_the_display_ends_with_status_1_an_error_and_no_tray_folder(self):
        with launcher_in_the_tray() as (desktop, host, launcher):
            self.assertEqual(len(desktop.tray_folders()), 1)
            desktop.kill_display()
            self.assertEqual(launcher.wait_exit(10), 1)
            errors = [line for line in launcher.stderr().splitlines() if line.startswith("Error: ")]
            self.assertTrue(errors, "standard error: %r" % launcher.stderr())
            self.assertEqual(desktop.tray_folders(), [])


if __name__ == "__main__":
    unittest.main()
