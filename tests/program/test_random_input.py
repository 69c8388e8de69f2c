#!/usr/bin/python3
"""Seeded random input (random_input.py) sent to the real program for as long as asked, in a
desktop session of its own with the window manager openbox, while the window is pinged
(_NET_WM_PING) every second.

    test_random_input.py [PROGRAM] [-t SECONDS] [--seed N] [--ping-limit S] [--latency]
                         [--latency-goal S]

It stops at the first fault and fails (status 1) on: the program ending or crashing, a report
of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer, a ping answered later than
--ping-limit seconds (but for those sent during and just after a paste over 1 MB, which
bench/paste-answers.sh times on the optimised program: in the instrumented one, two 10 MB
reads of the clipboard for the context menu's Paste took up to 3.9 s on a busy machine), a
result label (read over AT-SPI, as a screen reader reads it) showing a
text that is none of the program's, an entry holding more than 1,000 characters, a draw that no
longer gives a winner at the end, or an exit status other than 0 when the window is closed.
The seed is printed first; --seed (or RANDOM_INPUT_SEED) replays the same actions, though not
to the same microsecond. --latency prints the pings' answers, apart for those sent during and
just after pastes over 1 MB, and --latency-goal whether those outside them met it.

Sanitizer reports fail it whatever they are about, leaks at exit included: LeakSanitizer's own
suppressions (tools/lsan-suppressions, given in LSAN_OPTIONS) list the system libraries' leaks
that the program cannot free, and never the program's own."""

import argparse
import os
import random
import re
import signal
import subprocess
import sys

from accessible_window import RESULT_FORMS
from desktop_program import DesktopProgram, print_load_average
from entry_input import type_until_held
from gi.repository import GLib
from pinger import Pinger
from random_input import Fault, RandomInput
from x11_program import PATIENCE, xdotool

MAX_ENTRY_LENGTH = 1000
# Sanitizer reports start with one of these lines.
SANITIZER_REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:|"
                              r"SUMMARY: UndefinedBehaviorSanitizer")
PING_SECONDS = 1.0


class ReadableProgram:
    """The program of a DesktopProgram as the driver sees it: where its widgets are and what
    they show, read over AT-SPI, and what it writes, where the sanitizers report."""

    def __init__(self, run):
        self.run = run
        self.display, self.window, self.process = run.display, run.window, run.process
        self.accessible = run.accessible
        # A question over AT-SPI that the program does not answer raises this.
        self.unanswered = GLib.Error
        self.types_any_character = True
        self.system_full_screen = True
        self.checked_output = 0

    def scratch(self, name):
        return self.run.session.path(name)

    def widget_rect(self, widget):
        extents = self.accessible.extents(widget)
        return extents.x, extents.y, extents.width, extents.height

    def fault(self):
        """What is wrong with the program now, or None."""
        report = self.sanitizer_report()
        if report:
            return report
        result = self.accessible.result_text()
        length = self.accessible.entry_length()
        if not RESULT_FORMS.fullmatch(result):
            return "the result label shows %r" % result[:200]
        if length > MAX_ENTRY_LENGTH:
            return "the entry holds %d characters" % length
        return None

    def sanitizer_report(self):
        output = self.run.output_text()
        report = SANITIZER_REPORT.search(output, self.checked_output)
        self.checked_output = max(len(output) - 200, 0)
        if not report:
            return None
        # A fatal report ends the program once it is written whole.
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        return "a sanitizer report:\n" + self.run.output_text()[report.start():][:8000]

    def last_draw(self):
        """Types 1-100 with the keyboard alone and draws; a fault if no winner comes."""
        for _ in range(3):
            if self.accessible.entry_has_focus():
                break
            xdotool("key", "Tab")
        xdotool("key", "ctrl+a", "BackSpace")
        try:
            type_until_held("1-100", lambda text: xdotool("type", "--delay", "10", text),
                            lambda: xdotool("key", "ctrl+a"), self.accessible.entry_text)
        except AssertionError:
            return "the entry took no text: it shows %r" % self.accessible.entry_text()[:100]
        xdotool("key", "Tab", "space")
        if self.accessible.wait_for_winner(PATIENCE) is None:
            return ("the last draw gave no winner; the label shows %r"
                    % self.accessible.result_text())
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", nargs="?", default="build/src/app/lottery")
    parser.add_argument("-t", "--seconds", type=float, default=120)
    parser.add_argument("--seed", type=int,
                        default=int(os.environ.get("RANDOM_INPUT_SEED", "0")) or None)
    parser.add_argument("--ping-limit", type=float, default=None)
    parser.add_argument("--latency", action="store_true")
    parser.add_argument("--latency-goal", type=float, default=None)
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        parser.error("no program at %s: run ./build.sh build first" % args.program)
    seed = args.seed or random.SystemRandom().randrange(1, 2 ** 32)
    print("seed %d (replay with --seed %d or RANDOM_INPUT_SEED=%d)" % (seed, seed, seed),
          flush=True)
    # Ended by a test's timeout: close the session rather than leave its servers behind.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM, seed %d" % seed))

    print_load_average("start")
    with DesktopProgram(os.path.abspath(args.program), window_manager=True) as run:
        with Pinger(run.window.id, PING_SECONDS) as pinger:
            program = ReadableProgram(run)
            driver = RandomInput(program, seed, pinger, args.ping_limit)
            fault = None
            try:
                driver.run_for(args.seconds)
                driver.final_draw()
                driver.check()
            except Fault as found:
                fault = str(found)
            finally:
                driver.close()
        if fault is None:
            status = run.close(timeout=60)
            fault = program.sanitizer_report()
        if fault is None and status != 0:
            fault = "the program ended with status %s when its window was closed" % status
        output = run.output_text()

    print("%d actions (%d keystrokes, clicks and requests) in %.0f s: %s"
          % (sum(driver.counts.values()), driver.events, driver.elapsed(),
             ", ".join("%s %d" % item for item in sorted(driver.counts.items()))))
    print("slowest answer to a ping: %.0f ms" % (pinger.slowest() * 1000))
    if args.latency:
        print("\n".join(driver.latency_figures()))
        print("the slowest of them outside big pastes:\n  " + "\n  ".join(driver.slowest_pings()))
    if args.latency_goal is not None:
        slowest = driver.slowest_outside_big_pastes()
        print("goal: every ping outside pastes over 1 MB answered within %.0f ms: %s"
              % (args.latency_goal * 1000, "met" if slowest <= args.latency_goal else "NOT met"))
    print_load_average("end")
    if fault is None:
        print("no fault, seed %d" % seed)
        return 0
    print("FAULT with seed %d: %s" % (seed, fault))
    print("the last actions:\n  " + "\n  ".join(driver.recent()))
    if output.strip() and "sanitizer report" not in fault:
        print("the program wrote (its end):\n" + output[-1500:])
    return 1


if __name__ == "__main__":
    sys.exit(main())
