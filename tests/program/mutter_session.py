"""GNOME's compositor mutter as the display of a private desktop session (DesktopSession): headless,
on Wayland only, with one virtual monitor at a size and scale of the test's choosing. What a test
needs of it goes through mutter's own D-Bus interfaces, as GNOME's remote desktop does: keys
through a remote desktop session, and the monitor's picture through a screen cast, which mutter
sends over PipeWire. The program started in the session finds mutter the way it does in a GNOME
session on Wayland."""

import glob
import itertools
import os
import re
import sys
import time

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstApp", "1.0")
from desktop_session import bus_connection, call, wait_until  # noqa: E402
from gi.repository import Gio, GLib, Gst, GstApp  # noqa: E402, F401 (GstApp: the appsink's calls)
from monitor_picture import Picture  # noqa: E402
from patience import before_trying_again  # noqa: E402
from x11_program import PATIENCE  # noqa: E402

# Each mutter of a session gets a socket of its own: one that ended may leave its socket behind.
SOCKETS = ("lottery-mutter-%d" % number for number in itertools.count())
DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"
REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
SCREEN_CAST = "org.gnome.Mutter.ScreenCast"
# Without the feature mutter scales a monitor by whole numbers only.
SETTINGS = """\
[org/gnome/mutter]
experimental-features=['scale-monitor-framebuffer']
auto-maximize={auto_maximize}
"""
# What mutter says when its Xwayland is ready for X clients.
X_DISPLAY = re.compile(r"Using public X11 display (:\d+)")
# The X keysyms of the keys that tests press; a Latin-1 character is its own keysym.
KEYSYMS = {"Shift_L": 0xFFE1, "Control_L": 0xFFE3, "Alt_L": 0xFFE9, "F4": 0xFFC1, "Tab": 0xFF09,
           "Escape": 0xFF1B, "F11": 0xFFC8, "BackSpace": 0xFF08, "KP_Enter": 0xFF8D,
           "space": 0x20}


def keysym(key):
    return KEYSYMS[key] if len(key) > 1 else ord(key)


def session_bus(session):
    return bus_connection(session.env["DBUS_SESSION_BUS_ADDRESS"])


def start_mutter(session, monitor="1920x1080", scale=1, x11=False, auto_maximize=True):
    """Starts mutter in `session`, whose buses run, with one monitor of `monitor` pixels at
    `scale`, and gives the session's programs the environment of a GNOME session on Wayland.
    With `x11`, mutter runs Xwayland as in a GNOME session, for the X clients of the desktop
    itself, and the session's programs get its DISPLAY as well. Without `auto_maximize`,
    mutter no longer maximizes a new window that covers more than 80% of the monitor."""
    bus = session_bus(session)
    settings_dir = os.path.join(session.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
    os.makedirs(settings_dir, exist_ok=True)
    with open(os.path.join(settings_dir, "keyfile"), "w") as keyfile:
        keyfile.write(SETTINGS.format(auto_maximize=str(auto_maximize).lower()))
    environment = {name: value for name, value in session.env.items() if name != "DISPLAY"}
    environment["GSETTINGS_BACKEND"] = "keyfile"
    socket_name = next(SOCKETS)
    mutter = session.start(["mutter", "--wayland", "--headless",
                            *([] if x11 else ["--no-x11"]),
                            "--virtual-monitor", monitor, "--wayland-display", socket_name],
                           env=environment)
    socket = os.path.join(session.env["XDG_RUNTIME_DIR"], socket_name)

    def ready():
        if mutter.poll() is not None:
            raise AssertionError("mutter ended: " + session.output_of("mutter"))
        return os.path.exists(socket) and display_state(bus) and (
            not x11 or X_DISPLAY.search(session.output_of("mutter")))
    wait_until("mutter", ready, PATIENCE)
    if scale != 1:
        set_scale(bus, scale)
    bus.close_sync(None)
    session.env.pop("QT_QPA_PLATFORM", None)
    session.env.pop("DISPLAY", None)
    session.env.update(WAYLAND_DISPLAY=socket_name, XDG_SESSION_TYPE="wayland",
                       XDG_CURRENT_DESKTOP="GNOME")
    if x11:
        # The last one: a session's mutter output file holds the ones before it too.
        session.env["DISPLAY"] = X_DISPLAY.findall(session.output_of("mutter"))[-1]
        # Mutter lets in the X clients that know the cookie it writes, as its own children do.
        (cookie,) = glob.glob(os.path.join(session.env["XDG_RUNTIME_DIR"],
                                           ".mutter-Xwaylandauth.*"))
        session.env["XAUTHORITY"] = cookie
    return mutter


def display_state(bus):
    return call(bus, DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig", DISPLAY_CONFIG,
                "GetCurrentState",
                reply="(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})", or_none=True)


def set_scale(bus, scale):
    """Scales the one monitor as the desktop's display settings do."""
    serial, monitors, _, _ = display_state(bus)
    ((connector, *_), modes, _) = monitors[0]
    mode = next(mode for mode in modes if mode[6].get("is-current"))
    supported = mode[5]
    # Mutter offers the scales that give the monitor a whole number of logical pixels.
    nearest = min(supported, key=lambda offered: abs(offered - scale))
    if abs(nearest - scale) > 0.01:
        raise AssertionError("mutter offers no scale %s for %s, only %s" % (scale, mode[0],
                                                                           supported))
    logical_monitor = (0, 0, nearest, 0, True, [(connector, mode[0], {})])
    call(bus, DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig", DISPLAY_CONFIG,
         "ApplyMonitorsConfig",
         GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, [logical_monitor], {})))
    wait_until("the monitor at scale %s" % scale,
               lambda: display_state(bus)[2][0][2] == nearest, PATIENCE)


