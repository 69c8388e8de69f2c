#!/usr/bin/python3
"""The soak: draws from one range every INTERVAL seconds for as long as asked, on the program's
own virtual X server and desktop session, and reads every winner back from the result label as
a screen reader does (AT-SPI). A draw whose winner comes later than INTERVAL puts the next press
back, as a person waits for the winner before pressing again; how long draws took is printed. Meanwhile it pings the window (_NET_WM_PING) every second and
samples the program's private dirty memory (/proc/PID/smaps_rollup) every 10 s.

It prints the winners read back, how many draws gave none, the slowest answer to a ping, and the
growth of private dirty memory per hour over the second half of the run (the slope of the least
squares line through the samples), with the goals: every winner read back, growth under 1 MiB
per hour. Exit status 0 when both goals are met and the program ends with 0 on close; 1
otherwise."""

import argparse
import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "program"))
from desktop_program import DesktopProgram, print_load_average  # noqa: E402
from pinger import Pinger  # noqa: E402
from x11_program import xdotool  # noqa: E402

MEMORY_SAMPLE_SECONDS = 10
GROWTH_GOAL = 1024 * 1024  # bytes per hour
# A draw takes 2 s; one that gives no winner in this time gives none.
WINNER_TIMEOUT = 10


def least_squares_slope(points):
    """The slope of the straight line that fits the (x, y) points best."""
    n = len(points)
    if n < 2:
        return 0.0
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread if spread else 0.0


def soak(run, seconds, interval, range_text):
    """Draws every `interval` seconds, or as soon as the last winner is read where a draw took
    longer; returns the winners, the draws that gave none, the seconds from each press to its
    winner, the memory samples and the slowest answer to a ping."""
    xdotool("windowfocus", "--sync", str(run.window.id))
    xdotool("type", "--delay", "20", range_text)
    # The button has the focus from here on: Space draws.
    xdotool("key", "Tab")
    winners, missed, durations, memory = [], [], [], []
    start = time.monotonic()
    next_sample = start
    next_press = start
    with Pinger(run.window.id, 1.0) as pinger:
        while time.monotonic() - start < seconds and run.process.poll() is None:
            time.sleep(max(0.0, next_press - time.monotonic()))
            pressed = time.monotonic()
            xdotool("key", "space")
            winner = run.accessible.wait_for_winner(WINNER_TIMEOUT)
            if winner is None:
                missed.append(len(winners) + len(missed) + 1)
                print("draw %d: no winner read back within %d s (the label shows %r)"
                      % (missed[-1], WINNER_TIMEOUT, run.accessible.result_text()), flush=True)
            else:
                winners.append(winner)
                durations.append(time.monotonic() - pressed)
            if time.monotonic() >= next_sample:
                memory.append((time.monotonic() - start, run.private_dirty()))
                next_sample += MEMORY_SAMPLE_SECONDS
            next_press = max(pressed + interval, time.monotonic() + 0.1)
    return winners, missed, durations, memory, pinger.slowest()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", nargs="?", default="build/src/app/lottery")
    parser.add_argument("-t", "--seconds", type=float, default=3600)
    parser.add_argument("-i", "--interval", type=float, default=2.5)
    parser.add_argument("--range", default="1-1000000")
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        parser.error("no program at %s: run ./build.sh build first" % args.program)
    # Ended by SIGTERM: close the session rather than leave its servers behind.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    print_load_average("start")

    with DesktopProgram(os.path.abspath(args.program)) as run:
        began = time.strftime("%Y-%m-%d %H:%M:%S %Z")
        winners, missed, durations, memory, slowest = soak(run, args.seconds, args.interval,
                                                           args.range)
        crashed = run.process.poll()
        status = run.close() if crashed is None else crashed
        output = run.output_text()

    draws = len(winners) + len(missed)
    half = [(t, size) for t, size in memory if t >= args.seconds / 2]
    growth = least_squares_slope(half) * 3600
    print("soak from %s: %.0f s, a draw from %s every %.1f s"
          % (began, args.seconds, args.range, args.interval))
    print("winners read back (%d):" % len(winners))
    for line in range(0, len(winners), 12):
        print("  " + " ".join(str(winner) for winner in winners[line:line + 12]))
    print("winners read back: %d of %d draws%s" % (
        len(winners), draws, "" if not missed else " (none for draws %s)" % missed))
    if durations:
        durations.sort()
        print("from the press to the winner read back: median %.2f s, slowest %.2f s; %d draws"
              " over %.1f s, which put the next press back" % (
                  durations[len(durations) // 2], durations[-1],
                  sum(1 for duration in durations if duration > args.interval), args.interval))
    print("slowest _NET_WM_PING answer: %.0f ms" % (slowest * 1000))
    if memory:
        print("private dirty memory: %.1f MiB at the start, %.1f MiB at the end"
              % (memory[0][1] / 1048576, memory[-1][1] / 1048576))
    print("growth of private dirty memory over the second half: %+.3f MiB per hour (%d samples;"
          " goal: under 1 MiB)" % (growth / 1048576, len(half)))
    print("exit status on close: %s" % status)
    if output.strip():
        print("the program wrote:\n" + output)
    met = not missed and draws > 0 and growth < GROWTH_GOAL and status == 0
    print("goals met" if met else "goals NOT met")
    print_load_average("end")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
