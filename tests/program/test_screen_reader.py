#!/usr/bin/python3
"""Uses the real program as a blind user does, with the screen reader Orca and the keyboard only,
and checks what Orca says: the window's name when it appears; for every draw the busy text and the
winner, once each and while they are shown, but none of the numbers flashed in between, also
after F11 has put the window full screen and back; the message for a rejected range on every
press.

Everything runs in a private session of its own, with its own HOME and XDG directories: a virtual
X server with a window manager, a session bus, the accessibility bus and its registry, and a
speech server whose only voice appends each utterance to a file. Orca's debug log, which records
what Orca speaks and every event it receives, is checked as well."""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unicodedata
import unittest

from gi.repository import Gio, GLib
from processes import stop
from Xlib import display

PROGRAM = sys.argv.pop(1)
TITLE = "抽籤"
PROMPT = "輸入抽籤範圍（例如：1-100）:"
BUTTON = "開始抽籤"
BUSY = "抽籤中..."
# Orca 43 spells the full stops out to the voice ("dot dot dot").
BUSY_SPOKEN = "抽籤中"
MESSAGE = "請輸入有效的數字範圍 (例如 1-100)"
WINNER = re.compile(r"恭喜!被抽中的是: [1-5]號")
# An event from the program, as Orca 43 and Orca 48 log it.
APP_EVENT = re.compile(
    r"EVENT MANAGER: (object|window):\S+ for .* in (\[application \| lottery\]|lottery )")
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(\{|$)")
DRAWS = 3
REJECTED_PRESSES = 3
# Long enough for three steps of the winner's colour cycle.
LISTENING_SECONDS = 1.6
# at-spi2-core keeps its bus launcher and registry here on Debian 12 and 13.
AT_SPI_LIBEXEC = "/usr/libexec/"

SPEECH_SERVER_CONFIG = """\
AddModule "capture" "sd_generic" "capture.conf"
DefaultModule capture
# Without these the module fails where there is no sound card.
AudioOutputMethod "alsa"
AudioALSADevice "null"
"""
# The generic module runs this command for every utterance; it quotes the values it substitutes.
CAPTURE_MODULE_CONFIG = """\
GenericExecuteSynth "/bin/sh {script} \\'$LANGUAGE\\' \\'$VOICE\\' \\'$DATA\\'"
AddVoice "en" "MALE1" "capture"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "zh" "zh" "utf-8"
GenericLanguage "zh-tw" "zh-tw" "utf-8"
# speech-dispatcher 0.12 takes "c" from the C locale when Orca names no language.
GenericLanguage "c" "c" "utf-8"
"""
CAPTURE_SCRIPT = """\
printf '%s\\t%s\\t%s\\n' "$1" "$2" "$3" >> '{spoken}'
"""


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


def call(bus, destination, path, interface, method, args=None, reply="()"):
    try:
        return bus.call_sync(destination, path, interface, method, args,
                             GLib.VariantType(reply), Gio.DBusCallFlags.NO_AUTO_START, 2000,
                             None).unpack()
    except GLib.Error:
        return None


def comparable(text):
    """Speech loses the full width of characters on the way to the voice."""
    return unicodedata.normalize("NFKC", text)


class DesktopSession:
    """The programs of a desktop with a screen reader, started one by one, each once the one
    before is ready, and ended by process id, the last started first."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="lottery-screen-reader-")
        self.processes = []
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("DBUS_", "AT_SPI", "XDG_", "WAYLAND_", "DISPLAY",
                                           "LANGUAGE"))}
        # Orca's own words (role names, key names) in English, whatever the user's locale.
        self.env["LC_ALL"] = "C.UTF-8"
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                     "XDG_STATE_HOME", "XDG_RUNTIME_DIR"):
            self.env[name] = self.make_dir(name.lower())
        self.env["QT_QPA_PLATFORM"] = "xcb"
        self.spoken_file = self.path("spoken.txt")
        self.orca_log = self.path("orca-debug.log")
        self.orca = None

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

    def start(self, args, **popen_args):
        with open(self.path(os.path.basename(args[0]) + ".out"), "ab") as output:
            process = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=subprocess.STDOUT, **popen_args)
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

    def start_x_server(self):
        number = self.start_and_read(["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp", "-noreset"], "Xvfb")
        self.env["DISPLAY"] = ":" + number

    def start_window_manager(self):
        self.start(["openbox", "--sm-disable"])
        x = display.Display(self.env["DISPLAY"])
        try:
            check = x.intern_atom("_NET_SUPPORTING_WM_CHECK")
            wait_until("the window manager",
                       lambda: x.screen().root.get_full_property(check, 0) is not None, 30)
        finally:
            x.close()

    def start_buses(self):
        address = self.start_and_read(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        session_bus = bus_connection(address)
        self.start([AT_SPI_LIBEXEC + "at-spi-bus-launcher", "--launch-immediately"])
        (a11y_address,) = wait_until(
            "the accessibility bus",
            lambda: call(session_bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                         "GetAddress", reply="(s)"), 30)
        session_bus.close_sync(None)

        self.start([AT_SPI_LIBEXEC + "at-spi2-registryd"])
        a11y_bus = bus_connection(a11y_address)
        wait_until("the accessibility registry",
                   lambda: call(a11y_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "NameHasOwner",
                                GLib.Variant("(s)", ("org.a11y.atspi.Registry",)),
                                reply="(b)") == (True,), 30)
        a11y_bus.close_sync(None)

    def start_speech_server(self):
        config = self.make_dir("speech-dispatcher/modules")
        self.write("speech-dispatcher/speechd.conf", SPEECH_SERVER_CONFIG)
        script = self.write("capture.sh", CAPTURE_SCRIPT.format(spoken=self.spoken_file))
        self.write("speech-dispatcher/modules/capture.conf",
                   CAPTURE_MODULE_CONFIG.format(script=script))
        self.write("spoken.txt", "")
        self.start(["speech-dispatcher", "-s", "-t", "0", "-C", os.path.dirname(config)])
        speech_socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher",
                                     "speechd.sock")

        def listening():
            with socket.socket(socket.AF_UNIX) as client:
                return client.connect_ex(speech_socket) == 0
        wait_until("the speech server", listening, 30)

    def start_screen_reader(self):
        self.orca = self.start(["orca", "--debug-file", self.orca_log,
                                "--user-prefs", self.make_dir("orca")])
        wait_until("Orca to say it is on", lambda: self.said_since(0, "Screen reader on."), 90)

    def stop_screen_reader(self):
        """Asks Orca to quit and returns its exit code.

        Orca writes its debug log in blocks, so the log is whole only after a clean quit. Asked
        once the program's window has closed, Orca 43 fails to shut down and kills itself, losing
        the log's tail: quit it while the program still runs."""
        stop(self.orca, grace=30)
        return self.orca.returncode

    def spoken(self):
        """Every utterance so far as (language, voice, text)."""
        with open(self.spoken_file, encoding="utf-8", errors="replace") as file:
            return [tuple(line.rstrip("\n").split("\t", 2)) for line in file]

    def spoken_texts(self, since=0):
        return [text for _, _, text in self.spoken()[since:]]

    def said_since(self, since, text):
        if self.orca is not None and self.orca.poll() is not None:
            raise AssertionError("Orca ended: " + self.output_of("orca"))
        return any(comparable(text) in spoken for spoken in self.spoken_texts(since))

    def orca_log_lines(self):
        with open(self.orca_log, encoding="utf-8", errors="replace") as file:
            return [line.rstrip("\n") for line in file]


class ScreenReaderTest(unittest.TestCase):
    def setUp(self):
        self.session = DesktopSession()
        self.addCleanup(self.session.close)
        self.session.start_x_server()
        self.session.start_window_manager()
        self.session.start_buses()
        self.session.start_speech_server()
        self.session.start_screen_reader()
        self.addCleanup(self.report_what_was_spoken)

    def report_what_was_spoken(self):
        print("\nWhat the voice was given (language | voice | text):")
        for utterance in self.session.spoken():
            print("  " + " | ".join(utterance))
        print("What Orca's debug log says it spoke:")
        for line in self.session.orca_log_lines():
            if SPEECH.search(line):
                print("  " + line)
        if self.session.output_of(PROGRAM):
            print("What the program wrote:\n" + self.session.output_of(PROGRAM))

    def press(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "50", *keys], env=self.session.env,
                       check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "50", text], env=self.session.env,
                       check=True)

    def active_window_size(self):
        geometry = subprocess.run(["xdotool", "getactivewindow", "getwindowgeometry", "--shell"],
                                  env=self.session.env, check=True, capture_output=True,
                                  text=True).stdout
        values = dict(line.split("=", 1) for line in geometry.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def wait_to_hear(self, text, since, seconds=20):
        wait_until("Orca to say " + text, lambda: self.session.said_since(since, text), seconds)

    def test_keyboard_user_hears_window_draws_and_messages(self):
        program = self.session.start([PROGRAM])
        # Qt focuses the entry when the window becomes active; Orca names the window before it.
        self.wait_to_hear(PROMPT, 0, seconds=60)
        heard = self.session.spoken_texts()
        prompt_at = next(i for i, text in enumerate(heard) if comparable(PROMPT) in text)
        self.assertTrue(any(text.startswith(TITLE) and not text.startswith(BUSY_SPOKEN)
                            for text in heard[:prompt_at]), heard)

        self.type("1-5")
        start = len(self.session.spoken())
        self.press("Tab")
        self.wait_to_hear(BUTTON, start)
        for draw in range(1, DRAWS + 1):
            with self.subTest(draw=draw):
                if draw > 1:
                    # Full screen before the second draw and back before the third.
                    self.press("F11")
                    size = (1280, 1024) if draw == 2 else (1080, 720)
                    wait_until("the window at %dx%d" % size,
                               lambda: self.active_window_size() == size, 10)
                    time.sleep(1)
                start = len(self.session.spoken())
                self.press("space")
                wait_until("the winner", lambda: any(
                    WINNER.search(text) for text in self.session.spoken_texts(start)), 20)
                time.sleep(LISTENING_SECONDS)  # anything said while the colours cycle counts
                heard = [text for text in self.session.spoken_texts(start)
                         if text.strip() != "space"]
                self.assertEqual(len(heard), 2, heard)
                self.assertIn(BUSY_SPOKEN, heard[0])
                self.assertRegex(heard[1], WINNER)

        start = len(self.session.spoken())
        self.press("shift+Tab")
        self.wait_to_hear(PROMPT, start)
        self.press("ctrl+a")
        self.type("5-1")
        start = len(self.session.spoken())
        self.press("Tab")
        self.wait_to_hear(BUTTON, start)
        # Presses a person's pace apart: Orca 48 left a second press 110 ms after the first
        # unspoken, apparently taking the repeated announcement for a duplicate event.
        for press in range(1, REJECTED_PRESSES + 1):
            with self.subTest(rejected_press=press):
                start = len(self.session.spoken())
                self.press("space")
                self.wait_to_hear(MESSAGE, start)
                time.sleep(LISTENING_SECONDS)

        self.assertEqual(self.session.stop_screen_reader(), 0, "Orca did not quit cleanly")
        self.press("alt+F4")
        self.assertEqual(program.wait(timeout=60), 0)
        self.check_orca_log(self.session.orca_log_lines())

    def check_orca_log(self, log):
        """Orca's own record: the window's role, what it spoke and when, and the events it got."""
        activations = [line for line in log if re.search(r"window:activate for .*" + TITLE, line)]
        self.assertTrue(activations)
        for line in activations:
            self.assertRegex(line, r"for \[frame ?[:|] '?" + TITLE)

        # Per draw: the busy text spoken before the winner appears (its first event), then the
        # winner; then the message once a press.
        story = ""
        for line in log:
            speech = SPEECH.search(line)
            if speech and BUSY in speech.group(1):
                story += "B"
            elif speech and WINNER.search(speech.group(1)):
                story += "W"
            elif speech and MESSAGE in speech.group(1):
                story += "M"
            elif APP_EVENT.search(line) and WINNER.search(line) and not story.endswith("w"):
                story += "w"
        self.assertEqual(story, "BwW" * DRAWS + "M" * REJECTED_PRESSES)

        # Nothing reaches Orca from the program while the winner's colours cycle, up to the
        # next thing Orca says (the echo of the next key).
        for i, line in enumerate(log):
            speech = SPEECH.search(line)
            if not (speech and WINNER.search(speech.group(1))):
                continue
            following = log[i + 1:]
            end = next((j for j, later in enumerate(following) if SPEECH.search(later)),
                       len(following))
            self.assertEqual([later for later in following[:end] if APP_EVENT.search(later)], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
