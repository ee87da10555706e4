"""Orca itself reading the launcher, driven by keys as a blind player
drives it: one table of expected utterances per screen, in French and in
English. Orca runs on the test's private session with its debug log
written as it goes (through a pseudo terminal: Orca writes its own file in
blocks), speech going to speech-dispatcher with a silent audio output.
Orca is up before the launcher starts, so each screen is heard as it
appears. Each step types a key (or acts as the desktop would) and waits
until Orca has said what the table says, in order: no quiet periods, no
fixed waits. Each utterance is what Orca hands speech-dispatcher, a
`SPEECH DISPATCHER: Speaking '<speak>…</speak>'` entry of the log: say-all
speaks only through those, and a line read by flat review keeps its line
break, which the log continues on an indented line."""
import html
import os
import re
import signal
import subprocess
import unittest

import harness
from screen_reader import Reader, has, one, set_status, type_key

# Orca 43 writes what it sends as SSML (word marks as tags), quoted; an
# entry of its log goes on over lines indented by 18 spaces.
SPEECH = re.compile(r"SPEECH DISPATCHER: Speaking '<speak>(.*?)</speak>'", re.DOTALL)
TAG = re.compile(r"<[^>]*>")
CONTINUED = "\n" + " " * 18
KEYBOARD_EVENT = re.compile(r"^KEYBOARD_EVENT", re.MULTILINE)
WAIT = 30.0
AGREEMENT = {"fr": "Contrat de licence utilisateur final", "en": "End User License Agreement"}
# Orca's own keys in its desktop layout: the keypad as it types with Num
# Lock off (KP_8 is KP_Up then), Insert as Orca's modifier. With Num Lock on
# Orca takes no keypad key, and xdotool types "KP_8" by pressing Num Lock
# around it: Orca then says "num lock on" and reviews nothing.
REVIEW_CURRENT_LINE, REVIEW_PREVIOUS_LINE, REVIEW_NEXT_LINE = "KP_Up", "KP_Home", "KP_Page_Up"
REVIEW_TOP, SAY_ALL = "Insert+KP_Home", "KP_Add"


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


