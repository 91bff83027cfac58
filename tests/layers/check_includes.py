#!/usr/bin/env python3
"""Checks every #include of every layer against what the layer may see.

    check_includes.py RULES          the rules CMake wrote for this build tree
    check_includes.py --self-test    shows that each kind of wrong include is caught

Include folders already stop a layer from reaching the headers of a layer it
does not link. They cannot stop a library header that lies in /usr/include,
where the compiler looks for every target. So, for each source file and header
in a layer's folder:

- "<layer>/<name>.h" must name a layer whose headers the file's target sees
  (its own and those it links, as CMake gives its include folders), and a file
  that is there; nothing else may be included with quotes;
- a header of a library below must belong to a library the target links;
- the system's own headers (POSIX, Windows) belong to platform/ alone.

Every library a layer links must be in LIBRARIES, so that a new one cannot
slip in without saying which headers are its own.
"""

import os
import re
import sys
import tempfile

# What each library is called among a target's link items, and its headers.
LIBRARIES = [
    ("zlib", r"zlib|libz\b", [r"zlib\.h", r"zconf\.h"]),
    ("bzip2", r"bzip2|bz2", [r"bzlib\.h"]),
    ("libdeflate", r"deflate", [r"libdeflate\.h"]),
    ("zstd", r"zstd", [r"zstd\.h", r"zstd_errors\.h", r"zdict\.h"]),
    ("FLTK", r"fltk", [r"FL/.+"]),
    ("X11", r"x11", [r"X11/.+"]),
    ("libpng", r"png", [r"png\.h", r"pngconf\.h", r"pnglibconf\.h"]),
    ("GoogleTest", r"gtest|gmock", [r"gtest/.+", r"gmock/.+"]),
    # emscripten's bindings between a module and a page's script.
    ("embind", r"^embind$", [r"emscripten/.+", r"emscripten\.h"]),
    # The standard library's threads: no headers of their own.
    ("threads", r"^Threads::Threads$", []),
]

