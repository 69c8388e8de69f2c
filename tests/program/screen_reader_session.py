"""A private desktop session with the screen reader Orca, whose speech goes to a file: a virtual
X server with a window manager, a session bus, the accessibility bus and its registry, and a
speech server whose only voice appends each utterance to a file. The screen reader tests of the
desktop program and of the page in a browser share it."""

import datetime
import os
import re
import shutil
import socket
import subprocess
import sys
import time
import unicodedata
import unittest

from desktop_session import DesktopSession, wait_until
from entry_input import type_until_held
from monitor_picture import Picture
from processes import ProcessGroup, stop
from program_texts import BUSY, BUTTON, winner_of
from rainbow import colour_steps
from x11_program import PATIENCE, busy_factor
from Xlib import X, display

# What Orca's debug log records that it speaks.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(\{|$)")
# When Orca logged a line, on the local clock.
LOG_TIME = re.compile(r"^(\d\d:\d\d:\d\d\.\d{6}) - ")
# Orca 43 spells the full stops out to the voice ("dot dot dot").
BUSY_SPOKEN = BUSY.rstrip(".")
# Orca's Where Am I in its desktop keyboard layout: it says what has the focus.
WHERE_AM_I = "KP_Enter"
# How long a person waits for Orca to speak of a new focus by itself before asking it where the
# focus is.
FOCUS_SPOKEN_SECONDS = 3
# How long Orca says nothing before a person takes it to have finished: three steps of the
# winner's colour cycle.
QUIET_SECONDS = 1.6
# How many steps of the winner's colour cycle a test watches for speech it must not bring.
COLOUR_STEPS = 3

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


def process_namespace():
    """The command that runs a program in a process namespace of its own, or None where this
    machine makes none. Orca refuses to start while `pgrep` finds another process of this user
    named orca, such as the user's own screen reader or the one of a test run beside this one;
    in the namespace it finds none. Root makes the namespace alone; anyone else makes it in a user
    namespace that maps them to themselves, so that the buses and the X server still know them.

    The namespace's first process gets no signal it has no handler for, so a shell is that
    process and waits for Orca (the exit keeps it from handing its place to Orca): Orca, which
    kills itself when its shutdown hangs, could not there. unshare passes no signal on, but
    kills the namespace when it dies; signal the whole process group.

    The root's mount propagation stays: in a chroot the root is no mount, and changing it
    fails. unshare still makes /proc private in the namespace before it mounts the new one."""
    user = [] if os.geteuid() == 0 else ["--user", "--map-current-user"]
    command = ["unshare", *user, "--pid", "--fork", "--mount-proc", "--propagation", "unchanged",
               "--kill-child", "--", "/bin/sh", "-c", '"$@"; exit $?', "sh"]
    tried = subprocess.run([*command, "true"], capture_output=True, text=True)
    if tried.returncode != 0:
        print("No process namespace for Orca on this machine (%s): it refuses to start while "
              "another Orca of this user runs." % tried.stderr.strip(), file=sys.stderr)
        return None
    return command


def comparable(text):
    """Speech loses the full width of characters on the way to the voice."""
    return unicodedata.normalize("NFKC", text)


class ScreenReaderSession(DesktopSession):
    """A desktop session with a speech server whose only voice writes to a file, and Orca."""

    def __init__(self):
        super().__init__(prefix="lottery-screen-reader-")
        # Orca's own words (role names, key names) in English, whatever the user's locale.
        self.env["LC_ALL"] = "C.UTF-8"
        self.spoken_file = self.path("spoken.txt")
        self.orca_log = self.path("orca-debug.log")
        self.orca = None
        self.other_orca = None
        self.namespace = process_namespace()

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
        wait_until("the speech server", listening, PATIENCE)

    def start_other_orca(self):
        """A process of this user named orca, as the user's own screen reader would be."""
        decoy = os.path.join(self.make_dir("other"), "orca")
        shutil.copy("/bin/sleep", decoy)
        self.other_orca = self.start([decoy, "infinity"], name="other-orca")

    def start_screen_reader(self):
        orca = ["orca", "--debug-file", self.orca_log, "--user-prefs", self.make_dir("orca")]
        if self.namespace:
            self.orca = self.start(self.namespace + orca, name="orca", launcher=ProcessGroup)
        else:
            self.orca = self.start(orca)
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


