"""A private desktop session for the whole-program tests and the benchmarks that need more than a
bare X server: its own HOME and XDG directories, a virtual X server, a window manager, a session
bus and the accessibility bus with its registry. Its programs start one by one, each once the
one before is ready, and end by process id, the last started first."""

import os
import shutil
import subprocess
import tempfile
import time

from gi.repository import Gio, GLib
from processes import stop
from x11_program import PATIENCE, wait_for_window_manager
from Xlib import display

# at-spi2-core keeps its bus launcher and registry here on Debian 12 and 13.
AT_SPI_LIBEXEC = "/usr/libexec/"
# How long a D-Bus call may wait for its reply, in ms.
CALL_TIMEOUT_MS = 10000


def wait_until(what, condition, seconds):
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def bus_connection(address):
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def call(bus, destination, path, interface, method, args=None, reply="()", or_none=False,
         start_service=False):
    """Calls `method` on `bus` and returns its reply, unpacked, of the D-Bus type `reply`. With
    `or_none`, a call that fails returns None, as one to a service that has not started yet or
    has gone does; else it raises GLib.Error. The bus starts the service that the call is for
    only with `start_service`."""
    flags = Gio.DBusCallFlags.NONE if start_service else Gio.DBusCallFlags.NO_AUTO_START
    try:
        return bus.call_sync(destination, path, interface, method, args,
                             GLib.VariantType(reply), flags, CALL_TIMEOUT_MS, None).unpack()
    except GLib.Error:
        if or_none:
            return None
        raise


class DesktopSession:
    """The programs of a desktop, started by the start_... methods; `env` is the environment
    that a program of the session gets."""

    def __init__(self, prefix="lottery-desktop-"):
        self.root = tempfile.mkdtemp(prefix=prefix)
        self.processes = []
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("DBUS_", "AT_SPI", "XDG_", "WAYLAND_", "DISPLAY",
                                           "LANGUAGE"))}
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                     "XDG_STATE_HOME", "XDG_RUNTIME_DIR"):
            self.env[name] = self.make_dir(name.lower())
        self.env["QT_QPA_PLATFORM"] = "xcb"

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def path(self, name):
        return os.path.join(self.root, name)

    def make_dir(self, name):
        path = self.path(name)
        os.makedirs(path, 0o700)
        return path

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as file:
            file.write(text)
        return self.path(name)

    def output_of(self, program):
        try:
            with open(self.path(os.path.basename(program) + ".out"), errors="replace") as file:
                return file.read()
        except FileNotFoundError:
            return ""

    def start(self, args, name=None, launcher=subprocess.Popen, **popen_args):
        """Starts a program of the session, its output going to a file named after it (or
        `name`, where the program runs under another); `launcher` makes the process, `env`
        among `popen_args` gives it an environment other than the session's."""
        name = name or os.path.basename(args[0])
        with open(self.path(name + ".out"), "ab") as output:
            process = launcher(args, **{"env": self.env, **popen_args},
                               stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def start_and_read(self, args, what):
        """Starts a program that writes one line to the descriptor in place of {fd} once it is
        ready, and returns that line."""
        read_end, write_end = os.pipe()
        self.start([arg.format(fd=write_end) for arg in args], pass_fds=[write_end])
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            line = reader.readline().strip()
        if not line:
            raise AssertionError("%s did not start: %s" % (what, self.output_of(args[0])))
        return line

    def close(self):
        for process in reversed(self.processes):
            stop(process)
        shutil.rmtree(self.root, ignore_errors=True)

    def start_x_server(self, screen="1280x1024x24"):
        number = self.start_and_read(["Xvfb", "-displayfd", "{fd}", "-screen", "0", screen,
                                      "-nolisten", "tcp", "-noreset"], "Xvfb")
        self.env["DISPLAY"] = ":" + number

    def start_window_manager(self):
        # On every change of the keyboard map, openbox opens its input method again, and Xlib
        # reads the locale's whole compose table for it: 0.25 s a change. xdotool changes the
        # map twice for each character that no key has, so typing them left openbox minutes
        # behind. Openbox composes nothing here; the program still has the locale's table.
        compose = self.write("openbox-compose", "# nothing to compose\n")
        self.start(["openbox", "--sm-disable"], env=dict(self.env, XCOMPOSEFILE=compose))
        x = display.Display(self.env["DISPLAY"])
        try:
            wait_for_window_manager(x)
        finally:
            x.close()

    def start_buses(self, accessibility=False):
        """The session bus, and the accessibility bus with its registry. With `accessibility`,
        the session turns accessibility on, as a desktop's setting does, so that programs
        that start later talk to the registry although no screen reader runs."""
        address = self.start_and_read(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        session_bus = bus_connection(address)
        self.start([AT_SPI_LIBEXEC + "at-spi-bus-launcher", "--launch-immediately"])
        (a11y_address,) = wait_until(
            "the accessibility bus",
            lambda: call(session_bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                         "GetAddress", reply="(s)", or_none=True), PATIENCE)
        if accessibility:
            call(session_bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                 "Set", GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                               GLib.Variant("b", True))))
        session_bus.close_sync(None)

        self.start([AT_SPI_LIBEXEC + "at-spi2-registryd"])
        a11y_bus = bus_connection(a11y_address)
        wait_until("the accessibility registry",
                   lambda: call(a11y_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "NameHasOwner",
                                GLib.Variant("(s)", ("org.a11y.atspi.Registry",)),
                                reply="(b)", or_none=True) == (True,), PATIENCE)
        a11y_bus.close_sync(None)
