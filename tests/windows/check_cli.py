#!/usr/bin/env python3
"""jarclone-cli.exe under wine, end to end, checked from the build machine:
the copies of every corpus JAR are read back by Python's zipfile
(tests/tools/check_copy.py); Vietnamese file and folder names; backslash and
drive paths; a second run into the same folder; a second batch into a folder
that a running one holds; the progress line on wine's console (a
pseudo-terminal) and Ctrl-C there; the Windows texts of a read-only folder and
of a full disk (on tmpfs mounts, which need root).

usage: check_cli.py WINE_RUN CLI_EXE CORPUS_DIR
Prints one line per check and ends with "N passed, N failed, N skipped".
"""

import datetime
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
import zipfile

from report import Report

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK_COPY = os.path.join(HERE, "..", "tools", "check_copy.py")
results = Report()
report = results.add


def now():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S")


def windows_path(path):
    """The build machine's path as wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Cli:
    def __init__(self, wine_run, exe):
        self.wine_run = wine_run
        self.exe = exe

    def run(self, args, cwd):
        done = subprocess.run([self.wine_run, self.exe] + args, cwd=cwd, capture_output=True, timeout=600)
        return done.returncode, done.stdout, done.stderr

    def start(self, args, cwd):
        """The program running with its output on a pipe."""
        return subprocess.Popen([self.wine_run, self.exe] + args, cwd=cwd, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)

    def on_console(self, args, cwd, columns, interrupt_after=None):
        """Runs the program on a pseudo-terminal of `columns` columns, which
        wine makes its console; types Ctrl-C once the output holds
        `interrupt_after`. Gives the exit status and what the terminal got."""
        pid, terminal = pty.fork()
        if pid == 0:
            os.chdir(cwd)
            os.execv(self.wine_run, [self.wine_run, self.exe] + args)
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        shown = b""
        interrupted = False
        deadline = time.time() + 600
        while time.time() < deadline:
            if select.select([terminal], [], [], 0.1)[0]:
                try:
                    data = os.read(terminal, 65536)
                except OSError:  # the program has ended
                    break
                if not data:
                    break
                shown += data
            if interrupt_after and not interrupted and interrupt_after in shown:
                os.write(terminal, b"\x03")
                interrupted = True
        _, status = os.waitpid(pid, 0)
        os.close(terminal)
        return os.waitstatus_to_exitcode(status), shown


def lines_of(out, problems):
    """The UTF-8 lines of redirected output, whose lines must all end in CR LF."""
    if out.count(b"\n") != out.count(b"\r\n") or not out.endswith(b"\r\n"):
        problems.append("not every line ends in CR LF: %r" % out[-40:])
    return out.decode("utf-8").replace("\r\n", "\n").splitlines()


def check_copies(source, copies, started, problems):
    """copies: (path, MIDlet-Name) pairs, read back by Python's zipfile."""
    command = [sys.executable, CHECK_COPY, source, started, now()]
    for path, name in copies:
        command += [path, name]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        problems.append("check_copy.py: " + (done.stdout + done.stderr).strip())


def corpus_copies(cli, corpus, scratch):
    """Every corpus JAR, under a Vietnamese name, into a Vietnamese folder
    given with backslashes; the copies are read back by zipfile."""
    jars = sorted(f for f in os.listdir(corpus) if f.endswith(".jar")) if os.path.isdir(corpus) else []
    if not jars:
        report("corpus copies", [], skipped="no corpus at " + corpus)
        return
    # One output folder for every game: each game's copies stay beside the next's.
    kept = []
    for jar in jars:
        problems = []
        folder = os.path.join(scratch, "kho trò chơi")
        os.makedirs(folder, exist_ok=True)
        stem = "trò chơi " + jar[:-4]
        shutil.copyfile(os.path.join(corpus, jar), os.path.join(folder, stem + ".jar"))
        started = now()
        status, out, err = cli.run([stem, "bản sao\\lần 1", "3"], folder)
        lines = lines_of(out, problems)
        expected = ["Đang kiểm tra file...", "Đã tìm thấy file: %s\\%s.jar" % (windows_path(folder), stem),
                    "Đang tạo 3 file...", "Đang tạo 1/3", "Đang tạo 2/3", "Đang tạo 3/3", "Đã tạo xong 3 file!"]
        if status != 0 or lines != expected or err:
            problems.append("status %d, lines %r, stderr %r" % (status, lines, err))
        out_folder = os.path.join(folder, "bản sao", "lần 1")
        names = sorted(os.listdir(out_folder)) if os.path.isdir(out_folder) else []
        copies = ["%s-%d.jar" % (stem, k) for k in (1, 2, 3)]
        kept += copies
        wanted = sorted(kept)
        if names != wanted:
            problems.append("copies %r, expected %r" % (names, wanted))
        else:
            check_copies(os.path.join(folder, stem + ".jar"),
                         [(os.path.join(out_folder, n), n[:-4]) for n in copies], started, problems)
        report("corpus copy of %s as %r" % (jar, stem), problems)


