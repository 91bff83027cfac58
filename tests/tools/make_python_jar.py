#!/usr/bin/env python3
"""Writes a source JAR with Python's zipfile: stored, Deflate and bzip2
entries, directory entries, duplicate names, a UTF-8 name, two manifests,
entry comments, an extra field and an archive comment.

usage: make_python_jar.py OUT
"""

import struct
import sys
import warnings
import zipfile


def info(name, method, when=(1985, 3, 4, 5, 6, 8)):
    item = zipfile.ZipInfo(name, date_time=when)
    item.compress_type = method
    return item


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    warnings.simplefilter("ignore")  # duplicate names are on purpose
    with zipfile.ZipFile(argv[1], "w") as jar:
        jar.writestr(info("META-INF/", zipfile.ZIP_STORED), b"")
        jar.writestr(info("META-INF/MANIFEST.MF", zipfile.ZIP_DEFLATED),
                     b"Manifest-Version: 1.0\nMIDlet-Name: Old Game\nMIDlet-Vendor: Me\n\n")
        jar.writestr(info("manifest.mf", zipfile.ZIP_STORED), b"MIDlet-Name: Root\r\nX: 1")
        jar.writestr(info("a.txt", zipfile.ZIP_STORED), b"stored text\n" * 50)
        jar.writestr(info("b.bin", zipfile.ZIP_DEFLATED), bytes((i * 31 + 7) % 251 for i in range(70000)))
        jar.writestr(info("c.txt", zipfile.ZIP_BZIP2), b"bzip2 text " * 4000)
        jar.writestr(info("dup.txt", zipfile.ZIP_DEFLATED), b"first")
        jar.writestr(info("dup.txt", zipfile.ZIP_STORED), b"second")
        jar.writestr(info("thư mục/ảnh.png", zipfile.ZIP_DEFLATED), b"\x89PNG not really")
        jar.writestr(info("res/", zipfile.ZIP_DEFLATED), b"")
        jar.writestr(info("empty.txt", zipfile.ZIP_DEFLATED), b"")
        commented = info("commented.txt", zipfile.ZIP_DEFLATED)
        commented.comment = b"an entry comment"
        commented.extra = struct.pack("<HHI", 0xCAFE, 4, 0x12345678)
        jar.writestr(commented, b"with comment and extra field")
        jar.writestr(info("old.txt", zipfile.ZIP_DEFLATED, (1980, 1, 1, 0, 0, 0)), b"oldest DOS time")
        jar.comment = b"an archive comment"
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
