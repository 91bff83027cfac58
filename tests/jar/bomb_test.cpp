// Archives that lie about their sizes, counts and positions, copied in a child
// process whose peak memory is measured: each ends with its error text (or
// completes) without holding more than a bounded amount of memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "copies/file_source.h"
#include "copies/write_copies.h"
#include "support/bomb_archives.h"
#include "support/copies_into.h"
#include "zip/zip_reader.h"
#ifndef _WIN32
#include "support/child_process.h"
#endif
#include "support/scratch_dir.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
namespace zb = zip_builder;
using namespace bomb_archives;

// The most a copy may add to the process's peak memory for any of these
// archives. The sanitizers' shadow memory and quarantine count against it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kBoundKib = 512L << 10;
#else
constexpr long kBoundKib = 64L << 10;
#endif

// ---- Copying in a child process.

struct Outcome {
  bool ok = false;
  std::string text;  // the error's text when not ok
  long peak_kib = 0;
};

#ifdef _WIN32
// No fork on Windows: the copy runs in this process and its memory is not
// measured here (CliFaults measures a whole jarclone-cli process there).
constexpr bool kMemoryMeasured = false;

Outcome in_child(const std::function<Outcome()>& work) { return work(); }
#else
constexpr bool kMemoryMeasured = true;

// Runs `work` in a child process and returns what it gave back with the
// child's peak resident size.
Outcome in_child(const std::function<Outcome()>& work) {
  const child_process::ChildResult child = child_process::run_in_child([&] {
    const Outcome outcome = work();
    return (outcome.ok ? "ok\n" : "error\n") + outcome.text;
  });
  Outcome outcome;
  if (child.ending.exit_status != 0) {
    outcome.text = "child ended abnormally: exit status " + std::to_string(child.ending.exit_status) +
                   ", signal " + std::to_string(child.ending.signal);
    return outcome;
  }
  const std::size_t newline = child.written.find('\n');
  outcome.ok = child.written.substr(0, newline) == "ok";
  outcome.text = newline == std::string::npos ? "" : child.written.substr(newline + 1);
  outcome.peak_kib = child.ending.peak_kib;
  return outcome;
}
#endif

// The peak of a child that does nothing: what a child starts with, given
// what this process holds now.
long baseline_kib() { return in_child([] { return Outcome{true, "", 0}; }).peak_kib; }

Outcome copy_in_child(const fs::path& source, const fs::path& out) {
  return in_child([&] {
    jar::CopyHooks hooks;
    auto written = write_copies_into(source.string(), out.string(), 1, hooks);
    return written ? Outcome{true, "", 0} : Outcome{false, written.error().text(), 0};
  });
}

struct Case {
  const char* what;
  std::function<zb::Bytes()> archive;
  const char* error;  // nullptr: the copy completes
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const fs::path source = dir.path() / "game.jar";
    const fs::path out = dir.path() / "out";
    fs::create_directory(out);
    const zb::Bytes bytes = c.archive();
    write_file(source, bytes);

    const long baseline = baseline_kib();
    Outcome outcome = copy_in_child(source, out);
    if (c.error) {
      EXPECT_FALSE(outcome.ok);
      EXPECT_EQ(outcome.text, c.error);
      EXPECT_TRUE(fs::is_empty(out)) << "a failed copy left a file";
    } else {
      EXPECT_TRUE(outcome.ok) << outcome.text;
      EXPECT_TRUE(fs::exists(out / "game-1.jar"));
    }
    if (!kMemoryMeasured) continue;
    EXPECT_GT(outcome.peak_kib, 0);
    EXPECT_LT(outcome.peak_kib - baseline, kBoundKib) << "peak " << outcome.peak_kib << " KiB, baseline "
                                                      << baseline << " KiB";
    std::printf("[ memory   ] %s: +%ld KiB\n", c.what, outcome.peak_kib - baseline);
  }
}

// Entries that record a few bytes but decode to far more: decoding stops one
// byte past the recorded size.
TEST(Bombs, SmallRecordedSizeDecodesFarBeyondIt) {
  run_cases({
      {"Deflate, 1000 bytes recorded, 1 GiB inside",
       [] { return one_entry(zb::kDeflate, deflate_zeros(1ull << 30), 1000).bytes(); }, "Invalid checksum"},
      {"Zstandard, 1000 bytes recorded, 4 GiB inside",
       [] { return one_entry(zb::kZstd, zstd_zeros(4ull << 30), 1000).bytes(); }, "Invalid checksum"},
      {"bzip2, 1000 bytes recorded, 256 MiB inside",
       [] { return one_entry(zb::kBzip2, bzip2_zeros(256ull << 20), 1000).bytes(); }, "Invalid checksum"},
      {"Deflate, 0 bytes recorded, 64 MiB inside",
       [] { return one_entry(zb::kDeflate, deflate_zeros(64ull << 20), 0).bytes(); }, "Invalid checksum"},
  });
}

// Entries whose ZIP64 field records sizes no buffer can have, or sizes far
// larger than their data.
TEST(Bombs, HugeRecordedSizes) {
  auto recording = [](std::uint16_t method, std::uint64_t size) {
    return [method, size] { return bomb_archives::recording(method, size); };
  };
  run_cases({
      {"2^63 bytes recorded, Deflate", recording(zb::kDeflate, 1ull << 63), "out of memory"},
      {"2^63 bytes recorded, stored", recording(zb::kStored, 1ull << 63), "out of memory"},
      {"2^64 - 1 bytes recorded, Zstandard", recording(zb::kZstd, ~0ull), "out of memory"},
      {"2^63 - 1 bytes recorded, bzip2", recording(zb::kBzip2, (1ull << 63) - 1), "Invalid checksum"},
      {"1 TiB recorded, Deflate", recording(zb::kDeflate, 1ull << 40), "Invalid checksum"},
  });
}

