#!/usr/bin/env python3
"""Runs the real program on an X server (started by xvfb-run) and uses it as a person would:
the window must appear with its title and size, take a typed range and a click, and end at once
with status 0 when it is closed the way a window manager closes it, also in the middle of a draw."""

import subprocess
import sys
import time
import unittest

from Xlib import X, display
from Xlib.protocol import event

PROGRAM = sys.argv.pop(1)
TITLE = "抽籤"


class ProgramTest(unittest.TestCase):
    def setUp(self):
        self.display = display.Display()
        self.root = self.display.screen().root
        self.atom = self.display.intern_atom
        self.process = subprocess.Popen([PROGRAM])
        self.addCleanup(self.stop)
        self.window = self.wait_for_window()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.display.close()

    def title_of(self, window):
        prop = window.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
        return prop.value.decode("utf-8") if prop else None

    def wait_for_window(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            self.assertIsNone(self.process.poll(), "the program ended before showing its window")
            for window in self.root.query_tree().children:
                try:
                    if (window.get_attributes().map_state == X.IsViewable
                            and self.title_of(window) == TITLE):
                        return window
                except Exception:  # a window that went away while we looked
                    continue
            time.sleep(0.05)
        self.fail("no window titled %s appeared" % TITLE)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True)

    def type_range_and_press_draw(self, range_text):
        # Focus goes to the entry when the window becomes active; Tab then reaches the button.
        self.xdotool("windowfocus", "--sync", str(self.window.id))
        self.xdotool("type", "--delay", "20", range_text)
        self.xdotool("key", "Tab", "space")

    def red_pixels(self):
        """How many pixels of the window are clearly red (the flashed numbers are)."""
        geometry = self.window.get_geometry()
        data = self.window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap,
                                     0xFFFFFFFF).data
        return sum(1 for i in range(0, len(data), 4)  # 32 bits a pixel: blue, green, red, unused
                   if data[i + 2] > 200 and data[i + 1] < 60 and data[i] < 60)

    def close_like_a_window_manager(self):
        protocols = self.atom("WM_PROTOCOLS")
        message = event.ClientMessage(window=self.window, client_type=protocols,
                                      data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime,
                                                 0, 0, 0]))
        self.window.send_event(message, event_mask=X.NoEventMask)
        self.display.flush()

    def assert_ends_at_once_with_success(self):
        start = time.monotonic()
        status = self.process.wait(timeout=5)
        self.assertEqual(status, 0)
        self.assertLess(time.monotonic() - start, 1.0)

    def test_window_has_title_and_size(self):
        geometry = self.window.get_geometry()
        self.assertEqual((geometry.width, geometry.height), (1080, 720))
        self.close_like_a_window_manager()
        self.assert_ends_at_once_with_success()

    def test_draw_then_close(self):
        time.sleep(0.3)  # let the first paint land
        self.assertEqual(self.red_pixels(), 0)
        self.type_range_and_press_draw("1-100")
        time.sleep(1.0)
        self.assertGreater(self.red_pixels(), 50, "no red number is flashing")
        time.sleep(1.6)  # the rest of the twenty steps of 100 ms, then the winner
        self.assertIsNone(self.process.poll(), "the program ended during the draw")
        self.close_like_a_window_manager()
        self.assert_ends_at_once_with_success()

    def test_close_in_the_middle_of_a_draw(self):
        time.sleep(0.3)
        self.type_range_and_press_draw("1-100")
        time.sleep(0.8)
        self.assertIsNone(self.process.poll())
        self.close_like_a_window_manager()
        self.assert_ends_at_once_with_success()


if __name__ == "__main__":
    unittest.main(verbosity=2)
