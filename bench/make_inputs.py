#!/usr/bin/env python3
"""Generates the synthetic benchmark JARs into a scratch folder.

    make_inputs.py FOLDER [NAME...]

mixed-5mb.jar   about 5 MB in 500 entries of the kinds below, the mixed JAR
                at a quarter of its size.
mixed-20mb.jar  about 20 MB in 2,000 entries: text (words, Java-like code),
                incompressible random bytes (like packed images and sounds) and
                semi-compressible binary (tables, level maps).
big-200mb.jar   one 200 MB entry of the same three kinds interleaved in 64 KiB
                blocks, so that compressing it costs what real data costs.

NAMEs pick some of them (default all). Each starts with a META-INF/MANIFEST.MF
that holds a MIDlet-Name line. The seeds are fixed, so every run writes the same
entry contents; a stamp file beside each JAR records the generator's own hash
and skips the work when nothing changed.
"""

import hashlib
import os
import random
import sys
import zipfile

SEED = 20240601
BIG_SIZE = 200 * 1000 * 1000
BLOCK = 64 * 1024
POOL_BLOCKS = 384  # 24 MiB of distinct blocks; repeats lie far outside Deflate's 32 KiB window

WORDS = ("the of and to in is it that for on with as was at by this be from or are "
         "player score level enemy bullet sprite canvas graphics image sound midlet "
         "display command record store menu pause resume start game over lives bonus "
         "Nokia Siemens Sony Ericsson Motorola Samsung handset screen width height").split()
CODE = ("int", "void", "return", "if", "else", "for", "while", "new", "this", "null",
        "public", "private", "static", "final", "class", "extends", "implements",
        "g.drawImage", "g.setColor", "repaint()", "x", "y", "i", "j", "k", "dx", "dy",
        "(", ")", "{", "}", ";", "=", "+=", "==", "<", ">", "[", "]", "0", "1", "16")


def manifest(name):
    return ("Manifest-Version: 1.0\r\n"
            f"MIDlet-Name: {name}\r\n"
            "MIDlet-Vendor: Bench\r\n"
            "MIDlet-Version: 1.0.0\r\n"
            f"MIDlet-1: {name}, /icon.png, Main\r\n"
            "MicroEdition-Profile: MIDP-2.0\r\n"
            "MicroEdition-Configuration: CLDC-1.1\r\n"
            "\r\n").encode()


def text_bytes(rng, size):
    out, total = [], 0
    while total < size:
        line = " ".join(rng.choices(WORDS, k=rng.randint(4, 14))) + ".\n"
        out.append(line)
        total += len(line)
    return "".join(out).encode()[:size]


def code_bytes(rng, size):
    out, total = [], 0
    while total < size:
        indent = "    " * rng.randint(0, 4)
        line = indent + " ".join(rng.choices(CODE, k=rng.randint(3, 12))) + "\n"
        out.append(line)
        total += len(line)
    return "".join(out).encode()[:size]


def random_bytes(rng, size):
    return rng.randbytes(size)


def semi_bytes(rng, size):
    """Binary records: a few fields drawn from small ranges, some noise, runs of tiles."""
    out = bytearray()
    palette = rng.randbytes(16)
    while len(out) < size:
        kind = rng.random()
        if kind < 0.4:
            out += bytes(palette[rng.randrange(16)] for _ in range(rng.randint(8, 64)))
        elif kind < 0.7:
            out += rng.randint(0, 3).to_bytes(1, "big") * rng.randint(4, 40)
        else:
            out += rng.randbytes(rng.randint(2, 24))
    return bytes(out[:size])


KINDS = ((text_bytes, ".txt", 0.25), (code_bytes, ".java", 0.15),
         (random_bytes, ".png", 0.30), (semi_bytes, ".bin", 0.30))


def pick_kind(rng):
    r, acc = rng.random(), 0.0
    for kind in KINDS:
        acc += kind[2]
        if r < acc:
            return kind
    return KINDS[-1]


def write_mixed(path, rng, entries, target):
    # Log-uniform sizes scaled to the target total: many small entries, a few large ones.
    raw = [2 ** rng.uniform(7, 16) for _ in range(entries - 1)]
    scale = target / sum(raw)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as zf:
        zf.writestr("META-INF/MANIFEST.MF", manifest("Mixed"))
        for i, r in enumerate(raw):
            make, ext, _ = pick_kind(rng)
            zf.writestr(f"res/d{i % 20:02d}/e{i:04d}{ext}", make(rng, max(1, int(r * scale))))


def write_big(path, rng):
    pool = []
    for _ in range(POOL_BLOCKS):
        make, _, _ = pick_kind(rng)
        pool.append(make(rng, BLOCK))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as zf:
        zf.writestr("META-INF/MANIFEST.MF", manifest("Big"))
        with zf.open("data/level.bin", "w", force_zip64=True) as out:
            left = BIG_SIZE
            while left > 0:
                block = pool[rng.randrange(POOL_BLOCKS)]
                out.write(block[:left])
                left -= len(block)


# Name, writer, seed.
INPUTS = (("mixed-5mb.jar", lambda path, rng: write_mixed(path, rng, 500, 5 * 1000 * 1000), SEED + 2),
          ("mixed-20mb.jar", lambda path, rng: write_mixed(path, rng, 2000, 20 * 1000 * 1000), SEED),
          ("big-200mb.jar", write_big, SEED + 1))


def main():
    known = [name for name, _, _ in INPUTS]
    if len(sys.argv) < 2 or any(n not in known for n in sys.argv[2:]):
        sys.exit("usage: make_inputs.py FOLDER [" + " ".join(known) + "]")
    folder = sys.argv[1]
    wanted = sys.argv[2:] or known
    os.makedirs(folder, exist_ok=True)
    with open(__file__, "rb") as f:
        version = hashlib.sha256(f.read()).hexdigest()
    for name, write, seed in INPUTS:
        if name not in wanted:
            continue
        path = os.path.join(folder, name)
        stamp = path + ".stamp"
        if os.path.exists(stamp) and os.path.exists(path) and open(stamp).read() == version:
            continue
        print(f"generating {name} ...", flush=True)
        tmp = path + ".tmp"
        write(tmp, random.Random(seed))
        os.replace(tmp, path)
        with open(stamp, "w") as f:
            f.write(version)


if __name__ == "__main__":
    main()
