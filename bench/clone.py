#!/usr/bin/env python3
"""The copy a user would script with Python's zipfile, for comparison.

    clone.py FILE_NAME OUTPUT_FOLDER COUNT

Writes STEM-1.jar ... STEM-COUNT.jar. Each copy reads the source afresh, reads
every entry, rewrites the manifest (every line starting with "MIDlet-Name:"
becomes "MIDlet-Name: STEM-k", all lines end in CR LF) and writes every entry
again with Deflate level 6, stamped with the current UTC time.
"""

import os
import sys
import time
import zipfile

PREFIX = b"MIDlet-Name:"


def is_manifest(name):
    return name.lower() in ("meta-inf/manifest.mf", "manifest.mf")


def rewrite_manifest(data, new_name):
    lines = data.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    out = []
    for line in lines:
        if line.endswith(b"\r"):
            line = line[:-1]
        if line.startswith(PREFIX):
            line = b"MIDlet-Name: " + new_name.encode()
        out.append(line + b"\r\n")
    return b"".join(out)


def write_copy(source, target, new_name):
    stamp = time.gmtime()[:6]
    with zipfile.ZipFile(source) as src, \
            zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as dst:
        for info in src.infolist():
            data = src.read(info)
            if is_manifest(info.filename):
                data = rewrite_manifest(data, new_name)
            out = zipfile.ZipInfo(info.filename, date_time=stamp)
            out.compress_type = zipfile.ZIP_DEFLATED
            dst.writestr(out, data, compresslevel=6)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: clone.py FILE_NAME OUTPUT_FOLDER COUNT")
    source, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    stem = os.path.splitext(os.path.basename(source))[0]
    os.makedirs(folder, exist_ok=True)
    for k in range(1, count + 1):
        name = f"{stem}-{k}"
        write_copy(source, os.path.join(folder, name + ".jar"), name)


if __name__ == "__main__":
    main()
