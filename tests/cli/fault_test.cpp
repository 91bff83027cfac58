// What the command line shows and how much memory the whole program takes when
// the disk fills mid-batch or the source is a zip bomb or lies about itself.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "posix_only.h"
#include "support/batch_fixtures.h"
#include "support/bomb_archives.h"
#include "support/child_process.h"
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "support/whole_copies.h"

namespace {

namespace fs = std::filesystem;
namespace zb = zip_builder;

const std::string kCli = std::string(JARCLONE_BINARY_DIR) + "/jarclone-cli" + JARCLONE_EXE_SUFFIX;

// The whole program's peak resident size for these sources. The sanitizers'
// shadow memory and quarantine count against it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kPeakKib = 640L << 10;
#else
constexpr long kPeakKib = 64L << 10;
#endif

struct Measured {
  int exit_status = -1;
  // Standard output's lines, then standard error's: the message that ends a
  // failed run comes last, as on a terminal.
  std::vector<std::string> lines;
  long peak_kib = 0;
};

Measured run_cli(const std::vector<std::string>& args, const fs::path& cwd) {
  child_process::Outcome run = child_process::run(kCli, args, cwd);
  std::vector<std::string> lines = child_process::lines_of(run.out);
  for (std::string& line : child_process::lines_of(run.err)) lines.push_back(std::move(line));
  return {run.exit_status, std::move(lines), run.peak_kib};
}

// The resident size of this process now: a forked child starts with it, and
// the kernel counts it in the child's peak even after the child execs. On
// Windows a child starts afresh.
long resident_kib() {
#ifdef _WIN32
  return 0;
#else
  long pages = 0;
  long resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
#endif
}

TEST(CliFaults, ZipBombsEndWithTheirTextInBoundedMemory) {
  using namespace bomb_archives;
  struct Case {
    const char* what;
    std::function<zb::Bytes()> source;
    const char* last_line;
    int exit_status;
  };
  const std::vector<Case> cases = {
      {"1000 bytes recorded, 1 GiB of Deflate data",
       [] { return one_entry(zb::kDeflate, deflate_zeros(1ull << 30), 1000).bytes(); }, "Lỗi: Invalid checksum", 1},
      {"1000 bytes recorded, 4 GiB of Zstandard data",
       [] { return one_entry(zb::kZstd, zstd_zeros(4ull << 30), 1000).bytes(); }, "Lỗi: Invalid checksum", 1},
      {"2^63 bytes recorded", [] { return recording(zb::kDeflate, 1ull << 63); }, "Lỗi: out of memory", 1},
      {"ZIP64 end record counting 2^40 entries",
       [] {
         zb::Archive a = zip64_game();
         a.zip64_end->entries_total = a.zip64_end->entries_on_disk = 1ull << 40;
         return a.bytes();
       },
       "Lỗi: invalid Zip archive: Invalid Central Directory header", 1},
      {"directory offset past the end",
       [] {
         zb::Archive a = zip64_game();
         a.zip64_end->directory_offset = 1ull << 40;
         return a.bytes();
       },
       "Lỗi: failed to fill whole buffer", 1},
      {"2,000 entries sharing one body of 16 MiB of zeros", [] { return shared_body(2000, 16u << 20); },
       "Lỗi: invalid Zip archive: overlapped entries (possible zip bomb)", 1},
      // Last: building it leaves this process larger, and a child starts from that.
      // It has no manifest: the run ends with the warning that says so.
      {"70,000 empty entries", [] { return empty_entries(70'000); },
       "jarclone-cli: Các bản sao không có tên riêng: file gốc không có manifest hay MIDlet-Name, nên không cài "
       "được song song",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", c.source());
    const long before = resident_kib();
    Measured run = run_cli({"game", "out", "2"}, dir.path());
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), c.last_line);
    EXPECT_EQ(run.exit_status, c.exit_status);
    if (c.exit_status != 0) {
      EXPECT_TRUE(fs::is_empty(dir.path() / "out")) << "a failed copy left a file";
    }
#ifdef _WIN32
    // wine keeps no memory counters of a process that has ended.
    if (run.peak_kib == 0) continue;
#endif
    EXPECT_GT(run.peak_kib, 0);
    EXPECT_LT(run.peak_kib, kPeakKib);
    std::printf("[ memory   ] %s: peak %ld KiB (the test process held %ld KiB at the fork)\n", c.what,
                run.peak_kib, before);
  }
}

// Stopped in the middle of a batch by a signal, or by a reader that goes away
// (`jarclone-cli … | head -n 2`): the program stops as closing the window
// does, with the status a shell expects (128 + the signal's number, 141 for
// the closed output, as for SIGPIPE). The copies finished before stay whole;
// the copy in work leaves nothing, not even a temporary file.
TEST(CliFaults, StopsMidBatchOnSignalsAndAClosedOutput) {
  struct Case {
    const char* what;
    int signal;             // 0: the output is closed instead
    std::size_t lines_read;  // before the stop; 0: up to the first finished copy
    int exit_status;
  };
  // Windows has no signals to send; its console events are not checked here.
  const Case cases[] = {
#ifndef _WIN32
      {"SIGINT", SIGINT, 0, 130},
      {"SIGTERM", SIGTERM, 0, 143},
      {"SIGHUP", SIGHUP, 0, 129},
#endif
      {"output closed after the first copy", 0, 0, 141},
      {"output closed after two lines, as by head -n 2", 0, 2, 141},
  };
  constexpr int kCount = 200;
  const std::string total = std::to_string(kCount);
  // A copy takes a while: a few MiB that do not compress.
  zb::Archive archive;
  archive.add("META-INF/MANIFEST.MF", zb::bytes_of("MIDlet-Name: Game\n"));
  archive.add("noise.bin", noise(4 << 20, 11));
  archive.layout();
  const zb::Bytes source = archive.bytes();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", source);
    child_process::Running cli(kCli, {"game", "out", total}, dir.path());
    ASSERT_TRUE(cli.started());
    std::vector<std::string> lines;
    while (c.lines_read == 0 ? lines.empty() || lines.back() != "Đang tạo 1/" + total
                             : lines.size() < c.lines_read) {
      std::optional<std::string> line = cli.read_line();
      ASSERT_TRUE(line) << "the output ended early";
      lines.push_back(*line);
    }
    if (c.signal != 0) {
#ifndef _WIN32
      cli.send(c.signal);
#endif
      while (std::optional<std::string> line = cli.read_line()) lines.push_back(*line);
    } else {
      cli.close_output();
    }
    const int status = cli.wait();
    EXPECT_EQ(cli.killed_by, 0) << "a signal ended the program";
    EXPECT_EQ(status, c.exit_status);

    // Copies 1 to k, nothing else. A stop before the folder's turn leaves
    // no folder at all.
    const fs::path out = dir.path() / "out";
    const std::size_t k = fs::exists(out) ? expect_only_whole_copies(out) : 0;
    EXPECT_LT(k, std::size_t{kCount}) << "the batch did not stop";
    if (c.lines_read == 0) {
      EXPECT_GE(k, 1u);
    }
    if (c.signal != 0) {
      EXPECT_EQ(lines.back(), "Đang tạo " + std::to_string(k) + "/" + total) << "the last line";
    }
  }
}

// A small tmpfs with room for two copies and half of a third.
TEST(CliFaults, DiskFillsOnTheThirdCopy) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("a tmpfs mount; scripts/windows-check fills one under wine instead");
#else
  ScratchDir dir;
  zb::Archive archive;
  archive.add("META-INF/MANIFEST.MF", zb::bytes_of("MIDlet-Name: Game\n"));
  archive.add("noise.bin", noise(50000, 7), zb::kDeflate);
  archive.layout();
  write_file(dir.path() / "game.jar", archive.bytes());

