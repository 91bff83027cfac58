/*
 * Checks that the ZIP writer and its record functions produce the expected bytes. Most writer
 * tests build an archive in memory, through write_archive or a ZipWriter of their own, then either
 * hand it to zip_walk, which is given the expected entries, or compare raw bytes at known header
 * offsets. Tests of 64-bit fields skip the writer and call the put_ functions directly, because
 * real archives of that size would be impractical. In each archive, entries go in first and finish
 * or finish_pieces comes last. Failure tests also check whether the writer can still be used after
 * a refusal.
 */
#include "zip/zip_writer.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/pseudo_random.h"
#include "support/zip_walk.h"
#include "zip/zip_records.h"
#include "webassembly_skip.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// 2024-05-17 10:15:37 UTC, stored as 10:15:36.
constexpr jar::UtcTime kNoon{2024, 5, 17, 10, 15, 37};
constexpr std::uint16_t kNoonTime = 0x51F2;  // 10 << 11 | 15 << 5 | 36 / 2
constexpr std::uint16_t kNoonDate = 0x58B1;  // 44 << 9 | 5 << 5 | 17

// Copies the bytes as they stand, so a non-ASCII literal counts by its encoded bytes rather than
// by characters, and no terminating zero is added.
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Writes the entries in order with one fresh deflater and writer, giving them all the same time.
// Only name and contents are used here: the stamps inside each Expected are not written, so the
// caller must keep them in step with `when` if the result goes to expect_archive. The checks are
// EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
// returning Bytes. A failed finish yields an empty vector, which is why callers test the size
// before they index.
Bytes write_archive(const std::vector<zip_walk::Expected>& entries, const jar::UtcTime& when) {
  jar::Deflater deflater;
  jar::ZipWriter writer(deflater);
  for (const zip_walk::Expected& e : entries) {
    jar::Result<Ok> added = writer.add_entry(e.name, when, e.contents);
    EXPECT_TRUE(added.ok()) << added.error().text();
  }
  jar::Result<jar::ByteBuffer> archive = writer.finish();
  EXPECT_TRUE(archive.ok()) << archive.error().text();
  return archive.ok() ? Bytes(archive->begin(), archive->end()) : Bytes{};
}

// Builds an expected entry whose two stamp fields hold the same packed value, date first and time
// second in the call. It matches only archives written with kNoon.
zip_walk::Expected at_noon(std::string name, Bytes contents) {
  const std::uint32_t noon = zip_walk::dos_stamp(kNoonDate, kNoonTime);
  return {std::move(name), std::move(contents), noon, noon};
}

struct ArchiveCase {
  const char* what;
  std::vector<zip_walk::Expected> entries;
};

// The table holds the shapes that most easily upset offsets and lengths: no entries, empty data,
// multi-byte names, data that spans many blocks, a repeated name and an empty name. The two "dup"
// entries must both survive, in order. 65,535 is the largest name length a 16-bit field can hold;
// one byte more is refused in NameLongerThan65535BytesFails.
TEST(ZipWriter, EveryRecordFollowsTheLayout) {
  const ArchiveCase cases[] = {
      {"no entries", {}},
      {"one empty entry", {at_noon("empty.txt", {})}},
      {"ASCII name", {at_noon("res/a.txt", bytes_of("hello hello hello hello"))}},
      {"non-ASCII name", {at_noon("thư mục/ảnh.png", bytes_of("xin chào"))}},
      {"directory name", {at_noon("META-INF/", {})}},
      {"several entries back to back",
       {at_noon("META-INF/MANIFEST.MF", bytes_of("Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\n\r\n")),
        at_noon("a.bin", noise(100000, 12345)), at_noon("dup", bytes_of("1")), at_noon("dup", bytes_of("2")),
        at_noon("zeros", Bytes(300000, 0)), at_noon("", bytes_of("nameless"))}},
      {"name of 65,535 bytes", {at_noon(std::string(65535, 'n'), bytes_of("x"))}},
  };
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes archive = write_archive(c.entries, kNoon);
    zip_walk::expect_archive(archive, c.entries);
  }
}

TEST(ZipWriter, EmptyArchiveIsTheEndRecordAlone) {
  Bytes archive = write_archive({}, kNoon);
  Bytes expected{0x50, 0x4B, 0x05, 0x06};
  // The end record is 22 bytes: the four signature bytes above, then 18 that are all zero here,
  // since the disk numbers, entry counts, directory size, directory offset and comment length are
  // each 0.
  expected.resize(22, 0);
  EXPECT_EQ(archive, expected);
}

