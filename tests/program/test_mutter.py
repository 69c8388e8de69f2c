#!/usr/bin/python3
"""Runs the real program natively on Wayland under GNOME's compositor mutter, as on the desktop
that Debian installs by default: mutter headless, with one virtual monitor, in a private session
with its own HOME and XDG directories, a session bus and the accessibility bus.

    test_mutter.py PROGRAM MutterTest             a 1920x1080 monitor
    test_mutter.py PROGRAM ScaledMonitorTest      small and scaled monitors
    test_mutter.py PROGRAM BusyCloseTest          closing the window on a busy core
    test_mutter.py PROGRAM MutterScreenReaderTest the screen reader Orca

The program draws its own window frame there, as mutter leaves it to Wayland programs. Keys go
in through mutter's remote desktop, the way to reach a Wayland program from outside that also
takes F11 and Alt+F4 (AT-SPI can press the button and set the entry's text, but has no key for a
window); what the program shows is read from mutter's screen cast of the monitor, and its
widgets' texts and sizes from the accessibility bus.

MutterTest: the window opens at 1080x720 with its title, inside the monitor; a draw flashes red
numbers, then the winner, whose colours cycle round the rainbow; F11 fills the monitor and grows
the winner by the block's scale, 1.5, and Escape brings the window back to 1080x720.
ScaledMonitorTest: on a 1366x768 monitor, and on a 1920x1080 one at 125%, 150% and 200%, the
window opens whole inside the monitor: at 1080x720 where that fits with the frame shown,
otherwise the largest of the design's shape that does (mutter's auto-maximize off, so that it
shows), smaller only by what Qt counts in the frame and does not show. Mutter places the window
itself, as Wayland leaves it to the compositor: on Debian 12, one as high as the monitor at its
left.
BusyCloseTest: Alt+F4 ends the program every time, where it shares its core with a busy loop.
MutterScreenReaderTest: Orca says the window's name, the prompt, the button, and for a draw the
busy text and the winner, and nothing of the numbers between them. Orca 43 needs the Xwayland
that a GNOME session runs, so mutter runs it there."""

import os
import re
import subprocess
import sys
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from accessible_window import AccessibleWindow, frame_of  # noqa: E402
from desktop_session import DesktopSession, wait_until  # noqa: E402
from entry_input import press_until, type_until_held  # noqa: E402
from gi.repository import Atspi  # noqa: E402
from monitor_picture import shows_texts  # noqa: E402
from mutter_session import RemoteKeyboard, ScreenCast, start_mutter, start_pipewire  # noqa: E402
from processes import stop  # noqa: E402
from program_texts import BUSY, PROMPT, TITLE, WINNER  # noqa: E402
from rainbow import RAINBOW, colour_of_text  # noqa: E402
from screen_reader_session import (BUSY_SPOKEN, OrcaListener, ScreenReaderSession,  # noqa: E402
                                   comparable)
from x11_program import PATIENCE, busy_factor  # noqa: E402

PROGRAM = sys.argv.pop(1)
COLOURS = dict(RAINBOW)


