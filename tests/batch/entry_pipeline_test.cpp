// Entries compressed by one thread and by two: the copies hold the same bytes
// apart from the time fields, the progress comes copy by copy after each file
// is in place, and a failing or stopped copy ends the call cleanly wherever
// the entry lies, with no thread left behind.

#include "batch/entry_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "jar/decode_entry_for_copy.h"
#include "jar/deflater.h"
#include "jar/write_copies.h"
#include "jar/zip_reader.h"
#include "support/copies_into.h"
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"
#include "support/thread_count.h"
#include "support/zip_builder.h"
#include "support/zip_walk.h"

namespace {

namespace fs = std::filesystem;
namespace zb = zip_builder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kEntries = 300;
// Past what the helper may hold, so the builder must make it itself.
constexpr std::size_t kLargeEntry = 150;
constexpr std::size_t kLargeSize = std::size_t{5} << 20;

Bytes varied(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  PseudoRandom random(seed);
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t random_byte = random.next_byte();
    // Runs of text with noise between them: neither trivial nor incompressible.
    out[i] = (i / 64) % 3 == 0 ? random_byte : static_cast<std::uint8_t>("midlet sprite canvas "[i % 21]);
  }
  return out;
}

// Many entries of every method and size, a manifest, a directory and one
// entry too large to be made aside. `bad` names an entry whose CRC-32 lies.
Bytes many_entry_jar(std::optional<std::size_t> bad = std::nullopt) {
  const std::uint16_t methods[] = {zb::kDeflate, zb::kStored, zb::kDeflate, zb::kBzip2, zb::kZstd};
  zb::Archive archive;
  archive.add("META-INF/", {});
  archive.add("META-INF/MANIFEST.MF",
              zb::bytes_of("Manifest-Version: 1.0\nMIDlet-Name: Game\nMIDlet-Vendor: Test\n"),
              zb::kDeflate);
  for (std::size_t i = archive.members.size(); i < kEntries; ++i) {
    const std::size_t size = i == kLargeEntry ? kLargeSize : (i * 7919) % 40000;
    archive.add("res/e" + std::to_string(i) + ".bin", varied(size, static_cast<std::uint32_t>(i)),
                methods[i % 5]);
  }
  if (bad) archive.members[*bad].central.crc32 ^= 1;
  archive.layout();
  return archive.bytes();
}

// The archive with the time and date fields of every header set to zero.
Bytes without_times(Bytes archive) {
  zip_walk::Cursor in{archive};
  std::vector<std::size_t> fields;
  while (in.peek32() == 0x04034B50) {
    zip_walk::LocalHeader h = zip_walk::read_local(in);
    fields.push_back(h.offset + 10);
    in.pos = h.data_offset + h.compressed_size;
  }
  while (in.peek32() == 0x02014B50) fields.push_back(zip_walk::read_central(in).offset + 12);
  for (std::size_t at : fields) std::fill(archive.begin() + at, archive.begin() + at + 4, 0);
  return archive;
}

// DOS date and time of each local header, in archive order, as one number.
std::vector<std::uint32_t> local_stamps(const Bytes& archive) {
  zip_walk::Cursor in{archive};
  std::vector<std::uint32_t> stamps;
  while (in.peek32() == 0x04034B50) {
    zip_walk::LocalHeader h = zip_walk::read_local(in);
    stamps.push_back(zip_walk::dos_stamp(h.date, h.time));
    in.pos = h.data_offset + h.compressed_size;
  }
  return stamps;
}

// The copies made by the calling thread alone (1 thread) or with the
// pipeline's helper (2 threads).
jar::Result<jar::CopiesEnd> write_copies(unsigned threads, const std::string& source, const std::string& folder,
                             std::uint64_t count, const jar::CopyHooks& hooks) {
  batch::EntryPipeline pipeline(threads > 1);
  return write_copies_into(source, folder, count, hooks, &pipeline);
}

TEST(EntryPipeline, OneAndTwoThreadsWriteTheSameCopies) {
  ScratchDir dir;
  write_file(dir / "game.jar", many_entry_jar());
  std::vector<Bytes> copies;
  for (unsigned threads : {1u, 2u}) {
    const std::string out = dir / ("out" + std::to_string(threads));
    fs::create_directory(out);
    ASSERT_TRUE(write_copies(threads, dir / "game.jar", out, 2, {}).ok());
    for (const char* name : {"game-1.jar", "game-2.jar"}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + name);
      Bytes copy = read_file(fs::path(out) / name);
      const std::vector<std::uint32_t> stamps = local_stamps(copy);
      ASSERT_EQ(stamps.size(), kEntries);
      // Each entry read the clock when it was appended, in entry order.
      EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
      copies.push_back(without_times(std::move(copy)));
    }
  }
  ASSERT_EQ(copies.size(), 4u);
  EXPECT_TRUE(copies[0] == copies[2]) << "copy 1 differs between one thread and two";
  EXPECT_TRUE(copies[1] == copies[3]) << "copy 2 differs between one thread and two";
  EXPECT_FALSE(copies[0] == copies[1]) << "the manifests should name different copies";
}

