#!/usr/bin/env python3
"""Runs the real program natively on Wayland: a headless weston with a private runtime directory,
the program started with only WAYLAND_DISPLAY to find it (no X display, no platform forced), and
the window driven through the AT-SPI accessibility bus, which on Wayland is how a test (or a
screen reader) reaches into another program. Runs under dbus-run-session."""

import faulthandler
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
from accessible_window import AccessibleWindow, frame_of  # noqa: E402
from desktop_session import bus_connection, call  # noqa: E402
from gi.repository import Atspi, GLib  # noqa: E402
from processes import stop  # noqa: E402
from program_texts import TITLE, winner_of  # noqa: E402
from x11_program import PATIENCE  # noqa: E402

PROGRAM = sys.argv.pop(1)
SOCKET = "lottery-test"
WINNER = winner_of("[1-5]")


def without_desktop(environment):
    """The environment less everything that names a display or forces a Qt platform."""
    return {name: value for name, value in environment.items()
            if name not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                            "XDG_RUNTIME_DIR")}


def enable_accessibility():
    """What a desktop does when a screen reader is on: programs then join the AT-SPI bus."""
    bus = bus_connection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
         GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
         start_service=True)
    bus.close_sync(None)


def wait_for(what, seconds, done):
    """Runs the GLib main loop, which delivers AT-SPI events, until `done()` or the deadline."""
    loop = GLib.MainLoop()
    deadline = time.monotonic() + seconds
    result = []

    def check():
        value = done()
        if value or time.monotonic() >= deadline:
            result.append(value)
            loop.quit()
            return False
        return True

    GLib.timeout_add(50, check)
    loop.run()
    if not result[0]:
        raise AssertionError("waited %d s in vain for %s" % (seconds, what))
    return result[0]


class WaylandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # mkdtemp makes the directory with mode 0700, as Wayland requires of XDG_RUNTIME_DIR.
        cls.runtime_dir = tempfile.mkdtemp(prefix="lottery-wayland-")
        cls.addClassCleanup(shutil.rmtree, cls.runtime_dir)
        cls.weston_log = open(os.path.join(cls.runtime_dir, "weston.log"), "w+")
        cls.addClassCleanup(cls.weston_log.close)
        environment = without_desktop(os.environ)
        environment["XDG_RUNTIME_DIR"] = cls.runtime_dir
        cls.weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--socket=" + SOCKET,
             "--width=1920", "--height=1080",
             "--no-config", "--idle-time=0"],
            env=environment, stdout=cls.weston_log, stderr=subprocess.STDOUT)
        cls.addClassCleanup(stop, cls.weston)
        socket = os.path.join(cls.runtime_dir, SOCKET)
        deadline = time.monotonic() + PATIENCE
        while not os.path.exists(socket):
            if cls.weston.poll() is not None or time.monotonic() > deadline:
                cls.weston_log.seek(0)
                raise RuntimeError("weston did not start:\n" + cls.weston_log.read())
            time.sleep(0.05)
        enable_accessibility()
        Atspi.init()

    def setUp(self):
        environment = without_desktop(os.environ)
        environment["XDG_RUNTIME_DIR"] = self.runtime_dir
        environment["WAYLAND_DISPLAY"] = SOCKET
        self.process = subprocess.Popen([PROGRAM], env=environment)
        self.addCleanup(stop, self.process)

    def window(self):
        self.assertIsNone(self.process.poll(), "the program ended")
        return frame_of(self.process.pid)

    def test_window_comes_up_and_draws(self):
        window = wait_for("the program's window on the accessibility bus", PATIENCE, self.window)
        self.assertEqual(window.get_name(), TITLE)
        wait_for("the window to be shown", PATIENCE,
                 lambda: window.get_state_set().contains(Atspi.StateType.SHOWING))
        size = window.get_size()
        self.assertEqual((size.x, size.y), (1080, 720))

        widgets = AccessibleWindow(self.process.pid, timeout=PATIENCE)
        with warnings.catch_warnings():  # the replacements differ between Debian 12 and 13
            warnings.simplefilter("ignore", DeprecationWarning)
            self.assertTrue(widgets.entry.get_editable_text_iface().set_text_contents("1-5"))
            wait_for("the entry to hold 1-5", PATIENCE, lambda: widgets.entry_text() == "1-5")
            action = widgets.button.get_action_iface()
            names = [action.get_action_name(i) for i in range(action.get_n_actions())]
        self.assertTrue(action.do_action(names.index("Press")))
        wait_for("a winner", PATIENCE, lambda: WINNER.fullmatch(widgets.result_text()))
        self.assertIsNone(self.process.poll())


if __name__ == "__main__":
    faulthandler.dump_traceback_later(100, exit=True)
    unittest.main(verbosity=2)
