#!/usr/bin/env python3
"""Runs the real program on an X server (started by xvfb-run) and uses it as a person would:
the window must appear with its title and size, take a typed range and a click, show the widest
winner whole, show the result's text standing out from the background in every colour it takes,
keep answering while a huge paste is refused, and end at once with status 0 when it is closed
the way a window manager closes it, also in the middle of a draw."""

import os
import sys
import tempfile
import time
import unittest

from pinger import Pinger
from rainbow import RAINBOW
from selection_owner import handover_time, own_selection
from x11_program import PATIENCE, RunningProgram, busy_factor


class ProgramTest(RunningProgram):
    def test_window_has_title_and_size(self):
        geometry = self.window.get_geometry()
        self.assertEqual((geometry.width, geometry.height), (1080, 720))
        self.close_like_a_window_manager()
        self.assert_ends_at_once_with_success()

    def test_draw_then_close(self):
        self.wait_for(self.painted, PATIENCE, "the first paint")
        self.assertEqual(self.red_pixels(), 0)
        self.type_range_and_press_draw("1-100")
        self.wait_for(lambda: self.red_pixels() > 50, PATIENCE, "red numbers flashing")
        # The rest of the twenty steps, then the winner, whose colours cycle.
        self.wait_for(self.winner_box, PATIENCE, "the winner in orange or yellow")
        self.assertIsNone(self.process.poll(), "the program ended during the draw")
        self.close_like_a_window_manager()
        self.assert_ends_at_once_with_success()

    def test_widest_winner_is_shown_whole(self):
        self.type_range_and_press_draw("18446744073709551615-18446744073709551615")
        # The winner's coloured text ends well inside both edges.
        first, _, last, _ = self.wait_for(self.winner_box, PATIENCE,
                                          "the winner in orange or yellow")
        width = self.window.get_geometry().width
        self.assertGreater(first, 10)
        self.assertLess(last, width - 10)
        self.assertLess(abs((first + last) / 2 - width / 2), 40, "the winner is not centred")

    def test_the_result_stands_out_in_every_colour(self):
        self.type_range_and_press_draw("100-1")
        self.assert_text_stands_out(["blue"])
        # Back to the entry, whose text comes selected, for a draw: red numbers, then the winner
        # once round the rainbow, back to red.
        self.xdotool("key", "shift+Tab")
        self.type_range_and_press_draw("1-100")
        self.assert_text_stands_out([name for name, _ in RAINBOW] + ["red"])
        self.close_like_a_window_manager()
        self.assert_ends_at_once_with_success()

    def test_close_in_the_middle_of_a_draw(self):
        self.type_range_and_press_draw("1-100")
        self.wait_for(lambda: self.red_pixels() > 50, PATIENCE, "red numbers flashing")
        self.assertIsNone(self.process.poll())
        self.close_like_a_window_manager()
        self.assert_ends_at_once_with_success()


