"""A seeded stream of what people and window managers do to a program's window: typing in many
scripts, editing keys, undo and redo, clicks, double clicks and drags, the context menu, pastes
of up to 10 MB from the clipboard and the primary selection, presses of the button during
draws, focus going to another window, and requests to the window manager to maximize, resize
(down to a few pixels), minimize, restore and go full screen; and the checks after each action.

What it knows of the program comes from a program object: test_random_input.ReadableProgram
reads the Linux program over AT-SPI, the Windows program's test under wine reads pixels."""

import random
import re
import subprocess
import sys
import time
from collections import Counter

from random_texts import RandomTexts
from selection_owner import own_selection
import window_manager_requests as wm
from x11_program import xdotool

BIG_PASTE = 1000 * 1000
LARGEST_PASTE = 10 * 1000 * 1000
# Between two characters that no key has, for the program to read the keyboard map again.
MAP_CHANGE_PAUSE = 0.05
# Pings sent this long after a big paste's keystroke or click count as the paste's.
PASTE_SETTLE = 1.5
# How long the window manager may take to handle what it was sent before the last draw.
WINDOW_MANAGER_BACKLOG = 120


class Fault(Exception):
    pass


class RandomInput:
    """Drives `program` (a ReadableProgram, or one like it) with actions drawn from `seed`."""

    def __init__(self, program, seed, pinger, ping_limit=None):
        self.program = program
        self.random = random.Random(seed)
        self.texts = RandomTexts(self.random)
        self.pinger = pinger
        self.ping_limit = ping_limit
        self.display = program.display
        self.window = program.window
        self.log = []
        self.counts = Counter()
        self.big_pastes = []
        self.owners = {}
        self.other_window = None
        self.events = 0
        self.actions = [
            (20, self.type_text), (18, self.edit_keys), (10, self.click), (4, self.drag),
            (4, self.context_menu), (6, self.paste), (6, self.draw_and_press_again),
            (5, self.ask_window_manager), (2, self.focus_elsewhere),
        ]

    # What people do

    def type_text(self):
        text = self.texts.typed()
        self.note("type %r" % text, len(text))
        self.type(text, self.random.choice([0, 5, 20]))

    def type(self, text, delay):
        """Types `text`. xdotool types a character that no key has by giving it a key for the
        moment, and the program then reads the whole keyboard map again, twice a character:
        a keyboard does not do that. So those characters go one at a time, a reading apart,
        and ASCII (the keys of the X server's US map) goes at the pace asked."""
        for run in re.findall(r"[\x20-\x7e]+|[^\x20-\x7e]", text):
            if not run.isascii() and not self.program.types_any_character:
                continue
            if run.isascii():
                xdotool("type", "--delay", str(delay), "--", run)
            else:
                xdotool("type", "--", run)
                time.sleep(MAP_CHANGE_PAUSE)

    def edit_keys(self):
        # Not the Menu key: on the instrumented program under openbox on a loaded machine, a menu
        # it opened kept the window from answering pings for 0.3 to 2.4 s. The optimised program
        # opens it as fast as a right-click does, so that is a matter of its own; the context
        # menu is opened by right-clicks here.
        keys = [self.random.choice([
            "BackSpace", "Delete", "Home", "End", "Left", "Right", "shift+Left", "shift+Right",
            "shift+Home", "shift+End", "ctrl+a", "ctrl+z", "ctrl+shift+z", "ctrl+y", "ctrl+x",
            "ctrl+c", "ctrl+Left", "ctrl+Right", "ctrl+BackSpace", "ctrl+Delete", "Tab",
            "shift+Tab", "Return", "space", "Escape", "F11", "Insert"])
            for _ in range(self.random.randint(1, 6))]
        self.note("keys %s" % " ".join(keys), len(keys))
        xdotool("key", "--delay", str(self.random.choice([0, 10, 40])), *keys)

    def click(self):
        x, y = self.random_point()
        clicks = self.random.choice([1, 1, 1, 2, 3])
        self.note("click x%d at %d,%d" % (clicks, x, y), clicks)
        xdotool("mousemove", str(x), str(y), "click", "--repeat", str(clicks), "--delay", "40",
                "1")

    def drag(self):
        (x1, y1), (x2, y2) = self.random_point(), self.random_point()
        self.note("drag %d,%d to %d,%d" % (x1, y1, x2, y2), 3)
        xdotool("mousemove", str(x1), str(y1), "mousedown", "1", "mousemove", str((x1 + x2) // 2),
                str((y1 + y2) // 2), "sleep", "0.05", "mousemove", str(x2), str(y2), "sleep",
                "0.05", "mouseup", "1")

    def context_menu(self):
        x, y = self.widget_point("entry")
        # Its items: Undo, Redo, Cut, Copy, Paste, Delete, Select All, by their mnemonics too.
        then = self.random.choice([["Escape"], ["p"], ["t"], ["c"], ["u"], ["r"],
                                   ["Down"] * self.random.randint(1, 8) + ["Return"]])
        self.note("context menu at %d,%d, then %s" % (x, y, " ".join(then)), 1 + len(then))
        xdotool("mousemove", str(x), str(y), "click", "3", "sleep", "0.2", "key", *then)

    def paste(self):
        size = int(10 ** self.random.uniform(0, 7))
        if self.random.random() < 0.1:
            size = LARGEST_PASTE
        how = self.random.choice(["ctrl+v", "shift+Insert", "middle button", "menu"])
        selection = "primary" if how == "middle button" else "clipboard"
        path = self.program.scratch("paste.txt")
        with open(path, "w", encoding="utf-8") as text:
            text.write(self.texts.pasted(size))
        if selection in self.owners:
            self.stop_owner(selection)
        self.owners[selection] = own_selection(selection, path)
        self.note("paste %d characters by %s" % (size, how), 1)
        start = time.monotonic()
        self.send_paste(how)
        if size > BIG_PASTE:
            self.big_pastes.append((start, time.monotonic() + PASTE_SETTLE))

    def send_paste(self, how):
        if how == "middle button":
            x, y = self.widget_point("entry")
            xdotool("mousemove", str(x), str(y), "click", "2")
        elif how == "menu":
            x, y = self.widget_point("entry")
            xdotool("mousemove", str(x), str(y), "click", "3", "sleep", "0.2", "key", "p")
        else:
            xdotool("key", how)

    def draw_and_press_again(self):
        """A range the program takes, the button, and more presses while the numbers flash."""
        range_text = self.texts.valid_range()
        presses = self.random.randint(1, 4)
        self.note("draw %r, pressing %d more times during it" % (range_text, presses),
                  len(range_text) + 2 + presses)
        x, y = self.widget_point("entry")
        xdotool("mousemove", str(x), str(y), "click", "1", "key", "ctrl+a")
        self.type(range_text, 5)
        self.press_button()
        for _ in range(presses):
            time.sleep(self.random.uniform(0.0, 0.7))
            self.press_button()

    def press_button(self):
        if self.program.widget_rect("button") and self.random.random() < 0.5:
            x, y = self.widget_point("button")
            xdotool("mousemove", str(x), str(y), "click", "1")
        else:
            xdotool("key", "Tab", "space", "shift+Tab")

    def focus_elsewhere(self):
        if self.other_window is None:
            root = self.display.screen().root
            self.other_window = root.create_window(0, 0, 300, 200, 0,
                                                   self.display.screen().root_depth)
            self.other_window.set_wm_name("another program")
            # Clicks and menus meant for a tiny or covered program window can land on this
            # window's title bar and choose Close there. A window manager kills the X connection
            # of a window that takes no WM_DELETE_WINDOW, and that connection is the driver's
            # own; told to close, this window stays, as one asking to save its work would.
            self.other_window.set_wm_protocols([self.display.intern_atom("WM_DELETE_WINDOW")])
            self.other_window.map()
        self.note("focus to another window", 1)
        wm.activate(self.display, self.other_window)
        time.sleep(self.random.uniform(0.0, 0.5))

    def ask_window_manager(self):
        request = self.random.choice(["maximize", "full screen", "resize", "tiny", "minimize",
                                      "restore"])
        self.note("window manager: " + request, 1)
        if request == "maximize":
            wm.maximize(self.display, self.window)
        elif request == "full screen":
            if self.program.system_full_screen:
                wm.full_screen(self.display, self.window)
        elif request == "resize":
            wm.move_resize(self.display, self.window, self.random.randint(0, 400),
                           self.random.randint(0, 300), self.random.randint(100, 1600),
                           self.random.randint(60, 1100))
        elif request == "tiny":
            wm.move_resize(self.display, self.window, 10, 10, self.random.randint(1, 60),
                           self.random.randint(1, 40))
        elif request == "minimize":
            wm.minimize(self.display, self.window)
        else:
            wm.activate(self.display, self.window)
        time.sleep(self.random.uniform(0.0, 0.3))

    # Where things are

    def window_rect(self):
        geometry = self.window.get_geometry()
        origin = self.window.translate_coords(self.display.screen().root, 0, 0)
        return -origin.x, -origin.y, geometry.width, geometry.height

    def random_point(self):
        """A point in the window, most often on the entry or the button."""
        choice = self.random.random()
        if choice < 0.4:
            return self.widget_point("entry")
        if choice < 0.6:
            return self.widget_point("button")
        return self.window_point()

    def window_point(self):
        x, y, width, height = self.window_rect()
        return x + self.random.randrange(max(width, 1)), y + self.random.randrange(max(height, 1))

    def widget_point(self, widget):
        """A point on the entry or the button, somewhere along it; anywhere in the window where
        the program cannot tell where the widget is."""
        rect = self.program.widget_rect(widget)
        if rect is None:
            return self.window_point()
        x, y, width, height = rect
        return x + self.random.randrange(max(width, 1)), y + height // 2

    # Running and checking

    def note(self, action, events):
        """Remembers an action, made of `events` keystrokes, clicks and requests."""
        self.log.append((time.monotonic(), action))
        self.events += events

    def run_for(self, seconds):
        self.began = time.monotonic()
        weights = [weight for weight, _ in self.actions]
        while time.monotonic() - self.began < seconds:
            if self.random.random() < 0.3 and wm.active_window(self.display) != self.window.id:
                wm.activate(self.display, self.window)
                time.sleep(0.05)
            (_, action), = self.random.choices(self.actions, weights)
            self.counts[action.__name__] += 1
            try:
                action()
            except self.program.unanswered as error:
                self.fail_unanswered(error)
            self.check()

    def check(self):
        self.check_running()
        if self.ping_limit is not None:
            late = self.late_pings()
            if late:
                at, latency = late[0]
                raise Fault("a ping sent at %.2f s was answered after %.0f ms, %s"
                            % (at - self.began, latency * 1000, self.action_at(at)))
        try:
            fault = self.program.fault()
        except self.program.unanswered as error:
            self.fail_unanswered(error)
        if fault:
            # What goes wrong as the program ends is that it ended.
            time.sleep(0.5)
            self.check_running()
            raise Fault(fault)

    def fail_unanswered(self, error):
        """A question that the program did not answer, most often as it ended."""
        time.sleep(0.5)
        self.check_running()
        raise Fault("the program did not answer: %s" % error)

    def check_running(self):
        status = self.program.process.poll()
        if status is not None:
            report = self.program.sanitizer_report()
            raise Fault("the program ended with status %d%s"
                        % (status, "; " + report if report else ""))

    def late_pings(self):
        """(time sent, latency) of the pings answered later than the limit, or not answered for
        longer, but for those sent during a paste over 1 MB. While the program reads a big
        selection it answers nothing: it waits for the owner and the X server, as long as they
        take, twice where its context menu reads the clipboard to offer Paste.
        bench/paste-answers.sh times those pastes on the optimised program."""
        now = time.monotonic()
        return [(at, latency) for at, latency in self.pinger.latencies()
                if latency > self.ping_limit and at + self.ping_limit < now
                and not self.during_big_paste(at)]

    def during_big_paste(self, at):
        return any(start <= at <= end for start, end in self.big_pastes)

    def final_draw(self):
        """A draw once the input has stopped: it still ends with a winner."""
        self.note("the last draw", 0)
        self.close_other_window()
        # The window manager may be behind: it reads the keyboard map again on every change, and
        # xdotool changes it twice for each character that no key has. Asked to activate the
        # window before it has caught up, it may yet give the focus to the other window, whose
        # end it has not seen.
        behind = wm.caught_up(self.display, WINDOW_MANAGER_BACKLOG)
        if behind is None:
            raise Fault("the window manager handled nothing new for %d s"
                        % WINDOW_MANAGER_BACKLOG)
        print("the window manager caught up in %.1f s" % behind, file=sys.stderr)
        for _ in range(3):
            wm.activate(self.display, self.window)
            deadline = time.monotonic() + 5
            while (wm.active_window(self.display) != self.window.id
                   and time.monotonic() < deadline):
                time.sleep(0.05)
            # The window manager may say the window is active before it has the focus.
            subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window.id)],
                           stderr=subprocess.DEVNULL)
            # Menus and full screen end with Escape. The keyboard alone from here, as the window
            # manager may hold the pointer for a while after a click that came with a request.
            xdotool("key", "Escape", "Escape")
            try:
                fault = self.program.last_draw()
            except self.program.unanswered as error:
                self.fail_unanswered(error)
            if fault is None:
                return
        raise Fault("%s; the active window is %s, the program's %s"
                    % (fault, wm.active_window(self.display), self.window.id))

    def stop_owner(self, selection):
        owner = self.owners.pop(selection)
        owner.kill()
        owner.wait()

    def close_other_window(self):
        if self.other_window is not None:
            self.other_window.destroy()
            self.display.flush()
            self.other_window = None

    def close(self):
        for selection in list(self.owners):
            self.stop_owner(selection)
        self.close_other_window()

    def elapsed(self):
        """Seconds from the first action to the last."""
        return self.log[-1][0] - self.began if self.log else 0.0

    def recent(self, count=25):
        return ["%8.2f s  %s" % (at - self.began, action) for at, action in self.log[-count:]]

    def action_at(self, moment):
        """The action going on at `moment`, with the time since it started."""
        started = [(at, action) for at, action in self.log if at <= moment]
        if not started:
            return "before the first action"
        at, action = started[-1]
        return "%.2f s into: %s" % (moment - at, action)

    def slowest_pings(self, count=5):
        """Lines on the slowest pings outside big pastes and what was going on."""
        pings = sorted(((latency, at) for at, latency in self.pinger.latencies()
                        if not self.during_big_paste(at)), reverse=True)[:count]
        return ["%5.0f ms at %8.2f s, %s" % (latency * 1000, at - self.began, self.action_at(at))
                for latency, at in pings]

    def slowest_outside_big_pastes(self):
        return max((latency for at, latency in self.pinger.latencies()
                    if not self.during_big_paste(at)), default=0.0)

    def latency_figures(self):
        """Lines of figures: the pings' answers outside and inside big pastes."""
        outside, inside = [], []
        for at, latency in self.pinger.latencies():
            (inside if self.during_big_paste(at) else outside).append(latency * 1000)
        lines = []
        for name, values in (("outside pastes over 1 MB", outside),
                             ("during pastes over 1 MB", inside)):
            if not values:
                lines.append("pings %s: none" % name)
                continue
            values.sort()
            lines.append("pings %s: %d, median %.0f ms, 99th percentile %.0f ms, slowest %.0f ms"
                         % (name, len(values), values[len(values) // 2],
                            values[min(len(values) - 1, int(len(values) * 0.99))], values[-1]))
        return lines
