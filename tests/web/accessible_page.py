"""The page as a screen reader hears of it over AT-SPI: every text that the browser says was
added to its live region, with the region's own marks (assertive, atomic), and the role and name
of each thing that takes the focus, and that thing itself. This process takes the session's accessibility bus; events
arrive while `listen` runs GLib's main loop."""

import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

REGION_ID = "announcer"


def text_of(accessible):
    """The text an accessible shows, its children's included."""
    if "Text" in accessible.get_interfaces():
        return Atspi.Text.get_text(accessible, 0, -1)
    return "".join(text_of(accessible.get_child_at_index(i))
                   for i in range(accessible.get_child_count()))


def focused_in(accessible):
    """The innermost focused accessible under `accessible`: a browser's view holds the focus
    as well as the thing in the page that has it. A page that is loading may take a child away
    between two questions."""
    if accessible is None:
        return None
    try:
        for index in range(accessible.get_child_count()):
            found = focused_in(accessible.get_child_at_index(index))
            if found is not None:
                return found
        if accessible.get_state_set().contains(Atspi.StateType.FOCUSED):
            return accessible
    except GLib.Error:
        pass
    return None


def described(accessible):
    """The role and name of `accessible`, and its text; None for no accessible."""
    if accessible is None:
        return None
    return accessible.get_role_name(), accessible.get_name(), text_of(accessible)


def focus_on_desktop():
    """What has the focus among the session's accessibles, as described()."""
    return described(focused_in(Atspi.get_desktop(0)))


class AccessiblePage:
    """The page in the session's only browser. WebKitGTK puts the page's accessibles on the bus
    from its web process, not from the browser's, so they are told apart by the page's ids."""

    EVENTS = ("object:children-changed:add", "object:state-changed:focused")

    def __init__(self):
        self.announced = []
        self.region_marks = None
        self.focused = []
        self.listener = Atspi.EventListener.new(self.on_event)
        for event in self.EVENTS:
            self.listener.register(event)

    def close(self):
        for event in self.EVENTS:
            self.listener.deregister(event)

    def on_event(self, event):
        try:
            if event.type.startswith("object:state-changed:focused"):
                if event.detail1:
                    self.focused.append(event.source)
                return
            attributes = event.source.get_attributes() or {}
            if attributes.get("id") != REGION_ID:
                return
            self.region_marks = {name: attributes.get(name) for name in ("live", "atomic")}
            text = text_of(event.any_data).strip()
        except GLib.Error:
            return
        if text:
            # A repeated text carries an unspoken zero-width space, as in the page's own test.
            self.announced.append(text.rstrip("\u200b"))

    def focus(self):
        """The role and name of what has the focus, and its text: the innermost focused thing in
        the last to take the focus that still has it, as the browser's view or the document may
        take it after the thing in the page that has it. What took the focus before this
        listened is looked for among the session's accessibles."""
        for source in reversed(self.focused):
            focus = focused_in(source)
            if focus is not None:
                break
        else:
            focus = focused_in(Atspi.get_desktop(0))
        return described(focus)

    def listen(self, seconds, until=None):
        """Takes events for `seconds`, or until `until()` holds; returns whether it held."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.pending():
                context.iteration(False)
            if until is not None and until():
                return True
            time.sleep(0.01)
        return until is None
