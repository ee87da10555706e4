"""The launcher on an odd or bare desktop: something that is not a file
where the licence marker lives, no session bus at all, and an XEmbed-only
tray (Debian's trayer) with or without a bus."""
import contextlib
import os
import shutil
import signal
import socket
import subprocess
import unittest

from harness import ICON_WINDOW_TITLE, TITLE, Desktop, Launcher, TrayHost, default_binary, keyboard_grabbed, selection_owned, wait_for
from test_gate_and_close import BACKGROUND, BOX, main_view_drawn
from test_tray import hide_through_close_dialog

# The window comes up within seconds whatever the session bus does (a loaded
# machine included); without a limit on the wait for the bus it took minutes.
SILENT_BUS_WINDOW_SECONDS = 15


def processes_with_home(home):
    """Process ids whose environment names `home` as HOME."""
    wanted = b"HOME=" + home.encode()
    found = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if wanted in f.read().split(b"\0"):
                    found.add(int(entry))
        except OSError:
            pass
    return found


def command_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "(gone)"


def start_without_bus(desktop, address=None):
    """The launcher with no bus address at all (or one where no bus
    answers), and GTK's accessibility bridge left as a user's desktop has it."""
    env = dict(desktop.env)
    del env["DBUS_SESSION_BUS_ADDRESS"]
    del env["NO_AT_BRIDGE"]
    if address:
        env["DBUS_SESSION_BUS_ADDRESS"] = address
    return Launcher(desktop, default_binary(), env)


@contextlib.contextmanager
def silent_bus(desktop, case):
    """The address of a bus that takes connections and never answers: a
    bare listening socket ("silent socket"), or a bus daemon of its own
    stopped with SIGSTOP ("stopped daemon")."""
    if case == "silent socket":
        path = os.path.join(desktop.tmp, "silent-bus")
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as listener:
            listener.bind(path)
            listener.listen(64)
            yield "unix:path=" + path
        return
    out = subprocess.check_output(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                                  env=desktop.env, text=True)
    address, pid = out.split()[:2]
    os.kill(int(pid), signal.SIGSTOP)
    try:
        yield address
    finally:
        os.kill(int(pid), signal.SIGKILL)
        os.kill(int(pid), signal.SIGCONT)


def launcher_windows(desktop, launcher):
    """(main window, tray icon window) of the launcher, each None until it
    is mapped."""
    found = []
    for title in (TITLE, ICON_WINDOW_TITLE):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title], env=desktop.env,
                           capture_output=True, text=True)
        found += r.stdout.split()
    main = icon = None
    for window in found:
        launcher.window = window
        try:
            width = launcher.geometry()[2]
        except (RuntimeError, KeyError):
            continue
        if width >= 1280:
            main = window
        elif width <= 128:
            icon = window
    launcher.window = main
    return main, icon


