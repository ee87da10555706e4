"""A Wayland desktop for the end-to-end tests: weston nested in the harness's
Xvfb display, and the launcher running on it natively (WAYLAND_DISPLAY and
DISPLAY are both set, so the launcher's own choice of back-end decides).

weston runs with its X11 back-end: its output is a window on the Xvfb root,
which gives the screenshots (a capture of the root, cropped to the
launcher's surface) and takes the pointer (xdotool on the root). weston's
headless back-end would be simpler but offers no seat (no wl_seat), and SDL
2.26 crashes in SDL_Init without one.

weston runs with --debug, so that its scene graph (where each surface is,
its title and app id) can be read with weston-debug, and its screenshooter
works. Coordinates given to a WaylandLauncher are logical pixels of the
window, as on X11 at scale 1; the screenshots are device pixels.
"""
import os
import re
import subprocess

from harness import Desktop, Launcher, Screenshot, TITLE, default_binary, wait_for

SOCKET = "wayland-e2e"
# What libdecor's cairo plugin draws above the surface: the title bar, its
# buttons at the right end, 24 logical pixels high.
TITLE_BAR_HEIGHT = 24
CLOSE_BUTTON_FROM_RIGHT = 16

_VIEW = re.compile(r"View \d+ \(role xdg_toplevel, PID (\d+), surface ID \d+, top-level window '(.*)' of (\S*), ")
_POSITION = re.compile(r"position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")


