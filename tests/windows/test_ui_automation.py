#!/usr/bin/env python3
"""Uses the Windows program under wine as a blind user does with Narrator or NVDA: through UI
Automation, and with the keyboard only.

Wine's own UI Automation core has no screen reader behind it: nothing asks the window for its
provider, and Qt raises no UI Automation event before something has, so a program that announced
nothing would look the same. Here a recording stand-in for uiautomationcore.dll
(recording_uiautomationcore.cpp) takes the place of wine's in the system folder of the test's own
prefix, where Qt's Windows plugin loads it from, and request_uia_provider.exe asks the window for
its provider as a screen reader does. The stand-in then writes the tree of elements that the
provider exposes, and from then on every notification, which is what Narrator and NVDA speak for
the program's announcements.

Checked: the window, the prompt, the entry named after it, the button and the result text, with
their control types and in reading order; the entry has the keyboard focus when the window opens,
Tab takes it to the button and Space there draws; a draw gives the busy text and then exactly one
winner, and nothing for the numbers flashed in between or for the colour steps; a rejected range
gives its message on every press; Alt+F4 ends the program with status 0. No test touches the
mouse."""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))

from processes import stop  # noqa: E402
from program_texts import BUSY, BUTTON, MESSAGE, PROMPT, TITLE, WINNER  # noqa: E402
from rainbow import colour_steps  # noqa: E402
from wine_session import WineSession  # noqa: E402
from x11_program import PATIENCE, RunningProgram  # noqa: E402

PROGRAM, RECORDER, REQUEST_PROVIDER = sys.argv[1:4]
del sys.argv[1:4]

# UI Automation's control types (UIA_*ControlTypeId).
BUTTON_TYPE, EDIT_TYPE, TEXT_TYPE, WINDOW_TYPE = 50000, 50004, 50020, 50032

# How the notifications must come. Qt raises every announcement with the kind "other"
# (NotificationKind_Other), which Narrator and NVDA speak like any other kind. The processing
# decides when and whether they speak it: "important, all" (NotificationProcessing_ImportantAll)
# is to be spoken at once, breaking into what is being read (the name of the button just pressed),
# and every one of them, so that a second press that gives the same message again is heard too.
# The "most recent" kinds let a screen reader drop a notification for the next one, and the
# others wait until the screen reader has finished reading.
NOTIFICATION_KIND_OTHER = 4
NOTIFICATION_PROCESSING_IMPORTANT_ALL = 0

# How many steps of the winner's colour cycle the test watches for announcements they must not
# bring.
COLOUR_STEPS = 3

# Openbox binds Alt+F4 itself, which would close the window as the window manager does; on
# Windows the key goes to the program's window, and so it does with no key bound here.
OPENBOX_CONFIG = """\
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
  </keyboard>
</openbox_config>
"""


def unescaped(field):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n"}.get(m.group(1), m.group(1)), field)


def read_records(path):
    """The records of the recorder's log, each a list of fields."""
    try:
        with open(path, encoding="utf-8") as log:
            return [[unescaped(field) for field in line.rstrip("\n").split("\t")]
                    for line in log if line.endswith("\n")]
    except FileNotFoundError:
        return []


def dll_exports(path):
    headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], check=True,
                             stdout=subprocess.PIPE, text=True).stdout
    table = headers.split("[Ordinal/Name Pointer] Table", 1)[1].split("\n\n", 1)[0]
    # An entry is "[   0] Name" in Debian 12's binutils, "[   0] +base[   1]  0000 Name" in
    # Debian 13's: the name comes last.
    return set(re.findall(r"^\s*\[\s*\d+\].*?(\w+)$", table, re.MULTILINE))


