"""Ending the processes that the whole-program tests start."""

import subprocess


def stop(process, grace=10):
    """Asks `process` to end, and kills it if it has not ended within `grace` seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
