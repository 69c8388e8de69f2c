"""The program's window as a screen reader finds it over AT-SPI: the texts that a user hears and
sees, read afresh from the program on every call. Needs the accessibility bus of the session
(DesktopSession.start_buses) with accessibility turned on before the program starts."""

import re
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from program_texts import BUSY, MESSAGE, WINNER  # noqa: E402

# Every text that the result label shows: nothing before the first draw, a flashed number, the
# busy text, the winner, and the message for text that is not a range.
RESULT_FORMS = re.compile(r"|\d+|%s|%s|%s" % (re.escape(BUSY), WINNER.pattern,
                                               re.escape(MESSAGE)))
# How long one question to the program may take before it counts as unanswered, in ms.
CALL_TIMEOUT_MS = 10000


def application_of(pid):
    """The program with process id `pid` on the accessibility bus, or None. Every question to it
    goes to the program from then on: a cached text or state may be out of date."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        try:
            if application is not None and application.get_process_id() == pid:
                application.set_cache_mask(Atspi.Cache.NONE)
                return application
        except GLib.Error:  # a program that went away while we looked
            continue
    return None


def frame_of(pid):
    """The top-level window of the program with process id `pid`, or None."""
    application = application_of(pid)
    try:
        for index in range(application.get_child_count() if application else 0):
            window = application.get_child_at_index(index)
            if window is not None and window.get_role() == Atspi.Role.FRAME:
                return window
    except GLib.Error:
        pass
    return None


class AccessibleWindow:
    """The result label, entry and button of the program with process id `pid`."""

    def __init__(self, pid, timeout=30):
        Atspi.set_timeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)
        self.pid = pid
        deadline = time.monotonic() + timeout
        while True:
            widgets = self.widgets_of(pid)
            if widgets:
                break
            if time.monotonic() > deadline:
                raise AssertionError("the program's window never reached the accessibility bus")
            time.sleep(0.2)
        labels = widgets.get(Atspi.Role.LABEL, [])
        # The prompt comes first; the result label is the one below the button.
        self.result = labels[-1]
        self.entry = widgets[Atspi.Role.TEXT][0]
        self.button = widgets[Atspi.Role.PUSH_BUTTON][0]

    @staticmethod
    def widgets_of(pid):
        """The program's widgets by role, once its window holds them all; else None."""
        application = application_of(pid)
        if application is None:
            return None
        try:
            widgets = {}
            stack = [application]
            while stack:
                node = stack.pop()
                widgets.setdefault(node.get_role(), []).append(node)
                stack.extend(reversed([node.get_child_at_index(i)
                                       for i in range(node.get_child_count())]))
        except GLib.Error:
            return None
        wanted = (Atspi.Role.LABEL, Atspi.Role.TEXT, Atspi.Role.PUSH_BUTTON)
        if all(role in widgets for role in wanted) and len(widgets[Atspi.Role.LABEL]) == 2:
            return widgets
        return None

    def window_size(self):
        """The window's client area as the program tells it: width and height."""
        size = frame_of(self.pid).get_size()
        return size.x, size.y

    def result_text(self):
        return self.result.get_name()

    def entry_text(self):
        return Atspi.Text.get_text(self.entry, 0, -1)

    def entry_has_focus(self):
        return self.entry.get_state_set().contains(Atspi.StateType.FOCUSED)

    def button_has_focus(self):
        return self.button.get_state_set().contains(Atspi.StateType.FOCUSED)

    def entry_length(self):
        return Atspi.Text.get_character_count(self.entry)

    def extents(self, widget):
        """Where the "entry" or the "button" is on the screen: x, y, width and height."""
        return (self.entry if widget == "entry" else self.button).get_extents(
            Atspi.CoordType.SCREEN)

    def wait_for_winner(self, timeout):
        """The winner of a draw just started, as a number, once the result label has shown the
        draw going on and then the winner; None if that takes longer than `timeout` seconds.
        Until the program has handled the press, the label may still show the last winner."""
        deadline = time.monotonic() + timeout
        drawing = False
        while time.monotonic() < deadline:
            found = WINNER.fullmatch(self.result_text())
            if found and drawing:
                return int(found.group(1))
            drawing = drawing or not found
            time.sleep(0.05)
        return None
