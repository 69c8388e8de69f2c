"""A base for tests that run the real program on an X server and use its window as a person
would: find it by its title, type, press keys, read its pixels, close it as a window manager does."""

import subprocess
import sys
import time
import unittest

from entry_input import type_until_held
from monitor_picture import Picture, shows_texts
from patience import PATIENCE, before_trying_again, busy_factor  # noqa: F401 (the tests' own)
from program_texts import TITLE
from text_contrast import shown_text_contrast
from Xlib import X, display
from Xlib.protocol import event


def wait_for_window_manager(connection):
    """Waits until a window manager manages the screen: it marks the root window then. A window
    mapped while one starts may be left unmanaged."""
    check = connection.intern_atom("_NET_SUPPORTING_WM_CHECK")
    deadline = time.monotonic() + PATIENCE
    while connection.screen().root.get_full_property(check, X.AnyPropertyType) is None:
        if time.monotonic() > deadline:
            raise AssertionError("no window manager took the screen")
        time.sleep(0.05)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def title_of(connection, window):
    prop = window.get_full_property(connection.intern_atom("_NET_WM_NAME"),
                                    connection.intern_atom("UTF8_STRING"))
    return prop.value.decode("utf-8") if prop else None


def top_level_windows(connection):
    """The windows that can be the program's: the root's children and, under a window manager
    that frames them, its list of client windows."""
    root = connection.screen().root
    windows = root.query_tree().children
    clients = root.get_full_property(connection.intern_atom("_NET_CLIENT_LIST"),
                                     X.AnyPropertyType)
    if clients:
        windows += [connection.create_resource_object("window", client)
                    for client in clients.value]
    return windows


def find_window(connection, title=TITLE):
    """The mapped top-level window titled `title`, or None."""
    for window in top_level_windows(connection):
        try:
            if window.get_attributes().map_state == X.IsViewable and title_of(connection,
                                                                              window) == title:
                return window
        except Exception:  # a window that went away while we looked
            continue
    return None


