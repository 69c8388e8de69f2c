"""Ending the processes that the whole-program tests start."""

import os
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


class ProcessGroup(subprocess.Popen):
    """A process that leads a process group of its own, every signal going to the whole group:
    for a launcher that does not pass the signals it gets on to the program it runs."""

    def __init__(self, args, **popen_args):
        super().__init__(args, process_group=0, **popen_args)

    def send_signal(self, sig):
        if self.poll() is None:
            os.killpg(self.pid, sig)
