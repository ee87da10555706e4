"""End-to-end harness: the real launcher under Xvfb with Mesa's software
OpenGL, a small EWMH window manager (openbox), and a private HOME and
configuration folder. Used by the e2e tests and by developers to look at the
screens:

    /usr/bin/python3 tests/e2e/harness.py --binary build/orvane-studio-launcher \
        --accepted --screenshot /tmp/main.png
"""
import argparse
import contextlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

TITLE = "Orvane Studio Launcher"
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TRAY_HOST = os.path.join(HERE, "tray_host.py")
PYTHON = "/usr/bin/python3"  # Debian's, with python3-dbus and python3-gi


def default_binary():
    return os.environ.get("ORVANE_LAUNCHER", os.path.join(ROOT, "build", "orvane-studio-launcher"))


def wait_for(predicate, timeout=10.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


def end_helper(proc, timeout=5.0):
    """Ends a helper process that runs until its standard input closes:
    closes that pipe and waits, killing it if it does not end in time."""
    proc.stdin.close()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Desktop:
    """An X server, a window manager, a private home and (optionally) a
    private D-Bus session bus. Use as a context manager."""

    def __init__(self, dbus=False, window_manager=True, width=1920, height=1080):
        self.dbus = dbus
        self.window_manager = window_manager
        self.size = (width, height)
        self.procs = []
        self.tmp = None
        self.env = None

    def __enter__(self):
        self.tmp = tempfile.mkdtemp(prefix="orvane-e2e-")
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(os.path.join(home, ".config"))
        os.makedirs(runtime, mode=0o700)
        # Xvfb picks a free display number itself and tells it through a
        # pipe, so tests running side by side never share a display.
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp",
             "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        self.procs.append(xvfb)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display_number = int(number)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_RUNTIME_DIR": runtime,
            "DISPLAY": ":%d" % self.display_number,
            "LIBGL_ALWAYS_SOFTWARE": "1",
            "NO_AT_BRIDGE": "1",
            "LANG": "C.UTF-8",
            "TMPDIR": os.path.join(self.tmp, "tmp"),
        }
        os.makedirs(env["TMPDIR"])
        self.env = env
        if self.dbus:
            out = subprocess.check_output(
                ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"], env=env, text=True)
            address, pid = out.split()[:2]
            env["DBUS_SESSION_BUS_ADDRESS"] = address
            self._dbus_pid = int(pid)
        else:
            # No bus at all: the launcher must not find the developer's own.
            env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.tmp, "no-bus")
            self._dbus_pid = None
        if self.window_manager:
            wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.procs.append(wm)
            wait_for(lambda: self._wm_ready(), 10)
        return self

    def _wm_ready(self):
        r = subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True, text=True)
        return r.returncode == 0

    def __exit__(self, *exc):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if self._dbus_pid:
            try:
                os.kill(self._dbus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.tmp, ignore_errors=True)

    # -- settings -----------------------------------------------------------------
    @property
    def marker_path(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "orvane-studio-launcher", "eula_accepted")

    def write_marker(self, content=b"1"):
        os.makedirs(os.path.dirname(self.marker_path), exist_ok=True)
        with open(self.marker_path, "wb") as f:
            f.write(content)

    def read_marker(self):
        try:
            with open(self.marker_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def x(self, *args, check=True):
        """Runs an X tool (xdotool, wmctrl, xwininfo...) on this display."""
        r = subprocess.run(list(args), env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError("%s failed: %s" % (args[0], r.stderr.strip()))
        return r.stdout

    def start(self, binary=None, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        return Launcher(self, binary or default_binary(), env)


class Launcher:
    """The running program and its window."""

    def __init__(self, desktop, binary, env):
        self.desktop = desktop
        self.out_path = os.path.join(desktop.tmp, "launcher-%d.out" % time.monotonic_ns())
        self.err_path = self.out_path + ".err"
        self._out = open(self.out_path, "wb")
        self._err = open(self.err_path, "wb")
        self.proc = subprocess.Popen([binary], env=env, stdout=self._out, stderr=self._err)
        self.window = None

    # -- process --------------------------------------------------------------------
    def wait_window(self, timeout=20.0):
        def find():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                               env=self.desktop.env, capture_output=True, text=True)
            ids = r.stdout.split()
            return ids[0] if ids else None
        self.window = wait_for(find, timeout, 0.1)
        if not self.window:
            raise RuntimeError("the launcher window did not appear; stderr: %s" % self.stderr())
        # Let the first frames land.
        time.sleep(0.6)
        return self.window

    def wait_exit(self, timeout=10.0):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._out.close()
        self._err.close()

    def stdout(self):
        self._out.flush()
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr(self):
        self._err.flush()
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    # -- window ---------------------------------------------------------------------
    def geometry(self):
        """(x, y, width, height) of the client area."""
        info = self.desktop.x("xwininfo", "-id", self.window)
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def title(self):
        return self.desktop.x("xdotool", "getwindowname", self.window).strip()

    def is_viewable(self):
        info = self.desktop.x("xwininfo", "-id", self.window, check=False)
        return "IsViewable" in info

    def is_focused(self):
        active = self.desktop.x("xdotool", "getactivewindow", check=False).strip()
        return active == self.window

    def hover(self, x, y):
        """Puts the pointer on (x, y), with no click, and lets the launcher
        draw what that changes (hover colours, or none when parked)."""
        self.desktop.x("xdotool", "mousemove", "--window", self.window, str(x), str(y))
        time.sleep(0.2)

    def click(self, x, y):
        self.desktop.x("xdotool", "mousemove", "--window", self.window, str(x), str(y))
        time.sleep(0.1)
        self.desktop.x("xdotool", "click", "1")
        time.sleep(0.3)

    def scroll_down(self, x, y, clicks=10):
        self.desktop.x("xdotool", "mousemove", "--window", self.window, str(x), str(y))
        time.sleep(0.1)
        self.desktop.x("xdotool", "click", "--repeat", str(clicks), "--delay", "30", "5")
        time.sleep(0.3)

    def request_close(self):
        """A polite close (WM_DELETE_WINDOW) through the window manager."""
        self.desktop.x("wmctrl", "-i", "-c", self.window)
        time.sleep(0.4)

    def resize(self, width, height):
        self.desktop.x("xdotool", "windowsize", self.window, str(width), str(height))
        time.sleep(0.5)

    def screenshot(self, path):
        self.desktop.x("import", "-window", self.window, path)
        return path

    def pixel(self, x, y, shot=None):
        """(r, g, b) of a client-area pixel, from a fresh screenshot unless
        given (a path or a Screenshot)."""
        if not isinstance(shot, Screenshot):
            shot = Screenshot(shot or self.screenshot(os.path.join(self.desktop.tmp, "pixel.png")))
        return shot.pixel(x, y)

    def capture(self, name="shot.png"):
        """A screenshot saved as `name` in the desktop's temporary folder,
        read into memory for pixel checks."""
        path = name if os.path.isabs(name) else os.path.join(self.desktop.tmp, name)
        return Screenshot(self.screenshot(path))

    def capture_until(self, predicate, timeout=5.0, name="shot.png"):
        """Screenshots until predicate(shot) holds (a busy machine may draw
        late); returns the last one either way, for the test's asserts."""
        deadline = time.monotonic() + timeout
        while True:
            shot = self.capture(name)
            if predicate(shot) or time.monotonic() >= deadline:
                return shot
            time.sleep(0.1)

    def running(self):
        return self.proc.poll() is None


class Screenshot:
    """A screenshot's pixels in memory: many reads without one ImageMagick
    run each."""

    def __init__(self, path):
        self.path = path
        data = subprocess.check_output(["convert", path, "-depth", "8", "ppm:-"])
        fields, i = [], 0
        while len(fields) < 4:
            while data[i:i + 1].isspace():
                i += 1
            if data[i:i + 1] == b"#":
                i = data.index(b"\n", i)
                continue
            j = i
            while not data[j:j + 1].isspace():
                j += 1
            fields.append(data[i:j])
            i = j
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise RuntimeError("unexpected image format from convert: %r" % fields)
        self.width, self.height = int(fields[1]), int(fields[2])
        self._rgb = data[i + 1:i + 1 + self.width * self.height * 3]

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("(%d, %d) is outside the %dx%d screenshot" % (x, y, self.width, self.height))
        o = (y * self.width + x) * 3
        return tuple(self._rgb[o:o + 3])

    def region(self, x0, y0, x1, y1):
        """The pixels of [x0, x1) x [y0, y1), row by row."""
        return [self.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)]


@contextlib.contextmanager
def accepted_launcher(**desktop_options):
    """A desktop whose user accepted the licence on an earlier run, and the
    launcher started on it with its window up: (desktop, launcher)."""
    with Desktop(**desktop_options) as desktop:
        desktop.write_marker()
        with desktop.start() as launcher:
            launcher.wait_window()
            yield desktop, launcher


class TrayHost:
    """tray_host.py serving the watcher on the desktop's bus. Its standard
    input is a pipe we hold, so it also ends if the test dies. The lines it
    prints ("registered SERVICE PATH"...) are collected, split, in `lines`."""

    def __init__(self, desktop):
        self.desktop = desktop
        err_path = os.path.join(desktop.tmp, "tray_host.err")
        with open(err_path, "wb") as err:
            self.proc = subprocess.Popen([PYTHON, TRAY_HOST, "serve"], env=desktop.env, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=err, text=True)
        self.lines = []
        line = self.proc.stdout.readline().strip()
        if line != "ready":
            self.close()
            with open(err_path) as err:
                raise RuntimeError("tray host did not start: %r %s" % (line, err.read()))
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.split())

    def events(self):
        return [line[0] for line in self.lines]

    def wait_event(self, word, timeout=5.0):
        return wait_for(lambda: word in self.events(), timeout)

    def run(self, *args, timeout=5.0):
        """A client command; (exit status, stdout, stderr)."""
        r = subprocess.run([PYTHON, TRAY_HOST, "--timeout", str(timeout)] + list(args), env=self.desktop.env,
                           capture_output=True, text=True, timeout=timeout + 20)
        return r.returncode, r.stdout, r.stderr

    def json(self, command):
        status, out, err = self.run(command)
        if status != 0:
            raise AssertionError("tray_host.py %s failed: %s" % (command, err))
        return json.loads(out)

    def click(self, label):
        status, _, err = self.run("click", label)
        if status != 0:
            raise AssertionError("click %r failed: %s" % (label, err))

    def close(self):
        if self.proc.stdin.closed:
            return
        end_helper(self.proc)
        if getattr(self, "reader", None):
            self.reader.join(5)
        self.proc.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def keep_screenshot(path, name):
    """Copies a screenshot to $ORVANE_E2E_SHOTS (when set) as `name`, so that
    a person can look at what a test saw."""
    folder = os.environ.get("ORVANE_E2E_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(path, os.path.join(folder, name))


def accept_gate(launcher):
    """Scrolls the agreement to its end with the wheel and clicks accept
    (positions for a 1280 x 720 window)."""
    launcher.scroll_down(640, 400, clicks=60)
    launcher.click(812, 604)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=default_binary())
    parser.add_argument("--accepted", action="store_true", help="start with the licence already accepted")
    parser.add_argument("--english", action="store_true", help="switch to English before the screenshot")
    parser.add_argument("--screenshot", required=True)
    args = parser.parse_args()
    with Desktop() as desktop:
        if args.accepted:
            desktop.write_marker()
        with desktop.start(args.binary) as launcher:
            launcher.wait_window()
            if args.english:
                x = 1280 - 20 - 18 if not args.accepted else 1280 - 12 - 18
                y = 12 if not args.accepted else 32
                launcher.click(x, y)
                launcher.click(x + 10, y + 55)
            launcher.hover(5, 700)
            launcher.screenshot(args.screenshot)
            print(args.screenshot)


if __name__ == "__main__":
    main()
