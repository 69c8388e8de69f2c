#!/usr/bin/env python3
"""The Windows program carries no time of its static Qt's build, nor the machine it was built on.

    test_build_time.py PROGRAM QT_PREFIX

The program is the same to the byte wherever it is built only if every part of it is; the
reproducible-build test builds it twice, but with the same Qt, which is built once per machine
and too slow to build twice in a test. So this looks for the ways in which a build writes when
and where it ran into what it makes, with the time that this Qt was built: from a little before
the first file that its build made, as the build's own log (QT_PREFIX/build-times) records, up to
the time of QT_PREFIX/.complete, the last thing the build writes:

- gzip streams, whose header carries the time they were compressed (Qt's MIME database);
- times in milliseconds since 1970, as Qt's resource compiler writes the times of the files it
  takes in, generated ones and ones that a patch touched while the source was unpacked;
- the dates of the build's days as the compilers' __DATE__ and as ISO 8601 write them;
- the machine's host name.

Each is searched at every byte. Bytes that happen to read as such a time are not impossible:
the program's code holds many 32-bit numbers, and where one equals the upper half of a time in
milliseconds of these days, the four bytes before it fall within a build of forty minutes by
chance about once in 2,000. A match found is printed with its place, to be looked at. Exits 1 with
what it found."""

import datetime
import os
import re
import socket
import struct
import sys

# Where the build's log is missing: a Qt build takes from minutes to hours, and whatever time it
# writes lies before it ended.
BUILD_HOURS = 8
# Qt's source is unpacked and patched, and its build configured, before the first file is made.
BEFORE_FIRST_FILE = 600


def build_start(qt_prefix, built):
    """When the build of the Qt at `qt_prefix` began, from the logs of ninja that it keeps:
    each line holds the time its file was made, in nanoseconds since 1970."""
    folder = os.path.join(qt_prefix, "build-times")
    made = []
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name)) as log:
            made += [int(line.split("\t")[2]) / 1e9 for line in log
                     if not line.startswith("#") and line.count("\t") >= 4]
    made = [time for time in made if time > 0]
    return min(made) - BEFORE_FIRST_FILE if made else built - BUILD_HOURS * 3600


def gzip_headers(data, first, last):
    """(offset, time) of each gzip header with a time from first to last: magic, deflate, flags
    with the reserved bits clear, MTIME, extra flags 0, 2 or 4, and a known system."""
    for match in re.finditer(rb"\x1f\x8b\x08[\x00-\x1f](....)[\x00\x02\x04][\x00-\x0d\xff]",
                             data, re.DOTALL):
        (time,) = struct.unpack("<I", match.group(1))
        if first <= time <= last:
            yield match.start(), time


def times_in_milliseconds(data, first, last):
    """Offsets of the eight-byte numbers, big- or little-endian, from first to last."""
    for order, fmt in ((">", "big-endian"), ("<", "little-endian")):
        low, high = struct.pack(order + "Q", first), struct.pack(order + "Q", last)
        # The bytes that every number of the range shares, to look for before reading any.
        if order == ">":
            common = os.path.commonprefix([low, high])
            start = 0
        else:
            common = os.path.commonprefix([low[::-1], high[::-1]])[::-1]
            start = 8 - len(common)
        for match in re.finditer(re.escape(common), data):
            offset = match.start() - start
            if offset < 0 or offset + 8 > len(data):
                continue
            (value,) = struct.unpack(order + "Q", data[offset:offset + 8])
            if first <= value <= last:
                yield offset, value, fmt


def date_texts(first, last):
    """How __DATE__ ("Jan  4 2027") and ISO 8601 write each day from first to last (UTC and the
    machine's zone alike)."""
    texts = set()
    for moment in range(int(first), int(last) + 86400, 3600):
        for day in (datetime.datetime.fromtimestamp(min(moment, last), datetime.timezone.utc),
                    datetime.datetime.fromtimestamp(min(moment, last))):
            texts.add("%s %2d %d" % (day.strftime("%b"), day.day, day.year))
            texts.add(day.strftime("%Y-%m-%d"))
    return sorted(texts)


def main():
    program, qt_prefix = sys.argv[1:3]
    with open(program, "rb") as file:
        data = file.read()
    built = os.stat(os.path.join(qt_prefix, ".complete")).st_mtime
    first, last = build_start(qt_prefix, built), built + 60
    found = []

    for offset, time in gzip_headers(data, first, last):
        found.append("a gzip stream at %#x compressed at %s" % (offset, stamp(time)))
    for offset, value, order in times_in_milliseconds(data, int(first * 1000), int(last * 1000)):
        found.append("the time %s in milliseconds (%s) at %#x" % (stamp(value / 1000), order, offset))
    for text in date_texts(first, last):
        for match in re.finditer(re.escape(text.encode()), data):
            found.append("the date %r at %#x" % (text, match.start()))
    host = socket.gethostname()
    # A short name such as "pc" would match words; "localhost" names no machine.
    if len(host) >= 6 and host != "localhost":
        for encoded in (host.encode(), host.encode("utf-16-le")):
            for match in re.finditer(re.escape(encoded), data):
                found.append("the host name %r at %#x" % (host, match.start()))

    print("%s: %d bytes; Qt built until %s, looked for times from %s" %
          (program, len(data), stamp(built), stamp(first)))
    for line in found:
        print(line)
    if found:
        print("the program carries its build's time or machine: a build elsewhere would differ")
        return 1
    print("no time of Qt's build and no host name in the program")
    return 0


def stamp(seconds):
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime(
        "%Y-%m-%d %H:%M:%S UTC")


if __name__ == "__main__":
    sys.exit(main())
