#!/usr/bin/env python3
"""Runs the real Windows installer under wine, on an X server (started by xvfb-run), as school IT
and users would: a silent install puts the program, its shortcuts and its entry in the installed
programs in place for the user alone, the installed program starts and ends cleanly, installing
again replaces the earlier install, the silent uninstaller takes away all that and nothing else,
and the installer speaks Traditional Chinese on Chinese systems that write it, English elsewhere.

    test_installer.py INSTALLER VERSION [unittest arguments]
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from Xlib import X, display
from Xlib.protocol import event

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))
from patience import PATIENCE  # noqa: E402
from wine_session import WineSession  # noqa: E402

INSTALLER = os.path.abspath(sys.argv.pop(1))
VERSION = sys.argv.pop(1)

TITLE = "抽籤"
SHORTCUT = "抽籤.lnk"
PUBLISHER = "抽籤 developers"
UNINSTALL_KEYS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL_KEY = UNINSTALL_KEYS + r"\org.lotterydraw.Lottery"
DEFAULT_FOLDER = r"Programs\Lottery"
# Wine's in the C locale, which the tests run it in: shortcuts hold their targets in it.
ANSI_CODE_PAGE = "cp1252"
os.environ["LC_ALL"] = "C.UTF-8"


def shortcut_target(path):
    """The Windows path a shell link (.lnk) points to, from its link information: in the
    system's ANSI code page unless the link holds it in Unicode too."""
    with open(path, "rb") as link:
        data = link.read()
    flags = struct.unpack_from("<I", data, 20)[0]
    offset = 76
    if flags & 0x1:  # a list of shell item ids comes first
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    if not flags & 0x2:
        raise AssertionError("the shortcut %s has no target path" % path)
    header_size, info_flags = struct.unpack_from("<4xII", data, offset)
    base_offset, suffix_offset = struct.unpack_from("<4xI4xI", data, offset + 12)
    if header_size >= 0x24:
        unicode_offset = struct.unpack_from("<I", data, offset + 28)[0]
        end = offset + unicode_offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset + unicode_offset:end].decode("utf-16-le")
    if not info_flags & 0x1:
        raise AssertionError("the shortcut %s points to no local file" % path)
    base = data[offset + base_offset:data.index(b"\0", offset + base_offset)]
    suffix = data[offset + suffix_offset:data.index(b"\0", offset + suffix_offset)]
    return (base + suffix).decode(ANSI_CODE_PAGE)


def as_ansi(path):
    """`path` as a link written in the ANSI code page holds it: "?" for what it lacks."""
    return path.encode(ANSI_CODE_PAGE, "replace").decode(ANSI_CODE_PAGE)