class WaylandDesktop(Desktop):
    """weston on Xvfb, with a private home (and bus, with dbus=True). The
    output is `output` logical pixels at `scale`; the Xvfb screen fits it."""

    def __init__(self, scale=1, output=(1600, 1000), dbus=False):
        super().__init__(dbus=dbus, window_manager=False, width=output[0] * scale, height=output[1] * scale)
        self.scale = scale
        self.output = output
        self.weston = None

    def __enter__(self):
        super().__enter__()
        try:
            self._start_weston()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start_weston(self):
        config = os.path.join(self.tmp, "weston.ini")
        with open(config, "w") as f:
            # No screen lock or fade on idle, a plain background; the panel
            # stays, so a new window is placed below it with its title bar
            # on the screen.
            f.write("[core]\nidle-time=0\n[shell]\nlocking=false\nbackground-color=0xff303040\n"
                    "animation=none\nclose-animation=none\nstartup-animation=none\n")
        log = open(os.path.join(self.tmp, "weston.log"), "wb")
        self.weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--width=%d" % self.output[0], "--height=%d" % self.output[1],
             "--scale=%d" % self.scale, "--socket=" + SOCKET, "--debug", "--config=" + config],
            env=self.env, stdout=log, stderr=log)
        log.close()
        self.procs.append(self.weston)
        self.env["WAYLAND_DISPLAY"] = SOCKET
        ready = wait_for(lambda: self.weston.poll() is None and self._weston_answers(), 20, 0.1)
        if not ready:
            raise RuntimeError("weston did not start: %s" % self.weston_log())
        # The output's window on the Xvfb root, in device pixels.
        tree = self.x("xwininfo", "-root", "-tree")
        found = re.search(r'"Weston Compositor - screen0".*?\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', tree)
        self.output_origin = (int(found.group(3)), int(found.group(4))) if found else (0, 0)

    def _weston_answers(self):
        r = subprocess.run(["weston-debug", "-l"], env=self.env, capture_output=True, timeout=10)
        return r.returncode == 0

    def weston_log(self):
        with open(os.path.join(self.tmp, "weston.log"), errors="replace") as f:
            return f.read()

    def toplevels(self):
        """The mapped top-level windows: dicts with pid, title, app_id and
        the surface's rectangle (x, y, width, height) in logical pixels."""
        r = subprocess.run(["weston-debug", "scene-graph"], env=self.env, capture_output=True, text=True,
                           timeout=10)
        found, lines = [], r.stdout.splitlines()
        for i, line in enumerate(lines):
            view = _VIEW.search(line)
            position = _POSITION.search(lines[i + 1]) if view and i + 1 < len(lines) else None
            if view and position:
                x0, y0, x1, y1 = map(int, position.groups())
                found.append({"pid": int(view.group(1)), "title": view.group(2), "app_id": view.group(3),
                              "rect": (x0, y0, x1 - x0, y1 - y0)})
        return found

    def to_root(self, x, y):
        """Logical output coordinates to device pixels on the Xvfb root."""
        return (self.output_origin[0] + round(x * self.scale), self.output_origin[1] + round(y * self.scale))

    def start(self, binary=None, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        return WaylandLauncher(self, binary or default_binary(), env)


class WaylandLauncher(Launcher):
    """The launcher on weston. `window` is its top-level surface as the scene
    graph shows it; it is looked up again for each action, since a hidden
    window comes back as a new surface, placed anew."""

    def toplevel(self):
        for view in self.desktop.toplevels():
            if view["pid"] == self.proc.pid:
                return view
        return None

    def wait_window(self, timeout=20.0):
        self.window = wait_for(self.toplevel, timeout, 0.1)
        if not self.window:
            raise RuntimeError("the launcher window did not appear on weston; stderr: %s" % self.stderr())
        # The first frame is on the screen once the surface is no longer the
        # weston background.
        wait_for(lambda: self.capture("first-frame.png").pixel(0, 0) != (0x30, 0x30, 0x40), 10, 0.1)
        return self.window

    def _origin(self):
        self.window = self.toplevel() or self.window
        return self.window["rect"][:2]

    def geometry(self):
        """(x, y, width, height) of the surface in logical pixels."""
        self.window = self.toplevel() or self.window
        return self.window["rect"]

    def title(self):
        return self.window["title"]

    def is_viewable(self):
        return self.toplevel() is not None

    def is_focused(self):
        return self.is_viewable()  # weston does not say; the tests ask for a shown window

    def _move(self, x, y):
        ox, oy = self._origin()
        self.desktop.x("xdotool", "mousemove", *map(str, self.desktop.to_root(ox + x, oy + y)))

    def hover(self, x, y):
        self._move(x, y)

    def click(self, x, y):
        self._move(x, y)
        self.desktop.x("xdotool", "click", "1")

    def scroll_down(self, x, y, clicks=10):
        self._move(x, y)
        self.desktop.x("xdotool", "click", "--repeat", str(clicks), "--delay", "30", "5")

    def request_close(self):
        """The close button of the window's title bar (drawn by libdecor)."""
        width = self.geometry()[2]
        self.click(width - CLOSE_BUTTON_FROM_RIGHT, -TITLE_BAR_HEIGHT // 2)

    def decoration(self, path):
        """A screenshot of the title bar above the surface."""
        return self._crop(path, -TITLE_BAR_HEIGHT, TITLE_BAR_HEIGHT)

    def screenshot(self, path):
        return self._crop(path, 0, None)

    def _crop(self, path, top, height):
        x, y, width, full_height = self.geometry()
        left, upper = self.desktop.to_root(x, y + top)
        scale = self.desktop.scale
        crop = "%dx%d+%d+%d" % (width * scale, (height or full_height) * scale, left, upper)
        self.desktop.x("import", "-window", "root", "-crop", crop, "+repage", path)
        return path

    def capture(self, name="shot.png"):
        path = name if os.path.isabs(name) else os.path.join(self.desktop.tmp, name)
        return Screenshot(self.screenshot(path))


def screenshooter(desktop, folder):
    """The whole output through weston's own screenshooter (needs --debug),
    as a Screenshot in device pixels."""
    os.makedirs(folder, exist_ok=True)
    before = set(os.listdir(folder))
    subprocess.run(["weston-screenshooter"], env=desktop.env, cwd=folder, check=True, capture_output=True,
                   timeout=20)
    made = wait_for(lambda: sorted(set(os.listdir(folder)) - before), 5)
    return Screenshot(os.path.join(folder, made[-1]))


def drag_corner(launcher, dx, dy, steps=10):
    """Drags the window's bottom-right corner (libdecor's resize edge, just
    outside the surface) by (dx, dy) logical pixels, as a hand would."""
    desktop = launcher.desktop
    x, y, width, height = launcher.geometry()
    sx, sy = desktop.to_root(x + width + 3, y + height + 3)
    desktop.x("xdotool", "mousemove", str(sx), str(sy), "mousedown", "1")
    for i in range(1, steps + 1):
        px, py = desktop.to_root(x + width + 3 + dx * i / steps, y + height + 3 + dy * i / steps)
        desktop.x("xdotool", "mousemove", str(px), str(py))
    desktop.x("xdotool", "mouseup", "1")
