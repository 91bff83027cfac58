#!/usr/bin/env python3
"""The NSIS installer under wine, silently, in both modes: for the current
user (no administrator rights needed; under %LOCALAPPDATA%\\Programs) and for
all users (under Program Files). Each install must leave the programs, the
licences, the Start-menu entry and the uninstall entry, and the installed
jarclone-cli.exe must run; the uninstaller must take all of it away.

usage: check_installer.py WINE_RUN WINEPREFIX SETUP_EXE VERSION
Ends with "N passed, N failed, N skipped".
"""

import os
import subprocess
import sys
import time

from report import Report

KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\jarclone"


def wine(wine_run, *args):
    return subprocess.run([wine_run] + list(args), capture_output=True, timeout=300)


def registered(wine_run, root):
    return wine(wine_run, "reg", "query", root + "\\" + KEY).returncode == 0


def wait_until(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.5)
    return False


def check_mode(wine_run, prefix, setup, version, mode):
    user = os.path.join(prefix, "drive_c", "users", os.environ.get("USER", "root"))
    if mode == "/CurrentUser":
        folder = os.path.join(user, "AppData", "Local", "Programs", "jarclone")
        menu = os.path.join(user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs")
        root = "HKCU"
    else:
        folder = os.path.join(prefix, "drive_c", "Program Files", "jarclone")
        menu = os.path.join(prefix, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")
        root = "HKLM"
    link = os.path.join(menu, "jarclone.lnk")
    problems = []
    done = wine(wine_run, setup, "/S", mode)
    if done.returncode != 0:
        return ["the installer ended with status %d" % done.returncode]
    for name in ("jarclone.exe", "jarclone-cli.exe", "README.md", "LICENSE.txt", "uninstall.exe",
                 os.path.join("licences", "FLTK.txt"), os.path.join("licences", "zlib.txt")):
        if not os.path.isfile(os.path.join(folder, name)):
            problems.append("%s is not installed in %s" % (name, folder))
    if not os.path.isfile(link):
        problems.append("no Start-menu entry " + link)
    if not registered(wine_run, root):
        problems.append("no uninstall entry under " + root)
    version_line = wine(wine_run, os.path.join(folder, "jarclone-cli.exe"), "--version").stdout
    if not version_line.startswith(("jarclone-cli (jarclone) %s\r\n" % version).encode()):
        problems.append("installed jarclone-cli --version printed %r" % version_line)
    wine(wine_run, os.path.join(folder, "uninstall.exe"), "/S", mode)
    # The uninstaller runs on from a copy of itself and returns at once.
    if not wait_until(lambda: not os.path.exists(folder) and not os.path.exists(link)):
        problems.append("the uninstaller left %s or %s" % (folder, link))
    if registered(wine_run, root):
        problems.append("the uninstaller left the uninstall entry under " + root)
    return problems


def main(argv):
    if len(argv) != 5:
        print(__doc__)
        return 2
    wine_run, prefix, setup, version = os.path.abspath(argv[1]), argv[2], argv[3], argv[4]
    results = Report()
    for mode in ("/CurrentUser", "/AllUsers"):
        problems = check_mode(wine_run, prefix, setup, version, mode)
        name = "install and uninstall " + mode
        results.add(name, problems)
    return results.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
