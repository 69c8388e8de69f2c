#!/usr/bin/python3
"""A blind user's draws on the page in Chromium or in WebKitGTK (Safari's engine, in its
MiniBrowser), with the screen reader Orca and the keyboard only, in the same private desktop
session as the desktop program's screen reader test: the entry is named after the prompt when it
has the focus; every draw speaks the busy text and the winner, once each, and none of the numbers
flashed in between; every press with a refused range speaks the message, the same message again
on the next press too.

Usage: test_web_screen_reader.py PAGE [chromium|webkit]

In WebKitGTK, neither Orca 43 (Debian 12) nor Orca 48 (Debian 13) speaks the page's live region,
although WebKitGTK tells of each text added to it, and Orca 43 says the entry's text but not its
name as the focus comes back to it. There the test takes the live region's announcements and the
focused entry's name from AT-SPI, as a screen reader hears of them, judges those, and Orca must
say nothing during a draw but the key's echo. Orca 43 does not name the entry as the page
focuses it at load either: the test types once Orca's Where Am I names it, as a person asks
before typing.

In both browsers, what the entry holds is read over AT-SPI after typing, and typed again where
keys were lost on the way."""

import glob
import os
import re
import subprocess
import sys
import time
import unittest

PAGE = os.path.abspath(sys.argv.pop(1))
BROWSER = sys.argv.pop(1) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") \
    else "chromium"
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))
from desktop_session import bus_connection, call, wait_until  # noqa: E402
from accessible_page import AccessiblePage, focus_on_desktop  # noqa: E402
from program_texts import BUSY, MESSAGE, PROMPT, winner_of  # noqa: E402
from screen_reader_session import (BUSY_SPOKEN, ScreenReaderTestCase,  # noqa: E402
                                   comparable)
from x11_program import PATIENCE  # noqa: E402

# The ranges typed hold none of the digits 1 to 6: Orca 43 takes those in WebKitGTK as keys to go
# to a heading, rather than letting them reach the entry, until it has followed the focus there.
RANGE = "7-9"
REFUSED_RANGE = "9-7"
WINNER = winner_of("[7-9]")
DRAWS = 3
REJECTED_PRESSES = 3

# This machine's network is closed: Chromium's own background connections would wait on it.
CHROMIUM_OPTIONS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--no-default-browser-check", "--password-store=basic",
                    "--ozone-platform=x11", "--force-renderer-accessibility",
                    "--window-position=0,0", "--window-size=1080,720"]
# libwebkit2gtk-4.1-0 installs MiniBrowser among its helpers in the library folder of the
# machine's architecture; found in the folders webkit.mjs looks in.
MINIBROWSER = [path for pattern in ("/usr/lib/webkit2gtk-4.1/MiniBrowser",
                                    "/usr/lib/*/webkit2gtk-4.1/MiniBrowser",
                                    "/usr/libexec/webkit2gtk-4.1/MiniBrowser",
                                    "/usr/libexec/*/webkit2gtk-4.1/MiniBrowser")
               for path in glob.glob(pattern)]


def orca_version():
    output = subprocess.run(["orca", "--version"], capture_output=True, text=True).stdout
    return tuple(int(part) for part in re.search(r"(\d+)\.(\d+)", output).groups())


