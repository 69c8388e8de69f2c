#!/usr/bin/env python3
"""Runs the Windows program under wine on an X server (started by xvfb-run), with a window
manager, and uses it as a person would: the window has its title and a 1080x720 client area;
a typed range and the button flash red numbers and then a winner whose colour changes every
500 ms; a reversed range shows the message in blue; the result's text stands out from the
background in every colour (text_contrast.py), at 96 and at 192 dpi; no text is drawn as boxes
for want of a font; F11 fills the screen with the window and Escape brings it back; and closing
the window ends the program with status 0.

    test_program.py PROGRAM WineProgramTest        on a 1280x1024 screen at 96 dpi
    test_program.py PROGRAM WineSmallScreenTest    on a 1366x768 screen at 96, 120, 144, 192 dpi
    test_program.py PROGRAM WineRandomInputTest    on a 1280x1024 screen at 96 dpi

WineRandomInputTest sends a minute of seeded random input (RANDOM_INPUT_SEED replays a seed):
typing, editing keys, clicks, menus, pastes and window-manager requests, while it pings the
window and prints the slowest answers. Then a draw must still give its winner, no sooner than
2.0 s after the press; how much later is printed."""

import array
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import Xlib.error
from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))

from pinger import Pinger  # noqa: E402
from processes import stop  # noqa: E402
from rainbow import RAINBOW, colour_of_text  # noqa: E402
from random_input import Fault, RandomInput  # noqa: E402
import window_manager_requests as wm  # noqa: E402
from entry_input import type_until_held  # noqa: E402
from wine_session import WineSession  # noqa: E402
from x11_program import PATIENCE, TITLE, RunningProgram  # noqa: E402

PROGRAM = sys.argv.pop(1)


class WineProgram(RunningProgram):
    """The program in a wine session of its own, with a window manager."""

    # A program's first start in a prefix also loads wine's own libraries.
    start_timeout = 60

    @classmethod
    def setUpClass(cls):
        cls.window_manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL)
        cls.wine = WineSession().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()
        stop(cls.window_manager)

    def start(self):
        return self.wine.popen([PROGRAM])

    def text_colour(self):
        """The rainbow colour of the window's text, if any."""
        return colour_of_text(self.picture())

    def focus_window(self):
        self.xdotool("windowactivate", "--sync", str(self.window.id))