// 70,000 empty entries (counted by a ZIP64 end record, as more than 65,535
// must be): the copy completes and needs the ZIP64 end record too.
TEST(Bombs, SeventyThousandEmptyEntries) {
  constexpr std::size_t kEntries = 70'000;
  const zb::Bytes bytes = empty_entries(kEntries);
  run_cases({{"70,000 empty entries", [&] { return bytes; }, nullptr}});

  // The copy itself, checked in this process by our reader and by Python's.
  ScratchDir dir;
  write_file(dir.path() / "game.jar", bytes);
  ASSERT_TRUE(write_copies_into((dir.path() / "game.jar").string(), dir.path().string(), 1, {}));
  const fs::path copy = dir.path() / "game-1.jar";
  auto file = platform::File::open_read(copy.string());
  ASSERT_TRUE(file);
  auto reader = jar::ZipReader::open(jar::file_source(std::move(file).value()));
  ASSERT_TRUE(reader) << reader.error().text();
  ASSERT_EQ(reader->size(), kEntries);
  EXPECT_EQ(reader->entry(kEntries - 1).name, "e69999");
  if (std::system("python3 -c 'import zipfile' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not installed; the copy was checked by our own reader only";
  }
  std::string check = "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                      "assert len(z.infolist()) == 70000; assert z.testzip() is None\" '" +
                      copy.string() + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

// A ZIP64 end record whose entry count lies, high or low.
TEST(Bombs, Zip64CountLies) {
  auto counting = [](std::uint64_t count) {
    return [count] {
      zb::Archive a = zip64_game();
      a.zip64_end->entries_total = a.zip64_end->entries_on_disk = count;
      return a.bytes();
    };
  };
  run_cases({
      {"2^40 entries counted, 3 present", counting(1ull << 40), "invalid Zip archive: Invalid Central Directory header"},
      {"2^64 - 1 entries counted, 3 present", counting(~0ull), "invalid Zip archive: Invalid Central Directory header"},
      {"4 entries counted, 3 present", counting(4), "invalid Zip archive: Invalid Central Directory header"},
      {"1 entry counted, 3 present", counting(1), nullptr},
  });
}

// Central records that point into one another's bytes: refused when the
// directory is read, before anything is decoded.
TEST(Bombs, OverlappingEntries) {
  run_cases({
      {"2,000 entries sharing one body of 16 MiB of zeros",
       [] { return shared_body(2000, 16u << 20); },
       "invalid Zip archive: overlapped entries (possible zip bomb)"},
      {"an entry whose recorded data runs into the next one",
       [] {
         zb::Archive a;
         a.add("META-INF/MANIFEST.MF", zb::bytes_of("MIDlet-Name: Game\n"));
         a.add("a.class", zb::bytes_of("aaaa"), zb::kDeflate);
         a.add("b.class", zb::bytes_of("bbbb"), zb::kDeflate);
         a.layout();
         a.members[1].central.compressed_size += 1;
         return a.bytes();
       },
       "invalid Zip archive: overlapped entries (possible zip bomb)"},
  });
}

// Central directory and header positions that point outside the file.
TEST(Bombs, OffsetsOutsideTheFile) {
  auto laid_out = [](std::function<void(zb::Archive&)> lie) {
    return [lie] {
      zb::Archive a = zip64_game();
      lie(a);
      return a.bytes();
    };
  };
  auto plain = [](std::function<void(zb::Archive&)> lie) {
    return [lie] {
      zb::Archive a;
      a.add("META-INF/MANIFEST.MF", zb::bytes_of("MIDlet-Name: Game\n"));
      a.add("a.class", zb::bytes_of("aaaa"), zb::kDeflate);
      a.layout();
      lie(a);
      return a.bytes();
    };
  };
  run_cases({
      {"directory offset past the end",
       plain([](zb::Archive& a) { a.end.directory_offset = 0x7FFFFFF0; }),
       "invalid Zip archive: Invalid central directory size or offset"},
      {"directory size larger than the file",
       plain([](zb::Archive& a) { a.end.directory_size = 0xFFFFFFF0; }),
       "invalid Zip archive: Invalid central directory size or offset"},
      {"ZIP64 directory offset past the end",
       laid_out([](zb::Archive& a) { a.zip64_end->directory_offset = 1ull << 40; }),
       "failed to fill whole buffer"},
      {"ZIP64 directory offset that overflows with the shift",
       laid_out([](zb::Archive& a) {
         a.stub = zb::Bytes(16, 'S');
         a.zip64_end->directory_offset = ~0ull - 8;
       }),
       "invalid Zip archive: Invalid central directory size or offset"},
      {"ZIP64 directory size of 2^62",
       laid_out([](zb::Archive& a) { a.zip64_end->directory_size = 1ull << 62; }), nullptr},
      {"ZIP64 locator pointing past the end",
       laid_out([](zb::Archive& a) { a.zip64_locator->end_record_offset = 1ull << 50; }),
       "invalid Zip archive: Could not find ZIP64 central directory end"},
      {"local header offset past the end",
       plain([](zb::Archive& a) { a.members[1].central.header_offset = 0x7FFFFFF0; }),
       "failed to fill whole buffer"},
      {"ZIP64 local header offset that overflows with the shift",
       [] {
         zb::Archive a;
         a.stub = zb::Bytes(16, 'S');
         zb::Member& m = a.add("a.class", zb::bytes_of("aaaa"), zb::kDeflate);
         m.zip64 = true;
         a.layout();
         m.central.extra = zb::zip64_extra({m.contents.size(), m.data.size(), ~0ull - 4});
         return a.bytes();
       },
       "invalid Zip archive: Archive header is too large"},
  });
}

}  // namespace