TEST(ZipWriter, EmptyEntryIsOneFixedHuffmanBlock) {
  Bytes archive = write_archive({at_noon("e", {})}, kNoon);
  // 33 is the 30-byte fixed local header, one byte of name and two of data. The assertion must
  // stop the test here, or the iterators below would run past the end of a shorter archive.
  ASSERT_GE(archive.size(), 33u);
  // CRC-32 0, compressed size 2, uncompressed size 0, then the name and 03 00.
  EXPECT_EQ(Bytes(archive.begin() + 14, archive.begin() + 26),
            (Bytes{0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(archive.begin() + 30, archive.begin() + 33), (Bytes{'e', 0x03, 0x00}));
}

TEST(ZipWriter, DataIsRawDeflateAtLevelSix) {
  const Bytes text = sample_text(150000, 7);
  Bytes archive = write_archive({at_noon("t", text)}, kNoon);
  // Compresses the same text straight through libdeflate as the reference. The buffer starts at
  // libdeflate's worst-case bound, so the output fits, and the call's result then trims it. The
  // argument of resize is evaluated first, so out.data() and out.size() still describe the full
  // buffer during compression.
  auto deflated_at = [&text](int level) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    Bytes out(libdeflate_deflate_compress_bound(compressor, text.size()));
    out.resize(libdeflate_deflate_compress(compressor, text.data(), text.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
  };
  const Bytes expected = deflated_at(6);
  // The text tells the level apart: its neighbours write other data.
  EXPECT_NE(deflated_at(5), expected);
  EXPECT_NE(deflated_at(7), expected);
  ASSERT_GE(archive.size(), 31 + expected.size());
  // The data starts at 31: 30 bytes of fixed header plus the one-byte name "t". Matching raw bytes
  // here also shows that no zlib or gzip wrapper comes before them.
  EXPECT_EQ(Bytes(archive.begin() + 31, archive.begin() + 31 + static_cast<long>(expected.size())), expected);
}

TEST(ZipWriter, ArchivesOfTwoMomentsDifferOnlyInTimeAndDate) {
  const std::vector<zip_walk::Expected> entries = {
      at_noon("META-INF/", {}), at_noon("a.txt", bytes_of("alpha")), at_noon("ảnh", noise(5000, 12345))};
  // Differs from kNoon in each of the six parts, so both the stored time and the stored date
  // change.
  const jar::UtcTime later{2031, 11, 2, 23, 59, 58};
  Bytes first = write_archive(entries, kNoon);
  Bytes second = write_archive(entries, later);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_NE(first, second);
  // Blanking edits the archives in place, so the check that they differ has to come before it.
  // Without that check, a writer that ignored the time would pass too.
  zip_walk::blank_times(first);
  zip_walk::blank_times(second);
  EXPECT_EQ(first, second);
}

// Entries taken raw from an archive written earlier, at another time, give
// the archive that add_entry gives, whether it is handed over whole or in
// pieces that refer to the earlier archive's data; an entry compressed again
// among them changes nothing.
TEST(ZipWriter, EntriesTakenRawWriteTheSameBytes) {
  const std::vector<zip_walk::Expected> entries = {
      at_noon("META-INF/", {}), at_noon("a.txt", bytes_of("alpha")), at_noon("b.bin", noise(70000, 12345)),
      at_noon("c.txt", sample_text(300000, 3)), at_noon("ảnh", {})};
  jar::Deflater deflater;
  jar::ZipWriter earlier(deflater);
  std::vector<jar::WrittenEntry> written;
  for (const zip_walk::Expected& e : entries) {
    ASSERT_TRUE(earlier.add_entry(e.name, {2031, 11, 2, 23, 59, 58}, e.contents).ok());
    // last_entry describes the entry just added, so it is read before the next add. The vector
    // stays parallel to `entries`, and its offsets are used below as positions in the finished
    // archive.
    written.push_back(earlier.last_entry());
  }
  jar::Result<jar::ByteBuffer> source = earlier.finish();
  ASSERT_TRUE(source.ok());
  const Bytes expected = write_archive(entries, kNoon);
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole" : "in pieces");
    jar::ZipWriter writer(deflater);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The second entry is compressed again, as a copy's manifest is.
      if (i == 1) {
        ASSERT_TRUE(writer.add_entry(entries[i].name, kNoon, entries[i].contents).ok());
        continue;
      }
      // The span points into `source` rather than copying from it, so `source` has to outlive the
      // writer and the pieces. The CRC and uncompressed size come from the earlier record, as they
      // cannot be read off the compressed bytes.
      const jar::RawEntry raw{std::span<const std::uint8_t>(*source).subspan(written[i].data_offset,
                                                                             written[i].compressed_size),
                              written[i].crc32, written[i].uncompressed_size};
      ASSERT_TRUE(writer.add_raw(entries[i].name, kNoon, raw).ok());
    }
    Bytes bytes;
    if (whole) {
      jar::Result<jar::ByteBuffer> archive = writer.finish();
      ASSERT_TRUE(archive.ok());
      bytes.assign(archive->begin(), archive->end());
    } else {
      jar::Result<jar::ArchivePieces> pieces = writer.finish_pieces();
      ASSERT_TRUE(pieces.ok());
      for (std::span<const std::uint8_t> piece : pieces->pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
      EXPECT_EQ(bytes.size(), pieces->size);
      // `own` should hold little beyond headers, names and the one recompressed entry. For five
      // entries that is 5 × (30 + 46) bytes of fixed headers, 2 × 29 of names and 22 for the end
      // record, 460 in all, plus a few bytes for "alpha". Copying the large entries' data into it
      // would break the limit.
      EXPECT_LT(pieces->own.size(), 1000u);
    }
    EXPECT_EQ(bytes, expected);
    zip_walk::expect_archive(bytes, entries);
  }
}

// A raw entry too large for a local header's 32-bit sizes is refused before
// anything is written, and the writer is closed.
TEST(ZipWriter, RawEntryBeyondFourGiBIsRefused) {
  jar::Deflater deflater;
  jar::ZipWriter writer(deflater);
  const Bytes data = {0x03, 0x00};
  // Only the declared uncompressed size is large: 1 << 32 is one more than a 32-bit field can
  // hold. The data itself is two bytes, so the test needs no big buffer.
  jar::Result<Ok> added = writer.add_raw("big", kNoon, jar::RawEntry{data, 0, std::uint64_t{1} << 32});
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().text(), "Large file option has not been set");
  EXPECT_FALSE(writer.finish().ok());
}

// The next copy's writer gets the last copy's buffer: what the buffer held
// must leave no trace, whether the new archive is shorter or longer.
TEST(ZipWriter, BufferOfAnEarlierArchiveWritesTheSameBytes) {
  const std::vector<zip_walk::Expected> small = {at_noon("a.txt", bytes_of("alpha"))};
  const std::vector<zip_walk::Expected> large = {at_noon("META-INF/", {}),
                                                 at_noon("b.bin", noise(70000, 12345)),
                                                 at_noon("c.txt", bytes_of(std::string(9000, 'c')))};
  // Runs all four pairings of small and large, so the reused buffer is tried when it is too long,
  // too short and of equal length.
  for (const auto* earlier : {&small, &large}) {
    for (const auto* next : {&small, &large}) {
      jar::Deflater deflater;
      jar::ZipWriter first(deflater);
      for (const zip_walk::Expected& e : *earlier) ASSERT_TRUE(first.add_entry(e.name, kNoon, e.contents).ok());
      jar::Result<jar::ByteBuffer> used = first.finish();
      ASSERT_TRUE(used.ok());

      // Moving the value out hands the buffer to the second writer, so `used` must not be read
      // after this. The deflater is shared as well, while the reference archive below comes from a
      // new deflater and a new buffer.
      jar::ZipWriter again(deflater, std::move(used).value());
      for (const zip_walk::Expected& e : *next) ASSERT_TRUE(again.add_entry(e.name, kNoon, e.contents).ok());
      jar::Result<jar::ByteBuffer> archive = again.finish();
      ASSERT_TRUE(archive.ok());
      EXPECT_EQ(Bytes(archive->begin(), archive->end()), write_archive(*next, kNoon))
          << (earlier == &small ? "after the small archive" : "after the large archive");
    }
  }
}

TEST(ZipWriter, MoreThan65535EntriesGetTheZip64EndRecord) {
  std::vector<zip_walk::Expected> entries;
  for (int i = 0; i < 65537; ++i) entries.push_back(at_noon(std::to_string(i), {}));
  Bytes archive = write_archive(entries, kNoon);
  zip_walk::expect_archive(archive, entries);
  // The end record's two counts read 0xFFFF.
  ASSERT_GE(archive.size(), 22u);
  // With no archive comment, the end record is the last 22 bytes. Its two 16-bit counts sit at
  // offsets 8 to 11, which is 14 to 10 bytes before the end.
  EXPECT_EQ(Bytes(archive.end() - 14, archive.end() - 10), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ZipWriter, EntryTimeIsTheGivenMomentInDosForm) {
  const jar::UtcTime before_1980{1979, 12, 31, 23, 59, 59};
  // A moment before 1980 is stored as the earliest DOS date. The stamp has the date in its high
  // half: 0x0021 is year 0, 1 << 5 for January and day 1, with time 0 below it.
  const std::vector<zip_walk::Expected> entries = {{"old", bytes_of("x"), 0x00210000, 0x00210000}};
  Bytes archive = write_archive(entries, before_1980);
  zip_walk::expect_archive(archive, entries);
}

struct DosCase {
  jar::UtcTime utc;
  std::uint16_t time;
  std::uint16_t date;
};

// The year has seven bits counted from 1980, so 1980 to 2107 fits. Moments on either side give
// 1980-01-01 00:00, and a late one is not held at the last valid date. For 2000-02-29 00:00:02 the
// date is 20 << 9 | 2 << 5 | 29 = 0x285D, and the time is 2 / 2 = 1.
TEST(DosDateTime, Table) {
  const DosCase cases[] = {
      {{2024, 5, 17, 10, 15, 37}, 0x51F2, 0x58B1},  // odd second rounds down
      {{2024, 5, 17, 10, 15, 36}, 0x51F2, 0x58B1},
      {{1980, 1, 1, 0, 0, 0}, 0x0000, 0x0021},
      {{1980, 1, 1, 0, 0, 1}, 0x0000, 0x0021},
      {{2107, 12, 31, 23, 59, 59}, 0xBF7D, 0xFF9F},  // last moment that fits
      {{1979, 12, 31, 23, 59, 59}, 0x0000, 0x0021},
      {{2108, 1, 1, 0, 0, 0}, 0x0000, 0x0021},
      {{1970, 6, 15, 12, 30, 0}, 0x0000, 0x0021},
      {{2000, 2, 29, 0, 0, 2}, 0x0001, 0x285D},
  };
  for (const DosCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.utc.year << "-" << c.utc.month << "-" << c.utc.day << " "
                                    << c.utc.hour << ":" << c.utc.minute << ":" << c.utc.second);
    jar::DosDateTime dos = jar::dos_date_time(c.utc);
    EXPECT_EQ(dos.time, c.time);
    EXPECT_EQ(dos.date, c.date);
  }
}

// Values beyond 32 bits cannot be reached without a 4 GiB archive, so the
// records are put directly and walked like those of a real archive.
TEST(ZipRecords, CentralHeaderCarriesTheZip64ExtraWhenNeeded) {
  // Cut to 32 bits this would read 0x23456789, so a lost upper half shows up as a wrong value. The
  // rows push each field past the limit alone, then all three at once with different values, so
  // that swapped fields are noticed. The first row keeps all three at 0xFFFFFFFF, the largest
  // value that fits.
  constexpr std::uint64_t big = 0x1'2345'6789;
  const jar::ZipEntryRecord records[] = {
      {"small", {kNoonTime, kNoonDate}, 0xDEADBEEF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {"offset", {kNoonTime, kNoonDate}, 1, 10, 20, big},
      {"usize", {kNoonTime, kNoonDate}, 2, 10, big, 30},
      {"csize", {kNoonTime, kNoonDate}, 3, big, 20, 30},
      {"all three", {kNoonTime, kNoonDate}, 4, big + 1, big + 2, big + 3},
      {"ünïcode", {0, 0x0021}, 5, 1, 2, big},
  };
  for (const jar::ZipEntryRecord& r : records) {
    SCOPED_TRACE(r.name);
    jar::ByteBuffer out;
    jar::put_central_header(out, r);
    zip_walk::Cursor in{out};
    zip_walk::CentralHeader h = zip_walk::read_central(in);
    EXPECT_FALSE(in.overrun);
    // The reader must end exactly at the end of the buffer, so a wrong name or extra length is
    // caught even where the fields themselves agree.
    EXPECT_EQ(in.pos, out.size());
    zip_walk::expect_central(h, {r.name, r.modified.time, r.modified.date, r.crc32, r.compressed_size,
                                 r.uncompressed_size, r.header_offset});
  }
}

TEST(ZipRecords, LocalHeaderBeyond4GiBNeedsVersion45) {
  // The two offsets lie on either side of the 32-bit limit. A local header has no field for its
  // own offset, so the value is passed to expect_local for the version check alone.
  for (std::uint64_t offset : {std::uint64_t{0xFFFFFFFF}, std::uint64_t{0x100000000}}) {
    jar::ZipEntryRecord r{"far", {kNoonTime, kNoonDate}, 0, 0, 0, offset};
    jar::ByteBuffer out;
    jar::put_local_header(out, r);
    zip_walk::Cursor in{out};
    zip_walk::LocalHeader h = zip_walk::read_local(in);
    EXPECT_EQ(in.pos, out.size());
    zip_walk::expect_local(h, {r.name, kNoonTime, kNoonDate, 0, 0, 0, offset});
  }
}

struct DirectoryCase {
  std::uint64_t entries, cd_size, cd_offset;
  bool zip64;
};

// Values exactly at the limits, 65535 and 0xFFFFFFFF, do not call for ZIP64; one more in any
// single field does. The three records are put in every case, whatever needs_zip64_end says, so
// each is checked with small and large values alike.
TEST(ZipRecords, EndRecordsFollowTheSizeRules) {
  const DirectoryCase cases[] = {
      {65535, 0xFFFFFFFF, 0xFFFFFFFF, false},
      {65536, 100, 200, true},
      {1, 0x100000000, 0, true},
      {1, 46, 0x100000000, true},
  };
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, size " << c.cd_size << ", offset "
                                    << c.cd_offset);
    EXPECT_EQ(jar::needs_zip64_end(c.entries, c.cd_size, c.cd_offset), c.zip64);
    jar::ByteBuffer out;
    jar::put_zip64_end(out, c.entries, c.cd_size, c.cd_offset);
    // The ZIP64 end record directly follows the central directory, so its position is offset plus
    // size: 200 + 100 = 300 in the second case.
    jar::put_zip64_locator(out, c.cd_offset + c.cd_size);
    jar::put_end_record(out, c.entries, c.cd_size, c.cd_offset);
    ASSERT_EQ(out.size(), 56u + 20u + 22u);
    zip_walk::Cursor in{out};
    // Each read moves the cursor on, so the three reads must keep the order in which the records
    // were put.
    zip_walk::expect_zip64_end(zip_walk::read_zip64_end(in), c.entries, c.cd_size, c.cd_offset);
    zip_walk::expect_zip64_locator(zip_walk::read_zip64_locator(in), c.cd_offset + c.cd_size);
    zip_walk::expect_end(zip_walk::read_end(in), c.entries, c.cd_size, c.cd_offset);
  }
}