class PasteTest(RunningProgram):
    """Pastes of 10 MB from the clipboard (Ctrl+V) and the primary selection (middle button):
    the window keeps answering _NET_WM_PING, memory stays small, the entry keeps its text and
    the message says why nothing was pasted.

    How fast the window answers is the machine's load's as much as the program's, so the test
    judges only that it answers every ping; bench/paste-answers.sh sets PASTE_TEST_ANSWER_TIMES
    and judges the times as well. Any reader waits while the owner hands the selection over:
    xclip takes 100-150 ms for 10 MB here, reading from itself, and more on a busy machine (xsel
    takes 1.3 s). So the window answers within 250 ms, or, where the handover alone takes longer,
    within 100 ms of it; on a machine busier than its cores, these stretch by the load. A paste
    is tried up to three times there and one clean try is enough, so that a moment when the
    machine was busy elsewhere does not count against the program; the old entry stalled for
    seconds on every try."""

    PASTE_BYTES = 10 * 1000 * 1000
    # Instrumented code keeps freed memory in quarantine.
    CHECK_MEMORY = os.environ.get("PASTE_TEST_FIGURES") != "off"
    CHECK_ANSWER_TIMES = os.environ.get("PASTE_TEST_ANSWER_TIMES") == "on"
    LONGEST_PING_ANSWER = 0.25
    LONGEST_BEYOND_HANDOVER = 0.1
    MEMORY_GROWTH = 64 * 1024 * 1024

    def own_selection(self, selection, text_file):
        owner = own_selection(selection, text_file)
        self.addCleanup(owner.wait)
        self.addCleanup(owner.kill)
        return handover_time(selection)

    def paste_answering_pings(self, paste, handover, how):
        if not self.CHECK_ANSWER_TIMES:
            slowest = self.ping_while(paste, settle=1.5)
            print("%s: slowest ping answer %.0f ms, the handover alone %.0f ms"
                  % (how, slowest * 1000, handover * 1000), file=sys.stderr)
            self.assertLess(slowest, PATIENCE, "a ping unanswered for a minute (%s)" % how)
            return
        # On a machine busier than its cores, every answer waits its turn for a core longer.
        allowed = (max(self.LONGEST_PING_ANSWER, handover + self.LONGEST_BEYOND_HANDOVER)
                   * busy_factor())
        tries = []
        for _ in range(3):
            tries.append(self.ping_while(paste, settle=1.5))
            print("%s: slowest ping answer %.0f ms, the handover alone %.0f ms, allowed %.0f ms"
                  % (how, tries[-1] * 1000, handover * 1000, allowed * 1000), file=sys.stderr)
            if tries[-1] < allowed:
                break
        self.assertLess(min(tries), allowed, "slowest answer to a ping (%s)" % how)

    def memory(self, field):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) * 1024
        raise AssertionError(field + " not found")

    def ping_while(self, action, settle):
        """Sends _NET_WM_PING every 20 ms from before `action` until `settle` seconds after it,
        and returns the slowest answer, in seconds, once every ping is answered (or a minute
        has gone, which an unanswered ping counts)."""
        pinger = Pinger(self.window.id, 0.02)
        pinger.start()
        try:
            action()
            time.sleep(settle)
        finally:
            pinger.stop(grace=PATIENCE)
        return pinger.slowest()

    def test_huge_pastes_are_refused_and_the_window_keeps_answering(self):
        self.type_range("1-100")
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as text:
            text.write("7" * self.PASTE_BYTES)
        self.addCleanup(os.unlink, text.name)
        entry = self.entry_centre()
        memory_before = self.memory("VmRSS")
        self.assertEqual(self.blue_pixels(), 0)

        handover = self.own_selection("clipboard", text.name)
        self.paste_answering_pings(lambda: self.xdotool("key", "ctrl+v"), handover, "Ctrl+V")
        self.wait_for(lambda: self.blue_pixels() > 50, PATIENCE,
                      "the message after the refused paste")

        handover = self.own_selection("primary", text.name)
        self.paste_answering_pings(
            lambda: self.xdotool("mousemove", "--window", str(self.window.id), *map(str, entry),
                                 "click", "2"), handover, "middle button")

        growth = self.memory("VmHWM") - memory_before
        if self.CHECK_MEMORY:
            self.assertLess(growth, self.MEMORY_GROWTH, "peak memory grew by %d bytes" % growth)
        print("peak memory growth %.1f MiB" % (growth / 1048576), file=sys.stderr)

        # The entry still holds 1-100, so the button starts a draw.
        self.xdotool("key", "Tab", "space")
        self.wait_for(lambda: self.red_pixels() > 50, PATIENCE,
                      "a draw of the range typed before the pastes")
        self.close_like_a_window_manager()
        self.assert_ends_at_once_with_success()


if __name__ == "__main__":
    RunningProgram.command = [sys.argv.pop(1)]
    unittest.main(verbosity=2)
