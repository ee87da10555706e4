"""The launcher through a screen reader's client library (pyatspi), on a
private session with the accessibility bus: the tree of each screen against
what is drawn, the actions, reading the agreement to its end, the focus
while tabbing, both languages, and the bridge following org.a11y.Status."""
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
from test_update_banner import DOWNLOAD_URL, VersionService
from screen_reader import Reader, find, has, one, set_status, type_key

FOCUSABLE = {"focusable", "showing", "visible"}
SENSITIVE = {"enabled", "sensitive"}
SHOWN = {"showing", "visible"}


class Table:
    """Rows (role, name, states it has, states it lacks, actions) checked
    against a tree: each row names exactly one object."""

    def __init__(self, test, rows):
        self.test, self.rows = test, rows

    def check(self, tree):
        for role, name, present, absent, actions in self.rows:
            with self.test.subTest(role=role, name=name):
                found = find(tree, name, role)
                self.test.assertEqual(len(found), 1, "%s %r: %d found" % (role, name, len(found)))
                obj = found[0]
                self.test.assertLessEqual(set(present), set(obj["states"]))
                self.test.assertFalse(set(absent) & set(obj["states"]), obj["states"])
                self.test.assertEqual(obj.get("actions", []), actions)


def reader_desktop():
    desktop = harness.Desktop(dbus=True)
    desktop.__enter__()
    try:
        set_status(desktop, "IsEnabled", True)
    except Exception:
        desktop.__exit__(None, None, None)
        raise
    return desktop


