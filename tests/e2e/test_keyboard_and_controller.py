"""The whole launcher with the keyboard alone (keys typed through the X
server) and with a game controller alone (SDL's virtual joystick in the e2e
build), from the licence gate to quitting, in both languages. The e2e build
announces where the focus is ("focus ROLE|NAME|ENABLED") and what the status
line says, from the same description a screen reader reads."""
import os
import unittest

from harness import Desktop, Screenshot, keep_screenshot, wait_for

ACCENT = b"\x40\xc8\xdc"  # (64, 200, 220): the focus ring


def accent_pixels(shot):
    data = shot._rgb
    return sum(1 for i in range(0, len(data), 3) if data[i:i + 3] == ACCENT)


class Walk:
    """Waits on what the launcher says of its focus and status line."""

    def __init__(self, test, launcher):
        self.test = test
        self.launcher = launcher

    def focus(self):
        said = self.launcher.said("focus")
        return said[-1] if said else None

    def expect_focus(self, expected, timeout=10.0):
        if not wait_for(lambda: self.focus() == expected or not self.launcher.running(), timeout, 0.01):
            self.test.fail("focus %r, expected %r" % (self.focus(), expected))
        self.test.assertEqual(self.focus(), expected)

    def expect_status(self, expected, timeout=10.0):
        said = lambda: self.launcher.said("status")
        if not wait_for(lambda: said() and said()[-1] == expected, timeout, 0.01):
            self.test.fail("status %r, expected %r" % (said(), expected))


class Controller:
    """The e2e build's virtual controller, fed through a FIFO."""

    def __init__(self, launcher, fifo):
        self.launcher = launcher
        self.pipe = open(fifo, "w")  # returns once the launcher reads it, after its first frame
        self.sent = 0

    def send(self, command):
        self.pipe.write(command + "\n")
        self.pipe.flush()
        self.sent += 1
        if not wait_for(lambda: len(self.launcher.said("controller")) >= self.sent, 10, 0.005):
            raise AssertionError("the virtual controller did not take %r" % command)
        answer = self.launcher.said("controller")[self.sent - 1]
        if not answer.endswith(" done"):
            raise AssertionError("controller: %s" % answer)

    def plug_in(self):
        """Attaches the controller and waits for the frames that take its
        arrival (a new device is an event of its own)."""
        before = self.launcher.frame()
        self.send("attach")
        self.launcher.wait_frame(before + 1)

    def unplug(self):
        before = self.launcher.frame()
        self.send("detach")
        self.launcher.wait_frame(before + 1)

    def tap(self, button):
        """Press and release, each taken by frames of its own. With a
        controller open the launcher reads it every 16 ms."""
        for verb in ("press", "release"):
            before = self.launcher.frame()
            self.send("%s %s" % (verb, button))
            self.launcher.wait_frame(before + 2)

    def pull(self, trigger):
        # The virtual device's raw axis spans -32768..32767 and SDL maps it to
        # the trigger's 0..32767: at rest is the raw minimum (raw 0 is a
        # trigger held half way).
        for value in (32767, -32768):
            before = self.launcher.frame()
            self.send("axis %s %d" % (trigger, value))
            self.launcher.wait_frame(before + 2)

    def close(self):
        try:
            self.pipe.close()
        except BrokenPipeError:
            pass  # the launcher has ended


