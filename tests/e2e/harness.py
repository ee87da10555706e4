"""End-to-end harness: the real launcher under Xvfb with Mesa's software
OpenGL, a small EWMH window manager (openbox), and a private HOME and
configuration folder. Used by the e2e tests and by developers to look at the
screens:

    /usr/bin/python3 tests/e2e/harness.py --binary build/orvane-studio-launcher \
        --accepted --screenshot /tmp/main.png

Nothing here sleeps for a fixed time. The e2e build of the launcher prints
"frame N" after every run of its frame routine, then "presented N" once
frame N is on screen or "kept N" when it left the screen as it was; after
each input the harness waits for the frames that take it
and draw what it changed. With a build that does not announce its frames
(the product), it waits for the picture to stop changing instead.
"""
import argparse
import contextlib
import ctypes
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

TITLE = "Orvane Studio Launcher"
# The XEmbed icon's own window is titled apart from the launcher's, so that
# tools that look windows up by title find the launcher's.
ICON_WINDOW_TITLE = "Orvane Studio: notification area icon"
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TRAY_HOST = os.path.join(HERE, "tray_host.py")
PYTHON = "/usr/bin/python3"  # Debian's, with python3-dbus and python3-gi


# Waiting for frames: generous for a loaded machine, yet bounded.
FRAME_TIMEOUT = 20.0
# After each frame the e2e build says whether it presented it or kept the
# picture on the screen (nothing new to draw, or nothing drawn).
REPORT_LINE = re.compile(r"^(frame|presented|kept) (\d+)$")
# What the e2e build says of its own description and its test controller.
DESCRIPTION_LINE = re.compile(r"^(focus|status|controller) ")


def default_binary():
    """The e2e build when there is one (it announces its frames), else the
    product."""
    for variable in ("ORVANE_LAUNCHER_E2E", "ORVANE_LAUNCHER"):
        if os.environ.get(variable):
            return os.environ[variable]
    e2e_build = os.path.join(ROOT, "build", "tests", "e2e", "orvane-studio-launcher-e2e")
    return e2e_build if os.path.exists(e2e_build) else os.path.join(ROOT, "build", "orvane-studio-launcher")


_REPORTING = {}


