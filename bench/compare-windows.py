#!/usr/bin/env python3
"""Shows that two builds of the program draw the same window, pixel for pixel.

    bench/compare-windows.sh PROGRAM_A PROGRAM_B [PNG_DIR]

(the shell script starts a private Xvfb and session bus and runs this file there.)

Each program is started in turn and its window read back from the X server twice: at start, once
its first paint has settled, and with the widest winner, drawn from the range of the one value
18446744073709551615 so that every draw shows the same winner. The winner's colour changes every
half second, so the frame compared is the one in red, its first colour: of all the frames read
while the draw runs, the one with the most red pixels (a flashed number is red too, but shorter).
Prints, for each picture, whether the two builds drew the same pixels, and saves the pictures as
PNG files in PNG_DIR if given (with a picture of the differing pixels where they differ).
Exits 1 if any picture differs."""

import os
import struct
import subprocess
import sys
import time
import zlib

from Xlib import X, display

TITLE = "抽籤"
WINNER_RANGE = "18446744073709551615-18446744073709551615"


def write_png(path, data, width, height):
    """Writes 32-bit blue-green-red-unused pixels as an RGB PNG file."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        row = data[4 * width * y:4 * width * (y + 1)]
        for x in range(0, len(row), 4):
            rows += bytes((row[x + 2], row[x + 1], row[x]))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


def count_pixels(data, green_low, green_high):
    """Counts the pixels of strong red with green in [green_low, green_high] and little blue."""
    return sum(1 for i in range(0, len(data), 4)
               if data[i + 2] > 200 and green_low <= data[i + 1] <= green_high and data[i] < 60)


def red_pixels(data):
    return count_pixels(data, 0, 59)


def orange_pixels(data):
    return count_pixels(data, 130, 200)


class Window:
    def __init__(self, program):
        self.display = display.Display()
        self.root = self.display.screen().root
        self.process = subprocess.Popen([program])
        self.window = self.find()

    def close(self):
        self.process.kill()
        self.process.wait()
        self.display.close()

    def title_of(self, window):
        prop = window.get_full_property(self.display.intern_atom("_NET_WM_NAME"),
                                        self.display.intern_atom("UTF8_STRING"))
        return prop.value.decode("utf-8") if prop else None

    def find(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            for window in self.root.query_tree().children:
                try:
                    if (window.get_attributes().map_state == X.IsViewable
                            and self.title_of(window) == TITLE):
                        return window
                except Exception:  # a window that went away while we looked
                    continue
            time.sleep(0.05)
        raise SystemExit("no window titled %s appeared" % TITLE)

    def pixels(self):
        geometry = self.window.get_geometry()
        return (self.window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap,
                                      0xFFFFFFFF).data, geometry.width, geometry.height)

    def settled(self):
        """The window once it has shown the same non-blank pixels for half a second."""
        deadline = time.monotonic() + 20
        last = None
        while time.monotonic() < deadline:
            time.sleep(0.5)
            shot = self.pixels()
            if shot == last and len(set(shot[0][:: 4 * 97])) > 1:
                return shot
            last = shot
        raise SystemExit("the window never settled")

    def red_winner(self):
        """Draws the widest winner and returns the frame in which it is red."""
        for args in (["windowfocus", "--sync", str(self.window.id)],
                     ["type", "--delay", "20", WINNER_RANGE], ["key", "Tab", "space"]):
            subprocess.run(["xdotool", *args], check=True)
        # Every flashed number is the same red number, then the longer winner is red for half a
        # second and turns orange, a colour nothing else draws. Reading on until orange shows,
        # rather than for a fixed time, finds the winner on a busy machine too, where the steps
        # come late.
        best, best_red = None, 0
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            shot = self.pixels()
            red = red_pixels(shot[0])
            if red > best_red:
                best, best_red = shot, red
            elif best_red and orange_pixels(shot[0]) > best_red // 2:
                return best
            time.sleep(0.03)
        raise SystemExit("the winner did not turn from red to orange within 30 s")


def main():
    program_a, program_b = sys.argv[1:3]
    png_dir = sys.argv[3] if len(sys.argv) > 3 else None
    pictures = {}
    for name, program in (("a", program_a), ("b", program_b)):
        window = Window(program)
        try:
            pictures[name] = {"start": window.settled(), "red winner": window.red_winner()}
        finally:
            window.close()

    differing = 0
    for picture in ("start", "red winner"):
        (data_a, width_a, height_a), (data_b, width_b, height_b) = (
            pictures["a"][picture], pictures["b"][picture])
        slug = picture.replace(" ", "-")
        if png_dir:
            os.makedirs(png_dir, exist_ok=True)
            write_png(os.path.join(png_dir, slug + "-a.png"), data_a, width_a, height_a)
            write_png(os.path.join(png_dir, slug + "-b.png"), data_b, width_b, height_b)
        if (width_a, height_a) != (width_b, height_b):
            print("%-12s differ: %dx%d against %dx%d" % (picture, width_a, height_a, width_b,
                                                          height_b))
            differing += 1
            continue
        changed = [i // 4 for i in range(0, len(data_a), 4) if data_a[i:i + 3] != data_b[i:i + 3]]
        if not changed:
            print("%-12s same pixels (%dx%d)" % (picture, width_a, height_a))
            continue
        differing += 1
        xs = [i % width_a for i in changed]
        ys = [i // width_a for i in changed]
        print("%-12s differ: %d pixels within x %d-%d, y %d-%d" % (
            picture, len(changed), min(xs), max(xs), min(ys), max(ys)))
        if png_dir:
            diff = bytearray(b"\xff" * len(data_a))
            for i in changed:
                diff[4 * i:4 * i + 3] = b"\x00\x00\xff"
            write_png(os.path.join(png_dir, slug + "-diff.png"), diff, width_a, height_a)
    sys.exit(1 if differing else 0)


if __name__ == "__main__":
    main()
