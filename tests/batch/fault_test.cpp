// Faults in the middle of a batch, as the user meets them: the output folder
// turns read-only, the disk fills, the source JAR is deleted or cut short,
// the window closes. Each fault strikes after copy 2 of 5 is reported. Every
// time the status shows the error, no partial JAR exists under a copy's name,
// copies 1 and 2 and the source are intact, and the closing step has run.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_launcher.h"
#include "copies/file_source.h"
#include "midlet/manifest.h"
#include "os_codes.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/os_error.h"
#include "posix_only.h"
#include "support/batch_fixtures.h"
#include "support/injected_faults.h"
#include "zip/zip_reader.h"
#ifndef _WIN32
#include "support/child_process.h"
#endif
#include "support/fake_front_end.h"
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "support/whole_copies.h"

namespace {

namespace fs = std::filesystem;
namespace zb = zip_builder;
using batch::BatchOutcome;

constexpr const char* kAfterSecondCopy = "Đang tạo 2/5";

// A source with some weight, so that a copy is a few pages of disk.
std::vector<std::uint8_t> source_jar() {
  zb::Archive archive;
  archive.add("META-INF/MANIFEST.MF", zb::bytes_of("Manifest-Version: 1.0\nMIDlet-Name: Game\n"));
  archive.add("res/noise.bin", noise(60000, 12345), zb::kDeflate);
  archive.add("Game.class", zb::bytes_of(std::string(3000, 'c')), zb::kBzip2);
  archive.layout();
  return archive.bytes();
}

// Leaves the fault switch off whatever the test does.
struct FaultsCleared {
  ~FaultsCleared() { injected_faults::clear_faults(); }
};

// Runs `fault` on the worker when copy 2 of 5 is reported.
void fault_after_second_copy(FakeFrontEnd& front, std::function<void()> fault) {
  front.on_message = [fault = std::move(fault)](const std::string& message) {
    if (message == kAfterSecondCopy) fault();
  };
}

// One batch from the button's press to its end.
void run(FakeFrontEnd& front, const std::string& file_name, const std::string& folder,
         const std::string& count = "5") {
  ASSERT_TRUE(front.press(file_name, folder, count));
  front.wait();
}

// The copy's entries must be the source's, with the manifest renamed.
void expect_whole_copy(const fs::path& copy, const std::vector<std::uint8_t>& source, const std::string& name) {
  SCOPED_TRACE(copy.string());
  ScratchDir scratch;
  write_file(scratch.path() / "source.jar", source);
  auto open = [](const fs::path& path) {
    auto file = platform::File::open_read(path.string());
    if (!file) throw std::runtime_error("cannot open " + path.string());
    return jar::ZipReader::open(jar::file_source(std::move(file).value()));
  };
  auto src = open(scratch.path() / "source.jar");
  auto out = open(copy);
  ASSERT_TRUE(src && out) << (out ? "" : out.error().text());
  ASSERT_EQ(out->size(), src->size());
  for (std::size_t i = 0; i < src->size(); ++i) {
    ASSERT_EQ(out->entry(i).name, src->entry(i).name);
    auto expected = src->read(i);
    auto got = out->read(i);
    ASSERT_TRUE(expected && got) << (got ? "" : got.error().text());
    if (jar::is_manifest_entry(src->entry(i).name)) *expected = jar::rewrite_manifest(*expected, name);
    EXPECT_EQ(*got, *expected) << src->entry(i).name;
  }
  if (have_program("unzip")) {
    EXPECT_TRUE(batch_fixtures::unzip_tests_ok(copy));
  }
}

enum class SourceAfter { Intact, Deleted, Changed };

// What every fault must leave behind.
void expect_clean_ending(const FakeFrontEnd& front, const fs::path& folder, const fs::path& source,
                         const std::vector<std::uint8_t>& original, const std::string& last_message,
                         BatchOutcome outcome, SourceAfter source_after) {
  std::vector<std::string> messages = front.messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), last_message);
  EXPECT_EQ(front.outcome, outcome);
  // The closing step, which gives the window's button back, ran once.
  EXPECT_EQ(front.ended, 1);

  EXPECT_EQ(names_in(folder), (std::set<std::string>{"game-1.jar", "game-2.jar"}));
  expect_whole_copy(folder / "game-1.jar", original, "game-1");
  expect_whole_copy(folder / "game-2.jar", original, "game-2");
  switch (source_after) {
    case SourceAfter::Intact:
      EXPECT_EQ(read_file(source), original) << "the source changed";
      break;
    case SourceAfter::Deleted:
      EXPECT_FALSE(fs::exists(source));
      break;
    case SourceAfter::Changed:
      break;
  }
}

