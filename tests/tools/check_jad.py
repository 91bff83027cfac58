#!/usr/bin/env python3
"""Checks the copies that `jarclone-cli --jad` and `--label` wrote, with
Python's zipfile as the archive reader and a manifest parser of its own that
follows the JAR manifest rules (lines of at most 72 bytes, continuation lines
that start with one space, sections ended by a blank line).

usage: check_jad.py SOURCE_JAR SOURCE_JAD FOLDER URL LABELS NAME [NAME ...]

SOURCE_JAD is "-" when the copies must have no JAD. URL is the MIDlet-Jar-URL
each copy's JAD must carry, "{file}" standing for the copy's file name, or
"-" when the JAD has none. LABELS is "label" when every MIDlet-<n> label must
be the copy's name ("<name> <old label>" when there are several), "keep" when
they must be unchanged. Prints what differs and exits with 1, or exits with 0.
"""

import os
import re
import sys
import urllib.parse
import zipfile

MIDLET = re.compile(rb"^MIDlet-[1-9][0-9]*$")
REWRITTEN = (b"MIDlet-Name", b"MIDlet-Jar-URL", b"MIDlet-Jar-Size")


def physical_lines(data):
    """Lines with their own line ends: CR LF, LF, or a lone CR."""
    parts = re.split(rb"(\r\n|\n|\r)", data)
    lines = [(parts[i], parts[i + 1]) for i in range(0, len(parts) - 1, 2)]
    if parts[-1]:
        lines.append((parts[-1], b""))
    return lines


def main_section(data, manifest, problems, what, line_bytes=None):
    """The main section's attributes in order, as (name, value) byte pairs.
    A `manifest` value starts after exactly one space behind the colon, as
    the JAR rules have it; `line_bytes` is the longest line allowed."""
    attributes = []
    for text, _ in physical_lines(data):
        if line_bytes is not None and len(text) > line_bytes:
            problems.append("%s: a line of %d bytes: %r" % (what, len(text), text))
        if text == b"":
            break
        if text.startswith(b" "):
            name, value = attributes[-1]
            attributes[-1] = (name, value + text[1:])
            continue
        name, colon, value = text.partition(b":")
        if not colon:
            problems.append("%s: not an attribute: %r" % (what, text))
            continue
        if manifest:
            if not value.startswith(b" "):
                problems.append("%s: no space after %r" % (what, name))
            value = value[1:]
        attributes.append((name, value))
    return attributes


def fields(value):
    return value.split(b",")


def well_formed(value):
    parts = fields(value)
    return len(parts) == 3 and parts[0].strip(b" \t") and parts[2].strip(b" \t")


def suite_labels(manifest, jad):
    """The old label of each MIDlet that a well-formed MIDlet-<n> line names in
    the manifest's main section or the JAD; the JAD's where both do."""
    labels = {}
    for attributes in (manifest, jad):
        for n, v in attributes:
            if MIDLET.match(n) and well_formed(v):
                labels[n] = fields(v)[0].strip(b" \t")
    return labels


def check_labels(source, copy, name, mode, suite, problems, what):
    """MIDlet-<n> values: the label as `mode` says, one decision for both files
    (`suite`), icon and class unchanged."""
    source_midlets = [(n, v) for n, v in source if MIDLET.match(n)]
    copy_midlets = [(n, v) for n, v in copy if MIDLET.match(n)]
    if [n for n, _ in source_midlets] != [n for n, _ in copy_midlets]:
        problems.append("%s: MIDlet attributes %r" % (what, copy_midlets))
        return
    several = len(suite) > 1
    for (n, old), (_, new) in zip(source_midlets, copy_midlets):
        old_fields = fields(old)
        if mode == "keep" or not well_formed(old):
            if new != old:
                problems.append("%s: %r changed to %r" % (what, n, new))
            continue
        new_fields = fields(new)
        label = suite.get(n, old_fields[0].strip(b" \t"))
        expected = name.encode() + (b" " + label if several else b"")
        if len(new_fields) != 3 or new_fields[0].strip(b" \t") != expected:
            problems.append("%s: %r label %r, expected %r" % (what, n, new, expected))
        if new_fields[1:] != old_fields[1:]:
            problems.append("%s: %r icon or class changed: %r" % (what, n, new))


def attribute(attributes, wanted):
    return [v for n, v in attributes if n == wanted]


