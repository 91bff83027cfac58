#!/usr/bin/env python3
"""The sources that old games really ship, one of each class that a copy
must keep running, and the checks of their copies by outside readers:
Python's zipfile, Java's `jar tf`, java.util.jar.Manifest and a
URLClassLoader (tests/tools/ReadCopy.java), and `jarsigner -verify`.

usage: source_classes.py make FOLDER
       source_classes.py check FOLDER ROW COPIES COUNT

`make` builds each row's source in FOLDER/ROW/<stem>.jar (and <stem>.jad)
and writes FOLDER/rows.txt, one line per row: "ROW STEM JAD UNSIGNED", JAD
and UNSIGNED being 0 or 1 (UNSIGNED: the copies lose a signature). Classes are
compiled and JARs signed at this moment, with a key made for the run; without
a JDK the classes are stand-in bytes and the signed row is left out.
`check` checks copies 1 to COUNT of ROW in the folder COPIES; it prints what
differs and exits with 1, or exits with 0.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_copy import entry_name, is_manifest, is_signature_file, physical_lines, rewrite_manifest  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
JDK = all(shutil.which(tool) for tool in ("javac", "java", "jar", "jarsigner", "keytool"))
LONG_STEM = "a-game-whose-file-name-is-long-enough-to-fold-its-copy-names"
SIGNATURE = re.compile(rb"(?i)^(MIDlet-Jar-RSA-SHA1|MIDlet-Certificate-[^: \t]+)[ \t]*:")
# What a copy's JAD rewrites: names in any letter case, as Java reads them.
REWRITTEN = re.compile(rb"(?i)^(MIDlet-Name|MIDlet-Jar-URL|MIDlet-Jar-Size)[ \t]*:")


def write_zip(path, entries):
    """Stored entries without flag bit 11, whatever their names' bytes, as
    Java's jar tool long wrote them."""
    out, central = bytearray(), bytearray()
    for name, data in entries:
        crc = zlib.crc32(data)
        head = struct.pack("<HHHHHIIIHH", 20, 0, 0, 0, 0x21, crc, len(data), len(data), len(name), 0)
        central += b"PK\x01\x02" + struct.pack("<H", 20) + head + struct.pack("<HHHII", 0, 0, 0, 0, len(out)) + name
        out += b"PK\x03\x04" + head + name + data
    end = struct.pack("<HHHHIIH", 0, 0, len(entries), len(entries), len(central), len(out), 0)
    with open(path, "wb") as f:
        f.write(bytes(out + central + b"PK\x05\x06" + end))


def classes(folder, names):
    """Compiled empty classes, or stand-ins without a JDK."""
    if not JDK:
        return {name: b"\xca\xfe\xba\xbe" for name in names}
    sources = os.path.join(folder, "java")
    os.makedirs(sources, exist_ok=True)
    files = []
    for name in names:
        files.append(os.path.join(sources, name + ".java"))
        with open(files[-1], "w", encoding="utf-8") as f:
            f.write("public class %s {}\n" % name)
    subprocess.run(["javac", "-encoding", "UTF-8", "-d", sources] + files, check=True)
    return {name: open(os.path.join(sources, name + ".class"), "rb").read() for name in names}


def jad_for(manifest_lines, end):
    return end.join(manifest_lines + [b"MIDlet-Jar-URL: game.jar", b"MIDlet-Jar-Size: 1", b""])