struct SeamCase {
  const char* what;
  platform::FaultPoint point;
  int code;
  const char* posix_message;
};

// What the user sees: on POSIX the texts of the table; on Windows the message
// table's text for the Windows code, which differs between Windows versions
// and wine.
std::string seam_message(const SeamCase& c) {
#ifdef _WIN32
  return "Lỗi: " + platform::os_error_text(c.code);
#else
  return c.posix_message;
#endif
}

// The two ways a copy is written: as a file without a name that gets one when
// complete, and, where the file system cannot make such a file, under a
// temporary name; the fault switch stands in for such a file system.
enum class Way { Unnamed, Named };

// The ways this system has; Windows makes no file without a name.
std::vector<Way> ways() {
  ScratchDir probe;
  auto folder = platform::Folder::open(probe.path().string());
  auto unnamed = folder ? folder->create_unnamed() : Result<platform::File, platform::OsError>(folder.error());
  if (!unnamed && platform::is_unsupported(unnamed.error())) return {Way::Named};
  return {Way::Unnamed, Way::Named};
}

void take(Way way) {
  if (way == Way::Named) injected_faults::inject_fault(platform::FaultPoint::CreateUnnamed, 1, os_codes::kUnsupported);
}

// The platform's fault switch stands in for the file system: it works as any
// user, where permission bits do not stop root.
TEST(BatchFaults, FileSystemFailsAfterTheSecondCopy) {
  const std::vector<SeamCase> cases = {
      {"output folder turns read-only", platform::FaultPoint::Create, os_codes::kReadOnly,
       "Lỗi: Read-only file system (os error 30)"},
      {"output folder loses its write permission", platform::FaultPoint::Create, os_codes::kAccessDenied,
       "Lỗi: Permission denied (os error 13)"},
      {"disk fills while writing", platform::FaultPoint::Write, os_codes::kNoSpace,
       "Lỗi: No space left on device (os error 28)"},
      {"disk fills when flushing", platform::FaultPoint::Sync, os_codes::kNoSpace,
       "Lỗi: No space left on device (os error 28)"},
      {"quota exceeded when flushing", platform::FaultPoint::Sync, os_codes::kQuota,
       "Lỗi: Disk quota exceeded (os error 122)"},
      {"folder turns read-only before the copy gets a name", platform::FaultPoint::Link, os_codes::kReadOnly,
       "Lỗi: Read-only file system (os error 30)"},
      {"folder turns read-only before the rename", platform::FaultPoint::Rename, os_codes::kReadOnly,
       "Lỗi: Read-only file system (os error 30)"},
  };
  const std::vector<std::uint8_t> original = source_jar();
  for (Way way : ways()) {
    for (const SeamCase& c : cases) {
      // The named way gives the file its name by the rename alone.
      if (way == Way::Named && c.point == platform::FaultPoint::Link) continue;
      SCOPED_TRACE(std::string(way == Way::Unnamed ? "unnamed: " : "named: ") + c.what);
      FaultsCleared cleared;
      ScratchDir dir;
      write_file(dir.path() / "game.jar", original);
      FakeFrontEnd front;
      fault_after_second_copy(front, [&] { injected_faults::inject_fault(c.point, 1, c.code); });
      take(way);
      run(front, dir / "game.jar", dir / "out");
      injected_faults::clear_faults();
      expect_clean_ending(front, dir.path() / "out", dir.path() / "game.jar", original, seam_message(c),
                          BatchOutcome::Failed, SourceAfter::Intact);
    }
  }
}

