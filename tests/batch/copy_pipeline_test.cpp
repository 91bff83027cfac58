// Whole copies built ahead by builder threads: they come out as the copies
// made one at a time do, named and reported in order; a stop anywhere or a
// failing copy ends the call with exactly the copies reported and no thread
// left behind.

#include "batch/copy_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jar/archive_entries.h"
#include "jar/write_copies.h"
#include "support/copies_into.h"
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"
#include "support/thread_count.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
namespace zb = zip_builder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kCopies = 4;

Bytes noise(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  PseudoRandom random(seed);
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = i % 3 == 0 ? random.next_byte() : static_cast<std::uint8_t>('a' + i % 7);
  }
  return out;
}

// A small signed MIDlet of every method; `bad_crc` makes one entry's CRC-32 lie.
Bytes small_midlet(bool bad_crc = false) {
  const std::uint16_t methods[] = {zb::kDeflate, zb::kStored, zb::kBzip2, zb::kZstd};
  zb::Archive archive;
  archive.add("META-INF/MANIFEST.MF", zb::bytes_of("Manifest-Version: 1.0\nMIDlet-Name: Game\n"), zb::kDeflate);
  archive.add("META-INF/GAME.SF", zb::bytes_of("Signature-Version: 1.0\n"), zb::kDeflate);
  archive.add("META-INF/GAME.RSA", noise(700, 7), zb::kStored);
  for (std::uint32_t i = 0; i < 8; ++i) {
    archive.add("c" + std::to_string(i) + ".class", noise(400 + 1500 * i, i), methods[i % 4]);
  }
  if (bad_crc) archive.members[6].central.crc32 ^= 1;
  archive.layout();
  return archive.bytes();
}

using archive_entries::entries_of;

std::string jar_name(std::uint64_t k) { return "game-" + std::to_string(k) + ".jar"; }

// Copies 1..k of the folder hold what `whole` holds under the same names,
// and nothing else is there.
void expect_exactly_copies(const fs::path& folder, std::uint64_t k, const fs::path& whole) {
  std::set<std::string> expected;
  for (std::uint64_t i = 1; i <= k; ++i) {
    expected.insert(jar_name(i));
    EXPECT_EQ(entries_of((folder / jar_name(i)).string()), entries_of((whole / jar_name(i)).string()))
        << jar_name(i);
  }
  EXPECT_EQ(names_in(folder), expected);
}

// The reference copies, made one at a time by the calling thread.
void make_whole_copies(const fs::path& source, const fs::path& whole) {
  fs::create_directory(whole);
  ASSERT_TRUE(write_copies_into(source.string(), whole.string(), kCopies, {}).ok());
}

TEST(CopyPipeline, CopiesComeOutAsOneAtATimeNamedAndReportedInOrder) {
  ScratchDir dir;
  write_file(dir / "game.jar", small_midlet());
  make_whole_copies(dir.path() / "game.jar", dir.path() / "whole");
  for (unsigned builders : {1u, 2u, 3u}) {
    SCOPED_TRACE(std::to_string(builders) + " builders");
    const fs::path out = dir.path() / ("out" + std::to_string(builders));
    fs::create_directory(out);
    std::vector<std::uint64_t> heard;
    int unsigned_notes = 0;
    jar::CopyHooks hooks;
    hooks.copy_written = [&](std::uint64_t k, std::uint64_t n) {
      heard.push_back(k);
      EXPECT_EQ(n, kCopies);
      // Named before it is reported, and the next one not yet.
      EXPECT_TRUE(fs::exists(out / jar_name(k))) << k;
      EXPECT_FALSE(fs::exists(out / jar_name(k + 1))) << k;
    };
    hooks.signature_left_out = [&] { ++unsigned_notes; };
    batch::CopyPipeline pipeline(builders);
    const std::size_t threads_before = thread_count_before();
    jar::Result<jar::CopiesEnd> written =
        write_copies_ahead_into(dir / "game.jar", out.string(), kCopies, hooks, pipeline);
    EXPECT_EQ(thread_count_settled_at(threads_before), threads_before);
    ASSERT_TRUE(written.ok()) << written.error().text();
    EXPECT_EQ(*written, jar::CopiesEnd::AllWritten);
    EXPECT_EQ(heard, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(unsigned_notes, static_cast<int>(kCopies));
    expect_exactly_copies(out, kCopies, dir.path() / "whole");
  }
}

// Stopped at every point where it asks, on the builders or on the naming
// thread: each time the call ends Stopped with exactly the copies it
// reported, whole and in order, or, when the ask came after the last copy's,
// with every copy.
TEST(CopyPipeline, AStopAnywhereLeavesExactlyTheCopiesReported) {
  ScratchDir dir;
  write_file(dir / "game.jar", small_midlet());
  make_whole_copies(dir.path() / "game.jar", dir.path() / "whole");
  std::atomic<int> asks{0};
  {
    jar::CopyHooks counting;
    counting.stop_requested = [&] {
      ++asks;
      return false;
    };
    fs::create_directory(dir.path() / "counted");
    batch::CopyPipeline pipeline(2);
    ASSERT_TRUE(write_copies_ahead_into(dir / "game.jar", dir / "counted", kCopies, counting, pipeline).ok());
  }
  ASSERT_GT(asks.load(), 40);
  int stopped = 0;
  for (int stop_at = 1; stop_at <= asks.load(); ++stop_at) {
    SCOPED_TRACE("stopped at ask " + std::to_string(stop_at));
    const fs::path out = dir.path() / ("out" + std::to_string(stop_at));
    fs::create_directory(out);
    std::atomic<int> asked{0};
    std::vector<std::uint64_t> heard;
    jar::CopyHooks hooks;
    hooks.stop_requested = [&] { return ++asked >= stop_at; };
    hooks.copy_written = [&](std::uint64_t k, std::uint64_t) { heard.push_back(k); };
    batch::CopyPipeline pipeline(2);
    const std::size_t threads_before = thread_count_before();
    jar::Result<jar::CopiesEnd> written =
        write_copies_ahead_into(dir / "game.jar", out.string(), kCopies, hooks, pipeline);
    EXPECT_EQ(thread_count_settled_at(threads_before), threads_before);
    ASSERT_TRUE(written.ok()) << written.error().text();
    for (std::size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(heard[i], i + 1);
    if (*written == jar::CopiesEnd::Stopped) {
      ++stopped;
      EXPECT_LT(heard.size(), kCopies);
    } else {
      EXPECT_EQ(heard.size(), kCopies);
    }
    expect_exactly_copies(out, heard.size(), dir.path() / "whole");
  }
  // Asks vary from run to run with the threads' timing, but most stop.
  EXPECT_GT(stopped, asks.load() / 2);
}

TEST(CopyPipeline, AFailingCopyEndsTheCallCleanly) {
  ScratchDir dir;
  write_file(dir / "game.jar", small_midlet(true));
  for (unsigned builders : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(builders) + " builders");
    const fs::path out = dir.path() / ("out" + std::to_string(builders));
    fs::create_directory(out);
    int heard = 0;
    jar::CopyHooks hooks;
    hooks.copy_written = [&](std::uint64_t, std::uint64_t) { ++heard; };
    batch::CopyPipeline pipeline(builders);
    const std::size_t threads_before = thread_count_before();
    jar::Result<jar::CopiesEnd> written =
        write_copies_ahead_into(dir / "game.jar", out.string(), kCopies, hooks, pipeline);
    EXPECT_EQ(thread_count_settled_at(threads_before), threads_before);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text(), "Invalid checksum");
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(names_in(out).empty());
  }
}

}  // namespace