def make(folder):
    os.makedirs(folder, exist_ok=True)
    compiled = classes(folder, ["Game", "Trò"])
    game = (b"Game.class", compiled["Game"])
    rows = []

    def row(name, stem, entries, jad=None, unsigned=False):
        os.makedirs(os.path.join(folder, name))
        write_zip(os.path.join(folder, name, stem + ".jar"), entries)
        if jad is not None:
            with open(os.path.join(folder, name, stem + ".jad"), "wb") as f:
                f.write(jad)
        rows.append("%s %s %d %d" % (name, stem, jad is not None, unsigned))

    # Windows-1251 and Latin-1 text, in the manifest and its JAD alike.
    described = [b"MIDlet-Name: Game", b"MIDlet-Vendor: \xca\xee\xec\xef\xe0\xed\xe8\xff",
                 b"MIDlet-Version: 1.0", b"MIDlet-Description: Jeu d'\xe9t\xe9",
                 b"MIDlet-1: Game, , Game"]
    row("encodings", "game",
        [(b"META-INF/MANIFEST.MF", b"\r\n".join([b"Manifest-Version: 1.0"] + described + [b"", b""])), game],
        jad_for(described, b"\r\n"))
    # UTF-8 names without the flag, a class and a resource.
    row("utf8-names", "game",
        [(b"META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\nMIDlet-Name: Game\nMIDlet-Vendor: V\n"
          b"MIDlet-Version: 1.0\nMIDlet-1: Tr\xc3\xb2, /\xe1\xba\xa3nh.png, Tr\xc3\xb2\n\n"),
         ("Trò.class".encode("utf-8"), compiled["Trò"]), ("ảnh.png".encode("utf-8"), b"\x89PNG")])
    # Lines ended by CR alone, a MIDlet-Name folded by its writer, and copy
    # names too long for one line.
    folded = [b"MIDlet-Name: A Game With A Name So Long That Any Standard Writer Folds It",
              b"  Onto The Next Line", b"MIDlet-Vendor: V", b"MIDlet-Version: 2.0", b"MIDlet-1: Game, , Game"]
    row("line-ends", LONG_STEM,
        [(b"META-INF/MANIFEST.MF", b"\r".join([b"Manifest-Version: 1.0"] + folded + [b"", b""])), game],
        jad_for(folded, b"\r"))
    # Mixed line ends, and a MIDlet-Name folded on the last lines without a
    # line end, which Java's reader skips while a handset reads it.
    unended = [b"MIDlet-Vendor: V", b"MIDlet-Version: 1.0", b"MIDlet-1: Game, , Game",
               b"MIDlet-Jar-URL: game.jar", b"MIDlet-Jar-Size: 1", b"MIDlet-Name: A Game", b"  Folded"]
    row("unended", "game",
        [(b"META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r" + b"\n".join(unended[:3] + unended[5:])), game],
        b"\r\n".join(unended[:2]) + b"\r" + b"\n".join(unended[2:]))
    # Attribute names in other letter cases, which Java's manifest reader
    # (and MicroEmulator through it) takes for the attributes they spell.
    spelled = [b"midlet-name: Game", b"MIDLET-VENDOR: V", b"MIDlet-version: 1.0", b"midlet-1: Game, , Game",
               b"midlet-jar-rsa-sha1: c2ln"]
    row("letter-case", "game",
        [(b"META-INF/MANIFEST.MF", b"\r\n".join([b"Manifest-Version: 1.0"] + spelled[:4] + [b"", b""])), game],
        b"\r\n".join(spelled + [b"midlet-jar-url: game.jar", b"MIDLET-JAR-SIZE: 1", b""]), unsigned=True)
    # A suite signed in its JAD, as MIDP 2.0 signs it.
    permitted = [b"MIDlet-Name: Game", b"MIDlet-Vendor: V", b"MIDlet-Version: 1.0",
                 b"MIDlet-Permissions: javax.microedition.io.Connector.http", b"MIDlet-1: Game, , Game"]
    signed_jad = permitted + [b"MIDlet-Jar-RSA-SHA1: c2lnbmF0dXJl", b"MIDlet-Certificate-1-1: Y2VydGlm",
                              b" aWNhdGU=", b"MIDlet-Certificate-1-2: Y2E="]
    row("signed-jad", "game",
        [(b"META-INF/MANIFEST.MF", b"\r\n".join([b"Manifest-Version: 1.0"] + permitted + [b"", b""])), game],
        jad_for(signed_jad, b"\r\n"), unsigned=True)
    # A JAR signed with jarsigner.
    if JDK:
        row("jarsigner", "game",
            [(b"META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-Vendor: V\r\n"
              b"MIDlet-Version: 1.0\r\nMIDlet-1: Game, , Game\r\n\r\n"), game], unsigned=True)
        keystore = os.path.join(folder, "keys.p12")
        subprocess.run(["keytool", "-genkeypair", "-keystore", keystore, "-storepass", "secret",
                        "-keypass", "secret", "-alias", "game", "-keyalg", "RSA", "-keysize", "2048",
                        "-dname", "CN=Game", "-validity", "2"], check=True, capture_output=True)
        subprocess.run(["jarsigner", "-keystore", keystore, "-storepass", "secret",
                        os.path.join(folder, "jarsigner", "game.jar"), "game"], check=True, capture_output=True)
        # Two more signers, EC and DSA, their files named in lower case.
        shutil.copy(os.path.join(folder, "jarsigner", "game.jar"), os.path.join(folder, "signed.jar"))
        for alias, algorithm in (("ec", "EC"), ("dsa", "DSA")):
            subprocess.run(["keytool", "-genkeypair", "-keystore", keystore, "-storepass", "secret",
                            "-keypass", "secret", "-alias", alias, "-keyalg", algorithm,
                            "-dname", "CN=" + alias, "-validity", "2"], check=True, capture_output=True)
            subprocess.run(["jarsigner", "-keystore", keystore, "-storepass", "secret",
                            os.path.join(folder, "signed.jar"), alias], check=True, capture_output=True)
        with zipfile.ZipFile(os.path.join(folder, "signed.jar")) as signed:
            entries = [(i.filename.lower().encode() if i.filename.startswith("META-INF/") and
                        i.filename.upper().endswith((".SF", ".EC", ".DSA")) else i.filename.encode(),
                        signed.read(i)) for i in signed.infolist()]
        os.remove(os.path.join(folder, "signed.jar"))
        row("signers", "game", entries, unsigned=True)
        os.remove(keystore)
        subprocess.run(["javac", "-d", os.path.join(folder, "java"), os.path.join(HERE, "ReadCopy.java")],
                       check=True)
    with open(os.path.join(folder, "rows.txt"), "w") as f:
        f.write("\n".join(rows) + "\n")


