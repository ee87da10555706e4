"""The launcher natively on a Wayland desktop (weston; see wayland_desktop.py):
the whole path from the licence gate to quitting from the tray, the window's
decorations, title, app id and minimum size."""
import unittest

from harness import TITLE, Screenshot, TrayHost, accept_gate, keep_screenshot, wait_for
from test_gate_and_close import (BOX, MINIMISE_AT, PARKED_AT, QUIT, Checks, main_view_drawn,
                                 question_drawn)
from wayland_desktop import WaylandDesktop, drag_corner, screenshooter

OPEN_LABEL = "Ouvrir Orvane Studio Launcher"
QUIT_LABEL = "Quitter"


def gate_drawn(shot):
    return shot.pixel(640, 640) == BOX


class WaylandTest(Checks):
    def test_gate_accept_close_question_minimise_show_from_the_tray_and_quit(self):
        with WaylandDesktop(dbus=True) as desktop, TrayHost(desktop) as host, desktop.start() as launcher:
            # A Wayland surface of weston's (there is no Xwayland here, so an
            # X11 window could not show up at all), with its title and app id.
            launcher.wait_window()
            self.assertEqual((launcher.window["title"], launcher.window["app_id"]),
                             (TITLE, "orvane-studio-launcher"))
            self.assertEqual(launcher.geometry()[2:], (1280, 720))
            gate = launcher.capture_until(gate_drawn, name="wayland-gate.png")
            keep_screenshot(gate.path, "wayland-gate.png")
            self.assertGateShown(gate)

            # libdecor's title bar above it: not weston's background, with
            # the title written in light pixels.
            bar = launcher.decoration(desktop.tmp + "/wayland-title-bar.png")
            keep_screenshot(bar, "wayland-title-bar.png")
            bar = Screenshot(bar)
            light = [p for p in bar.region(0, 0, bar.width, bar.height) if min(p) > 200]
            self.assertGreater(len(light), 100, "no title drawn above the window")

            accept_gate(launcher)
            self.assertEqual(wait_for(desktop.read_marker, 15), b"1")
            launcher.hover(*PARKED_AT)
            self.assertMainViewShown(launcher.capture_until(main_view_drawn, name="wayland-main.png"))

            # The title bar's close button asks; minimise hides the surface.
            launcher.request_close()
            question = launcher.capture_until(question_drawn, name="wayland-question.png")
            keep_screenshot(question.path, "wayland-question.png")
            self.assertColour(question, 660, 410, QUIT)
            self.assertColour(question, 640, 380, BOX)
            screenshooter(desktop, desktop.tmp + "/screenshooter")  # weston's own view of it, for a person
            launcher.click(*MINIMISE_AT)
            self.assertTrue(wait_for(lambda: not launcher.is_viewable(), 5), "the window is still shown")
            self.assertTrue(launcher.running())

            # The tray brings it back, drawn; its quit entry ends the program.
            host.click(OPEN_LABEL)
            self.assertTrue(wait_for(launcher.is_viewable, 5), "the window did not come back")
            launcher.hover(*PARKED_AT)
            self.assertMainViewShown(launcher.capture_until(main_view_drawn, name="wayland-shown.png"))
            host.click(QUIT_LABEL)
            self.assertEqual(launcher.wait_exit(10), 0)
            self.assertEqual(launcher.stdout(), "")
            self.assertEqual(launcher.stderr(), "")

    def test_without_a_notification_host_nothing_is_said(self):
        # A bus but no watcher: AppIndicator would fall back to an XEmbed
        # icon, which a Wayland display cannot have (GTK complained about it).
        with WaylandDesktop(dbus=True) as desktop:
            desktop.write_marker()
            with desktop.start() as launcher:
                launcher.wait_window()
                launcher.hover(*PARKED_AT)
                launcher.capture_until(main_view_drawn)
                launcher.request_close()
                launcher.capture_until(question_drawn)
                launcher.click(*MINIMISE_AT)
                # Minimised (weston takes the surface away), not hidden.
                self.assertTrue(wait_for(lambda: not launcher.is_viewable(), 5))
                self.assertTrue(launcher.running())
                self.assertEqual(launcher.stderr(), "")

    def test_the_minimum_size_holds_when_the_window_is_resized_by_hand(self):
        with WaylandDesktop() as desktop:
            desktop.write_marker()
            with desktop.start() as launcher:
                launcher.wait_window()
                # Growing works, so the corner was really taken (a busy
                # compositor may miss a quick drag: tried up to three times)...
                grown = lambda: launcher.geometry()[2] > 1280 and launcher.geometry()[3] == 720
                for _ in range(3):
                    drag_corner(launcher, 120, 0)  # (the output has no room below)
                    if wait_for(grown, 3):
                        break
                self.assertTrue(grown(), launcher.geometry())
                # ...and shrinking stops at 1280 x 720 (a drag that was missed
                # leaves it wider, and is tried again; one that went below
                # the minimum ends the trying).
                for _ in range(3):
                    drag_corner(launcher, -400, -300)
                    if wait_for(lambda: launcher.geometry()[2] <= 1280, 3):
                        break
                self.assertTrue(wait_for(lambda: launcher.geometry()[2:] == (1280, 720), 3), launcher.geometry())
                self.assertMainViewShown(launcher.capture_until(main_view_drawn))

    def test_when_the_compositor_goes_away_it_says_so_and_exits_1(self):
        with WaylandDesktop() as desktop:
            desktop.write_marker()
            with desktop.start() as launcher:
                launcher.wait_window()
                desktop.weston.kill()
                self.assertEqual(launcher.wait_exit(10), 1)
                self.assertEqual(launcher.stderr(), "Error: the connection to the display was lost\n")


if __name__ == "__main__":
    unittest.main()