class Installation(unittest.TestCase):
    """A fresh wine prefix for each test, with the user's folders found through Windows."""

    maxDiff = None

    def setUp(self):
        self.wine = WineSession()
        self.wine.__enter__()
        self.addCleanup(self.wine.close)
        self.local_appdata, appdata, profile = self.windows_variables(
            "LOCALAPPDATA", "APPDATA", "USERPROFILE")
        self.start_menu = appdata + r"\Microsoft\Windows\Start Menu\Programs"
        self.desktop = profile + r"\Desktop"
        self.default_folder = self.local_appdata + "\\" + DEFAULT_FOLDER

    def windows_variables(self, *names):
        """The values of Windows environment variables, as a program of the user sees them."""
        command = "&".join("echo %" + name + "%" for name in names)
        values = self.wine.ask(["cmd", "/c", command]).splitlines()
        self.assertEqual(len(values), len(names), "cmd did not print one line per variable")
        return values

    def unix(self, windows_path):
        return self.wine.unix_path(windows_path)

    def install(self, *options):
        started = time.monotonic()
        result = self.wine.run([INSTALLER, "/S", *options], timeout=120)
        self.assertEqual(result.returncode, 0, "the silent install failed")
        self.assertTrue(self.wine.wait_for_all(60), "the installer left programs running")
        return time.monotonic() - started

    def uninstall(self, folder, besides=()):
        """Runs the uninstaller silently; it copies itself away and returns at once, so this
        waits for the copy to end, and for any other programs but those `besides`."""
        started = time.monotonic()
        result = self.wine.run([folder + r"\uninstall.exe", "/S"], timeout=60)
        self.assertEqual(result.returncode, 0, "the silent uninstall failed")
        self.assertTrue(self.wine.wait_for_all(60, besides), "the uninstaller did not end")
        return time.monotonic() - started

    def assert_gone(self, windows_path, message):
        """That `windows_path` is gone, or goes: the uninstaller's copy of itself may still be
        removing files after the processes that the test sees have ended, on a busy machine."""
        deadline = time.monotonic() + PATIENCE
        while os.path.lexists(self.unix(windows_path)) and time.monotonic() < deadline:
            time.sleep(0.1)
        left = self.unix(windows_path)
        if os.path.isdir(left):
            message += ", holding %s" % sorted(os.listdir(left))
        self.assertFalse(os.path.lexists(left), message)

    def uninstall_and_wait(self, folder):
        """Runs a copy of the uninstaller silently for the install in `folder`, as the
        uninstaller runs its own copy, and returns the uninstall's own exit code."""
        copy = os.path.join(self.wine.folder, "uninstall-copy.exe")
        with open(self.unix(folder + r"\uninstall.exe"), "rb") as uninstaller, \
                open(copy, "wb") as copied:
            copied.write(uninstaller.read())
        result = self.wine.run([copy, "/S", "_?=" + folder], timeout=60)
        os.remove(copy)
        return result.returncode

    def registry_key(self, key):
        """The values of a registry key (strings and numbers), or None if it does not exist."""
        export = os.path.join(self.wine.folder, "export.reg")
        result = self.wine.run(["reg", "export", key, self.wine.windows_path(export), "/y"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        if result.returncode != 0:
            return None
        with open(export, encoding="utf-16") as exported:
            text = exported.read()
        os.remove(export)
        values = {}
        for name, kind, value in re.findall(r'^"((?:[^"\\]|\\.)*)"=(dword:|")(.*?)"?$', text,
                                            re.MULTILINE):
            unescaped = value.replace('\\"', '"').replace("\\\\", "\\")
            values[name] = int(value, 16) if kind == "dword:" else unescaped
        return values

    def entries_named(self, name):
        """How many entries of the user's installed programs are shown as `name`."""
        export = os.path.join(self.wine.folder, "all.reg")
        self.wine.run(["reg", "export", UNINSTALL_KEYS, self.wine.windows_path(export), "/y"],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
        with open(export, encoding="utf-16") as exported:
            text = exported.read()
        return text.count('"DisplayName"="%s"' % name)

    def assert_installed_in(self, folder):
        self.assertTrue(os.path.isdir(self.unix(folder)), "nothing was installed in %s" % folder)
        files = sorted(os.listdir(self.unix(folder)))
        self.assertEqual(files, ["lottery.exe", "uninstall.exe"],
                         "the install folder %s holds other files than expected" % folder)
        for link in (self.start_menu + "\\" + SHORTCUT, self.desktop + "\\" + SHORTCUT):
            self.assertTrue(os.path.isfile(self.unix(link)), "no shortcut %s" % link)
            self.assertEqual(as_ansi(shortcut_target(self.unix(link))).lower(),
                             as_ansi(folder + r"\lottery.exe").lower(),
                             "the shortcut %s points elsewhere" % link)
        entry = self.registry_key(UNINSTALL_KEY)
        self.assertIsNotNone(entry, "no entry in the installed programs (%s)" % UNINSTALL_KEY)
        expected = {
            "DisplayName": TITLE,
            "DisplayVersion": VERSION,
            "Publisher": PUBLISHER,
            "DisplayIcon": folder + r"\lottery.exe,0",
            "InstallLocation": folder,
            "UninstallString": '"%s\\uninstall.exe"' % folder,
            "QuietUninstallString": '"%s\\uninstall.exe" /S' % folder,
        }
        self.assertEqual({name: entry.get(name) for name in expected}, expected,
                         "the entry in the installed programs is wrong")
        size = sum(os.path.getsize(os.path.join(self.unix(folder), name)) for name in files)
        self.assertEqual(entry.get("EstimatedSize"), size // 1024,
                         "the entry's size (KiB) is not that of the installed files")
        self.assertEqual(self.entries_named(TITLE), 1, "not exactly one entry is named %s" % TITLE)


class InstallerFile(unittest.TestCase):

    def test_installer_needs_no_administrator(self):
        with open(INSTALLER, "rb") as installer:
            data = installer.read()
        # Wine lets any program do what an administrator may, so only the manifest shows this.
        level = re.search(rb'requestedExecutionLevel\s+level="(\w+)"', data)
        self.assertIsNotNone(level, "the installer's manifest names no execution level")
        self.assertEqual(level.group(1), b"asInvoker", "the installer asks for more rights")
        pe_header = struct.unpack_from("<I", data, 0x3C)[0]
        self.assertEqual(struct.unpack_from("<H", data, pe_header + 4)[0], 0x8664,
                         "the installer is not a 64-bit program")


class InstallAndUninstall(Installation):

    def test_silent_install_runs_then_uninstalls_without_trace(self):
        install_time = self.install()
        print("silent install: %.1f s" % install_time, file=sys.stderr)
        self.assert_installed_in(self.default_folder)
        self.run_installed_program(self.default_folder + r"\lottery.exe")

        # Files of the user's own beside what the installer made must outlive the uninstall.
        own_files = [self.local_appdata + r"\Programs\Other\notes.txt",
                     self.desktop + r"\drawn numbers.txt",
                     self.start_menu + r"\Other.lnk"]
        for own in own_files:
            os.makedirs(os.path.dirname(self.unix(own)), exist_ok=True)
            with open(self.unix(own), "w") as own_file:
                own_file.write("the user's\n")

        uninstall_time = self.uninstall(self.default_folder)
        print("silent uninstall: %.1f s" % uninstall_time, file=sys.stderr)
        for left in (self.default_folder, self.start_menu + "\\" + SHORTCUT,
                     self.desktop + "\\" + SHORTCUT):
            self.assert_gone(left, "the uninstall left %s" % left)
        self.assertIsNone(self.registry_key(UNINSTALL_KEY),
                          "the uninstall left the entry in the installed programs")
        for own in own_files:
            self.assertTrue(os.path.isfile(self.unix(own)), "the uninstall removed %s" % own)

    def test_uninstall_keeps_the_users_files_in_the_folder(self):
        self.install()
        own = self.default_folder + r"\settings backup.ini"
        with open(self.unix(own), "w") as own_file:
            own_file.write("the user's\n")
        # The uninstall's own exit code: a folder it can't remove is no failure.
        self.assertEqual(self.uninstall_and_wait(self.default_folder), 0,
                         "the silent uninstall failed")
        self.assertTrue(os.path.isfile(self.unix(own)), "the uninstall removed %s" % own)
        self.assertEqual(os.listdir(self.unix(self.default_folder)), ["settings backup.ini"],
                         "the uninstall left files of its own")

    def test_installing_again_replaces_the_earlier_install(self):
        self.install()
        program = self.unix(self.default_folder + r"\lottery.exe")
        with open(program, "rb") as installed:
            fresh = installed.read()
        # What an older version's install leaves: another program and another version.
        with open(program, "wb") as installed:
            installed.write(b"an older version")
        self.wine.ask(["reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "0.1", "/f"])

        self.install()
        self.assert_installed_in(self.default_folder)
        with open(program, "rb") as installed:
            self.assertEqual(installed.read(), fresh, "the older program was not replaced")

        # A folder chosen with /D moves the install, one copy and one entry remaining, and later
        # installs upgrade it there.
        chosen = r"C:\Tools\抽籤"
        self.install("/D=" + chosen)
        self.assert_installed_in(chosen)
        self.assert_gone(self.default_folder, "the earlier install folder is still there")
        self.install()
        self.assert_installed_in(chosen)
        self.uninstall(chosen)
        self.assert_gone(chosen, "the uninstall left %s" % chosen)
        self.assertIsNone(self.registry_key(UNINSTALL_KEY), "the uninstall left the entry")

    def test_running_program_is_neither_replaced_nor_removed(self):
        self.install()
        program_path = self.default_folder + r"\lottery.exe"
        with open(self.unix(program_path), "rb") as installed:
            installed_program = installed.read()
        self.wine.ask(["reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "0.1", "/f"])
        program, window = self.start_installed_program(program_path)
        try:
            # Windows would not let the installer replace the running program: a silent
            # install must then fail rather than leave the older program under a newer entry.
            result = self.wine.run([INSTALLER, "/S"], timeout=120)
            self.assertNotEqual(result.returncode, 0,
                                "the install reported success while the program ran")
            self.assertEqual(self.registry_key(UNINSTALL_KEY)["DisplayVersion"], "0.1",
                             "the entry took the new version while the program ran")
            # Nor may the uninstaller take away the shortcuts and the entry and leave the program.
            self.uninstall(self.default_folder, besides=[program])
            self.assertEqual(sorted(os.listdir(self.unix(self.default_folder))),
                             ["lottery.exe", "uninstall.exe"],
                             "the uninstall took files while the program ran")
            self.assertIsNotNone(self.registry_key(UNINSTALL_KEY),
                                 "the uninstall took the entry while the program ran")
            for link in (self.start_menu + "\\" + SHORTCUT, self.desktop + "\\" + SHORTCUT):
                self.assertTrue(os.path.isfile(self.unix(link)),
                                "the uninstall took %s while the program ran" % link)
        finally:
            self.close_program(program, window)
        with open(self.unix(program_path), "rb") as installed:
            self.assertEqual(installed.read(), installed_program,
                             "the program was changed while it ran")
        self.install()
        self.assert_installed_in(self.default_folder)

    def run_installed_program(self, path):
        """Starts the program, waits for its window, closes it as a window manager would, and
        expects the program to end with status 0."""
        program, window = self.start_installed_program(path)
        self.close_program(program, window)

    def start_installed_program(self, path):
        """Starts the program and waits for its window."""
        program = self.wine.popen([path])
        self.screen = display.Display()
        self.addCleanup(self.screen.close)
        try:
            return program, wait_for_window(self.screen, lambda title: title == TITLE, program)
        except BaseException:
            program.kill()
            program.wait()
            raise

    def close_program(self, program, window):
        """Closes the window as a window manager would, and expects the program to end with
        status 0."""
        # Under load, wine has now and then let a close request pass unanswered; a person
        # would click again, and so the request is repeated until the deadline.
        deadline = time.monotonic() + 30
        try:
            while True:
                window.send_event(event.ClientMessage(
                    window=window, client_type=self.screen.intern_atom("WM_PROTOCOLS"),
                    data=(32, [self.screen.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime,
                               0, 0, 0])))
                self.screen.flush()
                try:
                    status = program.wait(timeout=5)
                    break
                except subprocess.TimeoutExpired:
                    if time.monotonic() > deadline:
                        self.fail("the installed program did not end when its window was closed")
            self.assertEqual(status, 0, "the installed program ended with an error")
            # The uninstaller gives up on a program that still runs, as Windows keeps its file
            # open; on a busy machine wine may still count the program for a moment after its
            # process ended.
            self.assertTrue(self.wine.wait_for_all(PATIENCE), "the program's process lingers")
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()


class Languages(Installation):
    """The installer's language follows the system's, which wine takes from the locale."""

    CASES = [
        ("zh_TW", "抽籤 安裝"),  # Taiwan
        ("zh_HK", "抽籤 安裝"),  # Hong Kong writes Traditional Chinese too
        ("zh_CN", "抽籤 Setup"),  # Simplified Chinese is not offered: English
        ("de_DE", "抽籤 Setup"),
    ]

    def test_installer_window_speaks_the_systems_language(self):
        locales = tempfile.mkdtemp(dir=self.wine.folder)
        for locale, expected_title in self.CASES:
            with self.subTest(locale=locale):
                # Made from the locale sources, so that the machine need not have generated it.
                subprocess.run(["localedef", "-i", locale, "-f", "UTF-8",
                                os.path.join(locales, locale + ".UTF-8")], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
                installer = self.wine.popen([INSTALLER], windows_env={
                    "LANG": locale + ".UTF-8", "LC_ALL": locale + ".UTF-8", "LOCPATH": locales})
                screen = display.Display()
                try:
                    window = wait_for_window(screen, lambda title: title.startswith(TITLE),
                                             installer)
                    self.assertEqual((title_of(screen, window) or "").strip(), expected_title)
                finally:
                    installer.kill()
                    installer.wait()
                    screen.close()
                self.assertTrue(self.wine.wait_for_all(30), "the installer did not end")


def title_of(screen, window):
    prop = window.get_full_property(screen.intern_atom("_NET_WM_NAME"),
                                    screen.intern_atom("UTF8_STRING"))
    return prop.value.decode("utf-8") if prop else None


def top_level_windows(root):
    """The windows of programs, whether or not a window manager has framed them."""
    for window in root.query_tree().children:
        yield window
        try:
            yield from window.query_tree().children
        except Exception:  # a window that went away while we looked
            continue


def wait_for_window(screen, title_matches, process, timeout=60):
    """The first mapped top-level window whose title matches, while `process` runs."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise AssertionError("%s ended (status %d) before showing its window"
                                 % (process.args[1], process.returncode))
        for window in top_level_windows(screen.screen().root):
            try:
                title = title_of(screen, window)
                if (title is not None and title_matches(title)
                        and window.get_attributes().map_state == X.IsViewable):
                    return window
            except Exception:  # a window that went away while we looked
                continue
        time.sleep(0.05)
    raise AssertionError("no window of %s appeared within %d s" % (process.args[1], timeout))


if __name__ == "__main__":
    unittest.main()