# The operating system's headers, which only platform/ includes.
SYSTEM_HEADERS = [
    r"unistd\.h", r"fcntl\.h", r"dirent\.h", r"sched\.h", r"signal\.h", r"pthread\.h",
    r"termios\.h", r"poll\.h", r"malloc\.h", r"spawn\.h", r"sys/.+", r"linux/.+",
    r"windows\.h", r"winbase\.h", r"shellapi\.h", r"psapi\.h", r"io\.h", r"direct\.h",
]
SYSTEM_LAYER = "platform"

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]*)[>"]')


def matches(patterns, header):
    return any(re.fullmatch(p, header) for p in patterns)


def library_of(item):
    for name, link_pattern, headers in LIBRARIES:
        if re.search(link_pattern, item, re.IGNORECASE):
            return name
    return None


def read_rules(path):
    """The layers (name -> library target, folder) and the targets."""
    layers, targets = {}, {}
    layers_dir = None
    with open(path, encoding="utf-8") as rules:
        for line in rules:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "layers":
                layers_dir = fields[1]
            elif fields[0] == "layer":
                layers[fields[1]] = (fields[2], fields[3])
            elif fields[0] == "target":
                name, source_dir, sources, includes, links = fields[1:]
                split = lambda text: [item for item in text.split(";") if item]
                targets[name] = {
                    "sources": {os.path.normpath(os.path.join(source_dir, s)) for s in split(sources)},
                    "includes": split(includes),
                    "links": split(links),
                }
    return layers_dir, layers, targets


def check(layers_dir, layers, targets):
    """The problems found, one text each; and how many files were read."""
    problems = []
    seen_files = 0
    # What each target may include.
    allowed = {}
    for name, target in targets.items():
        visible = {os.path.basename(os.path.normpath(d)) for d in target["includes"]
                   if os.path.dirname(os.path.normpath(d)) == os.path.normpath(layers_dir)}
        libraries = set()
        for item in target["links"]:
            if item in {library for library, _ in layers.values()}:
                continue
            library = library_of(item)
            if library is None:
                problems.append(f"{name} links {item}, whose headers check_includes.py does not know: "
                                "add it to LIBRARIES")
            else:
                libraries.add(library)
        allowed[name] = (visible, libraries)

    for layer, (library_target, folder) in sorted(layers.items()):
        if library_target not in targets:
            problems.append(f"no rules for {library_target}, the library of {layer}/")
            continue
        files = sorted(f for f in os.listdir(folder) if f.endswith((".cpp", ".h")))
        if not files:
            problems.append(f"{layer}/ holds no sources")
        for file_name in files:
            path = os.path.join(folder, file_name)
            owner = next((t for t, rules in targets.items() if os.path.normpath(path) in rules["sources"]),
                         library_target)
            visible, libraries = allowed[owner]
            seen_files += 1
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    found = INCLUDE.match(line)
                    if not found:
                        continue
                    quote, header = found.groups()
                    where = f"{layer}/{file_name}:{number}: {quote}{header}{'>' if quote == '<' else quote}"
                    first = header.split("/")[0]
                    if quote == '"' or first in layers:
                        if not re.fullmatch(r"[a-z_]+/[A-Za-z0-9_.]+", header):
                            problems.append(f"{where}: a layer header is included as \"<layer>/<name>\"")
                        elif first not in visible:
                            problems.append(f"{where}: {owner} does not link the {first} layer")
                        elif not os.path.isfile(os.path.join(layers[first][1], header.split("/", 1)[1])):
                            problems.append(f"{where}: no such header in {first}/")
                        continue
                    if matches(SYSTEM_HEADERS, header):
                        if layer != SYSTEM_LAYER:
                            problems.append(f"{where}: the system's headers belong to {SYSTEM_LAYER}/")
                        continue
                    for library, _, headers in LIBRARIES:
                        if matches(headers, header) and library not in libraries:
                            problems.append(f"{where}: a header of {library}, which {owner} does not link")
    return problems, seen_files


def self_test():
    """A small tree with one wrong include of each kind; each must be found."""
    with tempfile.TemporaryDirectory() as root:
        source, layers_dir = os.path.join(root, "src"), os.path.join(root, "build", "layers")
        wrong = {
            "<FL/Fl.H>": "a header of FLTK, which jarclone_jar does not link",
            '"batch/run_batch.h"': "jarclone_jar does not link the batch layer",
            "<batch/run_batch.h>": "jarclone_jar does not link the batch layer",
            '"../batch/run_batch.h"': 'a layer header is included as "<layer>/<name>"',
            '"zip_reader.h"': 'a layer header is included as "<layer>/<name>"',
            '"jar/missing.h"': "no such header in jar/",
            "<unistd.h>": "the system's headers belong to platform/",
            "<windows.h>": "the system's headers belong to platform/",
            "<png.h>": "a header of libpng, which jarclone_jar does not link",
        }
        fine = ['"jar/zip_reader.h"', '"platform/file.h"', "<zlib.h>", "<vector>", "<cstdio>"]
        files = {
            "platform/file.h": "#include <unistd.h>\n",
            "jar/zip_reader.h": '#include "platform/file.h"\n',
            "jar/zip_reader.cpp": "".join(f"#include {h}\n" for h in fine + list(wrong)),
            "batch/run_batch.h": '#include "jar/zip_reader.h"\n#include <FL/Fl.H>\n',
            # A layer below that links no platform/: its headers are out of reach.
            "zip/inflate.cpp": '#include <zlib.h>\n#include "platform/file.h"\n',
        }
        for name, text in files.items():
            os.makedirs(os.path.join(source, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(source, name), "w", encoding="utf-8") as out:
                out.write(text)
        layers = {layer: (f"jarclone_{layer}", os.path.join(source, layer)) for layer in ("platform", "zip", "jar", "batch")}
        include = lambda *names: [os.path.join(layers_dir, n) for n in names]
        targets = {
            "jarclone_platform": {"sources": set(), "includes": include("platform"), "links": ["Threads::Threads"]},
            "jarclone_zip": {"sources": {os.path.join(source, "zip/inflate.cpp")}, "includes": include("zip"),
                             "links": ["ZLIB::ZLIB"]},
            "jarclone_jar": {"sources": {os.path.join(source, "jar/zip_reader.cpp")},
                             "includes": include("jar", "platform"), "links": ["jarclone_platform", "ZLIB::ZLIB"]},
            "jarclone_batch": {"sources": set(), "includes": include("batch", "jar", "platform"),
                               "links": ["jarclone_jar", "/opt/lib/libmystery.so"]},
        }
        problems, _ = check(layers_dir, layers, targets)
        expected = [f"jar/zip_reader.cpp:{len(fine) + i + 1}: {h}: {why}" for i, (h, why) in enumerate(wrong.items())]
        expected += ["batch/run_batch.h:2: <FL/Fl.H>: a header of FLTK, which jarclone_batch does not link",
                     'zip/inflate.cpp:2: "platform/file.h": jarclone_zip does not link the platform layer',
                     "jarclone_batch links /opt/lib/libmystery.so, whose headers check_includes.py does not know: "
                     "add it to LIBRARIES"]
        missing = [e for e in expected if e not in problems]
        extra = [p for p in problems if p not in expected]
        for text in missing:
            print(f"not caught: {text}")
        for text in extra:
            print(f"wrongly reported: {text}")
        return 1 if missing or extra else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    layers_dir, layers, targets = read_rules(sys.argv[1])
    if not layers:
        print(f"{sys.argv[1]}: no layers", file=sys.stderr)
        return 1
    problems, seen_files = check(layers_dir, layers, targets)
    for text in problems:
        print(text)
    print(f"{seen_files} files of {len(layers)} layers checked; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