class MutterSession(unittest.TestCase):
    """A session with its buses for the test class; mutter, with a monitor of the test's
    choosing, and the program for each test. `session_class` makes the session."""

    session_class = DesktopSession
    cast_screen = True
    auto_maximize = True

    @classmethod
    def setUpClass(cls):
        cls.session = cls.session_class()
        cls.addClassCleanup(cls.session.close)
        cls.session.start_buses(accessibility=True)
        if cls.cast_screen:
            start_pipewire(cls.session)
        # AT-SPI, as the program, finds the accessibility bus through the session bus.
        os.environ.clear()
        os.environ.update(cls.session.env)
        Atspi.set_timeout(10000, 10000)

    def start_desktop(self, monitor="1920x1080", scale=1, x11=False):
        mutter = start_mutter(self.session, monitor, scale, x11, self.auto_maximize)
        self.addCleanup(stop, mutter)
        self.keyboard = RemoteKeyboard(self.session)
        self.addCleanup(self.keyboard.close)
        if self.cast_screen:
            self.screen = ScreenCast(self.session)
            self.addCleanup(self.screen.close)

    def start_program(self, **environment):
        self.program = self.session.start([PROGRAM], env=dict(self.session.env, **environment))
        self.addCleanup(stop, self.program)
        self.window = wait_until("the program's window, active", self.active_window, PATIENCE)
        self.widgets = AccessibleWindow(self.program.pid)

    def active_window(self):
        if self.program.poll() is not None:
            raise AssertionError("the program ended: " + self.session.output_of(PROGRAM))
        window = frame_of(self.program.pid)
        states = window.get_state_set() if window else None
        if states and states.contains(Atspi.StateType.ACTIVE) and states.contains(
                Atspi.StateType.SHOWING):
            return window
        return None

    def client_size(self):
        size = self.window.get_size()
        return size.x, size.y

    def type_range(self, text):
        """Types `text` into the entry once it has the focus; keys that mutter's remote desktop
        lost on the way are typed again."""
        wait_until("the entry to take the focus", self.widgets.entry_has_focus, PATIENCE)
        type_until_held(text, self.keyboard.type, lambda: self.keyboard.press("Control_L+a"),
                        self.widgets.entry_text)

    def press_tab(self):
        """Moves the focus from the entry on to the button."""
        press_until(self.keyboard.press, "Tab", self.widgets.button_has_focus,
                    "the button to take the focus", toggles=True)

    def press_draw(self):
        """Presses the button, which has the focus, until the result label shows a draw."""
        before = self.widgets.result_text()
        press_until(self.keyboard.press, "space", lambda: self.widgets.result_text() != before,
                    "the draw to start")

    def close_window(self):
        """Closes the active window with Alt+F4, which mutter handles, and checks that the
        program ends with success. Should mutter lose the key, the window would still show:
        then it goes again, and says so."""
        wait_until("the program's window, active", self.active_window, PATIENCE)
        deadline = time.monotonic() + PATIENCE
        self.keyboard.press("Alt_L+F4")
        while self.program.poll() is None and time.monotonic() < deadline:
            try:
                self.program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                if self.program.poll() is None and self.showing():
                    print("the window still shows 10 s after Alt+F4: once more", file=sys.stderr)
                    self.keyboard.press("Alt_L+F4")
        self.assertEqual(self.program.poll(), 0,
                         ("its window gone, the program still runs" if self.program.poll() is None
                          else "the program failed") + "; what it wrote:\n"
                         + self.session.output_of(PROGRAM)[-5000:])

    def showing(self):
        window = frame_of(self.program.pid)
        return window is not None and window.get_state_set().contains(Atspi.StateType.SHOWING)

    def painted_window_box(self):
        """The window's rectangle on the monitor once the program has painted its texts."""
        def painted():
            picture = self.screen.frame()
            return picture.light_box() if shows_texts(picture) else None
        return wait_until("the window painted", painted, PATIENCE)

    def assert_whole_on_the_monitor(self, box, scale=1):
        """The window lies whole on the monitor, its frame included: the rectangle round it
        holds its client area and the title bar above it. A window that the monitor cuts shows
        less of itself."""
        picture = self.screen.frame()
        left, top, right, bottom = box
        width, height = self.client_size()
        self.assertTrue(left >= 0 and top >= 0 and right <= picture.width
                        and bottom <= picture.height and right - left >= width * scale - 1
                        and bottom - top > (height + 20) * scale,
                        "the window at %s, %dx%d inside its frame, is not whole on the %dx%d "
                        "monitor at %d%%" % (box, width, height, picture.width, picture.height,
                                            scale * 100))

    def whole_on_the_monitor(self, scale=1):
        try:
            self.assert_whole_on_the_monitor(self.painted_window_box(), scale)
            return True
        except AssertionError:
            return False


