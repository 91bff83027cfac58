#!/usr/bin/env python3
"""Checks JAR copies against the archive they were made from, with Python's
own zipfile module as the reader.

usage: check_copy.py REFERENCE EARLIEST LATEST COPY NEW_NAME [COPY NEW_NAME ...]

REFERENCE holds the source's entries in the source's order: the source
itself, or a twin of it that zipfile can read. EARLIEST and LATEST
(YYYY-MM-DDTHH:MM:SS, UTC) bound the entry times. NEW_NAME is the MIDlet-Name
of the COPY before it. Prints what differs and exits with 1, or exits with 0.
"""

import re
import sys
import zipfile

MANIFEST_NAMES = ("META-INF/MANIFEST.MF", "MANIFEST.MF")


def is_manifest(name):
    # str.upper applies the full Unicode case mapping.
    return name.upper() in MANIFEST_NAMES


# Attribute names in any letter case, as Java's manifest reader takes them,
# with the blanks before the colon that handsets' readers skip.
NAME_ATTRIBUTE = re.compile(rb"(?i)^MIDlet-Name[ \t]*:")
SIGNATURE_ATTRIBUTE = re.compile(rb"(?i)^(MIDlet-Jar-RSA-SHA1|MIDlet-Certificate-[^: \t]+)[ \t]*:")


def physical_lines(data):
    """Lines without their ends: CR LF, LF and a lone CR all end a line."""
    parts = re.split(rb"\r\n|\n|\r", data)
    return parts[:-1] + ([parts[-1]] if parts[-1] else [])


def folded(attribute):
    """An attribute in lines of at most 72 bytes, none cut inside a UTF-8
    character, each further line behind a space, every line ended by CR LF."""
    out, room = [], 72
    while True:
        cut = min(room, len(attribute))
        while 0 < cut < len(attribute) and attribute[cut] & 0xC0 == 0x80:
            cut -= 1
        if cut == 0:
            cut = min(room, len(attribute))
        out.append((b" " if out else b"") + attribute[:cut] + b"\r\n")
        attribute, room = attribute[cut:], 71
        if not attribute:
            return b"".join(out)


def rewrite_manifest(data, new_name):
    """The copy's manifest, on bytes: MIDlet-Name and its continuation lines
    become one folded attribute with the new name, the JAR signature
    attributes go, every other line stays byte for byte, and every line ends
    in CR LF."""
    lines = physical_lines(data)
    out, i = [], 0
    while i < len(lines):
        line = lines[i]
        end = i + 1
        replaced = bool(NAME_ATTRIBUTE.match(line))
        if replaced or SIGNATURE_ATTRIBUTE.match(line):
            while end < len(lines) and lines[end].startswith(b" "):
                end += 1
            if replaced:
                out.append(folded(b"MIDlet-Name: " + new_name.encode("utf-8")))
        else:
            out.append(line + b"\r\n")
        i = end
    return b"".join(out)


def midlet_names(data):
    """Every MIDlet-Name value, continuation lines joined."""
    names = []
    for line in physical_lines(data):
        if line.startswith(b" ") and names and names[-1] is not None:
            names[-1] += line[1:]
        else:
            names.append(line[len(b"MIDlet-Name: "):] if line.startswith(b"MIDlet-Name: ") else None)
    return [n for n in names if n is not None]


def entry_name(info):
    """An entry's name as the copy holds it: UTF-8 with flag bit 11, or
    without it when the bytes are well-formed UTF-8; else code page 437."""
    if info.flag_bits & 0x800:
        return info.filename
    raw = info.filename.encode("cp437")
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return info.filename


def is_signature_file(name, names):
    """META-INF/<x>.SF and the blocks beside it, any letter case."""
    upper = name.upper()
    if not upper.startswith("META-INF/") or "/" in upper[9:] or "." not in upper[9:]:
        return False
    base, extension = upper[9:].rsplit(".", 1)
    signed = {n.upper()[9:].rsplit(".", 1)[0] for n in names
              if n.upper().startswith("META-INF/") and n.upper().endswith(".SF") and "/" not in n[9:]}
    return extension in ("SF", "RSA", "DSA", "EC") and base in signed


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
        source_names = [entry_name(i) for i in reference.infolist()]
        wanted = [i for i in reference.infolist() if not is_signature_file(entry_name(i), source_names)]
        got = copy.infolist()
        if [entry_name(i) for i in wanted] != [i.filename for i in got]:
            problems.append("names %r, expected %r" % ([i.filename for i in got], [entry_name(i) for i in wanted]))
        for want, info in zip(wanted, got):
            expected = reference.read(want)
            if is_manifest(entry_name(want)):
                expected = rewrite_manifest(expected, new_name)
                if any(NAME_ATTRIBUTE.match(line) for line in physical_lines(reference.read(want))):
                    if midlet_names(copy.read(info)) != [new_name.encode("utf-8")] * len(midlet_names(expected)):
                        problems.append("%s has no MIDlet-Name: %s" % (info.filename, new_name))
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