def small_jar(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nMIDlet-Name: Game\n")
        z.writestr("Game.class", os.urandom(20000))


def second_run(cli, scratch):
    """A second, smaller run into the same folder, named by a drive path with
    both separators: the first run's copies go, other files stay."""
    problems = []
    folder = os.path.join(scratch, "lần hai")
    os.makedirs(folder)
    small_jar(os.path.join(folder, "trò chơi.jar"))
    out = os.path.join(folder, "thư mục")
    os.makedirs(out)
    with open(os.path.join(out, "ghi chú.txt"), "w") as note:
        note.write("stays")
    target = windows_path(out).replace("\\thư mục", "/thư mục")
    first = cli.run(["trò chơi.jar", target, "3"], folder)
    second = cli.run(["trò chơi", target + "\\", "2"], folder)
    for status, stdout, _ in (first, second):
        if status != 0:
            problems.append("status %d: %r" % (status, stdout))
    names = sorted(os.listdir(out))
    wanted = ["ghi chú.txt", "trò chơi-1.jar", "trò chơi-2.jar"]
    if names != wanted:
        problems.append("folder holds %r, expected %r" % (names, wanted))
    report("second run into the same folder", problems)


def noise_jar(path, size):
    """A JAR whose copies take a moment each: bytes that do not compress."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nMIDlet-Name: Game\n")
        z.writestr("noise.bin", os.urandom(size))


def folder_in_use(cli, scratch):
    """A second batch into the folder that a running batch works in, named by
    another path, ends at once with the folder text and touches nothing; the
    first then writes all of its copies."""
    problems = []
    folder = os.path.join(scratch, "đang dùng")
    os.makedirs(folder)
    # Copies after the first cost little more than the disk: enough of them
    # that the first batch still holds the folder when the second one starts.
    count = 2000
    noise_jar(os.path.join(folder, "game.jar"), 64 << 10)
    first = cli.start(["game", "ra", str(count)], folder)
    seen = b""
    while ("Đang tạo 1/%d" % count).encode() not in seen:
        line = first.stdout.readline()
        if not line:
            break
        seen += line
    before = sorted(os.listdir(os.path.join(folder, "ra")))
    status, out, err = cli.run(["game", windows_path(folder) + "\\RA\\", "2"], folder)
    # The message that ends a failed run is on standard error.
    lines = lines_of(out, problems) + lines_of(err, problems)
    after = sorted(os.listdir(os.path.join(folder, "ra")))
    first_out = seen + first.stdout.read()
    first.wait()
    if status != 1 or lines[-1:] != ["Lỗi thư mục: output folder is in use by another batch"]:
        problems.append("second batch: status %d, lines %r" % (status, lines))
    # The first batch's own temporary file may come and go meanwhile; what the
    # second batch could do wrong is take copies away. Strays of either batch
    # show in the final listing below.
    lost = [n for n in before if n.startswith("game-") and n not in after]
    if lost:
        problems.append("the second batch deleted %r" % lost)
    if first.returncode != 0 or not first_out.endswith(("Đã tạo xong %d file!\r\n" % count).encode()):
        problems.append("first batch: status %d, ends %r" % (first.returncode, first_out[-60:]))
    names = sorted(os.listdir(os.path.join(folder, "ra")))
    if names != sorted("game-%d.jar" % k for k in range(1, count + 1)):
        problems.append("the first batch wrote %d names, %r ..." % (len(names), names[:5]))
    report("second batch into a folder in use", problems)


def drawings_of(shown):
    """What the terminal showed, without wine's cursor sequences, cut at each
    carriage return and line end."""
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", shown.decode("utf-8"))
    return [part for part in re.split(r"[\r\n]+", text) if part]


def console(cli, scratch):
    """On wine's console the copy counts share one line that fits the window
    (one column kept free), with a bar; Ctrl-C stops the batch with 130 and
    leaves whole copies only."""
    folder = os.path.join(scratch, "bàn điều khiển")
    os.makedirs(folder)
    noise_jar(os.path.join(folder, "game.jar"), 1 << 20)

    problems = []
    status, shown = cli.on_console(["game", "ra", "20"], folder, 50)
    drawings = drawings_of(shown)
    bars = [d for d in drawings if d.startswith("Đang tạo ") and "[" in d]
    if status != 0 or not drawings or drawings[-1] != "Đã tạo xong 20 file!":
        problems.append("status %d, shown %r" % (status, drawings[-3:]))
    if not bars:
        problems.append("no progress line with a bar: %r" % drawings)
    problems += ["%r is wider than 49 columns" % d for d in bars if len(d) > 49]
    report("progress line on wine's console", problems)

    problems = []
    shutil.rmtree(os.path.join(folder, "ra"))
    started = now()
    status, shown = cli.on_console(["game", "ra", "200"], folder, 80, interrupt_after=b"1/200")
    names = sorted(os.listdir(os.path.join(folder, "ra")))
    wanted = ["game-%d.jar" % k for k in range(1, len(names) + 1)]
    if status != 130:
        problems.append("status %d, expected 130; shown %r" % (status, drawings_of(shown)[-2:]))
    if not names or len(names) >= 200 or sorted(names) != sorted(wanted):
        problems.append("left %r" % names)
    else:
        check_copies(os.path.join(folder, "game.jar"),
                     [(os.path.join(folder, "ra", n), n[:-4]) for n in names], started, problems)
    report("Ctrl-C on wine's console", problems)


def mount_tmpfs(at, options):
    os.makedirs(at, exist_ok=True)
    return subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", at],
                          capture_output=True).returncode == 0


def faults(cli, scratch):
    """A read-only folder and a full disk: the user sees the Windows error
    text, " (os error N)" with a Windows code, never an errno value."""
    folder = os.path.join(scratch, "lỗi")
    os.makedirs(folder)
    small_jar(os.path.join(folder, "game.jar"))
    # Room for the first copy but not the third.
    size = os.path.getsize(os.path.join(folder, "game.jar"))
    cases = [
        ("read-only folder", "ro", "size=1m,ro", "Lỗi: " + WRITE_PROTECTED),
        ("full disk", "full", "size=%d" % (2 * ((size + 4095) // 4096) * 4096 + 4096), "Lỗi: " + DISK_FULL),
    ]
    for what, name, options, last in cases:
        at = os.path.join(folder, name)
        if not mount_tmpfs(at, options):
            report(what, [], skipped="cannot mount a tmpfs here (needs root)")
            continue
        try:
            problems = []
            status, out, err = cli.run(["game", name, "5"], folder)
            lines = lines_of(out, problems) + lines_of(err, problems)
            if status != 1 or not lines or lines[-1] != last:
                problems.append("status %d, last line %r, expected %r" % (status, lines[-1:] , last))
            # The copies reported as written are whole and alone in the folder.
            written = ["game-%d.jar" % k for k in range(1, 6) if "Đang tạo %d/5" % k in lines]
            left = sorted(os.listdir(at))
            if left != written:
                problems.append("left %r, expected %r" % (left, written))
            elif written:
                check_copies(os.path.join(folder, "game.jar"),
                             [(os.path.join(at, n), n[:-4]) for n in written], "1980-01-01T00:00:00", problems)
            report(what, problems)
        finally:
            subprocess.run(["umount", "-l", at])


# What wine's message table says for the codes that a read-only and a full
# file system give; Windows words them differently (see the README).
WRITE_PROTECTED = "Access denied. (os error 5)"
DISK_FULL = "Disk full. (os error 112)"


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    cli = Cli(os.path.abspath(argv[1]), argv[2])
    scratch = tempfile.mkdtemp(prefix="jarclone-windows-")
    try:
        corpus_copies(cli, argv[3], scratch)
        second_run(cli, scratch)
        folder_in_use(cli, scratch)
        console(cli, scratch)
        faults(cli, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return results.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