def attributes(data):
    """The main section's attributes, continuation lines joined, as bytes,
    by their names in lower case, as Java compares them."""
    found = []
    for line in physical_lines(data):
        if not line:
            break
        if line.startswith(b" ") and found:
            found[-1] = (found[-1][0], found[-1][1] + line[1:])
        else:
            name, _, value = line.partition(b":")
            found.append((name.strip(b" \t").lower(), value.strip(b" \t")))
    return found


def jad_kept(data):
    """The JAD lines a copy keeps as they are, with their line ends."""
    parts = re.split(rb"(\r\n|\n|\r)", data)
    lines = [(parts[i], parts[i + 1]) for i in range(0, len(parts) - 1, 2)]
    kept, skipping = [], False
    for text, end in lines:
        if text.startswith(b" ") and skipping:
            continue
        skipping = bool(REWRITTEN.match(text) or SIGNATURE.match(text))
        if not skipping:
            kept.append(text + end)
    return kept


def run(command):
    done = subprocess.run(command, capture_output=True)
    return done.returncode, done.stdout.decode("utf-8", "replace") + done.stderr.decode("utf-8", "replace")


def check_one(folder, row, stem, has_jad, source_listed, copy_jar, name):
    """The problems of one copy; `source_listed` is what `jar tf` lists in the source."""
    problems = []
    source_jar = os.path.join(folder, row, stem + ".jar")
    with zipfile.ZipFile(source_jar) as source, zipfile.ZipFile(copy_jar) as copy:
        names = [entry_name(i) for i in source.infolist()]
        kept = [i for i in source.infolist() if not is_signature_file(entry_name(i), names)]
        if [entry_name(i) for i in kept] != [i.filename for i in copy.infolist()]:
            problems.append("names %r, expected %r" % ([i.filename for i in copy.infolist()],
                                                       [entry_name(i) for i in kept]))
        for want, got in zip(kept, copy.infolist()):
            if not got.filename.isascii() and not got.flag_bits & 0x800:
                problems.append("%s is stored without flag bit 11" % got.filename)
            expected = source.read(want)
            if is_manifest(entry_name(want)):
                expected = rewrite_manifest(expected, name)
                manifest = copy.read(got)
                if any(len(line) > 72 for line in physical_lines(manifest)):
                    problems.append("a manifest line is longer than 72 bytes")
                if any(SIGNATURE.match(line) for line in physical_lines(manifest)):
                    problems.append("the manifest keeps a signature attribute")
            if copy.read(got) != expected:
                problems.append("contents of %s differ" % got.filename)
        manifest = copy.read("META-INF/MANIFEST.MF")
    if has_jad:
        source_jad = open(os.path.join(folder, row, stem + ".jad"), "rb").read()
        copy_jad = open(copy_jar[:-4] + ".jad", "rb").read()
        if jad_kept(copy_jad) != jad_kept(source_jad):
            problems.append("JAD lines differ: %r" % copy_jad)
        ours = dict(attributes(copy_jad))
        for attribute in (b"midlet-name", b"midlet-vendor", b"midlet-version"):
            if ours.get(attribute) != dict(attributes(manifest)).get(attribute):
                problems.append("JAD and manifest disagree on %s" % attribute.decode())
        if any(SIGNATURE.match(line) for line in physical_lines(copy_jad)):
            problems.append("the JAD keeps a signature attribute")
    if JDK:
        status, listed = run(["jar", "tf", copy_jar])
        if status != 0 or listed.splitlines() != [n for n in source_listed if not is_signature_file(n, source_listed)]:
            problems.append("jar tf: %r against %r" % (listed, source_listed))
        command = ["java", "-cp", os.path.join(folder, "java"), "ReadCopy", copy_jar]
        if has_jad:
            command.append(copy_jar[:-4] + ".jad")
        status, read = run(command)
        wanted = ["jar MIDlet-Name=" + name] + (["jad MIDlet-Name=" + name] if has_jad else [])
        if status != 0 or any(line not in read.splitlines() for line in wanted):
            problems.append("Java reads: %s" % read)
        elif has_jad and [l[4:] for l in read.splitlines() if l.startswith("jar ")] != [
                l[4:] for l in read.splitlines() if l.startswith("jad ")]:
            problems.append("Java reads a JAD that disagrees: %s" % read)
        status, verified = run(["jarsigner", "-verify", copy_jar])
        if status != 0 or "jar is unsigned" not in verified:
            problems.append("jarsigner -verify: %s" % verified)
    return ["%s: %s" % (copy_jar, p) for p in problems]


def main(argv):
    if len(argv) == 3 and argv[1] == "make":
        make(argv[2])
        return 0
    if len(argv) != 6 or argv[1] != "check":
        print(__doc__)
        return 2
    folder, row, copies, count = argv[2], argv[3], argv[4], int(argv[5])
    rows = {line.split()[0]: line.split()[1:] for line in open(os.path.join(folder, "rows.txt"))}
    stem, has_jad = rows[row][0], rows[row][1] == "1"
    problems, source_listed = [], []
    if JDK:
        status, listed = run(["jar", "tf", os.path.join(folder, row, stem + ".jar")])
        if status != 0:
            problems.append("jar tf cannot read the source: %s" % listed)
        source_listed = listed.splitlines()
    for k in range(1, count + 1):
        name = "%s-%d" % (stem, k)
        problems += check_one(folder, row, stem, has_jad, source_listed, os.path.join(copies, name + ".jar"), name)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