class WebScreenReaderTest(ScreenReaderTestCase):
    def setUp(self):
        super().setUp()
        env = self.session.env
        session_bus = bus_connection(env["DBUS_SESSION_BUS_ADDRESS"])
        (env["AT_SPI_BUS_ADDRESS"],) = call(session_bus, "org.a11y.Bus", "/org/a11y/bus",
                                            "org.a11y.Bus", "GetAddress", reply="(s)")
        session_bus.close_sync(None)
        # This process reads the page on the session's accessibility bus.
        os.environ.update(env)
        self.page = None

    def report_what_was_spoken(self):
        super().report_what_was_spoken()
        for browser in ("chromium", "MiniBrowser"):
            output = self.session.output_of(browser)
            if output.strip():
                print("What %s wrote (its end):\n%s" % (browser, output[-3000:]))
        print("The focus, over AT-SPI: %r" % (focus_on_desktop(),))

    def start_chromium(self):
        """Chromium showing the page alone in its window, as an installed web app shows it."""
        profile = self.session.make_dir("chromium-profile")
        self.session.start(["/usr/bin/chromium", *CHROMIUM_OPTIONS,
                            "--user-data-dir=" + profile, "--app=file://" + PAGE])

    def start_webkit(self):
        """MiniBrowser showing the page, with the live region heard of over AT-SPI too."""
        self.assertTrue(MINIBROWSER, "no MiniBrowser of WebKitGTK (Debian: libwebkit2gtk-4.1-0)")
        self.session.start([MINIBROWSER[0], "--private", "file://" + PAGE])
        self.page = AccessiblePage()
        self.addCleanup(self.page.close)

    def listen(self, seconds, until=None, what=None):
        """Waits `seconds`, or until `until()` holds (`what`), taking the page's AT-SPI events
        in WebKitGTK."""
        if self.page is None:
            if until is None:
                time.sleep(seconds)
            else:
                wait_until(what, until, seconds)
        elif not self.page.listen(seconds, until):
            raise AssertionError("timed out waiting for %s (the focus: %r)"
                                 % (what, self.page.focus()))

    def wait_for(self, what, condition):
        self.listen(PATIENCE, condition, what)

    def refocus_entry(self):
        """Moves the focus on to the button and back to the entry."""
        self.press("Tab")
        self.listen(PATIENCE, lambda: self.entry_text() is None, "the focus to leave the entry")
        self.press("shift+Tab")
        self.listen(PATIENCE, lambda: self.entry_text() is not None, "the entry to take the focus")

    def entry_text(self):
        """What the entry holds while it has the focus, read over AT-SPI; else None."""
        focus = self.page.focus() if self.page else focus_on_desktop()
        return focus[2] if focus and focus[0] == "entry" else None

    def check_entry(self, text):
        """That the focus is in the entry, named after the prompt and holding `text`, where
        the page is followed over AT-SPI."""
        if self.page is None:
            return
        self.listen(PATIENCE, lambda: (self.page.focus() or ("",))[0] == "entry",
                    "the entry to take the focus")
        self.assertEqual(self.page.focus(), ("entry", PROMPT, text))

    def region_mark(self):
        return len(self.page.announced) if self.page else 0

    def check_announced(self, mark, *expected):
        """That the live region announced texts matching `expected` since `mark`, where the
        browser's region is heard of over AT-SPI."""
        if self.page is None:
            return
        self.assertEqual(self.page.region_marks, {"live": "assertive", "atomic": "true"})
        announced = self.page.announced[mark:]
        self.assertEqual(len(announced), len(expected), announced)
        for text, pattern in zip(announced, expected):
            self.assertRegex(text, pattern)

    def heard_since(self, start):
        """What Orca said since `start`, less its echo of the key and the mode it switches to
        as the focus moves between the entry and the button, which may come late."""
        return [text for text in self.session.spoken_texts(start)
                if text.strip() not in ("space", "Browse mode", "Focus mode")]

    def test_keyboard_user_hears_entry_draws_and_messages(self):
        if BROWSER == "webkit":
            self.start_webkit()
            speaks_region = False
            names_entry = orca_version() >= (47, 0)
            # Orca 43 names only the window as the page focuses its entry at load, and on a
            # busy machine not always that: the test asks Orca where the focus is.
            self.listen(2 * PATIENCE, lambda: self.entry_text() is not None,
                        "the page to load and focus its entry")
        else:
            self.start_chromium()
            speaks_region = names_entry = True
            # The page focuses the entry as it loads; Orca names it after its label.
            self.wait_to_hear(PROMPT, 0, seconds=2 * PATIENCE)

        self.listen(PATIENCE, lambda: self.entry_text() is not None, "the entry to take the focus")
        self.wait_to_hear_focus_on(PROMPT, 0, refocus=self.refocus_entry)
        self.type_in_entry(RANGE, self.entry_text)
        self.check_entry(RANGE)
        self.tab_to_button()
        for draw in range(1, DRAWS + 1):
            with self.subTest(draw=draw):
                if speaks_region:
                    self.check_one_draw("[7-9]")
                    continue
                start = len(self.session.spoken())
                mark = self.region_mark()
                self.press("space")
                self.listen(PATIENCE, lambda: any(
                    WINNER.fullmatch(text) for text in self.page.announced[mark:]),
                    "the winner in the live region")
                self.wait_out_colour_steps()
                # Orca speaks nothing of WebKitGTK's live region yet; what it does say must be
                # what it says in Chromium, never a flashed number.
                heard = self.heard_since(start)
                for text in heard:
                    self.assertTrue(BUSY_SPOKEN in text or WINNER.search(comparable(text)), heard)
                self.check_announced(mark, "^" + re.escape(BUSY) + "$", WINNER)

        start = len(self.session.spoken())
        self.press("shift+Tab")
        # Orca 43 says the entry's text as the focus comes back to it in WebKitGTK, though its
        # Where Am I still names the button.
        self.wait_to_hear(PROMPT if names_entry else RANGE, start)
        self.check_entry(RANGE)
        self.replace_entry_text(REFUSED_RANGE, self.entry_text)
        self.check_entry(REFUSED_RANGE)
        self.tab_to_button()
        for press in range(1, REJECTED_PRESSES + 1):
            with self.subTest(rejected_press=press):
                start = len(self.session.spoken())
                mark = self.region_mark()
                self.press("space")
                if speaks_region:
                    self.listen(PATIENCE, lambda: self.session.said_since(start, MESSAGE),
                                "Orca to say " + MESSAGE)
                else:
                    self.listen(PATIENCE, lambda: len(self.page.announced) > mark,
                                "the message in the live region")
                self.wait_for_quiet()
                heard = self.heard_since(start)
                if speaks_region:
                    self.assertEqual(len(heard), 1, heard)
                    self.assertIn(comparable(MESSAGE), heard[0])
                else:
                    for text in heard:
                        self.assertIn(comparable(MESSAGE), text)
                self.check_announced(mark, "^" + re.escape(MESSAGE) + "$")

        self.assertEqual(self.session.stop_screen_reader(), 0, "Orca did not quit cleanly")


if __name__ == "__main__":
    unittest.main(verbosity=2)