class OrcaListener:
    """What a blind user's test does with Orca running: listens, asks Orca where the focus is,
    types into the entry once Orca has followed the focus there, and draws. Needs `session`, a
    ScreenReaderSession, and the keyboard: `press(*keys)`, `type_keys(text)` and the keys that
    select all of the entry's text, `SELECT_ALL`; and `screen_picture()`, the picture of the
    screen where the program shows (a monitor_picture.Picture)."""

    # Orca 48 takes the events of its queue by priority, a focus change first: a Tab pressed
    # while the caret moves of the typing still wait there is handled before them, and the last
    # of them then takes Orca's focus back to the entry, so it says nothing when the real focus
    # comes back. Typing three characters kept it busy for half a second on an idle machine, so
    # a person's pause follows the typing.
    TYPING_PAUSE = 1.5

    def wait_to_hear(self, text, since, seconds=PATIENCE):
        wait_until("Orca to say " + text, lambda: self.session.said_since(since, text), seconds)

    def wait_to_hear_focus_on(self, name, since, refocus=None):
        """Waits until Orca has followed the focus to the widget named `name`, as a person
        listens before typing: until Orca has said the name since `since`, or, where it says
        nothing of the new focus for a moment (as Orca 43 when a page in WebKitGTK focuses its
        entry), until its Where Am I names it. Orca answers that once it has caught up with what
        it was doing, however long a busy machine makes that. Where its answer names something
        else, as Orca 43 on a busy machine named the page's window for a minute while the entry
        had the focus, `refocus()` moves the focus away and back, as a person would with Tab and
        Shift+Tab, and Orca is asked again. How often is printed."""
        deadline = time.monotonic() + PATIENCE
        asked = refocused = 0
        while not self.heard_within(name, since, FOCUS_SPOKEN_SECONDS):
            if time.monotonic() > deadline:
                raise AssertionError("Orca did not name %s, asked where the focus is %d times, "
                                     "the focus moved away and back %d times"
                                     % (name, asked, refocused))
            if asked and refocus:
                refocus()
                refocused += 1
                if self.heard_within(name, len(self.session.spoken()), FOCUS_SPOKEN_SECONDS):
                    break
            since = len(self.session.spoken())
            self.press(WHERE_AM_I)
            asked += 1
            wait_until("Orca to answer its Where Am I",
                       lambda: len(self.session.spoken()) > since, PATIENCE)
        print("Orca said %s%s%s" % (name, ", asked where the focus is %d times" % asked
                                    if asked else "",
                                    ", the focus moved away and back %d times" % refocused
                                    if refocused else ""), file=sys.stderr)

    def heard_within(self, text, since, seconds):
        """Whether Orca says `text` (or has said it since `since`) within `seconds`."""
        try:
            self.wait_to_hear(text, since, seconds)
            return True
        except AssertionError:
            if self.session.orca.poll() is not None:
                raise
            return False

    def wait_for_quiet(self):
        """Waits until Orca has said nothing new for a while, as a person waits for what a
        change of the window brings to be read."""
        said = [len(self.session.spoken()), time.monotonic()]

        def quiet():
            now = len(self.session.spoken())
            if now != said[0]:
                said[:] = [now, time.monotonic()]
            return time.monotonic() - said[1] > QUIET_SECONDS
        self.wait_for("Orca to fall quiet", quiet)

    def wait_out_colour_steps(self):
        """Waits while the winner's colour takes its steps, as the screen shows them, and then
        until Orca falls quiet: what the steps would have Orca say has been said by then."""
        self.wait_for("%d steps of the winner's colour" % COLOUR_STEPS,
                      colour_steps(self.screen_picture, COLOUR_STEPS))
        self.wait_for_quiet()

    def wait_for(self, what, condition):
        """Waits until `condition()` holds; a test that must take events meanwhile, as from a
        browser, waits its own way."""
        wait_until(what, condition, PATIENCE)

    def type_in_entry(self, text, entry_text):
        """Types `text` into the entry, which has the focus and Orca's too, until entry_text()
        gives it, and pauses as a person does before the next key."""
        type_until_held(text, self.type_keys, lambda: self.press(self.SELECT_ALL), entry_text)
        time.sleep(self.TYPING_PAUSE * busy_factor())

    def replace_entry_text(self, text, entry_text):
        """Selects all that the entry holds and types `text` over it, as type_in_entry does."""
        self.press(self.SELECT_ALL)
        self.type_in_entry(text, entry_text)

    def press_tab(self):
        self.press("Tab")

    def tab_to_button(self):
        """Moves the focus on to the button with Tab and waits to hear Orca name it."""
        start = len(self.session.spoken())
        self.press_tab()
        self.wait_to_hear(BUTTON, start)

    def heard_since(self, start):
        """What Orca said since `start`, less its echo of the key pressed."""
        return [text for text in self.session.spoken_texts(start) if text.strip() != "space"]

    def press_draw(self):
        """Presses the button, which has the focus."""
        self.press("space")

    def check_one_draw(self, numbers):
        """Presses Space on the button and checks what Orca says of the draw: the busy text, then
        the winner, a number matching the pattern `numbers`, once each, and nothing more while
        the winner's colours cycle, none of the numbers flashed in between."""
        winner = winner_of(numbers)
        # As a person waits for Orca to finish before pressing: Orca 48 on a busy machine echoed
        # the Tab before the button only after the button's name.
        self.wait_for_quiet()
        start = len(self.session.spoken())
        self.press_draw()
        wait_until("Orca to say the winner", lambda: any(
            winner.search(comparable(text)) for text in self.session.spoken_texts(start)),
            PATIENCE)
        self.wait_out_colour_steps()
        heard = self.heard_since(start)
        self.assertEqual(len(heard), 2, heard)
        self.assertIn(BUSY_SPOKEN, heard[0])
        self.assertRegex(comparable(heard[1]), winner)

    def report_what_was_spoken(self):
        print("\nWhat the voice was given (language | voice | text):")
        for utterance in self.session.spoken():
            print("  " + " | ".join(utterance))


