"""Runs Windows programs under wine in a private, throw-away wine prefix.

    with WineSession() as wine:
        wine.run(["C:\\\\path\\\\setup.exe", "/S"], timeout=60)
        program = wine.popen([exe], windows_env={"QT_QPA_PLATFORM": "offscreen"})

Each session has its own prefix and home folder in a temporary folder, so nothing reaches the
user's ~/.wine, menus or desktop. A persistent wineserver is started and the prefix created before
the first program runs, and everything is ended when the session closes: without that, wine's
helper processes keep the test's output open and CTest waits for them after the test ends.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

# Wine hides Unix variables with these prefixes from Windows programs; a variable named
# WINE<name> reaches the program as <name>.
HIDDEN_PREFIXES = ("QT_",)
# Ends a prefix's wineserver and removes the folder that it keeps its socket in.
WINE_SH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine.sh")


class WineSession:
    """A wine prefix and its wineserver, alive from __enter__ to __exit__."""

    def __init__(self, start_timeout=180):
        self.start_timeout = start_timeout
        self.folder = None
        self.prefix = None
        self.env = None
        self.lifeline = None
        self.watchdog = None

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="wine-session-")
        self.prefix = os.path.join(self.folder, "prefix")
        home = os.path.join(self.folder, "home")
        os.mkdir(home)
        # The wineserver works in the prefix folder; wine fills it on the first run.
        os.mkdir(self.prefix)
        self.env = dict(os.environ)
        # Debian 13's wine 10 aborts whenever TMPDIR is set.
        self.env.pop("TMPDIR", None)
        # Wine links the prefix's Desktop and Documents to those in $HOME: a private home keeps
        # shortcuts that a test makes off the real desktop.
        if "XAUTHORITY" not in self.env and "HOME" in self.env:
            self.env["XAUTHORITY"] = os.path.join(self.env["HOME"], ".Xauthority")
        self.env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            # No prompts to download Mono or Gecko, no menu entries written for the desktop.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        })
        # Should this process be killed, as by a test's timeout, the watchdog sees the pipe close
        # and ends the wineserver, which would otherwise run on for good, and the folder.
        # It is given the prefix only where it needs it, so as not to count among its programs.
        lifeline, self.lifeline = os.pipe()
        self.watchdog = subprocess.Popen(
            ["sh", "-c", 'cat >/dev/null; WINEPREFIX="$1" "$2" stop; rm -rf "$0"',
             self.folder, self.prefix, WINE_SH],
            stdin=lifeline, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env={name: value for name, value in self.env.items() if name != "WINEPREFIX"},
            start_new_session=True)
        os.close(lifeline)
        try:
            self.start_server()
        except BaseException:
            self.close()
            raise
        return self

    def start_server(self):
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        # Creates the prefix and starts wine's helper processes, away from the caller's output.
        self.ask(["cmd", "/c", "exit"], timeout=self.start_timeout)

    def stop_server(self):
        subprocess.run([WINE_SH, "stop"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def restart(self):
        """Ends every process of the prefix and starts wine anew, as Windows is signed in to
        again: the display's settings in the prefix's registry, such as its DPI, are read then.
        Wine 10 reads the monitors' DPI once, when its desktop starts; wine 8 read it in every
        program."""
        self.stop_server()
        self.start_server()

    def __exit__(self, *exc):
        self.close()

    def close(self):
        """Ends every process of the prefix and removes the session's folder."""
        if self.folder is None:
            return
        try:
            self.stop_server()
        except subprocess.TimeoutExpired:
            pass
        shutil.rmtree(self.folder, ignore_errors=True)
        os.close(self.lifeline)
        try:
            self.watchdog.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.watchdog.kill()
            self.watchdog.wait()
        self.folder = None

    def environment(self, windows_env=None):
        """The Unix environment for wine, with `windows_env` as the Windows program will see it."""
        env = dict(self.env)
        for name, value in (windows_env or {}).items():
            env["WINE" + name if name.startswith(HIDDEN_PREFIXES) else name] = value
        return env

    def command(self, args):
        return ["wine", *args]

    def run(self, args, windows_env=None, **kwargs):
        """subprocess.run of `wine args...`; args[0] is a Windows or Unix path, or a name.
        Standard input is empty unless `input` gives it."""
        if "input" not in kwargs:
            kwargs.setdefault("stdin", subprocess.DEVNULL)
        return subprocess.run(self.command(args), env=self.environment(windows_env), **kwargs)

    def popen(self, args, windows_env=None, **kwargs):
        """subprocess.Popen of `wine args...`; the process is the Windows program itself."""
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        return subprocess.Popen(self.command(args), env=self.environment(windows_env), **kwargs)

    def ask(self, args, timeout=60):
        """The standard output of `wine args...`, one of wine's own commands that only reads or
        sets up the prefix, such as `cmd /c echo %APPDATA%`.

        On a busy machine (CI runs four tests at once on two cores), wine has ended such a
        command with a failure and no message: `cmd /c exit` with 53 while it created a prefix,
        and `cmd /c echo %APPDATA%` with 1 right after `echo %LOCALAPPDATA%` had worked there.
        What is tested is the program, not these commands, so a failed one is printed with its
        output and asked once more; a second failure ends the test."""
        for attempt in (1, 2):
            # Files, not pipes: the helpers that the first command of a prefix starts inherit its
            # output, and a pipe would stay open as long as they run.
            with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as errors:
                status = self.run(args, stdout=output, stderr=errors, timeout=timeout).returncode
                output.seek(0)
                errors.seek(0)
                printed = output.read().decode(errors="replace")
                if status == 0:
                    return printed
                complaint = errors.read().decode(errors="replace")
            print("wine %s ended with status %d (attempt %d of 2); its output: %r; its errors: %r"
                  % (" ".join(args), status, attempt, printed[-2000:], complaint[-2000:]),
                  file=sys.stderr, flush=True)
            time.sleep(1)
        raise subprocess.CalledProcessError(status, self.command(args), printed, complaint)

    def unix_path(self, windows_path):
        """Where a Windows path such as C:\\users\\... lies in the prefix."""
        result = subprocess.run(["winepath", "-u", windows_path], env=self.env, check=True,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=60, text=True)
        return result.stdout.strip()

    def windows_path(self, unix_path):
        """The Windows name of a Unix path, such as Z:\\tmp\\... for /tmp/..."""
        result = subprocess.run(["winepath", "-w", unix_path], env=self.env, check=True,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=60, text=True)
        return result.stdout.strip()

    def wait_for_all(self, timeout, besides=()):
        """Waits until every Windows program of the session has ended (wine's own helpers and
        the processes `besides` aside); True if they did within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.windows_programs(besides):
                return True
            time.sleep(0.1)
        return False

    def windows_programs(self, besides=()):
        """Names of the running Windows programs of the session that are not wine's own, nor
        among the processes `besides` (from popen)."""
        ignored = {str(process.pid) for process in besides}
        programs = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit() or pid in ignored:
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as environ:
                    if ("WINEPREFIX=" + self.prefix).encode() not in environ.read().split(b"\0"):
                        continue
                with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                    args = cmdline.read().decode(errors="replace").split("\0")
            except OSError:
                continue
            # A program that is starting runs as wine's loader for a moment, and the wrapper
            # script before that; both count, or its start would look like its end.
            args = [arg for arg in args if arg]
            while len(args) > 1 and base_name(args[0]) in WINE_LOADERS:
                args = args[1:]
            if not args or base_name(args[0]) not in WINE_HELPERS:
                programs.append(" ".join(args) or pid)
        return programs


def base_name(path):
    return path.replace("\\", "/").rsplit("/", 1)[-1].lower()


# What runs a program while it starts: the wrapper script, then wine's loader.
WINE_LOADERS = {"sh", "dash", "bash", "wine", "wine64", "wine-preloader", "wine64-preloader"}

# Programs that wine itself keeps running in a prefix.
WINE_HELPERS = {"services.exe", "winedevice.exe", "plugplay.exe", "explorer.exe",
                "rpcss.exe", "svchost.exe", "conhost.exe", "tabtip.exe",
                "wineserver", "wineserver64", "wineserver32"}