def announces_frames(binary):
    """Whether this build prints its frames (only the e2e build has the word)."""
    path = os.path.realpath(binary)
    if path not in _REPORTING:
        try:
            with open(path, "rb") as f:
                _REPORTING[path] = b"presented" in f.read()
        except OSError:
            _REPORTING[path] = False
    return _REPORTING[path]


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

    def __init__(self, dbus=False, window_manager=True, width=1920, height=1080, placement=None, monitors=None):
        self.dbus = dbus
        self.monitors = monitors  # RandR monitors as (x, y, width, height); the whole screen one when None
        self.window_manager = window_manager  # True (openbox), "xfwm4" or False
        self.placement = placement  # openbox's placement policy ("Smart", "UnderMouse"); its default when None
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
        if self.monitors:
            for i, (x, y, width, height) in enumerate(self.monitors):
                # Sizes in millimetres at 96 dpi. The first takes Xvfb's one
                # output, which would otherwise keep a monitor of its own
                # over the whole screen; the others have none.
                geometry = "%d/%dx%d/%d+%d+%d" % (width, width * 254 // 960, height, height * 254 // 960, x, y)
                self.x("xrandr", "--setmonitor", "monitor-%d" % i, geometry, "none" if i else "screen")
        if self.window_manager:
            if self.placement:
                with open("/etc/xdg/openbox/rc.xml") as f:
                    config = re.sub(r"<policy>\w+</policy>", "<policy>%s</policy>" % self.placement, f.read())
                os.makedirs(os.path.join(home, ".config", "openbox"))
                with open(os.path.join(home, ".config", "openbox", "rc.xml"), "w") as f:
                    f.write(config)
            # xfwm4 as Xfce starts it, without its compositor (Xvfb has no
            # Composite-backed vblank) and without a session manager.
            command = (["xfwm4", "--compositor=off", "--sm-client-disable"] if self.window_manager == "xfwm4"
                       else ["openbox", "--sm-disable"])
            wm = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.procs.append(wm)
            wait_for(lambda: self._wm_ready(), 10)
        return self

    def wm_round_trip(self, window):
        """Returns once the window manager has handled every request made
        before: it sets and clears a state of `window` on request, and those
        requests are handled in order."""
        for action, wanted in (("add", True), ("remove", False)):
            self.x("wmctrl", "-i", "-r", window, "-b", action + ",above")
            done = wait_for(lambda: ("_NET_WM_STATE_ABOVE" in self.x("xprop", "-id", window, "_NET_WM_STATE"))
                            == wanted, 10, 0.01)
            if not done:
                raise AssertionError("the window manager did not answer")

    def kill_display(self):
        """Ends the X server under everyone's feet."""
        xvfb = self.procs[0]
        xvfb.kill()
        xvfb.wait()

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

    def tray_folders(self):
        """The private folders a tray icon's files went to, under this
        desktop's XDG_RUNTIME_DIR or TMPDIR."""
        return [path for base in (self.env["XDG_RUNTIME_DIR"], self.env["TMPDIR"])
                for path in glob.glob(os.path.join(base, "orvane-tray-*"))]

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
        """Starts the launcher; `extra_env` adds variables, or removes those
        given as None."""
        env = dict(self.env)
        env.update(extra_env or {})
        env = {k: v for k, v in env.items() if v is not None}
        return Launcher(self, binary or default_binary(), env)


class Launcher:
    """The running program and its window."""

    def __init__(self, desktop, binary, env):
        self.desktop = desktop
        self.out_path = os.path.join(desktop.tmp, "launcher-%d.out" % time.monotonic_ns())
        self.err_path = self.out_path + ".err"
        self._out = open(self.out_path, "wb")
        self._err = open(self.err_path, "wb")
        self.reports_frames = announces_frames(binary)
        self._read_at = 0
        self._pending = b""
        self._frame = 0
        self._presented = 0
        self._settled = 0  # the last frame presented or kept
        # Every process the launcher starts inherits this, even once orphaned.
        self.tag = "ORVANE_E2E_RUN=" + self.out_path
        env = dict(env, ORVANE_E2E_RUN=self.out_path)
        self.proc = subprocess.Popen([binary], env=env, stdout=self._out, stderr=self._err)
        self.window = None

    # -- frames ---------------------------------------------------------------------
    def _scan(self):
        with open(self.out_path, "rb") as f:
            f.seek(self._read_at)
            data = f.read()
        self._read_at += len(data)
        lines = (self._pending + data).split(b"\n")
        self._pending = lines.pop()
        for line in lines:
            match = REPORT_LINE.match(line.decode("utf-8", "replace"))
            if match and match.group(1) == "frame":
                self._frame = int(match.group(2))
            elif match:
                if match.group(1) == "presented":
                    self._presented = int(match.group(2))
                self._settled = max(self._settled, int(match.group(2)))

    def frame(self):
        """The number of the last frame the launcher ran (0: none yet)."""
        self._scan()
        return self._frame

    def presented(self):
        """The number of the last frame the launcher put on screen."""
        self._scan()
        return self._presented

    def settled(self):
        """The number of the last frame the launcher presented or kept (the
        screen left as it was)."""
        self._scan()
        return self._settled

    def wait_frame(self, number, timeout=FRAME_TIMEOUT):
        """Waits until frame `number` has run, or the launcher has ended."""
        if not wait_for(lambda: self.frame() >= number or not self.running(), timeout, 0.005):
            raise AssertionError("frame %d did not run within %.0f s (last: %d); stderr: %s"
                                 % (number, timeout, self._frame, self.stderr()))

    def next_frames(self, count=1):
        """Waits for `count` frames that start after this call: with the
        licence accepted the frame routine runs at least every 250 ms, so
        this proves that what happened before was seen by a frame."""
        self.wait_frame(self.frame() + count + 1)

    def ticking(self):
        """Whether the frame routine runs on its own (every 250 ms at most):
        once the licence is accepted, that is once the marker says so. During
        the gate frames run only for input."""
        try:
            return self.desktop.read_marker() == b"1"
        except OSError:
            return False

    def _taken(self, before, after, drawn_later=False):
        """Waits for the frames that take an event the X server has queued
        for the window, `before` and `after` being the last frame numbers seen
        before it was sent and once the server had it. A frame that starts
        after that takes it, and input earns two more frames at once; a
        hover is drawn by the frame that takes it, what a click or the wheel
        changes one frame later.
        - Licence accepted: frames keep coming, so the fourth one after
          `after` is waited for: the one that took the event was at most the
          second, and the one that drew its outcome was presented before it.
        - Gate, idle between inputs: the frame that takes the event is the
          first after `before`, and two more follow. What a click changed is
          drawn by the second; `drawn_later` also waits until the third is
          presented or kept, should it have something new (a busy machine)."""
        if not self.reports_frames:
            self._still()
            return
        if self.ticking():
            self.wait_frame(after + 4)
            return
        self.wait_frame(before + 3)
        if drawn_later:
            if not wait_for(lambda: self.settled() >= before + 3 or not self.running(), FRAME_TIMEOUT, 0.005):
                raise AssertionError("frame %d was neither presented nor kept within %.0f s; stderr: %s"
                                     % (before + 3, FRAME_TIMEOUT, self.stderr()))

    def _still(self, timeout=5.0):
        """For a build that does not announce its frames: waits until two
        screenshots in a row are the same."""
        path = os.path.join(self.desktop.tmp, "still.png")
        previous = None
        deadline = time.monotonic() + timeout
        while self.running() and time.monotonic() < deadline:
            if not self.is_viewable():
                return  # hidden by the input: nothing left to settle
            try:
                current = Screenshot(self.screenshot(path))._rgb
            except RuntimeError:
                if not self.is_viewable():
                    return  # hidden while the picture was taken
                raise
            if current == previous:
                return
            previous = current

    # -- process --------------------------------------------------------------------
    def wait_window(self, timeout=20.0):
        """Waits for the window to be shown and its first picture drawn."""
        def find():
            r = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid), "--name",
                                "^%s$" % TITLE],
                               env=self.desktop.env, capture_output=True, text=True)
            ids = r.stdout.split()
            return ids[0] if ids else None
        self.window = wait_for(find, timeout, 0.02)
        if not self.window:
            raise RuntimeError("the launcher window did not appear; stderr: %s" % self.stderr())
        # The window was shown before the first frame, which takes its map
        # and expose events and draws the first picture; two more follow.
        if not self.reports_frames:
            self._still()
        elif self.ticking():
            self.wait_frame(self.frame() + 4)
        else:
            self.wait_frame(3)
        return self.window

    def wait_exit(self, timeout=10.0):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def offspring(self):
        """Processes the launcher started (even those since orphaned) that
        still run: every process of ours whose environment carries its tag."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == self.proc.pid:
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if self.tag.encode() in environ:
                found.append(int(entry))
        return found

    def cpu_ticks(self):
        """User plus system time the launcher has used, in clock ticks."""
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._out.close()
        self._err.close()

    def stdout(self):
        """Standard output without the e2e build's frame announcements."""
        self._out.flush()
        with open(self.out_path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        return "".join(line for line in text.splitlines(keepends=True)
                       if not REPORT_LINE.match(line.rstrip("\n")) and not DESCRIPTION_LINE.match(line))

    def said(self, word):
        """The e2e build's lines that start with `word` ("focus", "status",
        "controller"), without the word, in order."""
        self._out.flush()
        with open(self.out_path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        return [line[len(word) + 1:] for line in text.splitlines() if line.startswith(word + " ")]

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

    def _input(self, *commands, drawn_later=False):
        """Runs xdotool commands, then a query on the same connection: once
        its answer is back, the X server has done them and queued their
        events for the window. Then waits for the frames that take them. A
        pointer that stays put sends no event: then nothing is waited for."""
        before = self.frame() if self.reports_frames else 0
        moving = commands[0] == "mousemove"
        # (getmouselocation reads the window under the pointer, which may be
        # gone by the time a click has hidden ours: only used for moves.)
        query = ["getmouselocation"] if moving else ["getdisplaygeometry"]
        lines = self.desktop.x("xdotool", *(query if moving else []), *commands, *query).splitlines()
        if not moving or lines[0] != lines[-1]:
            self._taken(before, self.frame() if self.reports_frames else 0, drawn_later)

    def hover(self, x, y):
        """Puts the pointer on (x, y), with no click, and lets the launcher
        draw what that changes (hover colours, or none when parked)."""
        self._input("mousemove", "--window", self.window, str(x), str(y))

    def click(self, x, y):
        """A left click at (x, y): the pointer moves there first, and press
        and release each reach frames of their own, as with a hand."""
        self.hover(x, y)
        self._input("mousedown", "1")
        self._input("mouseup", "1", drawn_later=True)

    def key(self, *names):
        """Keys typed through the X server (XTEST), one after the other, each
        taken by frames of its own, as a hand types them."""
        for name in names:
            self._input("key", name, drawn_later=True)

    def scroll_down(self, x, y, clicks=10):
        self.hover(x, y)
        self._input("click", "--repeat", str(clicks), "--delay", "10", "5", drawn_later=True)

    def request_close(self):
        """A polite close: WM_DELETE_WINDOW, as the window manager's close
        button sends it."""
        before = self.frame() if self.reports_frames else 0
        send_delete_window(self.desktop.env["DISPLAY"], int(self.window))
        self._taken(before, self.frame() if self.reports_frames else 0)

    def resize(self, width, height):
        """Asks the window manager for this size and waits until it has
        answered (applied it, or kept its limits)."""
        frame, size = self.frame() if self.reports_frames else 0, self.geometry()
        self.desktop.x("xdotool", "windowsize", self.window, str(width), str(height), "getdisplaygeometry")
        self.desktop.wm_round_trip(self.window)
        if self.geometry() != size:
            self._taken(frame, self.frame() if self.reports_frames else 0)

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

    def capture_until(self, predicate, timeout=15.0, name="shot.png"):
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


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_delete_window(display_name, window):
    """Sends WM_DELETE_WINDOW to `window` and returns once the X server has
    queued it (xdotool 3.2016 has no command for it; wmctrl goes through the
    window manager, which answers when it likes)."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError("cannot open display %s" % display_name)
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x.XSync(display, 0)
    finally:
        x.XCloseDisplay(display)


def selection_owned(display_name, selection):
    """Whether some client owns the X selection (such as _NET_SYSTEM_TRAY_S0,
    held by a running XEmbed tray)."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XGetSelectionOwner.restype = ctypes.c_ulong
    x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(display_name.encode())
    if not display:
        return False
    try:
        return x.XGetSelectionOwner(display, x.XInternAtom(display, selection.encode(), 0)) != 0
    finally:
        x.XCloseDisplay(display)


def keyboard_grabbed(display_name):
    """Whether some client holds the keyboard grab (as an open pop-up menu
    does): a grab of our own is refused with AlreadyGrabbed then."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                ctypes.c_ulong]
    x.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(display_name.encode())
    if not display:
        return False
    try:
        # GrabModeAsync (1) for both, CurrentTime (0); 0 is GrabSuccess.
        status = x.XGrabKeyboard(display, x.XDefaultRootWindow(display), 0, 1, 1, 0)
        if status == 0:
            x.XUngrabKeyboard(display, 0)
            x.XSync(display, 0)
        return status == 1  # AlreadyGrabbed
    finally:
        x.XCloseDisplay(display)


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


@contextlib.contextmanager
def launcher_in_the_tray(**desktop_options):
    """accepted_launcher on a desktop with a session bus and a notification
    host, once the launcher's icon is registered there: (desktop, host,
    launcher)."""
    with Desktop(dbus=True, **desktop_options) as desktop, TrayHost(desktop) as host:
        desktop.write_marker()
        with desktop.start() as launcher:
            launcher.wait_window()
            if not host.wait_event("registered"):
                raise AssertionError("no tray icon")
            yield desktop, host, launcher


class TrayHost:
    """tray_host.py serving the watcher on the desktop's bus. Its standard
    input is a pipe we hold, so it also ends if the test dies. The lines it
    prints ("registered SERVICE PATH"...) are collected, split, in `lines`."""

    def __init__(self, desktop, host=True):
        self.desktop = desktop
        err_path = os.path.join(desktop.tmp, "tray_host.err")
        serve = ["serve"] if host else ["serve", "--no-host"]
        with open(err_path, "wb") as err:
            self.proc = subprocess.Popen([PYTHON, TRAY_HOST] + serve, env=desktop.env, stdin=subprocess.PIPE,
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

    def set_host(self, present):
        """Makes the host come or go while the watcher stays; returns once
        the watcher has announced it."""
        answer = ["host", "on" if present else "off"]
        count = self.lines.count(answer)
        self.proc.stdin.write("host\n" if present else "no-host\n")
        self.proc.stdin.flush()
        if not wait_for(lambda: self.lines.count(answer) > count, 5):
            raise AssertionError("the tray host did not answer")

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
    """Scrolls the agreement to its end with the wheel and, once the accept
    button is drawn enabled (a busy machine may take the wheel late), clicks
    it (positions for a 1280 x 720 window)."""
    launcher.scroll_down(640, 400, clicks=60)
    launcher.capture_until(lambda shot: shot.pixel(900, 590) == (64, 200, 220), name="accept-enabled.png")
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