def close_like_a_window_manager(connection, window):
    protocols = connection.intern_atom("WM_PROTOCOLS")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [connection.intern_atom("WM_DELETE_WINDOW"),
                                             X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    connection.flush()


class RunningProgram(unittest.TestCase):
    """Starts the program for each test and waits for its window."""

    # The command that starts the program; set by the script that runs the tests.
    command = None
    # How long the program may take to show its window.
    start_timeout = PATIENCE

    def setUp(self):
        self.display = display.Display()
        self.root = self.display.screen().root
        self.atom = self.display.intern_atom
        self.process = self.start()
        self.addCleanup(self.stop)
        self.window = self.wait_for_window()

    def start(self):
        """Starts the program and returns its process."""
        return subprocess.Popen(self.command)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.display.close()

    def wait_for_window(self):
        deadline = time.monotonic() + self.start_timeout
        while time.monotonic() < deadline:
            self.assertIsNone(self.process.poll(), "the program ended before showing its window")
            window = find_window(self.display)
            if window:
                return window
            time.sleep(0.05)
        self.fail("no window titled %s appeared; %s" % (TITLE, self.describe_windows()))

    def describe_windows(self):
        """What the X server has at the top level, and what the program is doing: to tell a
        program that never mapped its window from one that a window manager kept hidden."""
        lines = []
        for window in top_level_windows(self.display):
            try:
                lines.append("0x%x map state %d, title %r" % (
                    window.id, window.get_attributes().map_state,
                    title_of(self.display, window)))
            except Exception as error:  # a window that went away while we looked
                lines.append("0x%x: %s" % (window.id, error))
        try:
            with open("/proc/%d/status" % self.process.pid) as status:
                lines += [line.strip() for line in status
                          if line.startswith(("State:", "Threads:", "VmRSS:"))]
            with open("/proc/%d/wchan" % self.process.pid) as wchan:
                lines.append("waiting in " + wchan.read())
        except OSError as error:
            lines.append(str(error))
        return "top-level windows and the program:\n  " + "\n  ".join(lines)

    def wait_for(self, condition, timeout, what):
        """Polls `condition` until it gives something true, and returns that."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            result = condition()
            if result:
                return result
            time.sleep(0.02)
        self.fail("timed out waiting for " + what)

    def client_rect(self):
        """The window's client area on the screen: x, y, width, height."""
        geometry = self.window.get_geometry()
        origin = self.window.translate_coords(self.root, 0, 0)
        return (-origin.x, -origin.y, geometry.width, geometry.height)

    def frame_rect(self):
        """The window with the frame that a window manager put round it."""
        x, y, width, height = self.client_rect()
        extents = self.window.get_full_property(self.atom("_NET_FRAME_EXTENTS"),
                                                self.atom("CARDINAL"))
        left, right, top, bottom = extents.value if extents else (0, 0, 0, 0)
        return (x - left, y - top, width + left + right, height + top + bottom)

    def inside_screen(self, rect):
        """Whether `rect` (x, y, width, height) lies wholly on the screen."""
        x, y, width, height = rect
        screen = self.display.screen()
        return (x >= 0 and y >= 0 and x + width <= screen.width_in_pixels
                and y + height <= screen.height_in_pixels)

    def framed_inside_screen(self):
        """The window's frame rectangle once a window manager has framed it and it lies inside
        the screen, else None."""
        frame = self.frame_rect()
        framed = frame[3] > self.client_rect()[3]
        return frame if framed and self.inside_screen(frame) else None

    def xdotool(self, *args):
        xdotool(*args)

    def focus_window(self):
        self.xdotool("windowfocus", "--sync", str(self.window.id))

    def entry_text(self):
        """What the entry, which has the focus, holds: all of it selected and copied, as a
        person copies it, and read from the clipboard. The selection stays. The clipboard is
        emptied first: an empty entry copies nothing, and a copy that has not happened yet must
        not read as what the clipboard held before (a test's own paste of thousands of
        characters). None where the clipboard gave nothing: under wine on a busy machine, the
        clipboard's first read once went unanswered for a minute, and a copy made again
        answers."""
        subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=True,
                       timeout=PATIENCE)
        self.xdotool("key", "ctrl+a", "ctrl+c")
        try:
            copied = subprocess.run(["xclip", "-o", "-selection", "clipboard"],
                                    capture_output=True, timeout=before_trying_again(5))
        except subprocess.TimeoutExpired:
            print("the clipboard did not answer: copying again", file=sys.stderr)
            return None
        return copied.stdout.decode(errors="replace") if copied.returncode == 0 else None

    def type_range(self, range_text):
        """Types `range_text` into the entry, once the window has the focus and the entry with
        it (Qt focuses the entry when the window becomes active), until the entry holds it."""
        self.wait_for(self.painted, PATIENCE, "the first paint")
        self.focus_window()
        type_until_held(range_text, lambda text: self.xdotool("type", "--delay", "20", "--", text),
                        lambda: None, self.entry_text)

    def type_range_and_press_draw(self, range_text):
        # Tab reaches the button from the entry.
        self.type_range(range_text)
        self.xdotool("key", "Tab", "space")

    def picture(self):
        return Picture(*self.pixels())

    def painted(self):
        """Whether the window shows its texts."""
        return shows_texts(self.picture())

    def pixels(self):
        """The window's pixels, 32 bits each: blue, green, red, unused; and its size."""
        geometry = self.window.get_geometry()
        data = self.window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap,
                                     0xFFFFFFFF).data
        return data, geometry.width, geometry.height

    def red_pixels(self):
        """How many pixels of the window have the red of the flashed numbers (the inside of
        every stroke has the text's colour exactly)."""
        return self.picture().count((255, 0, 0))

    def blue_pixels(self):
        """How many pixels have the blue of the texts shown before the first draw."""
        return self.picture().count((0, 0, 255))

    def winner_box(self):
        """The smallest rectangle round the strongly coloured (not grey) pixels while the winner
        shows orange or yellow, else None: left, top, right, bottom. Only the winner's colour
        cycle shows those two (the numbers are red, the busy text blue), and both are as strong
        as red, so the box is the same at every such look."""
        data, width, height = self.pixels()

        def orange_or_yellow(x, y):
            blue, green, red = data[4 * (y * width + x):4 * (y * width + x) + 3]
            return red > 200 and green > 120 and blue < 80

        # Most looks find neither colour; a look at every fourth pixel each way says so quickly.
        # Looks must come well inside the second the two colours last: ones seconds apart on a
        # loaded machine can keep landing on the other colours of the 3.5 s cycle.
        if sum(1 for y in range(0, height, 4) for x in range(0, width, 4)
               if orange_or_yellow(x, y)) < 4:
            return None
        xs, ys = [], []
        for y in range(height):
            row = data[4 * width * y:4 * width * (y + 1)]
            for x in range(0, width, 2):
                pixel = row[4 * x:4 * x + 3]
                if max(pixel) - min(pixel) > 120:
                    xs.append(x)
                    ys.append(y)
        return min(xs), min(ys), max(xs), max(ys)

    def assert_text_stands_out(self, colours):
        """Looks at the window until the result's text has shown in each of `colours` (names of
        the rainbow's) in turn, and fails at any look that finds it in one of them without the
        contrast that text_contrast.py asks against the background."""
        def look(colour):
            shown = shown_text_contrast(*self.pixels())
            if shown and shown[0] in colours:
                self.assertTrue(shown[1].meets_the_rule(), "the %s text: %s" % shown)
            return shown if shown and shown[0] == colour else None
        for colour in colours:
            shown = self.wait_for(lambda: look(colour), PATIENCE, "the text in " + colour)
            print("the text in %s: %s" % shown, file=sys.stderr)

    def entry_centre(self):
        """The middle of the entry: the longest run of white pixels down the window's middle."""
        data, width, height = self.pixels()
        x = width // 2
        best, run_start, best_range = 0, None, None
        for y in range(height + 1):
            white = y < height and data[4 * (y * width + x):4 * (y * width + x) + 3] == b"\xff\xff\xff"
            if white and run_start is None:
                run_start = y
            elif not white and run_start is not None:
                if y - run_start > best:
                    best, best_range = y - run_start, (run_start, y)
                run_start = None
        self.assertIsNotNone(best_range, "no entry found")
        return x, (best_range[0] + best_range[1]) // 2

    def close_like_a_window_manager(self):
        close_like_a_window_manager(self.display, self.window)

    def assert_ends_at_once_with_success(self):
        """Asks nothing, hangs on nothing: the program ends by itself with success."""
        start = time.monotonic()
        status = self.process.wait(timeout=PATIENCE)
        print("the program ended %.2f s after it was closed" % (time.monotonic() - start),
              file=sys.stderr)
        self.assertEqual(status, 0)
