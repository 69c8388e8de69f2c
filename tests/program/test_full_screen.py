#!/usr/bin/env python3
"""Runs the real program on an X server (started by xvfb-run) with the window manager openbox, as
on a projector or a small laptop screen:

    test_full_screen.py PROGRAM FullScreenTest     on a 1920x1080 screen
    test_full_screen.py PROGRAM SmallScreenTest    on a 1366x768 screen

F11 puts the window full screen (_NET_WM_STATE_FULLSCREEN) over the whole screen, and the
winner's text grows on the screen by the block's scale, 1.5, standing out from the background in
every colour; Escape brings the window back to 1080x720. On the small screen, at 100%, 125%, 150%
and 200% (QT_SCALE_FACTOR), the window opens with its frame inside the screen: at 1080x720 where
that fits, otherwise smaller and centred."""

import os
import subprocess
import sys
import unittest

from processes import stop
from rainbow import RAINBOW
from x11_program import PATIENCE, RunningProgram, wait_for_window_manager
from Xlib import display

WIDEST = "18446744073709551615"


class WindowManaged(RunningProgram):
    @classmethod
    def setUpClass(cls):
        cls.window_manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL)
        connection = display.Display()
        try:
            wait_for_window_manager(connection)
        finally:
            connection.close()

    @classmethod
    def tearDownClass(cls):
        stop(cls.window_manager)

    def states(self):
        state = self.window.get_full_property(self.atom("_NET_WM_STATE"), self.atom("ATOM"))
        return set(state.value) if state else set()

    def screen_size(self):
        screen = self.display.screen()
        return screen.width_in_pixels, screen.height_in_pixels


class FullScreenTest(WindowManaged):
    def test_f11_fills_the_screen_and_the_winner_grows(self):
        self.assertEqual(self.client_rect()[2:], (1080, 720))
        self.type_range_and_press_draw(WIDEST + "-" + WIDEST)
        # The winner's text stays the same while its colours cycle.
        normal = self.wait_for(self.winner_box, PATIENCE, "the winner in orange or yellow")

        self.xdotool("key", "F11")
        fullscreen = self.atom("_NET_WM_STATE_FULLSCREEN")
        self.wait_for(lambda: fullscreen in self.states(), PATIENCE, "_NET_WM_STATE_FULLSCREEN")
        self.wait_for(lambda: self.client_rect() == (0, 0, *self.screen_size()), PATIENCE,
                      "the window to fill the screen")
        # A colour painted after the window filled the screen.
        self.wait_for(lambda: self.winner_box() is None, PATIENCE, "the next colours")
        large = self.wait_for(self.winner_box, PATIENCE, "the winner in orange or yellow again")
        grown = (large[3] - large[1]) / (normal[3] - normal[1])
        widened = (large[2] - large[0]) / (normal[2] - normal[0])
        print("winner %s px high, %s full screen: %.3f times; %.3f times as wide"
              % (normal[3] - normal[1], large[3] - large[1], grown, widened), file=sys.stderr)
        self.assertAlmostEqual(grown, 1.5, delta=0.06)
        self.assertAlmostEqual(widened, 1.5, delta=0.06)
        width, height = self.screen_size()
        self.assertGreater(large[0], 0, "the winner is cut on the left")
        self.assertLess(large[2], width - 2, "the winner is cut on the right")
        self.assertLess(abs((large[0] + large[2]) / 2 - width / 2), 4, "the winner is not centred")
        # Grown, it stands out from the background in every colour.
        self.assert_text_stands_out([name for name, _ in RAINBOW])

        self.xdotool("key", "Escape")
        self.wait_for(lambda: fullscreen not in self.states(), PATIENCE, "full screen to end")
        self.wait_for(lambda: self.client_rect()[2:] == (1080, 720), PATIENCE, "1080x720 again")
        self.close_like_a_window_manager()
        self.assert_ends_at_once_with_success()


class SmallScreenTest(WindowManaged):
    """A 1366x768 laptop screen at each common scaling of the desktop."""

    SCALE_FACTORS = {"test_at_100_percent": "1", "test_at_125_percent": "1.25",
                     "test_at_150_percent": "1.5", "test_at_200_percent": "2"}

    def start(self):
        factor = self.SCALE_FACTORS[self._testMethodName]
        return subprocess.Popen(self.command, env=dict(os.environ, QT_SCALE_FACTOR=factor))

    def test_at_100_percent(self):
        client, _ = self.assert_opens_inside_the_screen()
        self.assertEqual(client[2:], (1080, 720))

    def test_at_125_percent(self):
        self.assert_opens_smaller_and_centred(1.25)

    def test_at_150_percent(self):
        self.assert_opens_smaller_and_centred(1.5)

    def test_at_200_percent(self):
        self.assert_opens_smaller_and_centred(2)

    def assert_opens_smaller_and_centred(self, factor):
        client, frame = self.assert_opens_inside_the_screen()
        width, height = self.screen_size()
        # The largest client area of the design's shape that fits, centred.
        self.assertLess(abs(client[2] * 2 - client[3] * 3), 3 * factor + 3)
        self.assertGreater(client[3], height - 60 * factor)
        self.assertLess(abs(frame[0] + frame[2] / 2 - width / 2), 2 * factor)

    def assert_opens_inside_the_screen(self):
        """Waits until the window manager has framed the window and the program has fitted it
        to the screen, closes it, and returns its client area and frame."""
        width, height = self.screen_size()
        self.assertEqual((width, height), (1366, 768))
        try:
            frame = self.wait_for(self.framed_inside_screen, PATIENCE,
                                  "the window's frame inside the screen")
        except AssertionError:
            print("client %s, frame %s" % (self.client_rect(), self.frame_rect()),
                  file=sys.stderr)
            raise
        print("at QT_SCALE_FACTOR=%s: window with its frame %s"
              % (self.SCALE_FACTORS[self._testMethodName], frame), file=sys.stderr)
        client = self.client_rect()
        self.close_like_a_window_manager()
        self.assert_ends_at_once_with_success()
        return client, frame


if __name__ == "__main__":
    RunningProgram.command = [sys.argv.pop(1)]
    unittest.main(verbosity=2)
