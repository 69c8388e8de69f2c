#!/usr/bin/env python3
"""Takes the README's pictures of the real program: a draw of 1-100 with its winner, on Linux
and, under wine (with a window manager, as on Windows), on Windows; and on Linux full screen (F11)
on a 1920x1080 screen, as on a projector.

    tools/screenshots.py build/src/app/lottery build-windows/src/app/lottery.exe

writes docs/screenshot-linux.png, docs/screenshot-windows.png and docs/screenshot-full-screen.png
(the window's inside, at half size). Needs xvfb, openbox, xdotool, python3-xlib, wine."""

import os
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "program"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "windows"))

TITLE = "抽籤"
RANGE = "1-100"


def write_png(path, width, height, rgb_rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + row for row in rgb_rows)
    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n")
        png.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        png.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        png.write(chunk(b"IEND", b""))


def half_size_rows(data, width, height):
    """The window's 32-bit pixels (blue, green, red, unused) as RGB rows at half size, each pixel
    the mean of four."""
    rows = []
    for y in range(0, height - 1, 2):
        row = bytearray()
        for x in range(0, width - 1, 2):
            for channel in (2, 1, 0):
                total = sum(data[4 * ((y + dy) * width + x + dx) + channel]
                            for dy in (0, 1) for dx in (0, 1))
                row.append(total // 4)
        rows.append(bytes(row))
    return rows


def take(command, env, out, window_manager=False, full_screen=False):
    from Xlib import X, display
    screen = display.Display()
    root = screen.screen().root
    wm = (subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
          if window_manager else None)
    if wm:
        # A window mapped while the window manager takes the screen may stay unmapped.
        from x11_program import wait_for_window_manager
        wait_for_window_manager(screen)
    program = subprocess.Popen(command, env=env)
    try:
        window = None
        deadline = time.monotonic() + 60
        while window is None and time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                                   capture_output=True, text=True).stdout.split()
            window = int(found[0]) if found else None
            time.sleep(0.1)
        if window is None:
            raise SystemExit("no window titled %s appeared" % TITLE)
        subprocess.run(["xdotool", "windowactivate" if window_manager else "windowfocus", "--sync",
                        str(window)], check=True)
        time.sleep(0.5)
        if full_screen:
            subprocess.run(["xdotool", "key", "F11"], check=True)
            time.sleep(1)
        subprocess.run(["xdotool", "type", "--delay", "30", RANGE], check=True)
        subprocess.run(["xdotool", "key", "Tab", "space"], check=True)
        # Twenty numbers, the winner, and the green of its colours, which reads well.
        time.sleep(2.1 + 1.75)
        target = screen.create_resource_object("window", window)
        geometry = target.get_geometry()
        data = target.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap,
                                0xFFFFFFFF).data
        write_png(out, geometry.width // 2, geometry.height // 2,
                  half_size_rows(data, geometry.width, geometry.height))
        print("wrote %s (%d bytes)" % (out, os.path.getsize(out)))
    finally:
        program.kill()
        program.wait()
        if wm:
            wm.kill()
            wm.wait()
        screen.close()


def on_own_display(argv):
    """Runs this script again on an X server of its own."""
    os.execvp("xvfb-run", ["xvfb-run", "--auto-servernum",
                           "--server-args=-screen 0 1920x1080x24 -noreset", sys.executable,
                           os.path.abspath(__file__), "--on-display", *argv])


def main():
    args = sys.argv[1:]
    if not args or args[0] != "--on-display":
        on_own_display(args)
    linux_program, windows_program = args[1:3]
    docs = os.path.join(HERE, "..", "docs")
    take([linux_program], dict(os.environ), os.path.join(docs, "screenshot-linux.png"))
    take([linux_program], dict(os.environ), os.path.join(docs, "screenshot-full-screen.png"),
         window_manager=True, full_screen=True)
    from wine_session import WineSession
    with WineSession() as wine:
        take(wine.command([windows_program]), wine.environment(),
             os.path.join(docs, "screenshot-windows.png"), window_manager=True)


if __name__ == "__main__":
    main()
