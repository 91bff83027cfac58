#!/usr/bin/env python3
"""The window program jarclone.exe under wine on an X display (Xvfb), driven
like a user: type the JAR's name, type the count, click "Tạo file", wait for
the three copies (read back by Python's zipfile), press Escape, and the
program ends. Then a screenshot of the window in wine's virtual desktop, which
draws the title bar, for the README.

usage: check_window.py WINE_RUN JARCLONE_EXE SCREENSHOT.png
Needs DISPLAY, xdotool and ImageMagick's import. Ends with "N passed, N failed, N skipped".
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

from report import Report

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK_COPY = os.path.join(HERE, "..", "tools", "check_copy.py")

# Where the widgets lie in the window's client area (see app/main_window.cpp:
# a 180-pixel column centred in 200 x 210, rows of 25, 18, 22, 18, 22, 18, 22,
# 20 and 28 pixels one pixel apart).
FILE_NAME_INPUT = (100, 56)
COUNT_INPUT = (100, 140)
CREATE_BUTTON = (100, 187)


def xdotool(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True)


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.25)
    return None


def find_window():
    found = xdotool("search", "--onlyvisible", "--name", "velkaro")
    ids = found.stdout.split()
    return ids[0] if ids else None


def click(window, point):
    xdotool("mousemove", "--window", window, point[0], point[1])
    xdotool("click", "1")
    time.sleep(0.3)


def stop_wine():
    subprocess.run(["wineserver", "-k"], capture_output=True,
                   env=dict(os.environ, WINEPREFIX=os.environ["JARCLONE_WINEPREFIX"]))


def start_shown(wine_run, exe, scratch):
    """The program started and its window found. Now and then wine starts a
    program whose window never maps; a second start, on a fresh wineserver,
    tells that apart from a window that cannot show."""
    for attempt in range(2):
        program = subprocess.Popen([wine_run, exe], cwd=scratch)
        window = wait_for(find_window, 90)
        if window is not None or attempt == 1:
            return program, window
        program.kill()
        program.wait()
        stop_wine()


def typed_batch(wine_run, exe, scratch):
    problems = []
    with zipfile.ZipFile(os.path.join(scratch, "game.jar"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nMIDlet-Name: Game\n")
        z.writestr("Game.class", b"class bytes " * 1000)
    started = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime())
    program, window = start_shown(wine_run, exe, scratch)
    try:
        if window is None:
            return ["no window named like 'Tool tạo JAR - velkaro' appeared (twice; the program %s)" %
                    ("still ran" if program.poll() is None else "ended with %d" % program.returncode)]
        time.sleep(1)
        click(window, FILE_NAME_INPUT)
        xdotool("type", "--delay", "50", "game")
        click(window, COUNT_INPUT)
        xdotool("type", "--delay", "50", "3")
        click(window, CREATE_BUTTON)
        out = os.path.join(scratch, "velkaro")
        names = ["game-%d.jar" % k for k in (1, 2, 3)]
        if not wait_for(lambda: os.path.isdir(out) and sorted(os.listdir(out)) == names, 60):
            problems.append("velkaro holds %r, expected %r" %
                            (sorted(os.listdir(out)) if os.path.isdir(out) else None, names))
        else:
            time.sleep(1)
            command = [sys.executable, CHECK_COPY, os.path.join(scratch, "game.jar"), started,
                       time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime())]
            for name in names:
                command += [os.path.join(out, name), name[:-4]]
            done = subprocess.run(command, capture_output=True, text=True)
            if done.returncode != 0:
                problems.append("check_copy.py: " + done.stdout + done.stderr)
        xdotool("key", "--window", window, "Escape")
        try:
            status = program.wait(timeout=30)
            if status != 0:
                problems.append("the program ended with status %d" % status)
        except subprocess.TimeoutExpired:
            problems.append("Escape did not close the window")
    finally:
        if program.poll() is None:
            program.kill()
    return problems


def screenshot(wine_run, exe, scratch, path):
    """The window alone in a virtual desktop of its size plus the frame."""
    problems = []
    program = subprocess.Popen([wine_run, "explorer", "/desktop=jarclone,206x236", exe], cwd=scratch)
    try:
        if not wait_for(lambda: xdotool("search", "--name", "jarclone - Wine desktop").stdout.split(), 90):
            return ["wine's virtual desktop did not appear"]
        time.sleep(6)
        desktop = xdotool("search", "--name", "jarclone - Wine desktop").stdout.split()[0]
        done = subprocess.run(["import", "-window", desktop, path], capture_output=True, text=True)
        if done.returncode != 0:
            problems.append("import: " + done.stderr)
    finally:
        program.kill()
        # Ends the desktop's explorer, which outlives the program.
        stop_wine()
    return problems


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    wine_run, exe, shot = os.path.abspath(argv[1]), argv[2], argv[3]
    results = Report()
    for name, check in (("typed batch of three copies, Escape closes", typed_batch),
                        ("screenshot " + shot, lambda w, e, s: screenshot(w, e, s, shot))):
        scratch = tempfile.mkdtemp(prefix="jarclone-window-")
        try:
            problems = check(wine_run, exe, scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        results.add(name, problems)
    return results.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