def check_jad(source_jad, copy_jad, jar_path, name, url, labels, problems):
    what = os.path.basename(jar_path)[:-4] + ".jad"
    source_lines = physical_lines(source_jad)
    copy_lines = physical_lines(copy_jad)
    if len(source_lines) != len(copy_lines):
        problems.append("%s: %d lines, the source has %d" % (what, len(copy_lines), len(source_lines)))
        return
    for (old, old_end), (new, new_end) in zip(source_lines, copy_lines):
        # A last line without a line end gets one, for readers that skip it.
        ended_by_copy = old_end == b"" and new_end != b""
        if old_end != new_end and not ended_by_copy:
            problems.append("%s: line end %r where the source has %r" % (what, new_end, old_end))
        old_name = old.lstrip(b"\xef\xbb\xbf").partition(b":")[0]
        rewritten = old_name in REWRITTEN or (labels == "label" and MIDLET.match(old_name))
        if not rewritten and new != old:
            problems.append("%s: %r became %r" % (what, old, new))
    values = main_section(copy_jad.lstrip(b"\xef\xbb\xbf"), False, problems, what)
    values = [(n, v.strip(b" \t")) for n, v in values]
    expected = {
        b"MIDlet-Name": name.encode(),
        b"MIDlet-Jar-Size": str(os.path.getsize(jar_path)).encode(),
    }
    if url != "-":
        expected[b"MIDlet-Jar-URL"] = url.replace("{file}", urllib.parse.quote(name + ".jar")).encode()
    for key, value in expected.items():
        if attribute(values, key) != [value]:
            problems.append("%s: %r is %r, expected %r" % (what, key, attribute(values, key), value))
    return values


def check(source_jar, source_jad, folder, url, labels, name):
    problems = []
    jar_path = os.path.join(folder, name + ".jar")
    jad_path = os.path.join(folder, name + ".jad")
    with zipfile.ZipFile(source_jar) as s, zipfile.ZipFile(jar_path) as c:
        if c.testzip() is not None:
            problems.append("%s: CRC-32 or data wrong" % name)
        if [i.filename for i in s.infolist()] != [i.filename for i in c.infolist()]:
            problems.append("%s: other entries" % name)
        source_manifest = main_section(s.read("META-INF/MANIFEST.MF"), True, problems, "source")
        manifest = main_section(c.read("META-INF/MANIFEST.MF"), True, problems, name + " manifest", 72)
        for si in s.infolist():
            if si.filename != "META-INF/MANIFEST.MF" and s.read(si) != c.read(si.filename):
                problems.append("%s: %s differs" % (name, si.filename))
    if attribute(manifest, b"MIDlet-Name") != [name.encode()]:
        problems.append("%s manifest: MIDlet-Name %r" % (name, attribute(manifest, b"MIDlet-Name")))
    source_values = []
    if source_jad != "-":
        with open(source_jad, "rb") as f:
            source_bytes = f.read()
        source_values = main_section(source_bytes.lstrip(b"\xef\xbb\xbf"), False, problems, "source JAD")
        source_values = [(n, v.strip(b" \t")) for n, v in source_values]
    suite = suite_labels(source_manifest, source_values)
    check_labels(source_manifest, manifest, name, labels, suite, problems, name + " manifest")
    for n, v in source_manifest:
        if n != b"MIDlet-Name" and not MIDLET.match(n) and attribute(manifest, n) != [v]:
            problems.append("%s manifest: %r is %r" % (name, n, attribute(manifest, n)))

    if source_jad == "-":
        if os.path.exists(jad_path):
            problems.append("%s exists" % jad_path)
        return problems
    with open(jad_path, "rb") as f:
        copy_bytes = f.read()
    jad = check_jad(source_bytes, copy_bytes, jar_path, name, url, labels, problems)
    if jad is None:
        return problems
    check_labels(source_values, jad, name, labels, suite, problems, name + ".jad")
    # What a handset compares before it installs the suite.
    stripped = [(n, v.strip(b" \t")) for n, v in manifest]
    for key in (b"MIDlet-Name", b"MIDlet-Version", b"MIDlet-Vendor"):
        if attribute(jad, key) != attribute(stripped, key):
            problems.append("%s: JAD and manifest disagree on %r: %r, %r"
                            % (name, key, attribute(jad, key), attribute(stripped, key)))
    for n, v in jad:
        if MIDLET.match(n) and attribute(stripped, n) and attribute(stripped, n) != [v]:
            problems.append("%s: JAD and manifest disagree on %r: %r, %r"
                            % (name, n, v, attribute(stripped, n)))
    return problems


def main():
    source_jar, source_jad, folder, url, labels = sys.argv[1:6]
    problems = []
    for name in sys.argv[6:]:
        problems += check(source_jar, source_jad, folder, url, labels, name)
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