class ScreenReaderTest(unittest.TestCase):
    def start(self, accepted=False):
        self.desktop = reader_desktop()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        if accepted:
            self.desktop.write_marker()
        self.launcher = self.desktop.start()
        self.addCleanup(self.launcher.stop)
        self.launcher.wait_window()
        self.reader = Reader(self.desktop, self.launcher)
        self.addCleanup(self.reader.close)

    def test_gate_read_to_its_end_then_accepted_through_actions(self):
        self.start()
        tree = self.reader.wait_tree(has("J'accepte", "push button"), what="the gate")
        self.assertEqual((tree["application"], tree["toolkit"], tree["locale"]),
                         ("Orvane Studio Launcher", "Dear ImGui", "fr_FR.UTF-8"))
        Table(self, [
            ("frame", "Orvane Studio Launcher", {"active"} | SHOWN, set(), []),
            ("dialog", "Contrat de licence utilisateur final", SHOWN, set(), []),
            ("heading", "Contrat de licence utilisateur final", SHOWN, {"focusable"}, []),
            ("label", "Merci de lire et d'accepter la CLU avant de continuer.", SHOWN, {"focusable"}, []),
            ("text", "Contrat de licence utilisateur final", FOCUSABLE | {"multi line", "read only"}, set(), []),
            ("push button", "Français", FOCUSABLE | SENSITIVE | {"expandable"}, {"expanded"}, ["click"]),
            ("push button", "Je refuse et quitte", FOCUSABLE | SENSITIVE, set(), ["click"]),
            # Unavailable until the agreement was read to its end.
            ("push button", "J'accepte", FOCUSABLE, {"enabled", "sensitive"}, ["click"]),
        ]).check(tree)
        self.assertGreater(one(tree, "Contrat de licence utilisateur final", "text")["characters"], 1000)

        # Extents: in the window they are where the buttons are painted; on
        # the screen, shifted by the window's place.
        x, y, _, _ = self.launcher.geometry()
        shot = self.launcher.capture("gate.png")
        for obj in tree["objects"]:
            if "window" in obj:
                self.assertEqual(obj["screen"][:2], [obj["window"][0] + x, obj["window"][1] + y], obj["name"])
        decline = one(tree, "Je refuse et quitte")["window"]
        self.assertEqual(shot.pixel(decline[0] + 6, decline[1] + decline[3] // 2), (40, 40, 40))
        frame = one(tree, "Orvane Studio Launcher", "frame")
        self.assertEqual(frame["screen"], [x, y, 1280, 720])

        # Like a pointer, the action does nothing on the unavailable button.
        self.assertFalse(self.reader.action("J'accepte"))
        # Reading the agreement to its end counts as having scrolled it there.
        read = self.reader.ask("read Contrat de licence utilisateur final")
        self.assertEqual(read["end"], one(tree, "Contrat de licence utilisateur final", "text")["characters"])
        self.assertGreater(read["pieces"], 5)
        self.reader.wait_tree(has("J'accepte", "push button", "sensitive"), what="accept turning available")
        self.assertTrue(self.reader.action("J'accepte"))
        tree = self.reader.wait_tree(has("Quillmarch", "list item"), what="the main view")
        self.assertFalse(find(tree, "J'accepte"))
        self.assertEqual(self.desktop.read_marker(), b"1")

    def test_caret_moved_to_the_end_counts_as_read(self):
        self.start()
        tree = self.reader.wait_tree(has("J'accepte", "push button"), what="the gate")
        count = one(tree, "Contrat de licence utilisateur final", "text")["characters"]
        self.assertTrue(self.reader.ask("caret Contrat de licence utilisateur final 10"))
        self.assertTrue(self.reader.ask("caret Contrat de licence utilisateur final %d" % count))
        self.reader.wait_tree(has("J'accepte", "push button", "sensitive"), what="accept turning available")

    def test_the_agreement_is_read_by_its_painted_lines(self):
        self.start()
        self.reader.wait_tree(has("Contrat de licence utilisateur final", "text", "focused"), what="the gate")
        shot = self.launcher.capture("agreement.png")
        read = self.reader.ask("lines Contrat de licence utilisateur final text 20")
        lines = read["lines"]
        self.assertEqual(read["caret"], 0)
        self.assertEqual(len(lines), 20)  # (read no further: reading to the end scrolls the view there)
        tops = [line["extents"][1] for line in lines]
        # One painted line under the other, 13 px apart, as wide as the view at most.
        self.assertEqual({b - a for a, b in zip(tops, tops[1:])}, {13})
        for line in lines:
            with self.subTest(line=line["text"][:30]):
                self.assertNotIn("\n", line["text"].rstrip("\n"))
                self.assertEqual(line["back"], line["start"])
        # The first line's first letter is painted where it is said to be.
        x, y, w, h = lines[0]["extents"]
        self.assertTrue(any(shot.pixel(px, py) != shot.pixel(x - 3, y) for px in range(x, x + w)
                            for py in range(y, y + h)), "nothing painted at the first character")
        # Down moves the caret to the next painted line.
        type_key(self.launcher, "Down")
        self.assertTrue(harness.wait_for(
            lambda: self.reader.ask("lines Contrat de licence utilisateur final text 20")["caret"] == lines[1]["start"],
            10), "the caret did not move a line")

    def test_focus_events_follow_tab(self):
        self.start()
        # The gate opens with its agreement focused, as a GTK dialog focuses its first control.
        self.reader.wait_tree(has("Contrat de licence utilisateur final", "text", "focused"), what="the gate")
        # The order the keyboard walks the gate in, each heard as it lands.
        for name in ("Je refuse et quitte", "J'accepte", "Français", "Contrat de licence utilisateur final"):
            type_key(self.launcher, "Tab")
            seen = self.reader.ask("wait_focus %s 20" % name)
            self.assertEqual([event["name"] for event in seen][-1:], [name], seen)

    def test_main_view_in_french_then_english(self):
        self.start(accepted=True)
        tree = self.reader.wait_tree(has("Quillmarch", "list item"), what="the main view")
        Table(self, [
            ("image", "Orvane Studio", SHOWN, {"focusable"}, []),
            ("push button", "Se connecter", FOCUSABLE | SENSITIVE, set(), ["click"]),
            ("push button", "Français", FOCUSABLE | SENSITIVE | {"expandable"}, set(), ["click"]),
            ("list item", "Quillmarch", FOCUSABLE | SENSITIVE | {"selectable", "selected"}, set(), ["click"]),
            ("heading", "Quillmarch", SHOWN, set(), []),
            ("push button", "Acheter", FOCUSABLE | SENSITIVE, set(), ["click"]),
            ("image", "Windows", SHOWN, set(), []),
            ("image", "Linux", SHOWN, set(), []),
            ("heading", "Minimum", SHOWN, set(), []),
            ("heading", "Recommandé", SHOWN, set(), []),
            # Each requirement an item of its column's list, named by its heading.
            ("list", "Minimum", SHOWN, set(), []),
            ("list item", "RAM : 4 Go", SHOWN, {"focusable"}, []),
        ]).check(tree)
        self.assertEqual(len(find(tree, role="list")), 3)  # the games and the two columns
        self.assertIn("Se connecter", [o["name"] for o in tree["objects"] if "focused" in o["states"]])
        # The texts a reader reads by characters have them.
        for role, name in (("heading", "Quillmarch"), ("list item", "RAM : 4 Go")):
            self.assertEqual(one(tree, name, role).get("characters"), len(name), name)

        # A button's action acts as a click: the status line says so.
        self.assertTrue(self.reader.action("Se connecter"))
        self.reader.wait_tree(lambda t: any(o["role"] == "notification" and "(pas encore implémenté)" in o["name"]
                                            for o in t["objects"]), what="the status line")

        # The language through the pop-up's actions (test_orca takes it by
        # keys and reads the English names): the pop-up takes the focus on
        # the checked language, and once English is chosen the focus comes
        # back where it was (a click action moves no focus, as in GTK), named
        # in English; the locale follows.
        self.reader.ask("focus_events")
        self.assertTrue(self.reader.action("Français"))
        seen = self.reader.ask("wait_focus Français 20")
        self.assertEqual(seen[-1:], [{"name": "Français", "role": "radio menu item"}])
        tree = self.reader.wait_tree(has("English", "radio menu item"), what="the language pop-up")
        self.assertIn("checked", one(tree, "Français", "radio menu item")["states"])
        items = ("Français", "English")
        for name in items:
            self.assertTrue(self.reader.ask("hold %s radio_menu_item" % name))
        self.assertTrue(self.reader.action("English"))
        seen = self.reader.ask("wait_focus Log in 20")
        self.assertEqual(seen, [{"name": "Log in", "role": "push button"}])
        tree = self.reader.wait_tree(has("Log in", "push button"), what="the English names")
        self.assertEqual(tree["locale"], "en_US.UTF-8")
        self.assertFalse(find(tree, "Se connecter"))
        self.assertFalse(find(tree, role="radio menu item"), "the pop-up closed")

        # A reader that kept the pop-up's items finds them defunct once it
        # closed; opened again, its items are new objects, and the old ones
        # stay defunct.
        def defunct(name):
            return "defunct" in self.reader.ask("held_states " + name)

        for name in items:
            self.assertTrue(harness.wait_for(lambda: defunct(name), 10, 0.05), "%s: %s" % (
                name, self.reader.ask("held_states " + name)))
        self.assertTrue(self.reader.action("English"))  # the flag's button, named in English now
        tree = self.reader.wait_tree(has("English", "radio menu item"), what="the language pop-up again")
        for name in items:
            self.assertNotIn("defunct", one(tree, name, "radio menu item")["states"])
            self.assertTrue(defunct(name), name)

    def test_close_question_answered_through_actions(self):
        self.start(accepted=True)
        self.reader.wait_tree(has("Quillmarch", "list item"), what="the main view")
        self.launcher.request_close()
        tree = self.reader.wait_tree(has("Réduire dans la zone de notification", "push button"),
                                     what="the close question")
        Table(self, [
            ("dialog", "Fermer la fenêtre", SHOWN, set(), []),
            ("push button", "Réduire dans la zone de notification", FOCUSABLE | SENSITIVE, set(), ["click"]),
            ("push button", "Quitter complètement", FOCUSABLE | SENSITIVE, set(), ["click"]),
        ]).check(tree)
        self.assertFalse(find(tree, "Quillmarch", "list item"))
        self.assertTrue(self.reader.action("Quitter complètement"))
        self.launcher.wait_exit()
        self.assertEqual(self.launcher.proc.returncode, 0)


class UpdateBannerTest(unittest.TestCase):
    def test_the_banner_is_announced_and_its_download_button_acts(self):
        # The desktop's opener is a stub that writes down what it was asked.
        stub_dir = tempfile.mkdtemp(prefix="orvane-opener-")
        self.addCleanup(shutil.rmtree, stub_dir, True)
        opened_path = os.path.join(stub_dir, "opened.txt")
        with open(os.path.join(stub_dir, "xdg-open"), "w") as f:
            f.write("#!/bin/sh\necho \"$1\" >> '%s'\n" % opened_path)
        os.chmod(os.path.join(stub_dir, "xdg-open"), 0o755)
        service = VersionService({"version": "9.9.9", "download_url": DOWNLOAD_URL})
        self.addCleanup(service.stop)
        desktop = reader_desktop()
        self.addCleanup(desktop.__exit__, None, None, None)
        desktop.write_marker()
        env = dict(service.env, PATH=stub_dir + os.pathsep + desktop.env["PATH"])
        with desktop.start(extra_env=env) as launcher:
            launcher.wait_window()
            with Reader(desktop, launcher) as reader:
                tree = reader.wait_tree(lambda t: any(o["role"] == "notification" and "9.9.9" in o["name"]
                                                      for o in t["objects"]), what="the banner")
                banner = find(tree, role="notification")[0]
                self.assertTrue(banner["name"].startswith("Une nouvelle version du launcher est disponible"), banner)
                self.assertEqual(one(tree, "Télécharger", "push button")["actions"], ["click"])
                self.assertTrue(reader.action("Télécharger"))
                self.assertTrue(harness.wait_for(lambda: os.path.exists(opened_path), 10), "nothing was opened")
                self.assertTrue(harness.wait_for(lambda: not launcher.offspring(), 10), "the opener did not end")
                with open(opened_path) as f:
                    self.assertEqual(f.read().split(), [DOWNLOAD_URL])


class DoubleScaleTest(unittest.TestCase):
    def test_extents_are_device_pixels_on_a_2x_desktop(self):
        with harness.Desktop(dbus=True, width=2800, height=1600) as desktop:
            subprocess.run(["xrdb", "-merge"], input="Xft.dpi: 192\n", text=True, env=desktop.env, check=True)
            set_status(desktop, "IsEnabled", True)
            with desktop.start() as launcher:
                launcher.wait_window()
                with Reader(desktop, launcher) as reader:
                    tree = reader.wait_tree(has("J'accepte", "push button"), what="the gate")
                    x, y, width, height = launcher.geometry()
                    self.assertEqual((width, height), (2560, 1440))
                    self.assertEqual(one(tree, "Orvane Studio Launcher", "frame")["screen"], [x, y, 2560, 1440])
                    # The decline button of the 1x gate, (304, 582) 328 x 44, twice as big.
                    decline = one(tree, "Je refuse et quitte")
                    self.assertEqual(decline["window"], [608, 1164, 656, 88])
                    self.assertEqual(decline["screen"], [608 + x, 1164 + y, 656, 88])
                    shot = launcher.capture("gate2x.png")
                    self.assertEqual(shot.pixel(608 + 12, 1164 + 44), (40, 40, 40))


class StatusTest(unittest.TestCase):
    def test_the_bridge_follows_org_a11y_status(self):
        with harness.Desktop(dbus=True) as desktop:
            with desktop.start() as launcher:
                launcher.wait_window()
                with Reader(desktop, launcher) as reader:
                    # Nobody asked: the launcher is not on the accessibility bus.
                    launcher.hover(10, 10)
                    launcher.hover(20, 20)
                    self.assertIsNone(reader.tree())
                    # A screen reader starts: the tree appears without any input.
                    set_status(desktop, "ScreenReaderEnabled", True)
                    reader.wait_tree(has("J'accepte", "push button"), what="the exported tree")
                    # It stops: the launcher withdraws; it comes back: so does the tree.
                    # (The bus launcher turned IsEnabled on with it.)
                    set_status(desktop, "ScreenReaderEnabled", False)
                    set_status(desktop, "IsEnabled", False)
                    self.assertTrue(harness.wait_for(lambda: reader.tree() is None, 20), "still exported")
                    set_status(desktop, "IsEnabled", True)
                    reader.wait_tree(has("J'accepte", "push button"), what="the tree exported again")


if __name__ == "__main__":
    unittest.main()
