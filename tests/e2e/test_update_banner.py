"""The update banner against the local version service: each test runs its
own service on a free port and hands its address and certificate authority
to the e2e build of the launcher (ORVANE_E2E_UPDATE_SERVICE,
ORVANE_E2E_UPDATE_CA), which asks https://localhost:PORT/t/e2e/... once at
start-up. The desktop's
opener (xdg-open) is a stub that writes down what it was asked to open.
Positions are client coordinates of the 1280 x 720 window."""
import glob
import json
import os
import shutil
import socket
import subprocess
import tempfile
import unittest

from harness import ROOT, Desktop, accept_gate, default_binary, keep_screenshot, wait_for

VERSION_SERVER = os.environ.get("ORVANE_VERSION_SERVER",
                                os.path.join(ROOT, "tests", "integration", "version_server.py"))
SCRIPT_ID = "e2e"
EXPECTED_PATH = "/t/e2e/api/launcher/version?platform=linux-deb"
DOWNLOAD_URL = "https://example.com/orvane/download"

BANNER = (64, 200, 220)
BUTTON = (64, 180, 232)  # the dark style's button over the banner, not hovered
GAME_LIST = (18, 18, 22)
PARKED_AT = (5, 700)  # nothing to hover there


def close_to(actual, expected, tolerance=2):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


class VersionService:
    """version_server.py on a free port, in a folder of its own, answering
    `body` with status 200 for the e2e build's requests."""

    def __init__(self, body, head_delay=0.0):
        self.dir = tempfile.mkdtemp(prefix="orvane-version-service-")
        os.makedirs(os.path.join(self.dir, "scripts"))
        os.makedirs(os.path.join(self.dir, "log"))
        self.log_path = os.path.join(self.dir, "log", SCRIPT_ID + ".jsonl")
        self.answers_path = os.path.join(self.dir, "log", SCRIPT_ID + ".answered.jsonl")
        script = {"status": 200, "body_hex": json.dumps(body).encode().hex()}
        if head_delay:
            script["head_delay"] = head_delay
        with open(os.path.join(self.dir, "scripts", SCRIPT_ID + ".json"), "w") as f:
            json.dump(script, f)
        self._err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(["/usr/bin/python3", VERSION_SERVER, self.dir],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self._err)
        line = self.proc.stdout.readline()
        if not line:
            self._err.seek(0)
            message = self._err.read().decode(errors="replace")
            self.stop()
            raise RuntimeError("the version service did not start: %s" % message)
        info = json.loads(line)
        self.port = info["tls"]
        self.env = {"ORVANE_E2E_UPDATE_SERVICE": "https://localhost:%d/t/%s" % (self.port, SCRIPT_ID),
                    "ORVANE_E2E_UPDATE_CA": info["ca"]}

    def requests(self):
        return self._read(self.log_path)

    def answers(self):
        """The answers written to their last byte (or cut short by the client)."""
        return self._read(self.answers_path)

    @staticmethod
    def _read(path):
        try:
            with open(path) as f:
                return [json.loads(line) for line in f if line.endswith("\n")]
        except FileNotFoundError:
            return []

    def wait_answer_taken(self, launcher):
        """Waits until the service has sent its whole answer and the launcher
        has read it and closed the connection: its check then hands the
        result to the window at once."""
        answers = wait_for(self.answers, 10, 0.01)
        if not answers or not answers[0]["complete"]:
            raise AssertionError("the service did not send its answer: %s" % answers)
        if not wait_for(lambda: not connections_to(launcher.proc.pid, self.port), 10, 0.01):
            raise AssertionError("the launcher keeps its connection to the service open")

    def stop(self):
        if not self.proc.stdin.closed:
            self.proc.stdin.close()  # the server ends when its input closes
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self._err.close()
        shutil.rmtree(self.dir, True)


def connections_to(pid, port):
    """The process's TCP sockets whose far end is `port`."""
    inodes = set()
    for fd in glob.glob("/proc/%d/fd/*" % pid):
        try:
            target = os.readlink(fd)
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    found = []
    for table in ("tcp", "tcp6"):
        try:
            with open("/proc/%d/net/%s" % (pid, table)) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            if int(fields[2].rsplit(":", 1)[1], 16) == port and fields[9] in inodes:
                found.append(fields)
    return found


