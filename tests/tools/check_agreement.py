#!/usr/bin/env python3
"""Reads a copy and its JAD as a handset does, and checks that they agree.

usage: check_agreement.py JAR JAD NAME

The JAR is read with Python's zipfile; its manifest's main section by the JAR
rules (continuation lines joined, a byte order mark before the first
attribute skipped, as handsets skip it). The JAD is read line by line, as a
handset reads it: it has no continuation lines. Both must carry MIDlet-Name
NAME, and the same MIDlet-Name, MIDlet-Vendor, MIDlet-Version and MIDlet-<n>
labels wherever both carry them. Prints what differs and exits with 1, or
exits with 0.
"""

import re
import sys
import zipfile

MARK = b"\xef\xbb\xbf"
MIDLET = re.compile(rb"^MIDlet-[1-9][0-9]*$")


def lines_of(data):
    if data.startswith(MARK):
        data = data[len(MARK):]
    return re.split(rb"\r\n|\n|\r", data)


def manifest_attributes(data):
    attributes = {}
    last = None
    for line in lines_of(data):
        if line == b"":
            break
        if line.startswith(b" "):
            if last is not None:
                attributes[last] += line[1:]
            continue
        name, _, value = line.partition(b":")
        # The first of a name counts, as for the JAD; a later one is skipped.
        last = name if name not in attributes else None
        if last is not None:
            attributes[name] = value
    return {n: v.strip(b" \t") for n, v in attributes.items()}


def jad_attributes(data):
    attributes = {}
    for line in lines_of(data):
        name, colon, value = line.partition(b":")
        if colon and name not in attributes:
            attributes[name] = value.strip(b" \t")
    return attributes


def label(value):
    return value.split(b",")[0].strip(b" \t")


def main():
    jar_path, jad_path, name = sys.argv[1:4]
    problems = []
    with zipfile.ZipFile(jar_path) as jar:
        if jar.testzip() is not None:
            problems.append("%s: CRC-32 or data wrong" % jar_path)
        manifest = manifest_attributes(jar.read("META-INF/MANIFEST.MF"))
    with open(jad_path, "rb") as f:
        jad = jad_attributes(f.read())
    for what, attributes in (("manifest", manifest), ("JAD", jad)):
        if attributes.get(b"MIDlet-Name") != name.encode():
            problems.append("%s: MIDlet-Name %r, expected %r" % (what, attributes.get(b"MIDlet-Name"), name))
    for key in (b"MIDlet-Name", b"MIDlet-Vendor", b"MIDlet-Version"):
        if manifest.get(key) != jad.get(key):
            problems.append("JAD and manifest disagree on %r: %r, %r" % (key, jad.get(key), manifest.get(key)))
    for key, value in jad.items():
        if MIDLET.match(key) and key in manifest and label(manifest[key]) != label(value):
            problems.append("JAD and manifest label %r apart: %r, %r" % (key, value, manifest[key]))
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