class MutterTest(MutterSession):
    def test_draw_and_full_screen(self):
        self.start_desktop("1920x1080")
        self.start_program()
        self.assertEqual(self.window.get_name(), TITLE)
        self.assertEqual(self.client_size(), (1080, 720))
        box = self.painted_window_box()
        print("the window with its frame on the monitor: %s" % (box,), file=sys.stderr)
        self.assert_whole_on_the_monitor(box)
        self.assertTrue(box[0] > 0 and box[1] > 0 and box[2] < 1920 and box[3] < 1080, box)

        self.type_range("1-100")
        self.press_tab()
        self.press_draw()
        texts, colours = self.watch_draw()
        numbers = [int(text) for text in texts if text.isdigit()]
        print("texts shown: %s; colours of the draw: %s" % (texts, colours), file=sys.stderr)
        self.assertTrue(set(numbers) <= set(range(1, 101)) and len(set(numbers)) > 1, texts)
        self.assertRegex(texts[-1], r"^恭喜!被抽中的是: ([1-9][0-9]?|100)號$")
        self.assertIn("red", colours, "the flashed numbers are not red")
        self.check_colour_cycle()

        normal = wait_until("the winner", self.winner_box, PATIENCE)
        press_until(self.keyboard.press, "F11", lambda: self.client_size() == (1920, 1080),
                    "the window to fill the monitor", toggles=True)
        wait_until("the monitor filled",
                   lambda: self.screen.frame().fills(self.screen.frame().light_box()), PATIENCE)
        # A colour painted after the window filled the monitor.
        before = colour_of_text(self.screen.frame())
        wait_until("the next colour", lambda: colour_of_text(self.screen.frame()) not in (
            before, None), PATIENCE)
        large = wait_until("the winner", self.winner_box, PATIENCE)
        widened = (large[2] - large[0]) / (normal[2] - normal[0])
        grown = (large[3] - large[1]) / (normal[3] - normal[1])
        print("winner %s, full screen %s: %.3f times as wide, %.3f times as high"
              % (normal, large, widened, grown), file=sys.stderr)
        self.assertAlmostEqual(widened, 1.5, delta=0.04)
        self.assertAlmostEqual(grown, 1.5, delta=0.1)
        self.assertTrue(large[0] > 0 and large[2] < 1920, "the winner is cut")
        self.assertLess(abs((large[0] + large[2]) / 2 - 1920 / 2), 4, "the winner is not centred")

        press_until(self.keyboard.press, "Escape", lambda: self.client_size() == (1080, 720),
                    "1080x720 again")
        # The frame comes back with the window, perhaps a picture after its client area.
        wait_until("the window whole on the monitor again", self.whole_on_the_monitor,
                   PATIENCE)
        self.close_window()

    def watch_draw(self):
        """The result's texts, each change once, and the colours shown, from the press to the
        winner."""
        texts, colours = [], set()

        def winner():
            text = self.widgets.result_text()
            if not texts or texts[-1] != text:
                texts.append(text)
            colours.add(colour_of_text(self.screen.frame()))
            return WINNER.fullmatch(text) and any(t == BUSY or t.isdigit() for t in texts)
        wait_until("the winner", winner, PATIENCE)
        return texts, colours

    def winner_box(self):
        picture = self.screen.frame()
        colour = colour_of_text(picture)
        return picture.colour_box(COLOURS[colour]) if colour else None

    def check_colour_cycle(self):
        """The winner's colours go round the rainbow in its order, and none comes early: from
        the first change seen, each colour seen comes at least 500 ms a step after the last
        look that saw the colour before that change, but for the screen cast's own delays,
        which grow on a busy machine. Looks well inside 500 ms apart see nearly every colour;
        the first round ends with violet, or with a colour before the last one seen, if a look
        missed violet."""
        names = [name for name, _ in RAINBOW]
        seen = []  # each colour seen: its index, the first look that saw it, the look before
        deadline = time.monotonic() + PATIENCE
        look = time.monotonic()
        while not (seen and seen[-1][0] == len(names) - 1) and time.monotonic() < deadline:
            time.sleep(0.01)
            previous_look, look = look, time.monotonic()
            colour = colour_of_text(self.screen.frame())
            if colour is None or (seen and names.index(colour) == seen[-1][0]):
                continue
            if seen and names.index(colour) < seen[-1][0]:
                break
            seen.append((names.index(colour), look, previous_look))
        self.assertGreaterEqual(len(seen), 5, "too few of the rainbow's colours, in order: %s"
                                % [names[index] for index, _, _ in seen])
        first, _, start = seen[1]
        print("colours seen, seconds after the last look before %s: %s"
              % (names[first], ", ".join("%s %.3f" % (names[index], at - start)
                                         for index, at, _ in seen[1:])), file=sys.stderr)
        delays = 0.15 * busy_factor()
        for index, at, _ in seen[2:]:
            self.assertGreater(at - start, (index - first) * 0.5 - delays,
                               "%s came before its time" % names[index])