def start_pipewire(session):
    """PipeWire, which carries mutter's screen casts, and its session manager, which links a
    cast to the test that reads it."""
    session.start(["pipewire"])
    wait_until("PipeWire", lambda: os.path.exists(
        os.path.join(session.env["XDG_RUNTIME_DIR"], "pipewire-0")), PATIENCE)
    session.start(["wireplumber"])


class RemoteKeyboard:
    """A keyboard of mutter's remote desktop: what it types goes to the focused window."""

    def __init__(self, session):
        self.bus = session_bus(session)
        (self.path,) = call(self.bus, REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop",
                            REMOTE_DESKTOP, "CreateSession", reply="(o)")
        call(self.bus, REMOTE_DESKTOP, self.path, REMOTE_DESKTOP + ".Session", "Start")
        # Mutter 43 lost the first key of a new session, so one goes before the program runs.
        self.press("Shift_L")

    def press(self, *keys):
        """Presses each of `keys` in turn; "Alt_L+F4" holds the first down for the second."""
        for key in keys:
            held, _, pressed = key.rpartition("+")
            if held:
                self.notify(keysym(held), True)
            self.key(keysym(pressed))
            if held:
                self.notify(keysym(held), False)

    def type(self, text):
        for character in text:
            self.key(ord(character))

    def key(self, keysym):
        self.notify(keysym, True)
        self.notify(keysym, False)

    def notify(self, keysym, pressed):
        call(self.bus, REMOTE_DESKTOP, self.path, REMOTE_DESKTOP + ".Session",
             "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, pressed)))
        time.sleep(0.03)

    def close(self):
        call(self.bus, REMOTE_DESKTOP, self.path, REMOTE_DESKTOP + ".Session", "Stop",
             or_none=True)
        self.bus.close_sync(None)


class ScreenCast:
    """The monitor's picture as mutter casts it, without the pointer: frame() is the latest."""

    # How long a new cast may take to send its first frame, on an idle machine, before it counts
    # as stuck: on Debian 13 under the sanitizers, a cast now and then sent none for minutes, the
    # program's window on the monitor all the while.
    FIRST_FRAME_SECONDS = 5

    def __init__(self, session):
        Gst.init(None)
        self.bus = session_bus(session)
        self.latest = None
        self.start()

    def start(self):
        (self.session,) = call(self.bus, SCREEN_CAST, "/org/gnome/Mutter/ScreenCast", SCREEN_CAST,
                               "CreateSession", GLib.Variant("(a{sv})", ({},)), "(o)")
        (stream,) = call(self.bus, SCREEN_CAST, self.session, SCREEN_CAST + ".Session",
                         "RecordMonitor",
                         GLib.Variant("(sa{sv})", ("", {"cursor-mode": GLib.Variant("u", 0)})),
                         "(o)")
        nodes = []
        subscription = self.bus.signal_subscribe(
            SCREEN_CAST, SCREEN_CAST + ".Stream", "PipeWireStreamAdded", stream, None,
            Gio.DBusSignalFlags.NONE, lambda *signal: nodes.append(signal[5].unpack()[0]))
        call(self.bus, SCREEN_CAST, self.session, SCREEN_CAST + ".Session", "Start")
        context = GLib.MainContext.default()

        def added():
            context.iteration(False)
            return nodes
        wait_until("the screen cast's stream", added, PATIENCE)
        self.bus.signal_unsubscribe(subscription)
        self.pipeline = Gst.parse_launch(
            "pipewiresrc path=%d always-copy=true ! videoconvert ! video/x-raw,format=BGRx"
            " ! appsink name=frames max-buffers=1 drop=true sync=false" % nodes[0])
        self.frames = self.pipeline.get_by_name("frames")
        self.pipeline.set_state(Gst.State.PLAYING)

    def frame(self):
        """The latest frame, a Picture. Mutter sends a frame only when the picture changes: a
        new cast of a monitor that has nothing new to show sends none, so the first frame is
        waited for where it is first asked for, once the test has put something on the monitor;
        a cast that sends none for a while is stopped and cast anew. How often is printed."""
        deadline = time.monotonic() + PATIENCE
        casts = 1
        while self.latest is None:
            try:
                wait_until("the screen cast's first frame", self.pull,
                           before_trying_again(self.FIRST_FRAME_SECONDS))
            except AssertionError:
                if time.monotonic() > deadline:
                    raise AssertionError("timed out waiting for the screen cast's first frame, "
                                         "cast %d times" % casts)
                self.stop()
                self.start()
                casts += 1
        if casts > 1:
            print("the screen cast sent its first frame when cast %d times" % casts,
                  file=sys.stderr)
        self.pull()
        return self.latest

    def pull(self):
        sample = self.frames.try_pull_sample(0)
        if sample:
            structure = sample.get_caps().get_structure(0)
            buffer = sample.get_buffer()
            mapped, info = buffer.map(Gst.MapFlags.READ)
            if mapped:
                self.latest = Picture(bytes(info.data), structure.get_value("width"),
                                      structure.get_value("height"))
                buffer.unmap(info)
        return self.latest

    def stop(self):
        # Mutter ends the stream first, so that the pipeline is not left waiting for frames.
        call(self.bus, SCREEN_CAST, self.session, SCREEN_CAST + ".Session", "Stop", or_none=True)
        self.pipeline.set_state(Gst.State.NULL)

    def close(self):
        self.stop()
        self.bus.close_sync(None)
