"""Orca itself reading the launcher: the licence gate, tabbing to the accept
button, the main view in French and in English. Orca runs on the test's
private session with its debug log; speech goes to speech-dispatcher with a
silent audio output. The log is complete once Orca has ended, so each test
drives the launcher, waits until Orca has handled what happened (the focus
event is on the bus and Orca's threads neither ran nor waited to run for a
while), then ends Orca and reads
the words it spoke: one `SPEECH OUTPUT: '…'` line per utterance."""
import os
import re
import signal
import subprocess
import time
import unittest

import harness
from screen_reader import Reader, has, set_status, type_key

# Orca 43 writes the utterance quoted, then its voice settings.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'(?=\{|\s*$)", re.MULTILINE)


def scheduler_time(pid):
    """Nanoseconds every thread of the process spent running or waiting to
    run: it grows while the process has work, even on a machine too busy to
    give it a processor."""
    total = 0
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return None
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                running, waiting = f.read().split()[:2]
            total += int(running) + int(waiting)
        except (OSError, ValueError):
            pass  # a thread that ended meanwhile
    return total


def wait_quiet(pid, quiet=0.6, timeout=30.0):
    """Waits until the process neither ran nor waited to run for `quiet`
    seconds: it has handled everything it was sent."""
    deadline = time.monotonic() + timeout
    last, since = scheduler_time(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = scheduler_time(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return True
    return False


def speech_processes(home):
    """speech-dispatcher and its output modules started for this desktop's
    home (Orca starts them; they would outlive it)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read()
            with open("/proc/%s/environ" % entry, "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if b"speech-dispatcher" in command and ("HOME=" + home).encode() in environ:
            found.append(int(entry))
    return found


class Orca:
    def __init__(self, desktop):
        home = self.home = desktop.env["HOME"]
        # A silent sound device: without one speech-dispatcher blocks on the
        # missing device and Orca stalls after its first utterance.
        os.makedirs(os.path.join(home, ".config", "speech-dispatcher"), exist_ok=True)
        with open(os.path.join(home, ".config", "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "libao"\n')
        with open(os.path.join(home, ".libao"), "w") as f:
            f.write("default_driver=null\n")
        self.log = os.path.join(desktop.tmp, "orca.log")
        env = dict(desktop.env)
        env.pop("NO_AT_BRIDGE", None)  # Orca's own GTK registers it on the bus
        self.proc = subprocess.Popen(["orca", "--debug-file=" + self.log], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.pid = self.proc.pid

    def speech(self):
        """Ends Orca and returns every utterance, in order."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        for pid in speech_processes(self.home):
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        harness.wait_for(lambda: not speech_processes(self.home), 10)
        with open(self.log, errors="replace") as f:
            return [m.group(1) for m in SPEECH.finditer(f.read())]


class OrcaTest(unittest.TestCase):
    def session(self, accepted):
        desktop = harness.Desktop(dbus=True)
        desktop.__enter__()
        self.addCleanup(desktop.__exit__, None, None, None)
        set_status(desktop, "IsEnabled", True)
        if accepted:
            desktop.write_marker()
        orca = Orca(desktop)
        self.addCleanup(orca.speech)
        launcher = desktop.start()
        self.addCleanup(launcher.stop)
        launcher.wait_window()
        reader = Reader(desktop, launcher)
        self.addCleanup(reader.close)
        self.assertTrue(harness.wait_for(lambda: "orca" in reader.ask("app_names"), 60), "Orca did not start")
        return desktop, launcher, reader, orca

    def key(self, launcher, reader, orca, key, focus=None):
        """A key typed; then waits for the focus to land on `focus` (when
        given) and for Orca to be done."""
        type_key(launcher, key)
        if focus:
            seen = reader.ask("wait_focus %s 30" % focus)
            self.assertIn(focus, [event["name"] for event in seen])
        self.assertTrue(wait_quiet(orca.pid), "Orca kept busy")

    def spoken(self, speech, *expected):
        """Each expected phrase appears in an utterance, in this order."""
        if os.environ.get("ORVANE_SHOW_SPEECH"):
            print("\n".join(speech))
        at = 0
        for phrase in expected:
            found = next((i for i in range(at, len(speech)) if phrase in speech[i]), None)
            self.assertIsNotNone(found, "%r not spoken after utterance %d in %s" % (phrase, at, speech))
            at = found + 1

    def test_gate_then_tab_to_the_accept_button(self):
        desktop, launcher, reader, orca = self.session(accepted=False)
        reader.wait_tree(has("J'accepte", "push button"))
        self.assertTrue(wait_quiet(orca.pid))
        for name in ("Français", "Contrat de licence utilisateur final", "Je refuse et quitte", "J'accepte"):
            self.key(launcher, reader, orca, "Tab", name)
        speech = orca.speech()
        self.spoken(speech, "Orvane Studio Launcher frame",
                    "Contrat de licence utilisateur final dialog Merci de lire et d'accepter la CLU avant de continuer.",
                    "Français", "Contrat de licence utilisateur final read only text",
                    "Je refuse et quitte push button", "J'accepte push button grayed")

    def test_main_view_in_french_then_english(self):
        desktop, launcher, reader, orca = self.session(accepted=True)
        reader.wait_tree(has("Quillmarch", "list item"))
        self.assertTrue(wait_quiet(orca.pid))
        self.key(launcher, reader, orca, "Tab", "Se connecter")
        self.key(launcher, reader, orca, "Tab", "Français")
        # The language pop-up: open it, go to English, choose it; the focus
        # comes back to the flag button, now named in English.
        self.key(launcher, reader, orca, "Return", "Français")
        self.key(launcher, reader, orca, "Down", "English")
        self.key(launcher, reader, orca, "Return")
        reader.wait_tree(has("Log in", "push button"))
        self.assertTrue(wait_quiet(orca.pid))
        self.key(launcher, reader, orca, "Tab")
        self.key(launcher, reader, orca, "Tab")
        self.key(launcher, reader, orca, "Tab")
        speech = orca.speech()
        self.spoken(speech, "Se connecter push button", "Français collapsed push button",
                    "Français selected radio menu item", "English not selected radio menu item",
                    "English collapsed push button", "Log in push button")


if __name__ == "__main__":
    unittest.main()