  ASSERT_EQ(run_cli({"game", "probe", "1"}, dir.path()).exit_status, 0);
  const std::uintmax_t pages = (fs::file_size(dir.path() / "probe" / "game-1.jar") + 4095) / 4096;
  fs::create_directory(dir.path() / "out");
  std::string options = "size=" + std::to_string((2 * pages + pages / 2) * 4096);
  if (::mount("tmpfs", (dir.path() / "out").c_str(), "tmpfs", 0, options.c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root); the batch tests cover a full disk by the fault switch";
  }
  Measured run = run_cli({"game", "out", "5"}, dir.path());
  std::set<std::string> left = names_in(dir.path() / "out");
  bool copies_ok = true;
  for (const char* name : {"game-1.jar", "game-2.jar"}) {
    if (have_program("unzip")) copies_ok &= batch_fixtures::unzip_tests_ok(dir.path() / "out" / name);
  }
  ::umount2((dir.path() / "out").c_str(), MNT_DETACH);

  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "Lỗi: No space left on device (os error 28)");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(left, (std::set<std::string>{"game-1.jar", "game-2.jar"}));
  EXPECT_TRUE(copies_ok) << "an earlier copy is damaged";
#endif
}

struct UpFrontCase {
  const char* what;
  std::function<void(const fs::path& dir)> fixture;  // after an earlier batch of 1 with --jad
  std::vector<std::string> args;
  std::string message;  // the last line
};

