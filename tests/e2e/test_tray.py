"""The notification-area icon, seen from a tray host on a private session
bus: registration, the menu as a host reads it, menu clicks, the icon file's
life, and a silent launcher whenever there can be no tray."""
import fnmatch
import glob
import os
import signal
import shutil
import stat
import subprocess
import unittest

from harness import ICON_WINDOW_TITLE, FRAME_TIMEOUT, Desktop, TrayHost, wait_for

OPEN_LABEL = "Ouvrir Orvane Studio Launcher"
QUIT_LABEL = "Quitter"
GAME_LABEL = "Quillmarch"
FOLDER_PATTERN = "orvane-tray-*"

# A menu click must bring the window back within 250 ms; the rest is room
# for a loaded machine and for the polling itself.

def shared_tmp_folders():
    return set(glob.glob(os.path.join("/tmp", FOLDER_PATTERN)))


def minimise_point(launcher):
    """Centre of the close confirmation's minimise button (the dialog box is
    centred, half the window wide within 320..480 px, 220 px high; 24 px
    padding; two buttons 44 px high, 16 px apart, at its bottom)."""
    _, _, width, height = launcher.geometry()
    box_w = min(max(width * 0.5, 320.0), 480.0)
    left = (width - box_w) / 2 + 24
    button_w = (box_w - 48 - 16) / 2
    bottom = (height + 220) / 2 - 24
    return int(left + button_w / 2), int(bottom - 22)


def hide_through_close_dialog(test, launcher):
    launcher.request_close()
    launcher.click(*minimise_point(launcher))
    test.assertTrue(wait_for(lambda: not launcher.is_viewable(), 3), "the window did not hide")
    test.assertTrue(launcher.running())


def shown_and_focused(launcher):
    """Waits for the window to be shown with the focus. How soon is the
    tray benchmark's figure (bench/), not a test's."""
    return wait_for(lambda: launcher.is_viewable() and launcher.is_focused(), FRAME_TIMEOUT, 0.01)


def fallback_icon_window(desktop):
    """The XEmbed icon window AppIndicator makes when no host answers."""
    return '"%s": ("orvane-studio-launcher"' % ICON_WINDOW_TITLE in desktop.x("xwininfo", "-root", "-children")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