class ScreenReaderTestCase(OrcaListener, unittest.TestCase):
    """A test that uses a program as a blind user does, in a session of its own with Orca
    running on an X server, and prints what was spoken when it ends."""

    SELECT_ALL = "ctrl+a"

    def setUp(self):
        self.key_times = []
        self.session = ScreenReaderSession()
        self.addCleanup(self.session.close)
        self.session.start_x_server()
        self.session.start_window_manager()
        self.session.start_buses()
        self.session.start_speech_server()
        # The test's Orca starts and quits in a namespace of its own beside another one.
        if self.session.namespace:
            self.session.start_other_orca()
            self.addCleanup(self.check_other_orca_runs)
        self.session.start_screen_reader()
        self.addCleanup(self.report_what_was_spoken)

    def check_other_orca_runs(self):
        self.assertIsNone(self.session.other_orca.poll(), "the other Orca ended")

    def screen_picture(self):
        """The X screen's picture, as the session's X server holds it."""
        if not hasattr(self, "x_display"):
            self.x_display = display.Display(self.session.env["DISPLAY"])
            self.addCleanup(self.x_display.close)
        root = self.x_display.screen().root
        geometry = root.get_geometry()
        image = root.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
        return Picture(image.data, geometry.width, geometry.height)

    def report_what_was_spoken(self):
        super().report_what_was_spoken()
        print("What Orca's debug log says it spoke:")
        for line in self.session.orca_log_lines():
            if SPEECH.search(line):
                print("  " + line)

    def press(self, *keys):
        self.note_keys()
        subprocess.run(["xdotool", "key", "--delay", "50", *keys], env=self.session.env,
                       check=True)

    def note_keys(self):
        """Notes when keys go out, on the clock and in the form of Orca's log (LOG_TIME)."""
        self.key_times.append(datetime.datetime.now().strftime("%H:%M:%S.%f"))

    def type_keys(self, text):
        self.note_keys()
        subprocess.run(["xdotool", "type", "--delay", "50", text], env=self.session.env,
                       check=True)
