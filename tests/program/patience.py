"""How long the whole-program tests wait for what they drive, on a machine as busy as it is."""

import os

# How long a test waits for the program to do what it should before giving up: long, as on a
# loaded machine every step may come late. A wait judges that the step comes, not how fast; what
# a step took is printed, and measured in the benchmarks.
PATIENCE = 60


def busy_factor():
    """How much busier than its cores the machine is, at least 1: a bound on lateness stretches
    by it. The one-minute load average lags a sudden build beside the test, so the processes
    that are ready to run right now count as well (but for the one that asks)."""
    with open("/proc/loadavg") as loadavg:
        fields = loadavg.read().split()
    running = int(fields[3].split("/")[0]) - 1
    return max(1.0, max(float(fields[0]), running) / os.cpu_count())


def before_trying_again(seconds):
    """How long to wait for the effect of keys that may have been lost, which take `seconds` on
    an idle machine: stretched by the load, but short enough to try again several times within
    PATIENCE."""
    return min(seconds * busy_factor(), PATIENCE / 4)