class KeyboardAndControllerTest(unittest.TestCase):
    def test_keyboard_alone_from_the_gate_to_quitting(self):
        with Desktop() as desktop:
            with desktop.start() as launcher:
                launcher.wait_window()
                self.assertTrue(wait_for(launcher.is_focused, 10))
                walk = Walk(self, launcher)
                launcher.hover(5, 700)  # the pointer parked, so its moves play no part
                no_ring = launcher.capture("gate-pointer.png")
                self.assertEqual(accent_pixels(no_ring), 0)

                # The gate, in French, opens with its agreement focused (this
                # build describes its frames as for a reader): back to the
                # flag, then the agreement, decline, accept.
                walk.expect_focus("text|Contrat de licence utilisateur final|1")
                launcher.key("shift+Tab")
                walk.expect_focus("push button|Français|1")
                launcher.key("Tab")
                walk.expect_focus("text|Contrat de licence utilisateur final|1")
                ring = launcher.capture_until(lambda shot: accent_pixels(shot) > 0, name="gate-ring.png")
                keep_screenshot(ring.path, "keyboard-gate-ring.png")
                self.assertGreater(accent_pixels(ring), 0, "no focus ring around the agreement")
                launcher.key("Tab", "Tab")
                walk.expect_focus("push button|J'accepte|0")  # not read yet
                launcher.key("Return")
                self.assertTrue(launcher.running())
                launcher.key("shift+Tab", "shift+Tab", "Next", "End", "Down")
                walk.expect_focus("push button|Je refuse et quitte|1")  # Down at the agreement's end
                launcher.key("Right")
                walk.expect_focus("push button|J'accepte|1")
                launcher.key("Return")
                walk.expect_focus("push button|Se connecter|1")
                self.assertEqual(desktop.read_marker(), b"1")

                # The main view: log in, then English through the pop-up.
                launcher.key("space")
                walk.expect_status("Se connecter (pas encore implémenté)")
                launcher.key("Tab", "Return")
                walk.expect_focus("radio menu item|Français|1")
                launcher.key("Down")
                walk.expect_focus("radio menu item|English|1")
                launcher.key("Escape")  # closes the pop-up, nothing chosen
                walk.expect_focus("push button|Français|1")
                launcher.key("Return", "Down", "Return")
                walk.expect_focus("push button|English|1")
                launcher.key("Tab")
                walk.expect_focus("list item|Quillmarch|1")
                launcher.key("Tab", "Return")
                walk.expect_status("Buy : Quillmarch (not implemented yet)")
                shot = launcher.capture("main-ring.png")
                keep_screenshot(shot.path, "keyboard-main-ring.png")

                # The close question: Escape leaves it, Tab and Enter quit.
                launcher.request_close()
                walk.expect_focus("push button|Minimize to notification area|1")
                launcher.key("Escape")
                self.assertTrue(launcher.running())
                walk.expect_focus("push button|Minimize to notification area|1")
                launcher.key("Tab")
                walk.expect_focus("push button|Quit completely|1")
                launcher.key("Return")
                self.assertEqual(launcher.wait_exit(), 0)

    def test_controller_alone_from_the_gate_to_quitting(self):
        with Desktop() as desktop:
            fifo = os.path.join(desktop.tmp, "controller")
            os.mkfifo(fifo)
            with desktop.start(extra_env={"ORVANE_E2E_CONTROLLER": fifo}) as launcher:
                launcher.wait_window()
                self.assertTrue(wait_for(launcher.is_focused, 10))
                launcher.hover(5, 700)
                walk = Walk(self, launcher)
                pad = Controller(launcher, fifo)
                try:
                    # Plugged in while the launcher runs.
                    pad.plug_in()
                    pad.tap("leftshoulder")  # from the agreement, focused as the gate opens
                    walk.expect_focus("push button|Français|1")
                    ring = launcher.capture_until(lambda shot: accent_pixels(shot) > 0, name="pad-ring.png")
                    self.assertGreater(accent_pixels(ring), 0, "no focus ring for the controller")

                    # English on the gate: A opens the pop-up, down, A.
                    pad.tap("a")
                    walk.expect_focus("radio menu item|Français|1")
                    pad.tap("dpdown")
                    walk.expect_focus("radio menu item|English|1")
                    pad.tap("a")
                    walk.expect_focus("push button|English|1")

                    # The agreement, scrolled a page a trigger pull, then accepted.
                    pad.tap("rightshoulder")
                    walk.expect_focus("text|End User License Agreement|1")
                    for _ in range(6):
                        pad.pull("righttrigger")
                    # Six pages bring the caret to the last line, even pulled
                    # faster than the frames; down from there is the buttons.
                    pad.tap("dpdown")
                    walk.expect_focus("push button|I decline and quit|1")
                    pad.tap("dpright")
                    walk.expect_focus("push button|I accept|1")
                    pad.tap("a")
                    walk.expect_focus("push button|Log in|1")
                    pad.tap("a")
                    walk.expect_status("Log in (not implemented yet)")

                    # Unplugged and plugged in again: still heard.
                    pad.unplug()
                    pad.plug_in()

                    # Back to French; B closes the pop-up as a click outside it does.
                    pad.tap("rightshoulder")
                    walk.expect_focus("push button|English|1")
                    pad.tap("a")
                    walk.expect_focus("radio menu item|English|1")
                    pad.tap("dpup")
                    walk.expect_focus("radio menu item|Français|1")
                    pad.tap("a")
                    walk.expect_focus("push button|Français|1")
                    pad.tap("a")
                    walk.expect_focus("radio menu item|Français|1")
                    pad.tap("b")
                    walk.expect_focus("push button|Français|1")
                    pad.tap("dpdown")
                    walk.expect_focus("list item|Quillmarch|1")
                    pad.tap("dpright")
                    walk.expect_focus("push button|Acheter|1")
                    pad.tap("a")
                    walk.expect_status("Acheter : Quillmarch (pas encore implémenté)")

                    # The close question keeps its two answers: B does nothing.
                    launcher.request_close()
                    walk.expect_focus("push button|Réduire dans la zone de notification|1")
                    pad.tap("b")
                    launcher.next_frames(2)
                    self.assertTrue(launcher.running())
                    self.assertEqual(walk.focus(), "push button|Réduire dans la zone de notification|1")
                    pad.tap("dpright")
                    walk.expect_focus("push button|Quitter complètement|1")
                    pad.send("press a")  # acts on the press: the launcher is gone before the release
                    self.assertEqual(launcher.wait_exit(), 0)
                finally:
                    pad.close()


if __name__ == "__main__":
    unittest.main()