class ScaledMonitorTest(MutterSession):
    """A laptop's 1366x768 monitor at 100%, and a full HD monitor at 125%, 150% and 200%, the
    scales that mutter offers it, fractional ones as well. GNOME's mutter maximizes every new
    window that covers more than 80% of the monitor (its auto-maximize), which would hide the
    program's own fit at 150% and 200%: here it does not, as openbox does not.

    The program fits the frame that Qt reports. Qt 6.8's own decorations count a shadow round
    the window that they leave transparent, so there the window may open smaller than the
    largest that fits with the frame it shows, by that much and no more. How much Qt counts is
    read from what it tells the compositor: libwayland logs every request (WAYLAND_DEBUG), the
    size of the window's surface among them, which holds the client area and Qt's frame."""

    auto_maximize = False

    def test_1366x768_at_100_percent(self):
        self.assert_fits("1366x768", 1)

    def test_1920x1080_at_125_percent(self):
        self.assert_fits("1920x1080", 1.25)

    def test_1920x1080_at_150_percent(self):
        self.assert_fits("1920x1080", 1.5)

    def test_1920x1080_at_200_percent(self):
        self.assert_fits("1920x1080", 2)

    def assert_fits(self, monitor, scale):
        """The window lies whole on the monitor, at the design size where that fits with the
        frame shown, otherwise at the largest client area of the design's shape that does;
        smaller than that by no more than the frame that Qt counts and does not show."""
        log_start = len(self.session.output_of(PROGRAM))
        box = self.open_whole(monitor, scale)
        width, height = self.client_size()
        surface = surface_size(self.session.output_of(PROGRAM)[log_start:])
        monitor_width, monitor_height = (int(pixels) / scale for pixels in monitor.split("x"))
        # In logical pixels, the frame round the client area across and down, each side's
        # together: the frame on the monitor's picture, and the one Qt counts in the surface.
        shown = ((box[2] - box[0]) / scale - width, (box[3] - box[1]) / scale - height)
        counted = (surface[0] - width, surface[1] - height)
        largest = design_fit(monitor_width - shown[0], monitor_height - shown[1])
        least = design_fit(monitor_width - max(shown[0], counted[0]),
                           monitor_height - max(shown[1], counted[1]))
        print("%s at %d%%: frame shown %.1f x %.1f, counted by Qt %d x %d; the largest client "
              "area that fits %.1f x %.1f, the least allowed %.1f x %.1f"
              % (monitor, scale * 100, *shown, *counted, *largest, *least), file=sys.stderr)
        if least == DESIGN_SIZE:
            self.assertEqual((width, height), DESIGN_SIZE)
        else:
            # A logical pixel of rounding, and at a fractional scale one more each side, where
            # the program rounds the frame and the free area up to logical pixels.
            rounding = 1 if scale == int(scale) else 3
            self.assertTrue(least[0] - rounding <= width <= largest[0] + rounding
                            and least[1] - rounding <= height <= largest[1] + rounding,
                            "a %dx%d client area, where %.1f x %.1f fits and at least %.1f x "
                            "%.1f is due" % (width, height, *largest, *least))
            self.assertLess(abs(width * 2 - height * 3), 3 * scale + 3, (width, height))
        self.close_window()

    def open_whole(self, monitor, scale):
        """Starts mutter and the program, libwayland logging its requests, and returns the
        window's rectangle on the monitor, in the monitor's pixels, once it lies whole on the
        monitor."""
        self.start_desktop(monitor, scale)
        self.start_program(WAYLAND_DEBUG="1")
        # The program fits its window once it knows its frame, and may paint before that.
        try:
            wait_until("the window whole on the monitor",
                       lambda: self.whole_on_the_monitor(scale), PATIENCE)
        finally:
            print("%s at %d%%: client %s, window with its frame %s"
                  % (monitor, scale * 100, self.client_size(), self.screen.frame().light_box()),
                  file=sys.stderr)
        return self.painted_window_box()


# The window's client area where the monitor holds it with its frame.
DESIGN_SIZE = (1080, 720)
# A request in libwayland's log: the object's interface and number, the request, its arguments.
WAYLAND_REQUEST = re.compile(r"->\s*(\w+)[@#](\d+)\.(\w+)\((.*)\)")


def design_fit(width, height):
    """The largest client area of the design's shape, at most the design size, within
    `width` x `height`."""
    if width >= DESIGN_SIZE[0] and height >= DESIGN_SIZE[1]:
        return DESIGN_SIZE
    ratio = DESIGN_SIZE[0] / DESIGN_SIZE[1]
    return (height * ratio, height) if height * ratio <= width else (width, width / ratio)