// The source fails to be read from the nth read (or open) of the batch on,
// for n = 1, 2, ... until the failure comes too late to strike any copy.
// Every copy opens the source again, for its directory and its manifest, so
// the failure may strike any copy; wherever it does, the batch shows the
// error and leaves exactly the whole copies it reported, in order.
TEST(BatchFaults, SourceFailsToBeReadPartWay) {
  const std::vector<SeamCase> cases = {
      {"source disk fails while read", platform::FaultPoint::Read, os_codes::kIoError,
       "Lỗi: Input/output error (os error 5)"},
      {"source cannot be opened again", platform::FaultPoint::OpenRead, os_codes::kAccessDenied,
       "Lỗi: Permission denied (os error 13)"},
  };
  const std::vector<std::uint8_t> original = source_jar();
  for (const SeamCase& c : cases) {
    std::size_t most_copies = 0;
    bool all_written = false;
    for (std::uint64_t nth = 1; !all_written && nth <= 200; ++nth) {
      SCOPED_TRACE(std::string(c.what) + ", from call " + std::to_string(nth));
      FaultsCleared cleared;
      ScratchDir dir;
      write_file(dir.path() / "game.jar", original);
      FakeFrontEnd front;
      std::vector<std::uint64_t> reported;
      front.on_message = [&reported](const std::string& message) {
        for (std::uint64_t k = 1; k <= 5; ++k) {
          if (message == "Đang tạo " + std::to_string(k) + "/5") reported.push_back(k);
        }
      };
      injected_faults::inject_fault(c.point, nth, c.code);
      run(front, dir / "game.jar", dir / "out");
      injected_faults::clear_faults();
      EXPECT_EQ(read_file(dir.path() / "game.jar"), original);
      const std::size_t k = fs::exists(dir.path() / "out") ? expect_only_whole_copies(dir.path() / "out") : 0;
      std::vector<std::uint64_t> expected(k);
      std::iota(expected.begin(), expected.end(), std::uint64_t{1});
      EXPECT_EQ(reported, expected);
      for (std::size_t i = 1; i <= k; ++i) {
        const std::string name = "game-" + std::to_string(i);
        expect_whole_copy(dir.path() / "out" / (name + ".jar"), original, name);
      }
      if (front.outcome == BatchOutcome::Done) {
        all_written = true;
        EXPECT_EQ(k, 5u);
        continue;
      }
      EXPECT_EQ(front.messages().back(), seam_message(c));
      EXPECT_EQ(front.outcome, BatchOutcome::Failed);
      EXPECT_LT(k, 5u);
      most_copies = std::max(most_copies, k);
    }
    EXPECT_TRUE(all_written) << c.what;
    // Some failure came after copies were named, not only before the first.
    EXPECT_GE(most_copies, 1u) << c.what;
  }
}

