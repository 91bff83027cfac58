#!/usr/bin/env python3
"""Checks that copies install side by side on a handset, reading them with
Python's zipfile and a manifest parser of the JAR rules: no copy carries a
claim that only one installed suite can hold (Nokia-MIDlet-UID-<n>,
MIDlet-Push-<n>, MicroEdition-Handler-<n>-ID), and in every language that the
source names (Nokia-MIDlet-Name-<locale>, Nokia-MIDlet-<n>-<locale>) the
source and the copies all show different suite names, and with LABELS
"label" different MIDlet labels too. A copy's JAD, when there is one, carries
the same localised lines as its manifest.

usage: check_claims.py SOURCE_JAR SOURCE_JAD FOLDER STEM COUNT LABELS

SOURCE_JAD is "-" when the copies have no JAD; LABELS is "label" or "keep". Prints what is wrong and exits
with 1, or exits with 0.
"""

import os
import re
import sys
import zipfile

CLAIM = re.compile(rb"^(Nokia-MIDlet-UID-[1-9][0-9]*|MIDlet-Push-[1-9][0-9]*|MicroEdition-Handler-[1-9][0-9]*-ID)$")
LOCALISED = re.compile(rb"^Nokia-MIDlet-(Name|[1-9][0-9]*)-[A-Za-z0-9][A-Za-z0-9_-]*$")
LOCALISED_NAME = re.compile(rb"^Nokia-MIDlet-Name-")


def attributes(data, what, problems):
    """The main section's attributes as (name, value) pairs, values without the
    blanks around them; lines of at most 72 bytes in a manifest."""
    manifest = what.endswith(".MF")
    data = data[3:] if data.startswith(b"\xef\xbb\xbf") else data
    found = []
    for line in re.split(rb"\r\n|\n|\r", data):
        if manifest and len(line) > 72:
            problems.append("%s: a line of %d bytes" % (what, len(line)))
        if line == b"":
            if manifest:
                break
            continue
        if line.startswith(b" ") and found:
            found[-1] = (found[-1][0], found[-1][1] + line[1:])
            continue
        name, _, value = line.partition(b":")
        found.append((name, value))
    return [(name, value.strip(b" \t")) for name, value in found]


def localised(attrs):
    return {name: value for name, value in attrs if LOCALISED.match(name)}


def main():
    source_jar, source_jad, folder, stem, count, labels = sys.argv[1:7]
    problems = []
    with zipfile.ZipFile(source_jar) as z:
        source = attributes(z.read("META-INF/MANIFEST.MF"), "source", problems)
    if source_jad != "-":
        with open(source_jad, "rb") as f:
            source += attributes(f.read(), "source JAD", problems)
    if not any(CLAIM.match(name) for name, _ in source):
        problems.append("the source holds no claim: nothing is checked")
    shown = {name: {value} for name, value in localised(source).items()
             if labels == "label" or LOCALISED_NAME.match(name)}
    if not shown:
        problems.append("the source has no localised names: nothing is checked")
    for k in range(1, int(count) + 1):
        copy = "%s-%d" % (stem, k)
        with zipfile.ZipFile(os.path.join(folder, copy + ".jar")) as z:
            if z.testzip() is not None:
                problems.append("%s.jar: a bad entry" % copy)
            manifest = attributes(z.read("META-INF/MANIFEST.MF"), copy + "/MANIFEST.MF", problems)
        files = [("manifest", manifest)]
        if source_jad != "-":
            with open(os.path.join(folder, copy + ".jad"), "rb") as f:
                jad = attributes(f.read(), copy + ".jad", problems)
            files.append(("JAD", jad))
            if localised(jad) != localised(manifest):
                problems.append("%s: JAD %r, manifest %r" % (copy, localised(jad), localised(manifest)))
        for what, attrs in files:
            for name, _ in attrs:
                if CLAIM.match(name):
                    problems.append("%s %s keeps %r" % (copy, what, name))
        for name in shown:
            value = localised(manifest).get(name)
            if value is None:
                problems.append("%s: no %r" % (copy, name))
            elif value in shown[name]:
                problems.append("%s: %r is %r, as another copy or the source" % (copy, name, value))
            else:
                shown[name].add(value)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