TEST(ZipWriter, NameLongerThan65535BytesFails) {
  jar::Deflater deflater;
  jar::ZipWriter writer(deflater);
  // 65,536 is the first length that does not fit the 16-bit name field. Unlike an oversized entry,
  // this refusal leaves the writer open.
  jar::Result<Ok> added = writer.add_entry(std::string(65536, 'n'), kNoon, {});
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().text(), "File name is too long");
  // The writer stays usable; the rejected entry left nothing behind.
  ASSERT_TRUE(writer.add_entry("ok", kNoon, {}).ok());
  jar::Result<jar::ByteBuffer> archive = writer.finish();
  ASSERT_TRUE(archive.ok());
  zip_walk::expect_archive(archive.value(), {at_noon("ok", {})});
}

TEST(ZipWriter, ContentsBeyond4GiBFailAndCloseTheWriter) {
  SKIP_IN_WEBASSEMBLY("its memory holds 4 GiB at most");
  // Address space only: the writer refuses by size before it reads a byte.
  const std::size_t size = std::size_t{0xFFFFFFFF} + 1;
#ifdef _WIN32
  void* pages = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
  if (pages == nullptr) GTEST_SKIP() << "cannot reserve 4 GiB of address space";
#else
  void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure with MAP_FAILED, which is not a null pointer, so the test differs from
  // the Windows one.
  if (pages == MAP_FAILED) GTEST_SKIP() << "cannot reserve 4 GiB of address space";
#endif
  jar::Deflater deflater;
  jar::ZipWriter writer(deflater);
  // A good entry comes first, so the failing finish below shows that the refusal closes a writer
  // that already holds valid data.
  ASSERT_TRUE(writer.add_entry("first", kNoon, {}).ok());
  jar::Result<Ok> added = writer.add_entry("huge", kNoon, {static_cast<const std::uint8_t*>(pages), size});
#ifdef _WIN32
  // The pages are released before the assertions, because a failed ASSERT returns from the test at
  // once. MEM_RELEASE requires a size of 0 and frees the whole reservation.
  VirtualFree(pages, 0, MEM_RELEASE);
#else
  munmap(pages, size);
#endif
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().text(), "Large file option has not been set");
  EXPECT_FALSE(writer.add_entry("after", kNoon, {}).ok());
  EXPECT_FALSE(writer.finish().ok());
}

}  // namespace