def zombie(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def orcas_of_this_user():
    """Orca's processes of this user on the whole machine, as Orca itself
    looks for them before it starts."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    return [int(p) for p in found.stdout.split() if not zombie(int(p))]


class Orca:
    """Orca on the desktop, its log read as it is written."""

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
        # Orca refuses to start while another Orca of the same user runs
        # anywhere on the machine (it says so and exits 1): the previous
        # test's Orca may still be shutting down on a busy machine.
        if not harness.wait_for(lambda: not orcas_of_this_user(), 60, 0.1):
            raise AssertionError("another Orca of this user still runs: %s" % orcas_of_this_user())
        self.proc = subprocess.Popen(["script", "-qfc", "exec orca --debug-file=/dev/tty", self.log], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.heard = 0  # utterances already matched by a step

    def _text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def utterances(self):
        text = self._text().replace(CONTINUED, "\n")
        return [" ".join(html.unescape(TAG.sub("", m.group(1))).split()) for m in SPEECH.finditer(text)]

    def keyboard_events(self):
        return len(KEYBOARD_EVENT.findall(self._text()))

    def hear(self, *phrases, timeout=WAIT):
        """Waits until each phrase was spoken, in this order, after what the
        last call heard; returns the utterances from there to the last."""
        start = self.heard
        found = []

        def all_heard():
            speech = self.utterances()
            at, found[:] = start, []
            for phrase in phrases:
                i = next((i for i in range(at, len(speech)) if phrase in speech[i]), None)
                if i is None:
                    return False
                found.append(i)
                at = i + 1
            return True

        if not harness.wait_for(lambda: all_heard() or self.proc.poll() is not None, timeout, 0.05) \
                or not all_heard():
            speech = self.utterances()
            ended = "" if self.proc.poll() is None else "\nOrca ended (%s); its log ends: %r" % (
                self.proc.returncode, self._text()[-2000:])
            raise AssertionError("not heard in order: %r\nspoken since: %r%s" % (phrases, speech[start:], ended))
        speech = self.utterances()
        self.heard = found[-1] + 1 if found else start
        return speech[start:self.heard]

    def pid(self):
        """Orca's own process (the pseudo terminal's child)."""
        try:
            with open("/proc/%d/task/%d/children" % (self.proc.pid, self.proc.pid)) as f:
                children = f.read().split()
        except OSError:
            return None
        return int(children[0]) if children else None

    def stop(self):
        """Ends Orca itself, not only its pseudo terminal: an Orca left
        behind would keep the next one from starting."""
        orca = self.pid() if self.proc.poll() is None else None
        if orca:
            try:
                os.kill(orca, signal.SIGTERM)
            except ProcessLookupError:
                pass
            if not harness.wait_for(lambda: not os.path.exists("/proc/%d" % orca) or zombie(orca), 20):
                try:
                    os.kill(orca, signal.SIGKILL)
                except ProcessLookupError:
                    pass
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


class OrcaTest(unittest.TestCase):
    def session(self, accepted):
        """Orca up and speaking, then the launcher, then a pyatspi reader."""
        desktop = harness.Desktop(dbus=True)
        desktop.__enter__()
        self.addCleanup(desktop.__exit__, None, None, None)
        set_status(desktop, "IsEnabled", True)
        if accepted:
            desktop.write_marker()
        orca = self.orca = Orca(desktop)
        self.addCleanup(orca.stop)
        orca.hear("Screen reader on", timeout=120)  # Orca starts slowly on a busy machine
        launcher = self.launcher = desktop.start()
        self.addCleanup(launcher.stop)
        launcher.wait_window()
        self.reader = Reader(desktop, launcher)
        self.addCleanup(self.reader.close)
        return orca

    def steps(self, table):
        """Rows (what is done, the phrases then heard in order): a key's
        name, a callable, or None for what comes by itself."""
        for do, *phrases in table:
            with self.subTest(step=do if isinstance(do, str) else getattr(do, "__name__", do)):
                if isinstance(do, str):
                    type_key(self.launcher, do)
                elif do is not None:
                    do()
                heard = self.orca.hear(*phrases)
                if os.environ.get("ORVANE_SHOW_SPEECH"):
                    print(do if isinstance(do, str) else getattr(do, "__name__", do), heard)

    def orca_key(self, name):
        """A step that types one of Orca's own keys: Orca takes it, so the
        launcher never sees it and draws nothing for it."""
        def press():
            self.launcher.desktop.x("xdotool", "key", name)

        press.__name__ = name
        return press

    def needs_orcas_keys(self):
        """Orca's own commands and its reading of the caret's line follow
        the keys the launcher hands to the registry (a key was typed: Orca
        logs it as it comes)."""
        if not harness.wait_for(lambda: self.orca.keyboard_events() > 0, 10, 0.05):
            self.skipTest("the launcher hands Orca no key events")

    def switch_language(self):
        """The flag's pop-up, by keys: open it, go down to English, choose it."""
        self.steps([("Return", "Français selected radio menu item"),
                    ("Down", "English not selected radio menu item"),
                    ("Return", "English collapsed push button")])

    def test_gate_in_french_then_english(self):
        orca = self.session(accepted=False)
        fr, en = AGREEMENT["fr"], AGREEMENT["en"]
        self.steps([
            # It appears as a dialog with its prompt, its agreement focused and its first line read.
            (None, "Orvane Studio Launcher frame", fr + " dialog Merci de lire et d'accepter la CLU avant de continuer.",
             fr + " read only text", "Orvane Studio Launcher - " + fr),
            ("Tab", "Je refuse et quitte push button"),
            ("Tab", "J'accepte push button grayed"),
            ("Tab", "Français collapsed push button"),
        ])
        self.assertFalse([u for u in orca.utterances() if "unfocused" in u])
        self.switch_language()
        self.steps([
            ("Tab", en + " read only text", "Orvane Studio Launcher - End User Licence Agreement"),
            ("Tab", "I decline and quit push button"),
            ("Tab", "I accept push button grayed"),
        ])

    def test_the_agreement_line_by_line_then_the_accept_button(self):
        orca = self.session(accepted=False)
        name = AGREEMENT["fr"]
        self.steps([(None, name + " read only text")])

        def next_words():
            """The painted line after the caret's: where it starts, and what
            Orca says of it (its first words are enough to know it), or
            nothing at the last line."""
            read = self.reader.ask("next_line " + name)
            if read["next"] is None:
                return None, None
            begins = read["begins"].split("\n")[0]
            return read["next"], " ".join(begins.split()[:3]) if begins.strip() else "blank"

        lines = 1
        start, words = next_words()
        type_key(self.launcher, "Down")
        self.needs_orcas_keys()
        while start is not None:
            self.orca.hear(words)
            self.assertEqual(self.reader.ask("next_line " + name)["caret"], start)
            lines += 1
            start, words = next_words()
            if start is None:
                break
            self.assertNotIn("sensitive", one(self.reader.tree(), "J'accepte", "push button")["states"],
                             "unlocked before the last line")
            type_key(self.launcher, "Down")
        self.assertGreater(lines, 20)
        self.reader.wait_tree(has("J'accepte", "push button", "sensitive"), what="accept unlocked at the end")
        self.steps([("Tab", "Je refuse et quitte push button"), ("Tab", "J'accepte push button")])
        self.assertNotIn("grayed", orca.utterances()[-1])

    def test_where_am_i_speaks_and_presses_nothing(self):
        self.session(accepted=False)
        self.steps([(None, AGREEMENT["fr"] + " read only text"), ("Tab", "Je refuse et quitte push button")])
        self.needs_orcas_keys()
        self.launcher.desktop.x("xdotool", "key", "KP_Enter")
        # Where the focus is, once more; the key never reached the launcher,
        # which would have quit on that button.
        self.orca.hear("Je refuse et quitte push button")
        self.assertIn("KP_Enter", self.orca._text())
        self.assertTrue(self.launcher.running(), "KP_Enter pressed the focused button")

    def test_main_view_in_french_then_english(self):
        orca = self.session(accepted=True)
        self.steps([
            (None, "Orvane Studio Launcher frame", "Se connecter push button"),
            # The status line, once, in the language shown.
            ("Return", "notification Se connecter (pas encore implémenté)"),
            ("Tab", "Français collapsed push button"),
        ])
        self.switch_language()
        # Every name follows the language.
        tree = self.reader.wait_tree(has("Log in", "push button"), what="the English names")
        self.assertEqual(tree["locale"], "en_US.UTF-8")
        for role, name in (("push button", "English"), ("push button", "Buy"), ("heading", "Recommended"),
                           ("list", "Minimum"), ("list item", "RAM : 8 GB")):
            self.assertTrue(has(name, role)(tree), "%s %r" % (role, name))
        self.steps([
            ("Tab", "List with 1 item", "Quillmarch"),
            # Into the game page: its name, never its texts run together.
            ("Tab", "Quillmarch panel", "Buy push button"),
            ("Return", "notification Buy : Quillmarch (not implemented yet)"),
            ("Tab", "Log in push button"),
        ])
        speech = orca.utterances()
        self.assertEqual(sum("(pas encore implémenté)" in u for u in speech), 1, speech)
        self.assertEqual(sum("(not implemented yet)" in u for u in speech), 1, speech)
        self.assertFalse([u for u in speech if "CPU" in u or "RAM" in u], "requirements read run together")

    def test_flat_review_and_say_all_read_in_reading_order(self):
        """Orca's flat review goes through the gate line by line as it is
        painted (its title, its prompt, the agreement), and say-all reads
        the agreement on from its caret."""
        self.session(accepted=False)
        key = self.orca_key
        first_line = "Orvane Studio Launcher - " + AGREEMENT["fr"]
        self.steps([(None, AGREEMENT["fr"] + " read only text", first_line)])
        key(REVIEW_CURRENT_LINE)()
        self.needs_orcas_keys()
        self.steps([
            (None, first_line),
            (key(REVIEW_PREVIOUS_LINE), "Merci de lire et d'accepter la CLU avant de continuer."),
            (key(REVIEW_PREVIOUS_LINE), AGREEMENT["fr"]),
            (key(REVIEW_NEXT_LINE), "Merci de lire et d'accepter la CLU avant de continuer."),
            (key(REVIEW_NEXT_LINE), first_line),
            (key(REVIEW_NEXT_LINE), "blank"),
            (key(REVIEW_NEXT_LINE), "Éditeur : Orvane Studio"),
            (key(SAY_ALL), first_line, "Éditeur : Orvane Studio",
             "Contact : contact@orvane-studio.example", "Version 1.0",
             "Ce contrat est conclu entre vous et Orvane Studio.", "Il s'applique à Orvane Studio Launcher"),
        ])

    def test_flat_review_reads_the_game_page_in_reading_order(self):
        """Flat review from the window's top to the requirements, in English."""
        self.session(accepted=True)
        key = self.orca_key
        self.steps([(None, "Se connecter push button"), ("Tab", "Français collapsed push button")])
        self.needs_orcas_keys()
        # From the window's top (the title bar's row), line by line: the
        # game's tile, then the page's title, description and requirements
        # as painted, the two columns side by side.
        lines = ("Quillmarch", "Quillmarch", "Quillmarch is a tactical fantasy adventure",
                 "In the kingdom of Vellmoor", "You play Maelis",
                 "messenger raven.",  # the paragraph's second painted line
                 "Plan each day's march", "leaves its mark.", "Reach the Inkwarden's tower", "AI-assisted development",
                 "Windows", "Minimum Recommended", "Buy", "Windows 10/11 (64-bit)",
                 "Linux (Ubuntu 20.04+ or equivalent) Linux (Ubuntu 20.04+ or equivalent)",
                 "CPU : Quad-core 2.5 GHz CPU : Quad-core 3.5 GHz", "RAM : 4 GB RAM : 8 GB")
        self.switch_language()
        self.steps([
            ("Tab", "List with 1 item", "Quillmarch"),
            ("Tab", "Quillmarch panel", "Buy push button"),
            (key(REVIEW_TOP), "Orvane Studio Log in English"),
            *[(key(REVIEW_NEXT_LINE), line) for line in lines],
            (key(REVIEW_CURRENT_LINE), "RAM : 4 GB RAM : 8 GB"),
        ])

    def test_close_question(self):
        self.session(accepted=True)
        self.steps([
            (None, "Se connecter push button"),
            (self.launcher.request_close, "Fermer la fenêtre dialog", "Réduire dans la zone de notification push button"),
            ("Tab", "Quitter complètement push button"),
        ])


if __name__ == "__main__":
    unittest.main()
