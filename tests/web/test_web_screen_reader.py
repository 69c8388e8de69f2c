#!/usr/bin/python3
"""A blind user's draws on the page in Chromium, with the screen reader Orca and the keyboard
only, in the same private desktop session as the desktop program's screen reader test: the entry
is named after the prompt when it has the focus; every draw speaks the busy text and the winner,
once each, and none of the numbers flashed in between; every press with a refused range speaks
the message, the same message again on the next press too."""

import json
import os
import re
import sys
import time
import unittest

PAGE = os.path.abspath(sys.argv.pop(1))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))
from desktop_session import bus_connection, call, wait_until  # noqa: E402
from screen_reader_session import ScreenReaderTestCase, comparable  # noqa: E402
from x11_program import PATIENCE  # noqa: E402

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared", "texts.json"),
          encoding="utf-8") as texts_file:
    TEXTS = json.load(texts_file)["texts"]
PROMPT = TEXTS["range_prompt"]
BUTTON = TEXTS["draw_button_text"]
MESSAGE = TEXTS["invalid_range_message"]
# Orca spells the full stops out to the voice ("dot dot dot").
BUSY_SPOKEN = TEXTS["busy_text"].rstrip(".")
WINNER = re.compile(re.escape(comparable(TEXTS["winner_prefix"])) + "[1-5]"
                    + re.escape(comparable(TEXTS["winner_suffix"])))
DRAWS = 3
REJECTED_PRESSES = 3
# Long enough for three steps of the winner's colour cycle.
LISTENING_SECONDS = 1.6

# This machine's network is closed: Chromium's own background connections would wait on it.
CHROMIUM_OPTIONS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--no-default-browser-check", "--password-store=basic",
                    "--ozone-platform=x11", "--force-renderer-accessibility",
                    "--window-position=0,0", "--window-size=1080,720"]


class WebScreenReaderTest(ScreenReaderTestCase):
    def start_chromium(self):
        """Chromium showing the page alone in its window, as an installed web app shows it."""
        env = self.session.env
        session_bus = bus_connection(env["DBUS_SESSION_BUS_ADDRESS"])
        (env["AT_SPI_BUS_ADDRESS"],) = call(session_bus, "org.a11y.Bus", "/org/a11y/bus",
                                            "org.a11y.Bus", "GetAddress", reply="(s)")
        session_bus.close_sync(None)
        profile = self.session.make_dir("chromium-profile")
        return self.session.start(["/usr/bin/chromium", *CHROMIUM_OPTIONS,
                                   "--user-data-dir=" + profile, "--app=file://" + PAGE])

    def heard_since(self, start):
        """What Orca said since `start`, less its echo of the key and the mode it switches to
        as the focus moves between the entry and the button, which may come late."""
        return [text for text in self.session.spoken_texts(start)
                if text.strip() not in ("space", "Browse mode", "Focus mode")]

    def test_keyboard_user_hears_entry_draws_and_messages(self):
        self.start_chromium()
        # The page focuses the entry as it loads; Orca names it after its label.
        self.wait_to_hear(PROMPT, 0, seconds=90)

        self.type("1-5")
        start = len(self.session.spoken())
        self.press("Tab")
        self.wait_to_hear(BUTTON, start)
        for draw in range(1, DRAWS + 1):
            with self.subTest(draw=draw):
                start = len(self.session.spoken())
                self.press("space")
                wait_until("the winner", lambda: any(
                    WINNER.search(text) for text in self.session.spoken_texts(start)), PATIENCE)
                time.sleep(LISTENING_SECONDS)  # anything said while the colours cycle counts
                heard = self.heard_since(start)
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
        for press in range(1, REJECTED_PRESSES + 1):
            with self.subTest(rejected_press=press):
                start = len(self.session.spoken())
                self.press("space")
                self.wait_to_hear(MESSAGE, start)
                time.sleep(LISTENING_SECONDS)
                heard = self.heard_since(start)
                self.assertEqual(len(heard), 1, heard)
                self.assertIn(comparable(MESSAGE), heard[0])

        self.assertEqual(self.session.stop_screen_reader(), 0, "Orca did not quit cleanly")


if __name__ == "__main__":
    unittest.main(verbosity=2)