// What would end the batch after clearing and some writes ends it before
// anything is deleted or written: the earlier copy and its JAD stay, and
// every file and folder is as it was.
TEST(CliFaults, WhatCanBeKnownUpFrontIsRefusedBeforeAnythingIsTouched) {
  const std::string in_the_way = "; a copy goes under that name";
  const long longest = longest_name_in(fs::temp_directory_path());
  // "-99.jar" fits the longest name exactly; "-100.jar" is one byte more.
  const std::string long_stem(static_cast<std::size_t>(longest) - 7, 'g');
  const UpFrontCase cases[] = {
      {"a folder where copy 3 goes", [](const fs::path& dir) { fs::create_directory(dir / "out/game-3.jar"); },
       {"game", "out", "5"}, "Lỗi thư mục: game-3.jar is a folder" + in_the_way},
      {"a folder where copy 2's JAD goes",
       [](const fs::path& dir) { fs::create_directory(dir / "out/game-2.jad"); },
       {"game", "out", "2", "--jad"}, "Lỗi thư mục: game-2.jad is a folder" + in_the_way},
      {"a JAD of more than 1 MiB",
       [](const fs::path& dir) { fs::resize_file(dir / "game.jad", (1 << 20) + 1); },
       {"game", "out", "2", "--jad"}, "Lỗi: JAD file {cwd}game.jad is larger than 1 MiB; a JAD holds a few lines"},
      {"a copy name past the file system's limit at copy 100",
       [long_stem](const fs::path& dir) { fs::copy_file(dir / "game.jar", dir / (long_stem + ".jar")); },
       {long_stem, "out", "100"},
       "Lỗi thư mục: copy name " + long_stem + "-100.jar is longer than the folder's file system allows"},
  };
  for (const UpFrontCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
    write_file(dir.path() / "game.jad", "MIDlet-Name: Game\r\nMIDlet-Jar-Size: 1\r\n");
    ASSERT_EQ(run_cli({"game", "out", "1", "--jad"}, dir.path()).exit_status, 0);
    c.fixture(dir.path());
    const auto before = batch_fixtures::tree_of(dir.path());
    Measured run = run_cli(c.args, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    ASSERT_FALSE(run.lines.empty());
    std::string message = c.message;
    if (auto at = message.find("{cwd}"); at != std::string::npos) {
      message.replace(at, 5, utf8_string(fs::canonical(dir.path()) / ""));
    }
    EXPECT_EQ(run.lines.back(), message);
    EXPECT_EQ(batch_fixtures::tree_of(dir.path()), before);
  }
}

#ifndef _WIN32
// The program run by the shell, with the redirections given.
int run_in_shell(const fs::path& cwd, const std::string& redirections) {
  const std::string command = "cd '" + cwd.string() + "' && exec '" + kCli + "' game out 3 " + redirections;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// Started with standard input, output or error closed, the program runs as
// usual: nothing it opens takes their place.
TEST(CliFaults, ClosedStandardStreamsChangeNothing) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("closing a started program's descriptors from a POSIX shell");
#else
  for (const char* closed : {"<&- >/dev/null", ">&-", "2>&- >/dev/null", "<&- >&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(closed);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
    EXPECT_EQ(run_in_shell(dir.path(), closed), 0);
    EXPECT_EQ(names_in(dir.path() / "out"), (std::set<std::string>{"game-1.jar", "game-2.jar", "game-3.jar"}));
  }
#endif
}

// Standard output that takes nothing (a full disk) does not stop the batch;
// at its end the program says so on standard error and exits with 1, as GNU
// tools do. A closed pipe is a stop instead (StopsMidBatchOnSignalsAndAClosedOutput).
TEST(CliFaults, AFullStandardOutputIsToldAtTheEnd) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("/dev/full");
#else
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  EXPECT_EQ(run_in_shell(dir.path(), ">/dev/full 2>err.txt"), 1);
  EXPECT_EQ(names_in(dir.path() / "out"), (std::set<std::string>{"game-1.jar", "game-2.jar", "game-3.jar"}));
  EXPECT_EQ(child_process::slurp(dir.path() / "err.txt"),
            "jarclone-cli: cannot write standard output: No space left on device (os error 28)\n");
#endif
}


#ifndef _WIN32
// Runs the program with its address space limited to `limit` bytes, its
// standard output and error into files; waits for its end.
struct LimitedRun {
  child_process::Ending ending;
  std::vector<std::string> lines;  // standard output's, then standard error's
};

LimitedRun run_cli_limited(const std::vector<std::string>& args, const fs::path& cwd, std::uint64_t limit) {
  const fs::path out = cwd / "stdout.txt";
  const fs::path err = cwd / "stderr.txt";
  child_process::Child child([&] {
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) ::_exit(127);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    rlimit space{limit, limit};
    if (::setrlimit(RLIMIT_AS, &space) != 0) ::_exit(126);
    child_process::exec_in(kCli, args, cwd);
  });
  LimitedRun run{child.wait(), child_process::lines_of(child_process::slurp(out))};
  for (std::string& line : child_process::lines_of(child_process::slurp(err))) run.lines.push_back(std::move(line));
  fs::remove(out);
  fs::remove(err);
  return run;
}
#endif

