#!/usr/bin/env python3
"""Uses the real program through the AT-SPI accessibility bus, as a screen reader does: finds the
window and its four widgets by role and name, types a range into the entry, presses the button,
hears every change of the result text, and reads the winner. Runs under xvfb-run and
dbus-run-session."""

import re
import subprocess
import sys
import time
import faulthandler
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

PROGRAM = sys.argv.pop(1)
PROMPT = "輸入抽籤範圍（例如：1-100）:"
WINNER = re.compile(r"^恭喜!被抽中的是: ([1-5])號$")


def enable_accessibility():
    """What a desktop does when a screen reader is on: programs then join the AT-SPI bus."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 10000, None)


def run_main_loop(seconds, done=lambda: False):
    loop = GLib.MainLoop()
    deadline = time.monotonic() + seconds

    def check():
        try:
            finished = done() or time.monotonic() >= deadline
        except Exception:
            loop.quit()
            raise
        if finished:
            loop.quit()
        return not finished

    GLib.timeout_add(20, check)
    loop.run()


def descendants(accessible):
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


class AccessibilityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        enable_accessibility()
        Atspi.init()

    def setUp(self):
        self.process = subprocess.Popen([PROGRAM])
        self.addCleanup(self.stop)
        self.window = self.find_window()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)

    def find_window(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            self.assertIsNone(self.process.poll(), "the program ended")
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is None or app.get_process_id() != self.process.pid:
                    continue
                for j in range(app.get_child_count()):
                    window = app.get_child_at_index(j)
                    if window is not None and window.get_name() == "抽籤":
                        return window
            time.sleep(0.1)
        self.fail("the program's window did not appear on the accessibility bus")

    def widgets(self):
        """The prompt, the entry, the button and the result label, in order."""
        interesting = {Atspi.Role.LABEL, Atspi.Role.TEXT, Atspi.Role.PUSH_BUTTON}
        return [a for a in descendants(self.window) if a.get_role() in interesting]

    def test_screen_reader_draws_a_winner(self):
        prompt, entry, button, result = self.widgets()
        self.assertEqual((prompt.get_role(), prompt.get_name()), (Atspi.Role.LABEL, PROMPT))
        self.assertEqual((entry.get_role(), entry.get_name()), (Atspi.Role.TEXT, PROMPT))
        self.assertEqual((button.get_role(), button.get_name()),
                         (Atspi.Role.PUSH_BUTTON, "開始抽籤"))
        self.assertEqual(result.get_role(), Atspi.Role.LABEL)

        # Qt says which object was renamed; a screen reader then asks for the new name.
        heard = []

        def on_name_change(event):
            if event.source == result:
                heard.append(event.source.get_name())

        listener = Atspi.EventListener.new(on_name_change)
        listener.register("object:property-change:accessible-name")
        self.addCleanup(listener.deregister, "object:property-change:accessible-name")

        self.assertTrue(entry.get_editable_text_iface().set_text_contents("1-5"))
        action = button.get_action_iface()
        with warnings.catch_warnings():  # its replacement is shadowed by Accessible.get_name
            warnings.simplefilter("ignore", DeprecationWarning)
            names = [action.get_action_name(i) for i in range(action.get_n_actions())]
        press = names.index("Press")
        self.assertTrue(action.do_action(press))
        run_main_loop(6, lambda: any(WINNER.match(text) for text in heard))

        self.assertRegex(result.get_name(), WINNER)
        # The busy text gives way to the first number before anyone can ask, and a number
        # drawn twice in a row is no change; every other step is heard.
        numbers = [text for text in heard if re.fullmatch(r"[1-5]", text)]
        self.assertGreaterEqual(len(numbers), 12, heard)
        self.assertRegex(heard[-1], WINNER)

        entry.get_editable_text_iface().set_text_contents("5-1")
        heard.clear()
        self.assertTrue(action.do_action(press))
        run_main_loop(3, lambda: "請輸入有效的數字範圍 (例如 1-100)" in heard)
        self.assertIn("請輸入有效的數字範圍 (例如 1-100)", heard)


if __name__ == "__main__":
    faulthandler.dump_traceback_later(40, exit=True)
    unittest.main(verbosity=2)