class Trayer:
    """trayer, the XEmbed system tray, docked at the bottom of the screen."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.proc = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                                      "--height", "32", "--SetDockType", "true", "--transparent", "false"],
                                     env=desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Ready once it holds the system tray selection, which is what the
        # launcher looks for (its window may stay unmapped while empty).
        found = wait_for(lambda: selection_owned(desktop.env["DISPLAY"], "_NET_SYSTEM_TRAY_S0"), 20)
        if not found:
            self.close()
            raise RuntimeError("trayer did not start")

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(5)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class HostileHostTest(unittest.TestCase):
    def test_a_folder_at_the_marker_path_means_not_accepted(self):
        with Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
            os.makedirs(desktop.marker_path)
            with desktop.start() as launcher:
                launcher.wait_window()
                self.assertTrue(host.wait_event("registered"), "no tray: " + launcher.stderr())
                gate = launcher.capture_until(lambda shot: shot.pixel(290, 80) == BOX)
                self.assertEqual(gate.pixel(5, 5), BACKGROUND)
                self.assertEqual(gate.pixel(290, 80), BOX)
                self.assertEqual(len(desktop.tray_folders()), 1)
                launcher.request_close()
                self.assertEqual(launcher.wait_exit(10), 0, launcher.stderr())
                self.assertEqual(desktop.tray_folders(), [])
                self.assertTrue(os.path.isdir(desktop.marker_path))

    def test_without_a_bus_address_nothing_outlives_the_launcher(self):
        # No address at all, and the address that asks for a bus to be
        # started on demand: either way there is no bus to use.
        for address in (None, "autolaunch:"):
            with self.subTest(address=address), Desktop() as desktop:
                home = desktop.env["HOME"]
                before = processes_with_home(home)
                with start_without_bus(desktop, address) as launcher:
                    launcher.wait_window()
                    launcher.request_close()
                    self.assertEqual(launcher.wait_exit(10), 0, launcher.stderr())
                # Anything autolaunched would have been started by now and stays.
                left = processes_with_home(home) - before
                self.assertEqual([command_of(pid) for pid in left], [])
                self.assertFalse(os.path.exists(os.path.join(home, ".dbus")))
                self.assertEqual(desktop.tray_folders(), [])

    def test_a_bus_that_never_answers_does_not_hold_the_window_back(self):
        # A socket that takes connections and says nothing, and a bus daemon
        # stopped with SIGSTOP (its socket still takes connections): as the
        # session bus, and as the system bus beside a session bus that works.
        for bus in ("session", "system"):
            for case in ("silent socket", "stopped daemon"):
                with self.subTest(bus=bus, case=case), Desktop(dbus=bus == "system") as desktop, \
                        silent_bus(desktop, case) as address:
                    if bus == "session":
                        launcher = start_without_bus(desktop, address)
                    else:
                        launcher = desktop.start(extra_env={"DBUS_SYSTEM_BUS_ADDRESS": address})
                    with launcher:
                        launcher.wait_window(timeout=SILENT_BUS_WINDOW_SECONDS)
                        launcher.request_close()
                        self.assertEqual(launcher.wait_exit(10), 0, launcher.stderr())
                        self.assertEqual(launcher.stderr(), "")

    def test_without_a_bus_an_xembed_tray_still_gets_the_icon_and_its_menu(self):
        for address in (None, "unix:path=/nonexistent/bus"):
            with self.subTest(address=address), Desktop() as desktop, Trayer(desktop):
                desktop.write_marker()
                home = desktop.env["HOME"]
                before = processes_with_home(home)
                with start_without_bus(desktop, address) as launcher:
                    found = wait_for(lambda: all(launcher_windows(desktop, launcher))
                                     and launcher_windows(desktop, launcher), 20)
                    self.assertTrue(found, "no window or no icon: " + launcher.stderr())
                    self.check_menu(desktop, launcher, found[1])
                self.assertEqual([command_of(pid) for pid in processes_with_home(home) - before], [])
                self.assertFalse(os.path.exists(os.path.join(home, ".dbus")))

    def test_trayer_on_a_bus_without_a_watcher_shows_the_fallback_icon(self):
        # The real XEmbed host from Debian beside the project's own
        # StatusNotifier test host: AppIndicator finds no watcher and falls
        # back to the XEmbed icon.
        with Desktop(dbus=True) as desktop, Trayer(desktop):
            desktop.write_marker()
            with desktop.start() as launcher:
                found = wait_for(lambda: all(launcher_windows(desktop, launcher))
                                 and launcher_windows(desktop, launcher), 20)
                self.assertTrue(found, "no window or no icon: " + launcher.stderr())
                self.check_menu(desktop, launcher, found[1])

    def open_menu_and_choose(self, desktop, icon, downs):
        """Clicks the icon and picks the menu's entry `downs` steps down with
        the keyboard (separators are skipped)."""
        desktop.x("xdotool", "mousemove", "--window", icon, "8", "8", "click", "1")
        display = desktop.env["DISPLAY"]
        self.assertTrue(wait_for(lambda: keyboard_grabbed(display), 10), "the menu did not take the keyboard")
        desktop.x("xdotool", "key", "--delay", "80", *(["Down"] * downs), "Return")

    def check_menu(self, desktop, launcher, icon):
        """The entries in order: the first brings the window back, the
        second (the game) too, the third quits."""
        self.assertTrue(main_view_drawn(launcher.capture_until(main_view_drawn)))
        for downs in (1, 2):
            with self.subTest(entry=downs):
                hide_through_close_dialog(self, launcher)
                self.open_menu_and_choose(desktop, icon, downs)
                self.assertTrue(wait_for(launcher.is_viewable, 5), "the window did not come back")
        self.open_menu_and_choose(desktop, icon, 3)
        self.assertEqual(launcher.wait_exit(10), 0, launcher.stderr())
        self.assertEqual(launcher.stderr(), "")


if __name__ == "__main__":
    unittest.main()