// Every copy whose name fits the file system is written, up to a name of its
// longest length, however the copy is written.
TEST(BatchFaults, LongestLegalNamesAreWritten) {
  struct Case {
    const char* what;
    std::size_t longest_name;  // the name of the last copy, in bytes, ".jar" included
    std::uint64_t count;
  };
  ScratchDir probe;
  const long name_max = longest_name_in(probe.path());
  ASSERT_GT(name_max, 20);
  const std::size_t longest = static_cast<std::size_t>(name_max);
  const std::vector<Case> cases = {
      {"copy 10 of 10 takes the longest name", longest, 10},
      {"copy 10 of 10 is 16 bytes short of it", longest - 16, 10},
      {"copy 1 of 1 takes the longest name", longest, 1},
  };
  const std::vector<std::uint8_t> original = source_jar();
  for (Way way : ways()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way == Way::Unnamed ? "unnamed: " : "named: ") + c.what);
      FaultsCleared cleared;
      const std::string last_suffix = "-" + std::to_string(c.count) + ".jar";
      const std::string stem(c.longest_name - last_suffix.size(), 's');
      ScratchDir dir;
      write_file(dir.path() / (stem + ".jar"), original);
      FakeFrontEnd front;
      take(way);
      const std::string total = std::to_string(c.count);
      run(front, dir / (stem + ".jar"), dir / "out", total);
      ASSERT_EQ(front.messages().back(), "Đã tạo xong " + total + " file!");
      std::set<std::string> expected;
      for (std::uint64_t k = 1; k <= c.count; ++k) expected.insert(stem + "-" + std::to_string(k) + ".jar");
      EXPECT_EQ(names_in(dir.path() / "out"), expected);
      EXPECT_EQ((stem + last_suffix).size(), c.longest_name);
      expect_whole_copy(dir.path() / "out" / (stem + last_suffix), original, stem + "-" + total);
    }
  }
}

// Removes the file. On Windows its name stays while a handle is open, and a
// copy being read ahead may hold one; the name goes once that copy is read.
void remove_for_good(const fs::path& path) {
  fs::remove(path);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::error_code ignored;
  while (fs::exists(path, ignored) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(BatchFaults, SourceDeletedOrCutShortBetweenCopies) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    std::string message;
    SourceAfter after;
  };
  const std::vector<std::uint8_t> original = source_jar();
  const std::vector<Case> cases = {
      {"deleted", [](const fs::path& p) { remove_for_good(p); },
       "Lỗi: " + platform::os_error_text(os_codes::kNoSuchFile), SourceAfter::Deleted},
      // A batch copies the source it found: a source changed in place is
      // no longer it.
      {"cut to 10 bytes", [](const fs::path& p) { fs::resize_file(p, 10); },
       "Lỗi: the source JAR changed during the batch", SourceAfter::Changed},
      {"cut before its end record", [&](const fs::path& p) { fs::resize_file(p, original.size() - 10); },
       "Lỗi: the source JAR changed during the batch", SourceAfter::Changed},
      {"emptied", [](const fs::path& p) { fs::resize_file(p, 0); },
       "Lỗi: the source JAR changed during the batch", SourceAfter::Changed},
      {"replaced by a folder",
       [](const fs::path& p) {
         remove_for_good(p);
         fs::create_directory(p);
       },
       "Lỗi: the source is not a regular file", SourceAfter::Changed},
#ifndef _WIN32
      {"replaced by a link to a device",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_symlink("/dev/null", p);
       },
       "Lỗi: the source is not a regular file", SourceAfter::Changed},
      // Opening a FIFO that nobody writes to would wait for ever.
      {"replaced by a FIFO",
       [](const fs::path& p) {
         fs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       },
       "Lỗi: the source is not a regular file", SourceAfter::Changed},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const fs::path source = dir.path() / "game.jar";
    write_file(source, original);
    FakeFrontEnd front;
    fault_after_second_copy(front, [&] { c.change(source); });
    run(front, source.string(), dir / "out");
    expect_clean_ending(front, dir.path() / "out", source, original, c.message, BatchOutcome::Failed,
                        c.after);
  }
}

