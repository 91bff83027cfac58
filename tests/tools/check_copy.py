#!/usr/bin/env python3
"""Checks JAR copies against the archive they were made from, with Python's
own zipfile module as the reader.

usage: check_copy.py REFERENCE EARLIEST LATEST COPY NEW_NAME [COPY NEW_NAME ...]

REFERENCE holds the source's entries in the source's order: the source
itself, or a twin of it that zipfile can read. EARLIEST and LATEST
(YYYY-MM-DDTHH:MM:SS, UTC) bound the entry times. NEW_NAME is the MIDlet-Name
of the COPY before it. Prints what differs and exits with 1, or exits with 0.
"""

import sys
import zipfile

MANIFEST_NAMES = ("META-INF/MANIFEST.MF", "MANIFEST.MF")


def is_manifest(name):
    # str.upper applies the full Unicode case mapping.
    return name.upper() in MANIFEST_NAMES


def rewrite_manifest(data, new_name):
    text = data.decode("utf-8", errors="replace")
    pieces = text.split("\n")
    lines = [p[:-1] if p.endswith("\r") else p for p in pieces[:-1]]
    if pieces[-1]:
        lines.append(pieces[-1])
    out = []
    for line in lines:
        if line.encode("utf-8")[:12] == b"MIDlet-Name:":
            line = "MIDlet-Name: " + new_name
        out.append(line + "\r\n")
    return "".join(out).encode("utf-8")


def moment(text):
    date, time = text.split("T")
    return tuple(int(x) for x in date.split("-")) + tuple(int(x) for x in time.split(":"))


def check(reference_path, copy_path, new_name, window):
    problems = []
    with zipfile.ZipFile(reference_path) as reference, zipfile.ZipFile(copy_path) as copy:
        bad = copy.testzip()
        if bad is not None:
            problems.append("CRC-32 or data of %r is wrong" % bad)
        if copy.comment != b"":
            problems.append("archive comment %r" % copy.comment)
        wanted = reference.infolist()
        got = copy.infolist()
        if [i.filename for i in wanted] != [i.filename for i in got]:
            problems.append("names %r, expected %r" % ([i.filename for i in got], [i.filename for i in wanted]))
        for want, info in zip(wanted, got):
            expected = reference.read(want)
            if is_manifest(want.filename):
                expected = rewrite_manifest(expected, new_name)
                if any(line.startswith(b"MIDlet-Name:") for line in reference.read(want).split(b"\n")):
                    if b"MIDlet-Name: " + new_name.encode("utf-8") + b"\r\n" not in copy.read(info):
                        problems.append("%s has no MIDlet-Name: %s line" % (info.filename, new_name))
            if copy.read(info) != expected:
                problems.append("contents of %s differ" % info.filename)
            ascii_name = all(ord(c) < 0x80 for c in info.filename)
            fields = {
                "compress_type": (info.compress_type, zipfile.ZIP_DEFLATED),
                "create_system": (info.create_system, 3),
                "create_version": (info.create_version, 46),
                "extract_version": (info.extract_version, 20),
                "flag_bits": (info.flag_bits, 0 if ascii_name else 0x800),
                "external_attr": (info.external_attr, 0x81A40000),
                "internal_attr": (info.internal_attr, 0),
                "extra": (info.extra, b""),
                "comment": (info.comment, b""),
                "volume": (info.volume, 0),
            }
            for field, (value, expected_value) in fields.items():
                if value != expected_value:
                    problems.append("%s of %s is %r, expected %r" % (field, info.filename, value, expected_value))
            earliest = window[0][:5] + (window[0][5] - window[0][5] % 2,)
            if not earliest <= info.date_time <= window[1]:
                problems.append("time of %s is %r, outside %r..%r" % (info.filename, info.date_time, *window))
    return ["%s: %s" % (copy_path, p) for p in problems]


def main(argv):
    if len(argv) < 6 or len(argv) % 2 != 0:
        print(__doc__)
        return 2
    reference_path = argv[1]
    window = (moment(argv[2]), moment(argv[3]))
    problems = []
    for copy_path, new_name in zip(argv[4::2], argv[5::2]):
        problems += check(reference_path, copy_path, new_name, window)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
