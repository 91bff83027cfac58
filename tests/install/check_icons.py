#!/usr/bin/env python3
"""The theme icons are the source picture shrunk by area averaging.

check_icons.py SOURCE.png ICON_DIR
ICON_DIR holds <size>x<size>/apps/jarclone.png. Decoding here is our own, so the
check does not share libpng with the program that wrote the icons.
"""
import struct
import sys
import zlib

SIZES = (16, 32, 48, 64, 128, 256, 512)


def read_png(path):
    """Returns (width, height, rows of RGB bytes) of an 8-bit RGB, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 2, 0), f"{path}: not 8-bit RGB, non-interlaced"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - 3] if i >= 3 else 0
            b = prior[i]
            c = prior[i - 3] if i >= 3 else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(row)
        prior = row
    return width, height, rows


def mean(rows):
    count = len(rows) * len(rows[0]) // 3
    return [sum(sum(row[c::3]) for row in rows) / count for c in range(3)]


def block_average(rows, width, size):
    """The exact area average for a size that divides the source width."""
    block = width // size
    out = []
    for by in range(size):
        line = []
        for bx in range(size):
            for c in range(3):
                total = sum(sum(rows[y][(bx * block) * 3 + c:((bx + 1) * block) * 3:3])
                            for y in range(by * block, (by + 1) * block))
                line.append(round(total / (block * block)))
        out.append(line)
    return out


def main():
    source_path, icon_dir = sys.argv[1:3]
    width, height, source = read_png(source_path)
    source_mean = mean(source)
    failures = []
    for size in SIZES:
        path = f"{icon_dir}/{size}x{size}/apps/jarclone.png"
        w, h, icon = read_png(path)
        if (w, h) != (size, size):
            failures.append(f"{path}: {w}x{h}, not {size}x{size}")
            continue
        # Area averaging keeps the picture's mean colour, up to rounding.
        drift = max(abs(a - b) for a, b in zip(mean(icon), source_mean))
        if drift > 1.0:
            failures.append(f"{path}: mean colour drifts by {drift:.2f}")
        if width % size == 0 and width == height:
            expected = block_average(source, width, size)
            worst = max(abs(e - a) for er, ar in zip(expected, icon) for e, a in zip(er, ar))
            if worst > 1:
                failures.append(f"{path}: differs from the block average by up to {worst}")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"{len(SIZES)} icons match the {width}x{height} source")
    return 0


if __name__ == "__main__":
    sys.exit(main())