def surface_size(log):
    """The size in logical pixels of the program's first window's surface, as it last committed
    it, from libwayland's log of the program's requests: its buffer's size, or where a viewport
    scales the buffer, the viewport's."""
    toplevel, viewport, committed = None, None, None
    buffers, buffer, buffer_scale, destination = {}, None, 1, None
    for line in log.splitlines():
        request = WAYLAND_REQUEST.search(line)
        if not request:
            continue
        interface, number, name, arguments = request.groups()
        arguments = [argument.split("@")[-1].split("#")[-1] for argument in
                     arguments.split(", ")]
        if name == "get_xdg_surface" and toplevel is None:
            toplevel = arguments[1]
        elif name == "create_buffer" and interface == "wl_shm_pool":
            buffers[arguments[0]] = (int(arguments[2]), int(arguments[3]))
        elif name == "get_viewport" and arguments[1] == toplevel:
            viewport = arguments[0]
        elif name == "set_destination" and number == viewport:
            destination = (int(arguments[0]), int(arguments[1]))
        elif interface == "wl_surface" and number == toplevel:
            if name == "attach":
                buffer = buffers.get(arguments[0])
            elif name == "set_buffer_scale":
                buffer_scale = int(arguments[0])
            elif name == "commit" and buffer:
                committed = (destination if destination and destination[0] > 0 else
                             (buffer[0] / buffer_scale, buffer[1] / buffer_scale))
    if committed is None:
        raise AssertionError("libwayland's log names no window surface with a buffer")
    return committed


class BusyCloseTest(MutterSession):
    """Closing the window ends the program also where it gets little of the processor. Qt's
    Wayland client could hang for ever in its teardown once the window had gone: on a core that
    a busy loop shared with it, nearly one close in two."""

    cast_screen = False
    CLOSES = 16

    def test_every_close_ends_the_program(self):
        self.start_desktop()
        core = str(max(os.sched_getaffinity(0)))
        spinner = subprocess.Popen(["taskset", "-c", core, sys.executable, "-c",
                                    "while True: pass"])
        self.addCleanup(stop, spinner)
        for close in range(self.CLOSES):
            self.program = self.session.start(["taskset", "-c", core, PROGRAM],
                                              name=os.path.basename(PROGRAM))
            self.addCleanup(stop, self.program)
            try:
                self.close_window()
            except AssertionError as error:
                raise AssertionError("close %d of %d: %s" % (close + 1, self.CLOSES, error))


class MutterScreenReaderTest(MutterSession, OrcaListener):
    """A keyboard user with Orca, which runs as a program of the session on mutter. Orca 43
    keeps and restores the keyboard map of the X display of its session, so mutter runs the
    Xwayland that a GNOME session has; the program runs on Wayland all the same."""

    session_class = ScreenReaderSession
    SELECT_ALL = "Control_L+a"

    def screen_picture(self):
        return self.screen.frame()

    def press(self, *keys):
        self.keyboard.press(*keys)

    def type_keys(self, text):
        self.keyboard.type(text)

    def test_orca_speaks_the_window_and_a_draw(self):
        self.start_desktop(x11=True)
        self.session.start_speech_server()
        self.session.start_screen_reader()
        self.addCleanup(self.report_what_was_spoken)
        self.start_program(QT_QPA_PLATFORM="wayland")
        self.wait_to_hear(PROMPT, 0)
        heard = self.session.spoken_texts()
        prompt_at = next(i for i, text in enumerate(heard) if comparable(PROMPT) in text)
        self.assertTrue(any(text.startswith(TITLE) and not text.startswith(BUSY_SPOKEN)
                            for text in heard[:prompt_at]), heard)

        wait_until("the entry to take the focus", self.widgets.entry_has_focus, PATIENCE)
        self.type_in_entry("1-5", self.widgets.entry_text)
        self.tab_to_button()
        self.check_one_draw("[1-5]")

        self.assertEqual(self.session.stop_screen_reader(), 0, "Orca did not quit cleanly")
        self.close_window()

    def report_what_was_spoken(self):
        super().report_what_was_spoken()
        if self.session.output_of(PROGRAM):
            print("What the program wrote:\n" + self.session.output_of(PROGRAM))


if __name__ == "__main__":
    unittest.main(verbosity=2)