// Memory runs out outside the copies: a manifest of one line of 150 MiB (read
// for the copies' names before the folder is touched, and for every copy),
// an output folder of 200,000 names (listed before it is cleared), and the
// program's own start. Under an address-space limit that rises step by step
// the program either completes or ends with "Lỗi: out of memory" (or the
// folder's text), exit status 1; it is never ended by a signal.
TEST(CliFaults, MemoryThatRunsOutAnywhereEndsTheRunWithItsText) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve far more address space than the limits tried here";
#endif
#ifdef _WIN32
  SKIP_ON_WINDOWS("a limit on the address space (setrlimit)");
#else
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> fixture;
    std::vector<std::string> args;
    std::uint64_t lowest, highest, step;  // the limits tried, up to the first that completes
  };
  const auto manifest_line = [](const fs::path& dir) {
    zb::Archive archive;
    std::string manifest = "MIDlet-Name: Game\nMIDlet-Description: " + std::string(150u << 20, 'd') + "\n";
    archive.add("META-INF/MANIFEST.MF", zb::bytes_of(manifest), zb::kDeflate);
    archive.layout();
    write_file(dir / "game.jar", archive.bytes());
  };
  const auto crowded_folder = [](const fs::path& dir) {
    write_file(dir / "game.jar", batch_fixtures::small_jar());
    fs::create_directory(dir / "out");
    for (int i = 0; i < 200'000; ++i) {
      std::FILE* file = std::fopen((dir / "out" / ("another-program's-file-" + std::to_string(i))).c_str(), "w");
      ASSERT_NE(file, nullptr);
      std::fclose(file);
    }
  };
  const Case cases[] = {
      {"a manifest of one line of 150 MiB", manifest_line, {"game", "out", "2"}, 200u << 20, 1400u << 20, 200u << 20},
      {"a manifest of one line of 150 MiB, --name", manifest_line, {"game", "out", "2", "--name", "{name} {k}"},
       200u << 20, 1400u << 20, 200u << 20},
      {"an output folder of 200,000 names", crowded_folder, {"game", "out", "2"}, 16u << 20, 240u << 20, 32u << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    c.fixture(dir.path());
    int out_of_memory = 0;
    int completed = 0;
    for (std::uint64_t limit = c.lowest; completed == 0 && limit <= c.highest; limit += c.step) {
      SCOPED_TRACE("limit " + std::to_string(limit >> 20) + " MiB");
      const LimitedRun run = run_cli_limited(c.args, dir.path(), limit);
      EXPECT_EQ(run.ending.signal, 0) << "the program died";
      ASSERT_FALSE(run.lines.empty());
      if (run.ending.exit_status == 0) {
        ++completed;
        EXPECT_EQ(run.lines.back(), "Đã tạo xong 2 file!");
      } else {
        ++out_of_memory;
        EXPECT_EQ(run.ending.exit_status, 1);
        EXPECT_TRUE(run.lines.back() == "Lỗi: out of memory" || run.lines.back() == "Lỗi thư mục: out of memory")
            << run.lines.back();
      }
      std::printf("[ memory   ] %s, %llu MiB: %s\n", c.what, static_cast<unsigned long long>(limit >> 20),
                  run.lines.back().c_str());
    }
    EXPECT_GT(out_of_memory, 0);
    EXPECT_GT(completed, 0);
  }
#endif
}

