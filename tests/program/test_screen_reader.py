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
import subprocess
import sys
import unittest

from accessible_window import AccessibleWindow
from desktop_session import wait_until
from program_texts import BUSY, MESSAGE, PROMPT, TITLE, winner_of
from screen_reader_session import (BUSY_SPOKEN, LOG_TIME, SPEECH,
                                   ScreenReaderTestCase, comparable)
from x11_program import PATIENCE

PROGRAM = sys.argv.pop(1)
WINNER = winner_of("[1-5]")
# An event from the program, as Orca 43 and Orca 48 log it.
APP_EVENT = re.compile(
    r"EVENT MANAGER: (object|window):\S+ for .* in (\[application \| lottery\]|lottery )")
DRAWS = 3
REJECTED_PRESSES = 3


class ScreenReaderTest(ScreenReaderTestCase):
    def report_what_was_spoken(self):
        super().report_what_was_spoken()
        if self.session.output_of(PROGRAM):
            print("What the program wrote:\n" + self.session.output_of(PROGRAM))

    def active_window_size(self):
        geometry = subprocess.run(["xdotool", "getactivewindow", "getwindowgeometry", "--shell"],
                                  env=self.session.env, check=True, capture_output=True,
                                  text=True).stdout
        values = dict(line.split("=", 1) for line in geometry.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def test_keyboard_user_hears_window_draws_and_messages(self):
        program = self.session.start([PROGRAM])
        # Qt focuses the entry when the window becomes active; Orca names the window before it.
        self.wait_to_hear(PROMPT, 0, seconds=60)
        heard = self.session.spoken_texts()
        prompt_at = next(i for i, text in enumerate(heard) if comparable(PROMPT) in text)
        self.assertTrue(any(text.startswith(TITLE) and not text.startswith(BUSY_SPOKEN)
                            for text in heard[:prompt_at]), heard)
        # What the entry holds, read over the session's accessibility bus as Orca reads it.
        os.environ.update(self.session.env)
        widgets = AccessibleWindow(program.pid)

        self.type_in_entry("1-5", widgets.entry_text)
        self.tab_to_button()
        for draw in range(1, DRAWS + 1):
            with self.subTest(draw=draw):
                if draw > 1:
                    # Full screen before the second draw and back before the third.
                    self.press("F11")
                    size = (1280, 1024) if draw == 2 else (1080, 720)
                    wait_until("the window at %dx%d" % size,
                               lambda: self.active_window_size() == size, PATIENCE)
                    wait_until("the program's own window at %dx%d" % size,
                               lambda: widgets.window_size() == size, PATIENCE)
                    self.wait_for_quiet()
                self.check_one_draw("[1-5]")

        start = len(self.session.spoken())
        self.press("shift+Tab")
        self.wait_to_hear(PROMPT, start)
        self.replace_entry_text("5-1", widgets.entry_text)
        self.tab_to_button()
        # Presses a person's pace apart: Orca 48 left a second press 110 ms after the first
        # unspoken, apparently taking the repeated announcement for a duplicate event.
        for press in range(1, REJECTED_PRESSES + 1):
            with self.subTest(rejected_press=press):
                start = len(self.session.spoken())
                self.press("space")
                self.wait_to_hear(MESSAGE, start)
                self.wait_for_quiet()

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
        # next key the test presses. Orca may log that key's echo after the events the key
        # causes in the program, so the key's time ends the quiet, not the echo.
        for i, line in enumerate(log):
            speech = SPEECH.search(line)
            if not (speech and WINNER.search(speech.group(1))):
                continue
            spoken_at = LOG_TIME.match(line).group(1)
            next_key = min((at for at in self.key_times if at > spoken_at), default="99")
            events = []
            for later in log[i + 1:]:
                logged = LOG_TIME.match(later)
                if logged and logged.group(1) >= next_key:
                    break
                if APP_EVENT.search(later):
                    events.append(later)
            self.assertEqual(events, [], "after " + speech.group(1))


if __name__ == "__main__":
    unittest.main(verbosity=2)