// The output folder is moved away after copy 2 and a new, empty one made
// under its name, where a second batch then works: every copy of the first
// batch still lands in the folder it prepared and locked, and the second
// batch has the new folder to itself. On Windows the folder cannot be moved
// while a batch holds it.
TEST(BatchFaults, OutputFolderMovedAwayMidBatch) {
  const std::vector<std::uint8_t> original = source_jar();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", original);
  const fs::path out = dir.path() / "out";
  const fs::path moved = dir.path() / "out.old";
  FakeFrontEnd front;
  std::error_code refused;
  fault_after_second_copy(front, [&] {
    fs::rename(out, moved, refused);
    if (refused) return;
    fs::create_directory(out);
    FakeFrontEnd second;
    run(second, dir / "game.jar", dir / "out", "1");
    EXPECT_EQ(second.messages().back(), "Đã tạo xong 1 file!");
  });
  run(front, dir / "game.jar", dir / "out");
  EXPECT_EQ(front.messages().back(), "Đã tạo xong 5 file!");
  const std::set<std::string> five{"game-1.jar", "game-2.jar", "game-3.jar", "game-4.jar", "game-5.jar"};
#ifdef _WIN32
  EXPECT_TRUE(refused) << "the folder was moved while a batch held it";
  EXPECT_EQ(names_in(out), five);
#else
  ASSERT_FALSE(refused) << refused.message();
  EXPECT_EQ(names_in(moved), five);
  EXPECT_EQ(names_in(out), std::set<std::string>{"game-1.jar"});
  for (const std::string& name : five) expect_whole_copy(moved / name, original, name.substr(0, name.size() - 4));
#endif
}

// Closing the window asks the worker to stop; it stops at the next boundary
// and leaves the status at the last finished copy.
TEST(BatchFaults, WindowClosesAfterTheSecondCopy) {
  const std::vector<std::uint8_t> original = source_jar();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", original);
  FakeFrontEnd front;
  fault_after_second_copy(front, [&] { front.stop(); });
  run(front, dir / "game.jar", dir / "out");
  expect_clean_ending(front, dir.path() / "out", dir.path() / "game.jar", original, kAfterSecondCopy,
                      BatchOutcome::Stopped, SourceAfter::Intact);
}

// ---- Memory that runs out in the middle of a copy.

#ifndef _WIN32
// A source whose copies need memory at every step: many small entries that
// the helper thread makes aside, a large stored one, a larger text.
std::vector<std::uint8_t> memory_hungry_jar() {
  zb::Archive archive;
  archive.add("META-INF/MANIFEST.MF", zb::bytes_of("Manifest-Version: 1.0\nMIDlet-Name: Game\n"));
  for (int i = 0; i < 40; ++i) {
    archive.add("c" + std::to_string(i) + ".class", zb::bytes_of(std::string(20000, 'a' + i % 26)),
                zb::kDeflate);
  }
  // Large enough for its buffers to be mapped afresh: the heap that the tests
  // before left free in this process cannot serve them.
  archive.add("big.bin", noise(32 << 20, 99));
  std::string text;
  while (text.size() < (3u << 20)) text += "line " + std::to_string(text.size()) + "\n";
  archive.add("text.txt", zb::bytes_of(text), zb::kDeflate);
  archive.layout();
  return archive.bytes();
}

// The address space this process holds now.
std::uint64_t address_space_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

struct LimitedRun {
  bool exited = false;  // the child lived to report
  std::string last_message;
};

// Runs a batch of 2 copies in a child process whose address space may grow by
// `headroom` bytes beyond what it holds when the batch starts.
LimitedRun run_with_headroom(const fs::path& source, const fs::path& folder, std::uint64_t headroom) {
  const child_process::ChildResult child = child_process::run_in_child([&] {
    FakeFrontEnd front;
    const std::uint64_t limit = address_space_bytes() + headroom;
    rlimit space{limit, limit};
    if (::setrlimit(RLIMIT_AS, &space) != 0) ::_exit(3);
    run(front, source.string(), folder.string(), "2");
    return front.messages().back();
  });
  return {child.ending.exit_status == 0, child.written};
}

#endif

// Memory runs out at one point of the copies after another, as the limit on
// the address space rises: the archive buffer's growth, the entry contents,
// the helper thread's entries, the reader. Each time the batch ends with
// "Lỗi: out of memory" and the process lives on, or the copies complete; the
// copies finished before stay whole, and nothing of the dropped one is left.
TEST(BatchFaults, MemoryRunsOutAnywhereInACopy) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve far more address space than the limits tried here";
#endif
#ifdef _WIN32
  SKIP_ON_WINDOWS("a limit on the address space (setrlimit) in a forked child");