TEST(EntryPipeline, ProgressFollowsEachFileInOrder) {
  for (unsigned threads : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ScratchDir dir;
    write_file(dir / "game.jar", many_entry_jar());
    std::vector<std::uint64_t> heard;
    jar::CopyHooks hooks;
    hooks.copy_written = [&](std::uint64_t k, std::uint64_t n) {
      heard.push_back(k);
      EXPECT_EQ(n, 3u);
      EXPECT_TRUE(fs::exists(dir / ("game-" + std::to_string(k) + ".jar"))) << "copy " << k;
      EXPECT_FALSE(fs::exists(dir / ("game-" + std::to_string(k + 1) + ".jar"))) << "copy " << k;
    };
    ASSERT_TRUE(write_copies(threads, dir / "game.jar", dir.path().string(), 3, hooks).ok());
    EXPECT_EQ(heard, (std::vector<std::uint64_t>{1, 2, 3}));
  }
}

struct FailureCase {
  const char* what;
  std::size_t bad;
};

// Wherever the bad entry lies (made by the builder, made aside, just after the
// large entry, last), the call ends with its error, writes nothing and leaves
// no thread running.
TEST(EntryPipeline, FailingEntryEndsTheCallCleanly) {
  const FailureCase cases[] = {
      {"first entry", 0},
      {"entry in the middle", 77},
      {"entry after the large one", kLargeEntry + 1},
      {"last entry", kEntries - 1},
  };
  for (const FailureCase& c : cases) {
    const Bytes source = many_entry_jar(c.bad);
    for (unsigned threads : {1u, 2u}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
      ScratchDir dir;
      write_file(dir / "game.jar", source);
      fs::create_directory(dir / "out");
      int heard = 0;
      jar::CopyHooks hooks;
      hooks.copy_written = [&](std::uint64_t, std::uint64_t) { ++heard; };
      const std::size_t threads_before = thread_count_before();
      jar::Result<jar::CopiesEnd> written = write_copies(threads, dir / "game.jar", dir / "out", 3, hooks);
      EXPECT_EQ(thread_count_settled_at(threads_before), threads_before);
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(written.error().text(), "Invalid checksum");
      EXPECT_EQ(heard, 0);
      EXPECT_TRUE(names_in(dir / "out").empty());
    }
  }
}

jar::Result<jar::ZipReader> open_reader(const std::string& path) {
  auto file = platform::File::open_read(path);
  if (!file) return jar::Error(jar::OsFailure{file.error().code});
  return jar::ZipReader::open(std::move(file).value());
}

// Every entry of the archive at `path`, by name and decoded contents.
std::vector<std::pair<std::string, Bytes>> contents_of(const std::string& path) {
  std::vector<std::pair<std::string, Bytes>> out;
  jar::Result<jar::ZipReader> reader = open_reader(path);
  if (!reader) {
    ADD_FAILURE() << path << ": " << reader.error().text();
    return out;
  }
  for (std::size_t i = 0; i < reader->size(); ++i) {
    auto read = reader->read(i);
    if (!read) ADD_FAILURE() << path << ": " << read.error().text();
    out.emplace_back(reader->entry(i).name, read ? Bytes(read->begin(), read->end()) : Bytes());
  }
  return out;
}

// A small signed MIDlet: a dozen entries of every method, and the signature
// files that a copy leaves out.
Bytes small_signed_jar() {
  const std::uint16_t methods[] = {zb::kDeflate, zb::kStored, zb::kBzip2, zb::kZstd};
  zb::Archive archive;
  archive.add("META-INF/MANIFEST.MF", zb::bytes_of("Manifest-Version: 1.0\nMIDlet-Name: Game\n"),
              zb::kDeflate);
  archive.add("META-INF/GAME.SF", zb::bytes_of("Signature-Version: 1.0\n"), zb::kDeflate);
  archive.add("META-INF/GAME.RSA", varied(700, 7), zb::kStored);
  for (std::uint32_t i = 0; i < 12; ++i) {
    archive.add("c" + std::to_string(i) + ".class", varied(500 + 900 * i, i), methods[i % 4]);
  }
  archive.layout();
  return archive.bytes();
}