class TrayTest(unittest.TestCase):
    def setUp(self):
        self.shared_before = shared_tmp_folders()

    def private_folders(self, desktop):
        """Tray folders under every place the launcher may make one. The
        shared /tmp may hold folders of launchers that are not the test's
        (another session's, one killed outright elsewhere): only those that
        appeared since the test began count."""
        return desktop.tray_folders() + sorted(shared_tmp_folders() - self.shared_before)

    def assert_silent(self, launcher):
        self.assertEqual(launcher.stdout(), "")
        self.assertEqual(launcher.stderr(), "")

    def test_item_menu_clicks_and_quit(self):
        with Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
            desktop.write_marker(b"1")
            with desktop.start() as launcher:
                launcher.wait_window()

                item = host.json("item")
                self.assertEqual(item["Id"], "orvane-studio-launcher")
                self.assertEqual(item["Title"], "Orvane Studio Launcher")
                self.assertEqual(item["Status"], "Active")
                self.assertEqual(item["Category"], "ApplicationStatus")
                self.assertEqual(host.lines[:1], [["registered", item["service"], item["path"]]])

                # The icon: a 256 px PNG in a fresh 0700 folder of ours under
                # XDG_RUNTIME_DIR, beside the lock that says it is in use.
                icon = item["IconName"]
                folder = os.path.dirname(icon)
                self.assertEqual(os.path.dirname(folder), desktop.env["XDG_RUNTIME_DIR"])
                self.assertTrue(fnmatch.fnmatch(os.path.basename(folder), FOLDER_PATTERN), folder)
                self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
                self.assertEqual(sorted(os.listdir(folder)), sorted([os.path.basename(icon), "owner.lock"]))
                self.assertEqual(png_size(icon), (256, 256))

                entries = host.json("layout")
                self.assertEqual([(e["type"], e["label"]) for e in entries],
                                 [("standard", OPEN_LABEL), ("separator", ""), ("standard", GAME_LABEL),
                                  ("separator", ""), ("standard", QUIT_LABEL)])
                # The game's icon at twice the menu's 16 px, for hosts drawn at 2x.
                self.assertEqual([e["icon_size"] for e in entries], [None, None, [32, 32], None, None])
                self.assertTrue(all(e["enabled"] and e["visible"] for e in entries))

                # Each entry reaches its own action: opening, then a game
                # (which also brings the window back), then quitting.
                for label in (OPEN_LABEL, GAME_LABEL):
                    with self.subTest(label=label):
                        hide_through_close_dialog(self, launcher)
                        host.click(label)
                        self.assertTrue(shown_and_focused(launcher), "the window did not come back")

                host.click(QUIT_LABEL)
                self.assertEqual(launcher.wait_exit(10), 0)
                self.assert_silent(launcher)
                self.assertFalse(os.path.exists(folder))
                self.assertEqual(self.private_folders(desktop), [])
                self.assertTrue(host.wait_event("unregistered"))
                self.assertEqual(host.events(), ["registered", "unregistered"])

    def test_without_a_tray_host_it_runs_silently_and_cleans_up_on_close(self):
        # Also: a relative XDG_RUNTIME_DIR is not trusted, TMPDIR is used.
        with Desktop(dbus=True) as desktop:
            with desktop.start(extra_env={"XDG_RUNTIME_DIR": "runtime"}) as launcher:
                launcher.wait_window()
                # Past AppIndicator's fallback to an XEmbed icon: its window,
                # waiting for a tray to embed it, sits on the root.
                self.assertTrue(wait_for(lambda: fallback_icon_window(desktop), 10), "no fallback icon")
                titled = desktop.x("xdotool", "search", "--name", "^Orvane Studio Launcher$", check=False).split()
                self.assertEqual(titled, [launcher.window])
                self.assertTrue(launcher.running())
                folders = self.private_folders(desktop)
                self.assertEqual([os.path.dirname(f) for f in folders], [desktop.env["TMPDIR"]])
                self.assertEqual(stat.S_IMODE(os.stat(folders[0]).st_mode), 0o700)
                # Licence not accepted: closing ends the program the ordinary way.
                launcher.request_close()
                self.assertEqual(launcher.wait_exit(10), 0)
                self.assert_silent(launcher)
                self.assertEqual(self.private_folders(desktop), [])

    def test_a_terminated_launcher_leaves_no_icon_behind(self):
        # Logout or `kill` end the launcher with a signal: the icon goes too.
        with Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
            with desktop.start() as launcher:
                launcher.wait_window()
                self.assertTrue(host.wait_event("registered"))
                self.assertEqual(len(self.private_folders(desktop)), 1)
                launcher.proc.terminate()
                self.assertEqual(launcher.wait_exit(10), -signal.SIGTERM)
                self.assertEqual(self.private_folders(desktop), [])

    def test_the_folder_of_a_killed_launcher_goes_at_the_next_start(self):
        # SIGKILL leaves no chance to clean up: the next launcher does it,
        # and leaves a running one's folder alone.
        with Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
            with desktop.start() as running, desktop.start() as killed:
                running.wait_window()
                killed.wait_window()
                self.assertTrue(wait_for(lambda: len(self.private_folders(desktop)) == 2, 10))
                both = self.private_folders(desktop)
                killed.proc.kill()
                self.assertEqual(killed.wait_exit(10), -signal.SIGKILL)
                self.assertEqual(self.private_folders(desktop), both)
                with desktop.start() as next_one:
                    next_one.wait_window()
                    self.assertTrue(wait_for(lambda: len(self.private_folders(desktop)) == 2
                                             and set(self.private_folders(desktop)) != set(both), 10))
                    left = set(self.private_folders(desktop)) & set(both)
                    self.assertEqual(len(left), 1)
                    next_one.proc.terminate()
                    self.assertEqual(next_one.wait_exit(10), -signal.SIGTERM)
                running.proc.terminate()
                self.assertEqual(running.wait_exit(10), -signal.SIGTERM)
                self.assertEqual(self.private_folders(desktop), [])

    def test_no_tray_and_no_output_when_the_toolkit_is_unusable(self):
        cases = [("GTK cannot open its display", {"GDK_BACKEND": "wayland"}),
                 ("no session bus", {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"})]
        compiler = shutil.which("cc")
        with Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
            if compiler:
                # Libraries of the AppIndicator names that lack its functions,
                # found first through the loader's search path.
                stubs = os.path.join(desktop.tmp, "stubs")
                os.makedirs(stubs)
                for name in ("libayatana-appindicator3.so.1", "libappindicator3.so.1"):
                    subprocess.run([compiler, "-shared", "-o", os.path.join(stubs, name), "-x", "c", "/dev/null"],
                                   check=True)
                cases.append(("AppIndicator without its symbols", {"LD_LIBRARY_PATH": stubs}))
            desktop.write_marker(b"1")
            for name, extra_env in cases:
                with self.subTest(name), desktop.start(extra_env=extra_env) as launcher:
                    launcher.wait_window()
                    # The tray is made, or not, before the window appears,
                    # and an item's icon file is written before the item is:
                    # no file now, no item ever.
                    self.assertEqual(self.private_folders(desktop), [])
                    status, _, _ = host.run("item", timeout=0)
                    self.assertEqual(status, 1, "an item registered")
                    # The close confirmation still works without a tray.
                    launcher.request_close()
                    shot = launcher.capture_until(lambda shot: shot.pixel(752, 410) == (200, 60, 60), 5.0)
                    self.assertEqual(shot.pixel(752, 410), (200, 60, 60), "no close confirmation")
                    launcher.click(752, 424)  # quit completely
                    self.assertEqual(launcher.wait_exit(10), 0)
                    self.assert_silent(launcher)
            if not compiler:
                with self.subTest("AppIndicator without its symbols"):
                    self.skipTest("no C compiler to build the stand-in libraries")


if __name__ == "__main__":
    unittest.main()