class BannerTest(unittest.TestCase):
    def setUp(self):
        # The opener stub, first on PATH: one line per run, the argument
        # count then each argument after a tab.
        self.stub_dir = tempfile.mkdtemp(prefix="orvane-opener-")
        self.opened_path = os.path.join(self.stub_dir, "opened.txt")
        stub = os.path.join(self.stub_dir, "xdg-open")
        with open(stub, "w") as f:
            f.write("#!/bin/sh\n"
                    "{ printf '%%s' \"$#\"; for a in \"$@\"; do printf '\\t%%s' \"$a\"; done; echo; } >> '%s'\n"
                    % self.opened_path)
        os.chmod(stub, 0o755)
        self.addCleanup(shutil.rmtree, self.stub_dir, True)

    # -- helpers ------------------------------------------------------------------
    def serve(self, version):
        service = VersionService({"version": version, "download_url": DOWNLOAD_URL})
        self.addCleanup(service.stop)
        self.service = service
        return service

    def start(self, desktop, extra_env=None):
        """Starts the e2e launcher with the opener stub, asking the service
        this test serves (if any)."""
        env = {"PATH": self.stub_dir + os.pathsep + desktop.env["PATH"]}
        service = getattr(self, "service", None)
        if service:
            env.update(service.env)
        env.update(extra_env or {})
        launcher = desktop.start(default_binary(), env)
        try:
            launcher.wait_window()
        except BaseException:
            launcher.stop()
            raise
        return launcher

    def opened(self):
        try:
            with open(self.opened_path) as f:
                return [line.rstrip("\n").split("\t") for line in f]
        except FileNotFoundError:
            return []

    def assertColour(self, shot, x, y, expected, tolerance=0):
        actual = shot.pixel(x, y)
        self.assertTrue(close_to(actual, expected, tolerance),
                        "pixel (%d, %d) of %s is %s, expected %s" % (x, y, shot.path, actual, expected))

    def assertOneCheckMade(self, service):
        requests = wait_for(service.requests, 10)
        self.assertEqual(len(requests), 1, requests)
        request = requests[0]
        self.assertEqual(request["method"], "GET")
        self.assertEqual(request["path"], EXPECTED_PATH)
        auth = [v for k, v in request["headers"] if k.lower() == "authorization"]
        self.assertEqual(auth, ["Bearer e2e-test-token"])

    def assertBannerShown(self, shot):
        self.assertColour(shot, 1200, 66, BANNER)
        self.assertColour(shot, 1200, 82, BANNER)
        self.assertColour(shot, 5, 82, BANNER)
        self.assertColour(shot, 1279, 90, BANNER)
        # The game list and the page start under the strip.
        self.assertColour(shot, 5, 110, GAME_LIST)
        self.assertNotEqual(shot.pixel(1200, 120), BANNER)
        self.assertNotEqual(shot.pixel(1200, 101), BANNER)

    def assertNoBanner(self, shot):
        # The main view, with the game list straight under the top bar (its
        # selected game's frame, in the same colour as the strip, starts at
        # y = 81) and the page beside it.
        self.assertColour(shot, 600, 10, (14, 14, 18))  # the top bar
        self.assertColour(shot, 160, 580, BANNER)  # the page's action button
        for y in (66, 74, 82, 90, 98):
            self.assertColour(shot, 5, y, GAME_LIST)
            page = [x for x in range(120, 1280) if shot.pixel(x, y) == BANNER]
            self.assertEqual(page, [], "strip colour at y=%d in %s" % (y, shot.path))
        self.assertNotEqual(shot.pixel(1200, 82), BANNER)

    def assertNoErrors(self, launcher):
        self.assertTrue(launcher.running())
        errors = [line for line in launcher.stderr().splitlines() if line.startswith("Error")]
        self.assertEqual(errors, [])

    def find_button(self, shot):
        """(left, right, top, bottom) of the Download button's fill."""
        row = [x for x in range(300, 700) if close_to(shot.pixel(x, 82), BUTTON)]
        self.assertTrue(row, "no Download button on y=82 in %s" % shot.path)
        left, right = row[0], row[-1]
        column = [y for y in range(64, 100) if close_to(shot.pixel(left + 2, y), BUTTON)]
        return left, right, column[0], column[-1]

    # -- scenarios ------------------------------------------------------------------
    def test_newer_version_shows_the_banner_and_download_opens_the_address(self):
        service = self.serve(" 9.9.9 ")
        with Desktop() as desktop:
            desktop.write_marker()
            with self.start(desktop) as launcher:
                self.assertOneCheckMade(service)

                def banner_shot():
                    shot = launcher.capture("banner.png")
                    return shot if shot.pixel(1200, 82) == BANNER else None
                launcher.hover(*PARKED_AT)
                shot = wait_for(banner_shot, 5, 0.2)
                self.assertTrue(shot, "the banner did not appear")
                keep_screenshot(shot.path, "banner.png")
                self.assertBannerShown(shot)

                # "<notice> : v 9.9.9 " from x = 20, then the button after it,
                # about 20 px high and centred on the strip.
                ink = [x for x in range(0, 60) if any(shot.pixel(x, y) != BANNER for y in range(70, 95))]
                self.assertTrue(19 <= ink[0] <= 23, ink[:1])
                left, right, top, bottom = self.find_button(shot)
                text_end = max(x for x in range(20, left - 1)
                               if any(shot.pixel(x, y) != BANNER for y in range(70, 95)))
                self.assertGreater(left, 300)
                self.assertTrue(4 <= left - text_end <= 24, (text_end, left))
                self.assertTrue(40 <= right - left <= 140, (left, right))
                self.assertTrue(17 <= bottom - top + 1 <= 24, (top, bottom))
                self.assertLessEqual(abs((top + bottom) / 2 - 82), 2)
                self.assertEqual(self.opened(), [])  # nothing opened on its own

                centre = ((left + right) // 2, 82)
                # One opener per click: once the frames that took the click
                # have run and every process they started has ended.
                for clicks in (1, 2):
                    launcher.click(*centre)
                    self.assertTrue(wait_for(lambda: len(self.opened()) >= clicks, 5), "the opener was not run")
                    self.assertTrue(wait_for(lambda: not launcher.offspring(), 10), "the opener did not end")
                    self.assertEqual(self.opened(), [["1", DOWNLOAD_URL]] * clicks)

                # The banner stays, and the service was asked only once.
                launcher.hover(*PARKED_AT)
                self.assertBannerShown(launcher.capture("after-clicks.png"))
                self.assertEqual(len(service.requests()), 1)
                self.assertNoErrors(launcher)

    def test_answer_during_the_gate_shows_after_acceptance(self):
        service = self.serve(" 9.9.9 ")
        with Desktop() as desktop:
            with self.start(desktop) as launcher:
                self.assertOneCheckMade(service)
                service.wait_answer_taken(launcher)  # the answer is in, the gate is still up
                launcher.hover(*PARKED_AT)
                gate = launcher.capture("gate.png")
                self.assertColour(gate, 5, 5, (11, 11, 15))
                strip = [p for p in gate.region(0, 64, 1280, 100) if p == BANNER]
                self.assertEqual(len(strip), 0, "strip colour in %s" % gate.path)
                self.assertIsNone(desktop.read_marker())

                accept_gate(launcher)
                self.assertEqual(wait_for(desktop.read_marker, 15), b"1")
                # The first picture of the main view already has the banner.
                launcher.hover(*PARKED_AT)
                shot = launcher.capture("after-accept.png")
                self.assertColour(shot, 600, 10, (14, 14, 18))  # the top bar
                self.assertBannerShown(shot)
                self.assertEqual(len(service.requests()), 1)
                self.assertEqual(self.opened(), [])
                self.assertNoErrors(launcher)

    def test_same_version_shows_no_banner(self):
        service = self.serve("0.0.1")
        with Desktop() as desktop:
            desktop.write_marker()
            with self.start(desktop) as launcher:
                self.assertOneCheckMade(service)
                service.wait_answer_taken(launcher)
                launcher.next_frames(2)
                launcher.hover(*PARKED_AT)
                self.assertNoBanner(launcher.capture("same-version.png"))
                self.assertNoErrors(launcher)

    def test_no_service_shows_no_banner(self):
        # An address where nothing listens: a port just taken and let go.
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        with Desktop() as desktop:
            desktop.write_marker()
            with self.start(desktop, {"ORVANE_E2E_UPDATE_SERVICE": "https://localhost:%d/t/e2e" % port}) as launcher:
                launcher.next_frames(2)
                launcher.hover(*PARKED_AT)
                self.assertNoBanner(launcher.capture("no-service.png"))
                self.assertNoErrors(launcher)

    def test_without_a_usable_libcurl_nothing_is_asked_and_the_launcher_runs_on(self):
        # A libcurl.so.4 without its functions, found first through the
        # loader's search path: the check cannot make its client.
        compiler = shutil.which("cc")
        if not compiler:
            self.skipTest("no C compiler to build the stand-in library")
        service = self.serve("9.9.9")
        with Desktop() as desktop:
            stubs = os.path.join(desktop.tmp, "stubs")
            os.makedirs(stubs)
            subprocess.run([compiler, "-shared", "-o", os.path.join(stubs, "libcurl.so.4"), "-x", "c", "/dev/null"],
                           check=True)
            desktop.write_marker()
            with self.start(desktop, {"LD_LIBRARY_PATH": stubs}) as launcher:
                launcher.next_frames(2)
                launcher.hover(*PARKED_AT)
                self.assertNoBanner(launcher.capture("no-libcurl.png"))
                self.assertEqual(service.requests(), [])
                self.assertNoErrors(launcher)

    def test_declining_while_the_service_is_slow_ends_at_once_with_status_0(self):
        # The check is still waiting for its answer on its own thread when the
        # user declines the agreement: the launcher ends cleanly anyway.
        service = VersionService({"version": "9.9.9", "download_url": DOWNLOAD_URL}, head_delay=20.0)
        self.addCleanup(service.stop)
        self.service = service
        with Desktop() as desktop:
            with self.start(desktop) as launcher:
                self.assertTrue(wait_for(service.requests, 10), "no request reached the service")
                self.assertEqual(len(service.requests()), 1)
                launcher.click(468, 604)  # "Je refuse et quitte"
                self.assertEqual(launcher.wait_exit(5), 0)
                self.assertEqual(launcher.stderr(), "")
                self.assertIsNone(desktop.read_marker())


if __name__ == "__main__":
    unittest.main()