// A batch whose entries are shared by two threads, stopped at every point
// where it asks: before each copy and before each entry. Each time it ends
// Stopped with exactly copies 1..k in the folder, k being the copies it
// reported, in order, each whole and as an unstopped batch makes it; nothing
// else, and no thread left behind.
TEST(EntryPipeline, AStopAnywhereLeavesExactlyTheCopiesBefore) {
  constexpr std::uint64_t kCopies = 3;
  ScratchDir dir;
  write_file(dir / "game.jar", small_signed_jar());
  fs::create_directory(dir / "whole");
  std::atomic<int> asks{0};
  jar::CopyHooks counting;
  counting.stop_requested = [&] {
    ++asks;
    return false;
  };
  ASSERT_TRUE(write_copies(1, dir / "game.jar", dir / "whole", kCopies, counting).ok());
  ASSERT_GT(asks.load(), 30);
  for (int stop_at = 1; stop_at <= asks.load(); ++stop_at) {
    SCOPED_TRACE("stopped at ask " + std::to_string(stop_at));
    const fs::path out = dir.path() / ("out" + std::to_string(stop_at));
    fs::create_directory(out);
    std::atomic<int> asked{0};
    std::vector<std::uint64_t> heard;
    jar::CopyHooks hooks;
    hooks.stop_requested = [&] { return ++asked >= stop_at; };
    hooks.copy_written = [&](std::uint64_t k, std::uint64_t) { heard.push_back(k); };
    const std::size_t threads_before = thread_count_before();
    jar::Result<jar::CopiesEnd> written = write_copies(2, dir / "game.jar", out.string(), kCopies, hooks);
    EXPECT_EQ(thread_count_settled_at(threads_before), threads_before);
    ASSERT_TRUE(written.ok()) << written.error().text();
    EXPECT_EQ(*written, jar::CopiesEnd::Stopped);
    std::set<std::string> expected;
    for (std::size_t k = 1; k <= heard.size(); ++k) {
      EXPECT_EQ(heard[k - 1], k);
      const std::string name = "game-" + std::to_string(k) + ".jar";
      expected.insert(name);
      EXPECT_EQ(contents_of((out / name).string()), contents_of((dir.path() / "whole" / name).string())) << name;
    }
    EXPECT_LT(heard.size(), kCopies);
    EXPECT_EQ(names_in(out), expected);
  }
}

TEST(EntryPipeline, StopBetweenEntriesEndsTheCallCleanly) {
  ScratchDir dir;
  write_file(dir / "game.jar", many_entry_jar());
  int asked = 0;
  jar::CopyHooks hooks;
  // Before copy 1, before each of its entries; the helper is well ahead by then.
  hooks.stop_requested = [&] { return ++asked == 100; };
  const std::size_t threads_before = thread_count_before();
  jar::Result<jar::CopiesEnd> written = write_copies(2, dir / "game.jar", dir.path().string(), 2, hooks);
  EXPECT_EQ(thread_count_settled_at(threads_before), threads_before);
  ASSERT_TRUE(written.ok()) << written.error().text();
  EXPECT_EQ(*written, jar::CopiesEnd::Stopped);
  EXPECT_EQ(asked, 100);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"game.jar"});
}


// Taken straight from the pipeline: entries made aside are the compress step
// of the copy's contents, the large entry is always the builder's, and
// without a helper every entry is. Entries left out of the copy are skipped:
// the builder takes only the others, in order.
TEST(EntryPipeline, EntriesMadeAsideMatchTheCompressStep) {
  ScratchDir dir;
  write_file(dir / "game.jar", many_entry_jar());
  jar::Result<jar::ZipReader> reader = open_reader(dir / "game.jar");
  ASSERT_TRUE(reader.ok()) << reader.error().text();
  jar::Deflater deflater;
  const std::vector<bool> none(reader->size(), false);
  std::vector<bool> every_third(reader->size(), false);
  for (std::size_t i = 0; i < every_third.size(); i += 3) every_third[i] = true;
  const std::vector<bool>* const patterns[] = {&none, &every_third};
  for (const std::vector<bool>* left_out : patterns) {
    for (bool helper : {false, true}) {
      SCOPED_TRACE(std::string(helper ? "with helper" : "without helper") +
                   (left_out == &none ? ", all entries" : ", every third left out"));
      batch::EntryPipeline pipeline(helper);
      pipeline.begin_copy(reader.value(), jar::ManifestEdit{"game-1"}, *left_out);
      std::size_t aside = 0;
      for (std::size_t i = 0; i < reader->size(); ++i) {
        if ((*left_out)[i]) continue;
        // A slow builder gives the helper time to run ahead.
        if (helper) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::optional<jar::Result<jar::CompressedEntry>> made = pipeline.take(i, deflater);
        if (!made) continue;
        ++aside;
        EXPECT_NE(i, kLargeEntry);
        ASSERT_TRUE(made->ok()) << made->error().text();
        jar::ByteBuffer contents;
        ASSERT_TRUE(jar::decode_entry_for_copy(reader.value(), i, jar::ManifestEdit{"game-1"}, contents).ok());
        auto expected = jar::compress_entry(deflater, contents);
        ASSERT_TRUE(expected.ok());
        EXPECT_EQ((*made)->crc32, expected->crc32) << i;
        EXPECT_EQ((*made)->uncompressed_size, expected->uncompressed_size) << i;
        EXPECT_TRUE((*made)->deflated == expected->deflated) << i;
      }
      pipeline.end_copy();
      if (helper) {
        EXPECT_GT(aside, 0u);
      } else {
        EXPECT_EQ(aside, 0u);
      }
    }
  }
}

}  // namespace
