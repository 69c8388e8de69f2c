"""The real program in a private desktop session, for runs that go on for minutes: it shows its
window on a virtual X server, with or without a window manager, and its texts reach the
accessibility bus, as with a screen reader. This process takes the session's environment, so
that X clients, xdotool and AT-SPI all talk to the session."""

import os
import subprocess

from accessible_window import AccessibleWindow
from desktop_session import DesktopSession, wait_until
from Xlib import display
from x11_program import close_like_a_window_manager, find_window


class DesktopProgram:
    """    with DesktopProgram(program) as run:
               run.window, run.accessible, run.pid ...
               status = run.close()
    """

    def __init__(self, program, window_manager=False, screen="1280x1024x24", env=None):
        self.program = program
        self.window_manager = window_manager
        self.screen = screen
        self.extra_env = env or {}
        self.session = None
        self.process = None
        self.display = None

    def __enter__(self):
        self.session = DesktopSession(prefix="lottery-run-")
        try:
            self.session.start_x_server(self.screen)
            if self.window_manager:
                self.session.start_window_manager()
            self.session.start_buses(accessibility=True)
            self.session.env.update(self.extra_env)
            os.environ.clear()
            os.environ.update(self.session.env)
            self.output = open(self.session.path("program.out"), "wb")
            self.process = subprocess.Popen([self.program], stdin=subprocess.DEVNULL,
                                            stdout=self.output, stderr=subprocess.STDOUT)
            self.display = display.Display()
            self.window = wait_until("the program's window", self.mapped_window, 60)
            self.accessible = AccessibleWindow(self.process.pid)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.display:
            self.display.close()
        self.session.close()

    def mapped_window(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended before showing its window, with status %d"
                                 % self.process.returncode)
        return find_window(self.display)

    @property
    def pid(self):
        return self.process.pid

    def output_text(self):
        """What the program has written to its standard output and error."""
        self.output.flush()
        with open(self.session.path("program.out"), encoding="utf-8", errors="replace") as file:
            return file.read()

    def private_dirty(self):
        """The program's private dirty memory, in bytes: what it has written and holds alone."""
        with open("/proc/%d/smaps_rollup" % self.pid) as rollup:
            for line in rollup:
                if line.startswith("Private_Dirty:"):
                    return int(line.split()[1]) * 1024
        raise AssertionError("no Private_Dirty in smaps_rollup")

    def close(self, timeout=30):
        """Closes the window as a window manager does and returns the exit status, or None if
        the program has not ended within `timeout` seconds."""
        close_like_a_window_manager(self.display, self.window)
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None



def print_load_average(when):
    """Figures taken while other work keeps the CPUs busy are not worth much."""
    with open("/proc/loadavg") as loadavg:
        print("load average at the %s: %s" % (when, " ".join(loadavg.read().split()[:3])),
              flush=True)
