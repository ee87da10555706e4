"""Orca's own keys in the launcher's window: every key press and release
is offered to Orca first, as toolkits do, and a key Orca takes for one of
its commands never reaches the launcher. KP_Enter ("where am I") on the
focused "Je refuse et quitte" speaks where the focus is, and the launcher,
which would quit on that button, goes on."""
import re
import unittest

import test_orca
from screen_reader import has
from test_orca import wait_quiet

KEYBOARD_EVENT = re.compile(r"^KEYBOARD_EVENT", re.MULTILINE)


class OrcaKeysTest(unittest.TestCase):
    session = test_orca.OrcaTest.session
    key = test_orca.OrcaTest.key
    spoken = test_orca.OrcaTest.spoken

    def test_where_am_i_speaks_and_presses_nothing(self):
        desktop, launcher, reader, orca = self.session(accepted=False)
        reader.wait_tree(has("J'accepte", "push button"))
        self.assertTrue(wait_quiet(orca.pid))
        for name in ("Français", "Contrat de licence utilisateur final", "Je refuse et quitte"):
            self.key(launcher, reader, orca, "Tab", name)
        # Orca takes KP_Enter: no frame follows it, so it is typed straight
        # through the X server.
        desktop.x("xdotool", "key", "KP_Enter")
        self.assertTrue(wait_quiet(orca.pid), "Orca kept busy")
        self.assertTrue(launcher.running(), "KP_Enter pressed the focused button")
        speech = orca.speech()
        with open(orca.log, errors="replace") as f:
            log = f.read()
        # The keys went to Orca first; KP_Enter spoke where the focus is:
        # the button once more.
        self.assertGreater(len(KEYBOARD_EVENT.findall(log)), 0)
        self.assertIn("KP_Enter", log)
        self.spoken(speech, "Je refuse et quitte push button", "Je refuse et quitte push button")


if __name__ == "__main__":
    unittest.main()
