"""What a pager, a taskbar or a window's title bar asks a window manager to do with a window, as
EWMH and ICCCM client messages to the root window."""

import time

from Xlib import X, Xutil
from Xlib.protocol import event

# _NET_WM_STATE's actions
REMOVE, ADD, TOGGLE = 0, 1, 2
# The request comes from a pager or taskbar, on behalf of the user.
SOURCE_PAGER = 2


def send_to_root(connection, window, message_type, values):
    message = event.ClientMessage(window=window, client_type=connection.intern_atom(message_type),
                                  data=(32, (values + [0] * 5)[:5]))
    connection.screen().root.send_event(
        message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    connection.flush()


def change_state(connection, window, action, *states):
    atoms = [connection.intern_atom(state) for state in states] + [0]
    send_to_root(connection, window, "_NET_WM_STATE", [action, atoms[0], atoms[1], SOURCE_PAGER])


def maximize(connection, window, action=TOGGLE):
    change_state(connection, window, action, "_NET_WM_STATE_MAXIMIZED_VERT",
                 "_NET_WM_STATE_MAXIMIZED_HORZ")


def full_screen(connection, window, action=TOGGLE):
    change_state(connection, window, action, "_NET_WM_STATE_FULLSCREEN")


def minimize(connection, window):
    send_to_root(connection, window, "WM_CHANGE_STATE", [Xutil.IconicState])


def activate(connection, window):
    """Raises the window and gives it the focus, restoring it if it is minimized."""
    send_to_root(connection, window, "_NET_ACTIVE_WINDOW", [SOURCE_PAGER, X.CurrentTime])


def move_resize(connection, window, x, y, width, height):
    # Gravity of the window's own, and x, y, width and height all given.
    flags = 0 | (0xF << 8) | (SOURCE_PAGER << 12)
    send_to_root(connection, window, "_NET_MOVERESIZE_WINDOW", [flags, x, y, width, height])


def active_window(connection):
    active = connection.screen().root.get_full_property(
        connection.intern_atom("_NET_ACTIVE_WINDOW"), X.AnyPropertyType)
    return active.value[0] if active and len(active.value) else None


def caught_up(connection, seconds):
    """Waits until the window manager has handled every event and request that came before,
    as it handles them in turn: it answers a request for the frame extents of a window it has
    not seen. Returns how long that took, or None if it did not answer within `seconds`."""
    start = time.monotonic()
    screen = connection.screen()
    probe = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth)
    try:
        send_to_root(connection, probe, "_NET_REQUEST_FRAME_EXTENTS", [])
        extents = connection.intern_atom("_NET_FRAME_EXTENTS")
        while probe.get_full_property(extents, X.AnyPropertyType) is None:
            if time.monotonic() - start > seconds:
                return None
            time.sleep(0.05)
        return time.monotonic() - start
    finally:
        probe.destroy()
        connection.flush()