#else
  const std::vector<std::uint8_t> original = memory_hungry_jar();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", original);
  const fs::path out = dir.path() / "out";
  int out_of_memory = 0;
  int completed = 0;
  // Up in steps of 2 MiB until there is room for both copies twice running.
  for (std::uint64_t headroom = 18 << 20; completed < 2 && headroom <= 256 << 20; headroom += 2 << 20) {
    SCOPED_TRACE("headroom " + std::to_string(headroom >> 20) + " MiB");
    fs::remove_all(out);
    LimitedRun run = run_with_headroom(dir.path() / "game.jar", out, headroom);
    ASSERT_TRUE(run.exited) << "the process did not live to report";
    std::set<std::string> names = names_in(out);
    if (run.last_message == "Đã tạo xong 2 file!") {
      ++completed;
      EXPECT_EQ(names, (std::set<std::string>{"game-1.jar", "game-2.jar"}));
    } else {
      ASSERT_EQ(run.last_message, "Lỗi: out of memory");
      ++out_of_memory;
      EXPECT_TRUE(names.empty() || names == std::set<std::string>{"game-1.jar"});
    }
    std::printf("[ memory   ] %llu MiB of headroom: %s\n",
                static_cast<unsigned long long>(headroom >> 20), run.last_message.c_str());
    for (const std::string& name : names) {
      expect_whole_copy(out / name, original, name.substr(0, name.size() - 4));
    }
  }
  EXPECT_GT(out_of_memory, 0);
  EXPECT_GT(completed, 0);
#endif
}

// ---- The same faults on real file systems: a small tmpfs that fills up, and
// one remounted read-only mid-batch. They need the right to mount.

#ifndef _WIN32
class Tmpfs {
 public:
  Tmpfs(const fs::path& at, std::size_t bytes) : at_(at) {
    fs::create_directories(at);
    std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~Tmpfs() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;
  bool mounted() const { return mounted_; }
  bool make_read_only() const {
    return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

constexpr std::size_t kPage = 4096;

// The size one copy of the source takes on disk, in whole pages.
std::size_t copy_pages(const std::vector<std::uint8_t>& source) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", source);
  FakeFrontEnd front;
  run(front, dir / "game.jar", dir / "out");
  return (fs::file_size(dir.path() / "out" / "game-1.jar") + kPage - 1) / kPage;
}

#endif

TEST(BatchFaults, RealDiskFillsOnTheThirdCopy) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("a tmpfs mount; scripts/windows-check fills one under wine instead");
#else
  const std::vector<std::uint8_t> original = source_jar();
  const std::size_t pages = copy_pages(original);
  ScratchDir dir;
  write_file(dir.path() / "game.jar", original);
  // Room for two copies and half of a third.
  Tmpfs disk(dir.path() / "out", (2 * pages + pages / 2) * kPage);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root); the fault switch covers it";
  FakeFrontEnd front;
  run(front, dir / "game.jar", dir / "out");
  expect_clean_ending(front, dir.path() / "out", dir.path() / "game.jar", original,
                      "Lỗi: No space left on device (os error 28)", BatchOutcome::Failed, SourceAfter::Intact);
#endif
}

TEST(BatchFaults, RealFolderRemountedReadOnlyMidBatch) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("a tmpfs mount; scripts/windows-check writes into a read-only one under wine instead");
#else
  const std::vector<std::uint8_t> original = source_jar();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", original);
  Tmpfs disk(dir.path() / "out", 16 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root); the fault switch covers it";
  FakeFrontEnd front;
  int remount_error = -1;
  fault_after_second_copy(front, [&] { remount_error = disk.make_read_only() ? 0 : errno; });
  run(front, dir / "game.jar", dir / "out");
  ASSERT_EQ(remount_error, 0) << "remount read-only failed: " << std::strerror(remount_error);
  expect_clean_ending(front, dir.path() / "out", dir.path() / "game.jar", original,
                      "Lỗi: Read-only file system (os error 30)", BatchOutcome::Failed, SourceAfter::Intact);
#endif
}

}  // namespace