class WineProgramTest(WineProgram):
    def test_window_has_title_and_client_size(self):
        geometry = self.window.get_geometry()
        self.assertEqual((geometry.width, geometry.height), (1080, 720))
        self.close_like_a_window_manager()
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)

    def test_draw_flashes_red_numbers_then_the_winner_cycles_its_colours(self):
        self.type_range_and_press_draw("1-100")
        self.assert_text_stands_out(["red"])
        # Record each change of colour from the first step of the cycle that is not red, until
        # the cycle has gone once round. On a busy machine a late paint may show only the second
        # of two steps, so a colour can be missing from what is seen (violet too, and the cycle
        # then goes on from red); those seen must still follow each other in the rainbow's order.
        names = [name for name, _ in RAINBOW]
        changes = []
        steps = []  # how far round the rainbow each change seen went
        steps_allowed = []  # how many steps the time since the look before could hold
        deadline = time.monotonic() + PATIENCE
        last_look = None
        while sum(steps) < len(names) - 1 and time.monotonic() < deadline:
            look = time.monotonic()
            colour = self.text_colour()
            if colour and (changes or colour != "red") and (not changes or changes[-1][1] != colour):
                if changes:
                    steps.append((names.index(colour) - names.index(changes[-1][1])) % len(names))
                    # A colour lasts 0.5 s, so a step more for each 0.5 s between the two looks.
                    steps_allowed.append(int((look - last_look) / 0.5) + 2)
                changes.append((look, colour))
            last_look = look
            time.sleep(0.01)
        seen = [colour for _, colour in changes]
        print("colours seen: %s" % ", ".join(seen), file=sys.stderr)
        # Each change goes forward round the rainbow, by no more steps than the time between
        # the two looks holds; a step backwards or a skip would be no order.
        self.assertTrue(sum(steps) >= len(names) - 1 and len(seen) >= 3
                        and all(1 <= step <= allowed
                                for step, allowed in zip(steps, steps_allowed)),
                        "the winner's colours are not the rainbow's, in order: %s" % seen)
        intervals = [later[0] - earlier[0] for earlier, later in zip(changes, changes[1:])]
        print("colour changes seen, ms apart: %s"
              % ", ".join("%.0f" % (i * 1000) for i in intervals), file=sys.stderr)
        # A screenshot that comes late on a busy machine makes one step look longer and the next
        # one shorter by as much; the mean over the cycle is what a late screenshot hardly moves.
        # No step comes early; how late they come on a busy machine is only printed.
        mean = (changes[-1][0] - changes[0][0]) / sum(steps)
        print("mean colour step %.0f ms" % (mean * 1000), file=sys.stderr)
        self.assertGreater(mean, 0.5 - 0.08, "the colour steps come before their 500 ms")
        # Once more round the rainbow, each colour judged as the text's pixels show it.
        self.assert_text_stands_out(names)
        self.close_like_a_window_manager()
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)

    def test_reversed_range_shows_the_message_in_blue(self):
        self.type_range_and_press_draw("100-1")
        self.wait_for(lambda: self.text_colour() == "blue", PATIENCE, "the message in blue")
        self.assert_text_stands_out(["blue"])
        self.assertEqual(self.box_glyphs(), [], "texts drawn as boxes")
        self.close_like_a_window_manager()
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)

    def box_glyphs(self):
        """Where the window shows a character as an empty box, the mark of a missing glyph: a
        piece of text whose outline is a rectangle with nothing inside, as tall as the tallest
        glyphs of its line (a small square inside a character, such as 口 in 如, is not one)."""
        data, width, height = self.pixels()

        def inked(x, y):
            i = 4 * (y * width + x)
            return sum(data[i:i + 3]) < 3 * 160 or max(data[i:i + 3]) - min(data[i:i + 3]) > 120

        pieces, seen = [], bytearray(width * height)
        for start in range(width * height):
            if seen[start] or not inked(start % width, start // width):
                continue
            seen[start] = 1
            stack, xs, ys = [start], [], []
            while stack:
                here = stack.pop()
                x, y = here % width, here // width
                xs.append(x)
                ys.append(y)
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < width and 0 <= ny < height and not seen[ny * width + nx] \
                            and inked(nx, ny):
                        seen[ny * width + nx] = 1
                        stack.append(ny * width + nx)
            pieces.append((min(xs), min(ys), max(xs), max(ys), len(xs)))

        def hollow_rectangle(left, top, right, bottom, count):
            w, h = right - left + 1, bottom - top + 1
            # A glyph's box is about as wide as it is tall; the entry's frame is not.
            if w < 6 or h < 10 or w > 1.5 * h:
                return False
            edge = sum(inked(x, top) + inked(x, bottom) for x in range(left, right + 1)) + \
                sum(inked(left, y) + inked(right, y) for y in range(top, bottom + 1))
            return edge >= 0.9 * 2 * (w + h) and count <= 2 * (w + h) * 2.5

        boxes = []
        for piece in pieces:
            left, top, right, bottom, _ = piece
            line = [p for p in pieces if p[1] <= bottom and p[3] >= top]
            tallest = max(p[3] - p[1] for p in line)
            if hollow_rectangle(*piece) and bottom - top >= 0.8 * tallest:
                boxes.append((left, top, right, bottom))
        return boxes

    def test_f11_fills_the_screen(self):
        self.wait_for(self.painted, PATIENCE, "the first paint")
        self.xdotool("windowactivate", "--sync", str(self.window.id))
        self.xdotool("key", "F11")
        screen = self.display.screen()
        whole = (0, 0, screen.width_in_pixels, screen.height_in_pixels)
        self.wait_for(lambda: self.client_rect() == whole, PATIENCE, "the window to fill the screen")
        self.xdotool("key", "Escape")
        self.wait_for(lambda: self.client_rect()[2:] == (1080, 720), PATIENCE, "1080x720 again")
        self.close_like_a_window_manager()
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)

    def test_no_text_is_drawn_as_boxes(self):
        self.wait_for(self.painted, PATIENCE, "the first paint")
        self.assertEqual(self.box_glyphs(), [], "texts drawn as boxes")
        self.close_like_a_window_manager()
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)


