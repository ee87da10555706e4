"""Start-up under a process limit (RLIMIT_NPROC) with a working session bus
and a notification host: an unprivileged user whose threads may number N,
for every N from 2 to 40, on X11 and on Wayland. Whatever room is left, the
window comes up and the launcher ends when asked, never in GLib's abort
("creating thread '…'", SIGTRAP) when GLib, GTK or Pango start a thread
later on."""
import contextlib
import os
import stat
import subprocess
import unittest

from harness import PYTHON, Desktop, TrayHost, announces_frames, default_binary, wait_for
from screen_reader import set_status
from test_gate_and_close import DECLINE_AT
from wayland_desktop import WaylandDesktop

LIMITS = range(2, 41)
# A user of its own, so that the launcher's threads are the only ones the
# limit counts (the bus looks up a user's groups, so it must exist).
USER_NAME = "orvane-limit"
# A bus that lets the launcher's user and the test's own helpers meet.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def limited_user():
    """The user's id, made first when missing."""
    if subprocess.run(["id", "-u", USER_NAME], capture_output=True).returncode != 0:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", USER_NAME],
                       check=True)
    return int(subprocess.check_output(["id", "-u", USER_NAME], text=True))


def can_limit():
    return os.geteuid() == 0 and all(
        subprocess.run(["which", tool], capture_output=True).returncode == 0 for tool in ("prlimit", "setpriv"))


def shared_bus(desktop):
    """Starts the bus both users reach and makes it the desktop's."""
    path = os.path.join(desktop.tmp, "shared-bus")
    config = os.path.join(desktop.tmp, "shared-bus.conf")
    with open(config, "w") as f:
        f.write(BUS_CONFIG % path)
    out = subprocess.check_output(["dbus-daemon", "--config-file=" + config, "--fork", "--print-address=1",
                                   "--print-pid=1"], env=desktop.env, text=True)
    address, pid = out.split()[:2]
    desktop._dbus_pid = int(pid)  # ended with the desktop
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = address


FILLER = """import sys, threading
held = threading.Event()
count = 0
while True:
    try:
        threading.Thread(target=held.wait, daemon=True).start()
    except RuntimeError:
        break
    count += 1
print(count, flush=True)
sys.stdin.read()
"""


@contextlib.contextmanager
def room_taken(desktop, user, limit):
    """Another process of the user takes every thread the limit has left,
    until the block ends (as a desktop's other programs do, any time)."""
    filler = subprocess.Popen(["prlimit", "--nproc=%d" % limit, "--", "setpriv", "--reuid=%d" % user,
                               "--regid=%d" % user, "--clear-groups", "--", PYTHON, "-c", FILLER],
                              env=desktop.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        filler.stdout.readline()
        yield
    finally:
        filler.stdin.close()
        filler.wait(10)
        filler.stdout.close()


def hand_over(desktop, user):
    """The private folders (and the Wayland socket) to the limited user."""
    # GLib's settings store, before a helper of ours makes it as root.
    os.makedirs(os.path.join(desktop.env["XDG_RUNTIME_DIR"], "dconf"), exist_ok=True)
    for root, dirs, files in os.walk(desktop.tmp):
        for name in [root] + [os.path.join(root, d) for d in dirs] + [os.path.join(root, f) for f in files]:
            os.lchown(name, user, user)
            if stat.S_ISSOCK(os.lstat(name).st_mode):
                os.chmod(name, 0o777)


def limited(desktop, binary, limit, user):
    """A program that runs `binary` as the user, with at most `limit` threads."""
    path = os.path.join(desktop.tmp, "limited-%d" % limit)
    with open(path, "w") as f:
        f.write("#!/bin/sh\nexec prlimit --nproc=%d -- setpriv --reuid=%d --regid=%d --clear-groups -- %s\n"
                % (limit, user, user, binary))
    os.chmod(path, 0o755)
    return path


@unittest.skipUnless(can_limit(), "needs root (to run the launcher as another user), prlimit and setpriv")
class ProcessLimitTest(unittest.TestCase):
    maxDiff = None

    def run_range(self, desktop, binary):
        user = limited_user()
        shared_bus(desktop)
        hand_over(desktop, user)
        failures = []
        with TrayHost(desktop) as host:
            for limit in LIMITS:
                launcher = desktop.start(binary=limited(desktop, binary, limit, user))
                launcher.reports_frames = announces_frames(binary)
                with launcher:
                    registered = host.events().count("registered")
                    try:
                        launcher.wait_window(timeout=30)
                        tray = wait_for(lambda: host.events().count("registered") > registered, 5)
                        # Then the room runs out, and the toolkit is put to
                        # work: the host reads the menu, the screen reader
                        # comes and goes.
                        with room_taken(desktop, user, limit):
                            if tray:
                                host.run("layout")
                            set_status(desktop, "IsEnabled", True)
                            launcher.hover(300, 300)
                            set_status(desktop, "IsEnabled", False)
                            # Declined: the launcher ends (on Wayland with
                            # little room there is no title bar to close).
                            launcher.click(*DECLINE_AT)
                    except (RuntimeError, AssertionError) as error:
                        failures.append((limit, "stuck: %s" % error))
                        continue
                    status = launcher.wait_exit(15)
                    if status != 0 or "GLib" in launcher.stderr():
                        failures.append((limit, "exit %s: %s" % (status, launcher.stderr()[-400:])))
        self.assertEqual(failures, [])

    def test_x11(self):
        with Desktop() as desktop:
            self.run_range(desktop, default_binary())

    def test_wayland(self):
        with WaylandDesktop() as desktop:
            self.run_range(desktop, os.environ.get("ORVANE_LAUNCHER") or default_binary())


if __name__ == "__main__":
    unittest.main()
