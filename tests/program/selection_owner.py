"""Another client that owns the clipboard or the primary selection, as an editor that copied a
text does: xclip, serving a file's text until another client takes the selection."""

import subprocess
import time


def own_selection(selection, text_file, timeout=10):
    """Has xclip own `selection` ("clipboard" or "primary") with the text of `text_file`, and
    returns its process once it answers requests for the selection."""
    owner = subprocess.Popen(["xclip", "-quiet", "-selection", selection, "-i", text_file],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        probe = subprocess.run(["xclip", "-o", "-selection", selection, "-t", "TARGETS"],
                               capture_output=True)
        if probe.returncode == 0 and b"UTF8_STRING" in probe.stdout:
            return owner
        time.sleep(0.05)
    owner.kill()
    owner.wait()
    raise AssertionError("xclip did not take the %s selection" % selection)


def handover_time(selection):
    """How long another client takes to read the whole selection: the best of two."""
    times = []
    for _ in range(2):
        start = time.monotonic()
        subprocess.run(["xclip", "-o", "-selection", selection], check=True,
                       stdout=subprocess.DEVNULL)
        times.append(time.monotonic() - start)
    return min(times)