class WineSmallScreenTest(WineProgram):
    """A laptop's 1366x768 screen with Windows' display at 100, 125, 150 and 200% (96, 120, 144
    and 192 dpi), judged as Windows shows the window: wine places it where the program asks and
    draws Windows' own frame round it, with no window manager of the X server in between, and
    the window and the room that Windows reports are what the test reads (REPORT_WINDOW_RECTS,
    the program that tells them)."""

    DPI = {"test_at_96_dpi": 96, "test_at_120_dpi": 120, "test_at_144_dpi": 144,
           "test_at_192_dpi": 192, "test_text_stands_out_at_192_dpi": 192}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Openbox would frame the window with its own decorations and move it to fit them.
        cls.wine.ask(["reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t",
                      "REG_SZ", "/d", "N", "/f"], timeout=120)

    def start(self):
        dpi = self.DPI[self._testMethodName]
        for key in (r"HKCU\Control Panel\Desktop",
                    r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"):
            self.wine.ask(["reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                           str(dpi), "/f"], timeout=120)
        # As on Windows, where a program started after the scale changed gets the new scale of
        # its monitor; wine 10 takes the monitors' from the registry only when it starts.
        self.wine.restart()
        return super().start()

    def pixels(self):
        """The pixels of the part of the window on the screen: wine's window includes the
        frame's invisible edges, which may reach past it, and the X server has no image there."""
        x, y, width, height = self.client_rect()
        screen = self.display.screen()
        left, top = max(0, -x), max(0, -y)
        width = min(width, screen.width_in_pixels - x) - left
        height = min(height, screen.height_in_pixels - y) - top
        data = self.window.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF).data
        return data, width, height

    def test_at_96_dpi(self):
        self.assertEqual(self.assert_opens_inside_the_screen()[2:], (1080, 720))

    def test_at_120_dpi(self):
        self.assert_opens_smaller()

    def test_at_144_dpi(self):
        self.assert_opens_smaller()

    def test_at_192_dpi(self):
        self.assert_opens_smaller()

    def test_text_stands_out_at_192_dpi(self):
        """The smallest window, in twice the pixels: the result's text stands out from the
        background in every colour of a draw."""
        self.wait_for(self.painted, PATIENCE, "the first paint")
        self.assertEqual(self.window_rects()[0], 192, "the window did not get the monitor's scale")
        self.type_range_and_press_draw("1-100")
        self.assert_text_stands_out([name for name, _ in RAINBOW] + ["red"])
        self.close_like_a_window_manager()
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)

    def assert_opens_smaller(self):
        """The largest client area of the design's shape that the free area holds with the
        frame: larger than the 1080x720 pixels of a window that the scale did not reach, smaller
        than 1080x720 scaled. Where even the smallest window, half the design size, and its frame
        do not fit, it is that smallest window, with its title bar on the screen."""
        scale = self.DPI[self._testMethodName] / 96
        client = self.assert_opens_inside_the_screen()
        self.assertLess(abs(client[2] * 2 - client[3] * 3), 3 * scale + 3)
        if self.fits_whole:
            self.assertGreater(client[3], 720)
            # A frame's height short of the free area, or its width: no smaller than it must be.
            self.assertTrue(self.visible[3] >= self.work[3] - 2 * scale - 2
                            or self.visible[2] >= self.work[2] - 2 * scale - 2,
                            "the window %s leaves room in the free area %s"
                            % (self.visible, self.work))
        else:
            self.assertEqual(client[2:], (round(540 * scale), round(360 * scale)))

    def window_rects(self):
        """Windows' own view of the window: its DPI, its frame and its client area, and the free
        area of its monitor, each as x, y, width, height."""
        result = self.wine.run([os.environ["REPORT_WINDOW_RECTS"]], input=TITLE.encode() + b"\n",
                               capture_output=True, timeout=60)
        if result.returncode != 0:
            # Not an assertion, which the wait for the window to settle would take for its own.
            raise RuntimeError("report_window_rects: " + result.stderr.decode(errors="replace"))
        numbers = [int(field) for field in result.stdout.split()]
        rects = [(left, top, right - left, bottom - top)
                 for left, top, right, bottom in zip(*[iter(numbers[1:])] * 4)]
        return numbers[0], *rects

    def assert_opens_inside_the_screen(self):
        """Waits for the window to settle where Windows would show it whole, closes the window,
        and returns its client area. Windows 10 and 11 draw the frame's left, right and bottom
        edges invisible but for a line of a pixel, and Qt counts them out of the frame as they
        do: what must lie inside the free area is the client area with the title bar above it."""
        self.wait_for(self.painted, PATIENCE, "the first paint")
        screen = self.display.screen()
        self.assertEqual((screen.width_in_pixels, screen.height_in_pixels), (1366, 768))
        dpi = self.DPI[self._testMethodName]
        self.assertEqual(self.window_rects()[0], dpi, "the window did not get the monitor's scale")
        self.visible = self.work = None

        def settled():
            _, frame, client, work = self.window_rects()
            self.work = work
            self.visible = (client[0], frame[1], client[2], client[1] + client[3] - frame[1])
            caption = client[1] - frame[1]
            scale = dpi / 96
            # Whether the smallest window fits with its title bar.
            self.fits_whole = (round(360 * scale) + caption <= work[3]
                               and round(540 * scale) <= work[2])
            x, y, width, height = self.visible
            inside = (x >= work[0] and x + width <= work[0] + work[2] and y >= work[1]
                      and (y + height <= work[1] + work[3] or not self.fits_whole))
            return client if inside else None

        try:
            client = self.wait_for(settled, PATIENCE, "the window inside the free area")
        except AssertionError:
            self.fail("the window, seen with its frame at %s, stayed outside the free area %s"
                      % (self.visible, self.work))
        print("screen 1366x768 at %d dpi: client area %s, seen with its frame %s, in the free "
              "area %s%s" % (dpi, client, self.visible, self.work,
                             "" if self.fits_whole else ", which cannot hold the smallest window"),
              file=sys.stderr)
        self.close_like_a_window_manager()
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)
        return client