// One stop signal ends the program within a second even while its standard
// output is held by a reader that does not read (`jarclone-cli … | sleep
// 60`): the worker, blocked on its progress line, is not waited for. The
// folder then holds copies 1 to k whole and nothing else, k at least the
// last copy the output told; nothing more is printed.
TEST(CliFaults, OneStopEndsTheRunWithinASecondWhileItsOutputIsBlocked) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("signals sent to a process");
#else
  const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& [signal, exit_status] : cases) {
    SCOPED_TRACE(signal);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // The smallest pipe: a few hundred copies fill it.
    (void)::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    child_process::Child cli([&] {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(null, 2) < 0) ::_exit(127);
      child_process::exec_in(kCli, {"game", "out", "1000000"}, dir.path());
    });
    ::close(fds[1]);
    // Until the pipe is full: the copies stop coming.
    std::size_t seen = 0;
    for (int quiet = 0; quiet < 5;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::size_t now = fs::exists(dir.path() / "out") ? names_in(dir.path() / "out").size() : 0;
      quiet = now == seen && now > 0 ? quiet + 1 : 0;
      seen = now;
    }
    const auto sent = std::chrono::steady_clock::now();
    cli.send(signal);
    const std::optional<int> status = cli.wait_exit(5);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    ASSERT_TRUE(status.has_value()) << "still running 5 s after the signal";
    EXPECT_EQ(*status, exit_status);
    EXPECT_LT(seconds, 1.0);
    std::printf("[ stop     ] signal %d: ended %.3f s after it, %zu copies\n", signal, seconds, seen);
    std::string printed;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    const std::vector<std::string> lines = child_process::lines_of(printed.substr(0, printed.rfind('\n') + 1));
    ASSERT_FALSE(lines.empty());
    const std::string& last = lines.back();
    ASSERT_EQ(last.rfind("Đang tạo ", 0), 0u) << last;
    const std::size_t told = std::stoul(last.substr(std::string("Đang tạo ").size()));
    const std::size_t k = expect_only_whole_copies(dir.path() / "out");
    EXPECT_GE(k, told);
    EXPECT_LE(k, told + 1) << "copies named beyond the one whose line was blocked";
  }
#endif
}

}  // namespace