class RecorderTest(unittest.TestCase):
    def test_recorder_exports_every_uia_function_the_program_names(self):
        # Qt looks each function up by name, and treats one that is missing as UI Automation
        # that is not there: a test with such a recorder would hear nothing and say why nowhere.
        with open(PROGRAM, "rb") as program:
            named = set(name.decode() for name in
                        re.findall(rb"(?<=\0)Uia[A-Z][A-Za-z]+(?=\0)", program.read()))
        self.assertIn("UiaRaiseNotificationEvent", named, "the program names no UI Automation")
        missing = named - dll_exports(RECORDER)
        self.assertFalse(missing, "the recorder lacks functions that the program looks up: %s"
                         % ", ".join(sorted(missing)))


class ScreenReaderTest(RunningProgram):
    # A program's first start in a prefix also loads wine's own libraries.
    start_timeout = 60

    @classmethod
    def setUpClass(cls):
        cls.wine = WineSession().__enter__()
        config = os.path.join(cls.wine.folder, "openbox-rc.xml")
        with open(config, "w") as file:
            file.write(OPENBOX_CONFIG)
        cls.window_manager = subprocess.Popen(["openbox", "--config-file", config],
                                              stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL)
        cls.system_folder = cls.wine.unix_path("C:\\windows\\system32")
        shutil.copyfile(RECORDER, os.path.join(cls.system_folder, "uiautomationcore.dll"))
        cls.logs = 0

    @classmethod
    def tearDownClass(cls):
        stop(cls.window_manager)
        cls.wine.close()

    def setUp(self):
        ScreenReaderTest.logs += 1
        self.log = os.path.join(self.wine.folder, "uia-%d.log" % self.logs)
        super().setUp()

    def start(self):
        # Native only: wine's own DLL must not stand in should the recorder fail to load.
        overrides = self.wine.env["WINEDLLOVERRIDES"] + ";uiautomationcore=n"
        return self.wine.popen([PROGRAM], windows_env={
            "WINEDLLOVERRIDES": overrides, "UIA_RECORD_LOG": self.wine.windows_path(self.log)})

    def records(self, kind):
        return [record[1:] for record in read_records(self.log) if record[0] == kind]

    def notifications(self):
        return [(int(kind), int(processing), text)
                for kind, processing, text in self.records("notification")]

    def request_provider(self):
        """Asks the window for its provider as a screen reader does, and returns the tree that
        the recorder wrote then: (depth, control type, has the keyboard focus, name) for each
        element, depth first."""
        before = len(read_records(self.log))
        result = self.wine.run([REQUEST_PROVIDER], input=TITLE.encode() + b"\n",
                               capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        records = read_records(self.log)
        loaded = [record for record in records if record[0] == "loaded"]
        self.assertTrue(loaded, "the program did not load the recording UI Automation core")
        self.assertEqual(loaded[0][1].lower(), "c:\\windows\\system32\\uiautomationcore.dll")
        self.assertTrue(loaded[0][2].lower().endswith("\\lottery.exe"), loaded[0][2])
        new = records[before:]
        trees = [index for index, record in enumerate(new) if record[0] == "tree"]
        self.assertTrue(trees, "the window handed over no provider")
        self.assertEqual(new[trees[-1]][1], result.stdout.decode().strip(),
                         "the provider is not the window's that was asked")
        return [(int(depth), int(control), focused == "1", name)
                for kind, depth, control, focused, name in new[trees[-1] + 1:]
                if kind == "element"]

    def entry_focused(self):
        focused = [(control, name) for _, control, has_focus, name in self.request_provider()[1:]
                   if has_focus]
        return focused == [(EDIT_TYPE, PROMPT)]

    def wait_for_notifications(self, count, what):
        deadline = time.monotonic() + PATIENCE
        while len(self.notifications()) < count:
            if time.monotonic() > deadline:
                self.fail("timed out waiting for %s; notifications: %s"
                          % (what, self.notifications()))
            time.sleep(0.05)

    def assert_spoken_at_once_every_time(self, notifications):
        for kind, processing, text in notifications:
            self.assertEqual((kind, processing),
                             (NOTIFICATION_KIND_OTHER, NOTIFICATION_PROCESSING_IMPORTANT_ALL),
                             "%s is not raised to be spoken at once, every time" % text)

    def key(self, *keys):
        self.xdotool("key", "--delay", "50", *keys)

    def wait_for_active_window(self):
        """The window manager activates a new window, as Windows does; no click needed."""
        self.wait_for(lambda: self.xdotool_output("getactivewindow") == str(self.window.id),
                      PATIENCE, "the window to become active")

    def focus_window(self):
        self.wait_for_active_window()

    def xdotool_output(self, *args):
        return subprocess.run(["xdotool", *args], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout.strip()

    def close_with_alt_f4(self):
        self.key("alt+F4")
        self.assertEqual(self.process.wait(timeout=PATIENCE), 0)

    def test_draw_from_the_keyboard_announces_busy_text_then_one_winner(self):
        self.wait_for_active_window()
        tree = self.request_provider()
        self.assertEqual(tree[0][0:2], (0, WINDOW_TYPE), "the root is not the window")
        self.assertEqual(tree[0][3], TITLE, "the window is not named")
        widgets = [(control, name) for _, control, _, name in tree[1:]
                   if control in (TEXT_TYPE, EDIT_TYPE, BUTTON_TYPE)]
        self.assertEqual(widgets, [(TEXT_TYPE, PROMPT), (EDIT_TYPE, PROMPT),
                                   (BUTTON_TYPE, BUTTON), (TEXT_TYPE, "")],
                         "the window's widgets are not read as prompt, entry, button, result")
        focused = [(control, name) for _, control, has_focus, name in tree[1:] if has_focus]
        self.assertEqual(focused, [(EDIT_TYPE, PROMPT)], "the entry has no keyboard focus")

        self.type_range("1-100")
        self.key("Tab")
        focused = [(control, name) for _, control, has_focus, name in self.request_provider()[1:]
                   if has_focus]
        self.assertEqual(focused, [(BUTTON_TYPE, BUTTON)], "Tab did not reach the button")
        self.assertEqual(self.notifications(), [], "announced before the draw")

        self.key("space")
        self.wait_for_notifications(2, "the busy text and the winner")
        # The recorder, in the program's process, writes an announcement as the program makes
        # it: once the window shows the colour's next steps, whatever the steps before would
        # announce is written.
        self.wait_for(colour_steps(self.picture, COLOUR_STEPS), PATIENCE,
                      "%d steps of the winner's colour" % COLOUR_STEPS)
        notifications = self.notifications()
        texts = [text for _, _, text in notifications]
        self.assertEqual(len(texts), 2,
                         "announced besides the busy text and the winner: %s" % texts)
        self.assertEqual(texts[0], BUSY)
        winner = WINNER.fullmatch(texts[1])
        self.assertIsNotNone(winner, "not a winner: %s" % texts[1])
        self.assertTrue(1 <= int(winner.group(1)) <= 100, texts[1])
        self.assert_spoken_at_once_every_time(notifications)

        # A screen reader that reads the window now finds the winner in the result text.
        results = [name for _, control, _, name in self.request_provider()[1:]
                   if control == TEXT_TYPE and name != PROMPT]
        self.assertEqual(results, [texts[1]])
        self.close_with_alt_f4()

    def test_rejected_range_is_announced_on_every_press(self):
        self.wait_for_active_window()
        self.request_provider()
        self.type_range("100-1")
        self.key("Tab", "space", "space", "shift+Tab")
        self.wait_for_notifications(2, "the message for both presses")
        # The program takes its keys in order: with the focus back in the entry, both presses
        # have been handled, and all they announce is written.
        self.wait_for(self.entry_focused, PATIENCE, "Shift+Tab to reach the entry")
        notifications = self.notifications()
        self.assertEqual([text for _, _, text in notifications], [MESSAGE, MESSAGE])
        self.assert_spoken_at_once_every_time(notifications)
        self.close_with_alt_f4()


if __name__ == "__main__":
    unittest.main(verbosity=2)