class WineRandomInputTest(WineProgram):
    """The random-input driver of the Linux program's sanitizer run, on the Windows program.
    Wine gives no screen reader's view of the window, so this test reads the window's pixels:
    the entry is the white field, and the draw's numbers and winner are its coloured text."""

    SECONDS = 60
    # No question to the program goes anywhere but to its window.
    unanswered = ()
    # Keys of the X server's map only: wine reads the whole map again whenever xdotool gives a
    # character a key for the moment, and answered no ping for 5 s while a range in Devanagari
    # digits was typed.
    types_any_character = False
    # Windows has no request from outside a program that makes its window full screen: that is
    # the program's own F11. Wine turns an X window manager's full-screen toggle into a resize,
    # after which Qt's Windows plugin holds the window in its normal state with the style of full
    # screen, fixed at a size no user of Windows could give it. The request is still drawn from
    # the seed, so seeds replay the same input elsewhere.
    system_full_screen = False
    # Wine answers a ping from the thread that owns the window, when it reads its X events; but
    # that thread also does wine's own work there, which took 1.2 to 3.2 s on the first paste
    # and keys after the start. So the pings are measured, and the last draw is judged: the
    # winner never before its 2 s, and at all, as on Linux. How late it comes
    # is printed, not judged: wine's work on the keys that start a draw and on each of its steps
    # is the machine's speed, not the program's. Idle, CI's machine showed three winners in a
    # row 2.1 to 2.5 s late; two spinners and a build beside the test here, 1.7 to 2.8 s. A
    # program that stops drawing, or draws early, still fails.
    DRAW_SECONDS = 2.0

    def test_random_input_leaves_a_window_that_draws_in_time(self):
        seed = int(os.environ.get("RANDOM_INPUT_SEED", "0")) or random.SystemRandom().randrange(
            1, 2 ** 32)
        print("seed %d (replay with RANDOM_INPUT_SEED=%d)" % (seed, seed), file=sys.stderr)
        self.wait_for(self.painted, PATIENCE, "the first paint")
        # A program that wine has just started goes on loading for a while after its first
        # paint: the input starts once the window answers pings at once.
        with Pinger(self.window.id, 0.1) as warming:
            self.wait_for(lambda: any(latency < 0.1 for _, latency in warming.latencies()[-3:]),
                          60, "the window to answer pings")
        self.scratch_dir = tempfile.mkdtemp(prefix="wine-random-input-")
        self.addCleanup(shutil.rmtree, self.scratch_dir)
        with Pinger(self.window.id, 1.0) as pinger:
            driver = RandomInput(self, seed, pinger)
            try:
                driver.run_for(self.SECONDS)
                driver.final_draw()
                driver.check()
            except Fault as fault:
                self.fail("seed %d: %s\nthe last actions:\n  %s"
                          % (seed, fault, "\n  ".join(driver.recent())))
            finally:
                driver.close()
        print("%d actions, slowest answer to a ping %.0f ms, the last draw %.2f s\n%s"
              % (sum(driver.counts.values()), pinger.slowest() * 1000, self.draw_seconds,
                 "\n".join(driver.slowest_pings())), file=sys.stderr)
        self.close_like_a_window_manager()
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)

    # What the driver asks of the program it drives

    def scratch(self, name):
        return os.path.join(self.scratch_dir, name)

    def widget_rect(self, widget):
        """Where the entry is on the screen; the button the driver presses with the keyboard."""
        if widget != "entry":
            return None
        try:
            x, y, width, _ = self.client_rect()
            centre_x, centre_y = self.entry_centre()
        except (AssertionError, Xlib.error.XError):  # minimized, or covered by another window
            return None
        return x + centre_x - width // 8, y + centre_y, width // 4, 1

    def fault(self):
        return None

    def sanitizer_report(self):
        return None

    def last_draw(self):
        """Brings the window back to 1080x720, types 1-100 and draws; a fault unless the winner
        shows, and no earlier than 2 s after the press."""
        wm.full_screen(self.display, self.window, wm.REMOVE)
        wm.maximize(self.display, self.window, wm.REMOVE)
        wm.move_resize(self.display, self.window, 50, 50, 1080, 720)
        # Wine and the program take their time on a busy machine: the entry shows once the
        # window has grown and been painted again.
        try:
            entry = self.wait_for(lambda: self.client_rect()[2] >= 540
                                  and self.inside_screen(self.client_rect())
                                  and self.widget_rect("entry"), PATIENCE,
                                  "the entry in the window at its size again, on the screen "
                                  "(framed or not, as the random input may leave it)")
        except AssertionError as missing:
            return "%s: the window at %s" % (missing, self.client_rect())
        x, y, width, _ = entry

        def click_entry_and_select_all():
            # As a person does whose typing did not show: the entry is clicked again, in case
            # the focus was elsewhere, and what it holds is typed over.
            self.xdotool("mousemove", str(x + width // 2), str(y), "click", "1")
            self.xdotool("key", "ctrl+a")
        click_entry_and_select_all()
        self.xdotool("key", "BackSpace")
        try:
            type_until_held("1-100", lambda text: self.xdotool("type", "--delay", "10", text),
                            click_entry_and_select_all, self.entry_text)
        except AssertionError as unread:
            # The entry is read through the clipboard, which under wine on a busy machine has
            # stayed empty for minutes after a paste of hundreds of thousands of characters.
            # The draw tells all the same whether the window still draws: a press on a text
            # that is no range gives the message and no winner.
            print("%s: drawing all the same" % unread, file=sys.stderr)
        self.xdotool("key", "Tab", "space")
        pressed = time.monotonic()
        # The flashed numbers have one to three digits; the winner is a sentence in the same red
        # at first, many times wider than high. A frame may still show the text from before the
        # press, so the winner counts once a number has been seen.
        number_frames = 0
        while time.monotonic() - pressed < PATIENCE:
            # The window's picture is taken first; measuring its text takes longer.
            moment = time.monotonic()
            shape = self.red_text_shape()
            if shape is None:
                continue
            width, height = shape
            if width < 4 * height:
                number_frames += 1
            elif number_frames:
                self.draw_seconds = moment - pressed
                print("the last draw took %.2f s (%d frames of numbers seen)"
                      % (self.draw_seconds, number_frames), file=sys.stderr)
                if self.draw_seconds >= self.DRAW_SECONDS:
                    return None
                return "the last draw took %.2f s, less than its %.1f s" % (self.draw_seconds,
                                                                           self.DRAW_SECONDS)
        return ("the last draw showed no winner within %d s (%d frames of numbers)"
                % (PATIENCE, number_frames))

    def red_text_shape(self):
        """The width and height of the box round the window's pixels of exactly the text's red,
        or None if too few pixels have it to be text, or the window is not wholly on the screen
        (the X server shows no picture of it then)."""
        try:
            data, width, height = self.pixels()
        except Xlib.error.BadMatch:
            return None
        pixels = array.array("I", data)
        red = RAINBOW[0][1]
        reds = [unused << 24 | red[0] << 16 | red[1] << 8 | red[2] for unused in (0, 255)]
        rows = []
        left, right, count = width, -1, 0
        for y in range(height):
            row = pixels[y * width:(y + 1) * width]
            found = [value for value in reds if value in row]
            if found:
                rows.append(y)
            for value in found:
                left = min(left, row.index(value))
                right = max(right, width - 1 - row[::-1].index(value))
                count += row.count(value)
        if count <= 50:
            return None
        return right - left + 1, rows[-1] - rows[0] + 1


if __name__ == "__main__":
    unittest.main(verbosity=2)
