#pragma once

// Walks a written archive record by record and checks every field against the
// layout the writer promises. It reads the bytes on its own (no code of the
// writer) and inflates the data with zlib, so it is an independent reader.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/zip_records.h"

namespace zip_walk {

// The records and their readers are the walker's own vocabulary.
using namespace zip_records;

// A DOS date and time as one number that grows with the moment.
inline std::uint32_t dos_stamp(std::uint16_t date, std::uint16_t time) {
  return std::uint32_t{date} << 16 | time;
}

// What one entry of the archive should hold. Its DOS date and time must lie
// between earliest and latest (dos_stamp values), both included.
struct Expected {
  std::string name;
  std::vector<std::uint8_t> contents;
  std::uint32_t earliest;
  std::uint32_t latest;
};

// The numbers of one entry that the headers carry, for the header checks.
struct EntryValues {
  std::string name;
  std::uint16_t time, date;
  std::uint32_t crc32;
  std::uint64_t compressed_size, uncompressed_size, header_offset;
};

constexpr std::uint64_t kMax32 = 0xFFFFFFFF;

inline std::uint16_t expected_flags(const std::string& name) {
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? 0 : 0x0800;
}

// Local header after the data has been written: the CRC-32 and sizes patched in.
inline void expect_local(const LocalHeader& h, const EntryValues& e) {
  SCOPED_TRACE("local header of " + e.name.substr(0, 64));
  EXPECT_EQ(h.signature, 0x04034B50u);
  EXPECT_EQ(h.version_needed, e.header_offset > kMax32 ? 45 : 20);
  EXPECT_EQ(h.flags, expected_flags(e.name));
  EXPECT_EQ(h.method, 8);
  EXPECT_EQ(h.modified_time, e.time);
  EXPECT_EQ(h.modified_date, e.date);
  EXPECT_EQ(h.crc32, e.crc32);
  EXPECT_EQ(h.compressed_size, e.compressed_size);
  EXPECT_EQ(h.uncompressed_size, e.uncompressed_size);
  EXPECT_EQ(h.name_length, e.name.size());
  EXPECT_EQ(h.extra_length, 0);
  EXPECT_EQ(h.name, bytes_of(e.name));
}

inline void expect_central(const CentralHeader& h, const EntryValues& e) {
  SCOPED_TRACE("central header of " + e.name.substr(0, 64));
  const bool big = e.compressed_size > kMax32 || e.uncompressed_size > kMax32 || e.header_offset > kMax32;
  EXPECT_EQ(h.signature, 0x02014B50u);
  EXPECT_EQ(h.version_made_by, 0x032E);
  EXPECT_EQ(h.version_needed, big ? 45 : 20);
  EXPECT_EQ(h.flags, expected_flags(e.name));
  EXPECT_EQ(h.method, 8);
  EXPECT_EQ(h.modified_time, e.time);
  EXPECT_EQ(h.modified_date, e.date);
  EXPECT_EQ(h.crc32, e.crc32);
  EXPECT_EQ(h.compressed_size, std::min(e.compressed_size, kMax32));
  EXPECT_EQ(h.uncompressed_size, std::min(e.uncompressed_size, kMax32));
  EXPECT_EQ(h.name_length, e.name.size());
  EXPECT_EQ(h.comment_length, 0);
  EXPECT_EQ(h.start_disk, 0);
  EXPECT_EQ(h.internal_attributes, 0);
  EXPECT_EQ(h.external_attributes, 0x81A40000u);
  EXPECT_EQ(h.header_offset, std::min(e.header_offset, kMax32));
  EXPECT_EQ(h.name, bytes_of(e.name));
  // ZIP64 extended information: ID 0x0001, then each value that does not fit
  // in 32 bits, in the order uncompressed size, compressed size, offset.
  Bytes extra;
  if (big) {
    Bytes values;
    if (e.uncompressed_size > kMax32) put64(values, e.uncompressed_size);
    if (e.compressed_size > kMax32) put64(values, e.compressed_size);
    if (e.header_offset > kMax32) put64(values, e.header_offset);
    extra = extra_field(kExtraZip64, values);
  }
  EXPECT_EQ(h.extra_length, extra.size());
  EXPECT_EQ(h.extra, extra);
}

inline void expect_zip64_end(const Zip64EndRecord& r, std::uint64_t entries, std::uint64_t cd_size,
                             std::uint64_t cd_offset) {
  SCOPED_TRACE("zip64 end record");
  EXPECT_EQ(r.signature, 0x06064B50u);
  EXPECT_EQ(r.record_size, 44u);
  EXPECT_EQ(r.version_made_by, 46);
  EXPECT_EQ(r.version_needed, 46);
  EXPECT_EQ(r.disk_number, 0u);
  EXPECT_EQ(r.directory_disk, 0u);
  EXPECT_EQ(r.entries_on_disk, entries);
  EXPECT_EQ(r.entries_total, entries);
  EXPECT_EQ(r.directory_size, cd_size);
  EXPECT_EQ(r.directory_offset, cd_offset);
}

inline void expect_zip64_locator(const Zip64Locator& r, std::uint64_t zip64_end_offset) {
  SCOPED_TRACE("zip64 locator");
  EXPECT_EQ(r.signature, 0x07064B50u);
  EXPECT_EQ(r.end_record_disk, 0u);
  EXPECT_EQ(r.end_record_offset, zip64_end_offset);
  EXPECT_EQ(r.disk_count, 1u);
}

inline void expect_end(const EndRecord& r, std::uint64_t entries, std::uint64_t cd_size,
                       std::uint64_t cd_offset) {
  SCOPED_TRACE("end record");
  EXPECT_EQ(r.signature, 0x06054B50u);
  EXPECT_EQ(r.disk_number, 0);
  EXPECT_EQ(r.directory_disk, 0);
  EXPECT_EQ(r.entries_on_disk, std::min<std::uint64_t>(entries, 0xFFFF));
  EXPECT_EQ(r.entries_total, std::min<std::uint64_t>(entries, 0xFFFF));
  EXPECT_EQ(r.directory_size, std::min(cd_size, kMax32));
  EXPECT_EQ(r.directory_offset, std::min(cd_offset, kMax32));
  EXPECT_EQ(r.comment_length, 0);
}

// Blanks the time and date fields of every local and central header, so that
// archives written at different moments compare.
inline void blank_times(std::vector<std::uint8_t>& archive) {
  Cursor in{archive};
  while (in.peek32() == 0x04034B50) {
    std::fill(archive.begin() + in.pos + 10, archive.begin() + in.pos + 14, 0);
    in.pos += read_local(in).compressed_size;
  }
  while (in.peek32() == 0x02014B50) {
    std::fill(archive.begin() + in.pos + 12, archive.begin() + in.pos + 16, 0);
    read_central(in);
  }
}

// Inflates one raw Deflate stream that must fill the span exactly.
class Inflater {
 public:
  Inflater() { inflateInit2(&stream_, -MAX_WBITS); }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // The inflated bytes, or nothing when the data is not one whole stream.
  std::optional<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> data,
                                                   std::size_t expected_size) {
    inflateReset(&stream_);
    std::vector<std::uint8_t> out(expected_size + 1);
    stream_.next_in = const_cast<Bytef*>(data.data());
    stream_.avail_in = static_cast<uInt>(data.size());
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    if (::inflate(&stream_, Z_FINISH) != Z_STREAM_END || stream_.avail_in != 0) return std::nullopt;
    out.resize(out.size() - stream_.avail_out);
    return out;
  }

 private:
  z_stream stream_{};
};

inline std::uint32_t crc_of(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Walks the whole archive: local headers with their data from offset 0
// without gaps, the central directory right after the last data, the ZIP64
// end record and locator exactly when needed, the end record last.
inline void expect_archive(std::span<const std::uint8_t> archive, const std::vector<Expected>& entries) {
  Cursor in{archive};
  Inflater inflater;
  std::vector<EntryValues> values;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Expected& want = entries[i];
    ASSERT_TRUE(in.has(30)) << "archive ends before local header " << i;
    const std::size_t offset = in.pos;
    LocalHeader h = read_local(in);
    ASSERT_FALSE(in.overrun) << "local header " << i << " runs past the end";
    ASSERT_TRUE(in.has(h.compressed_size)) << "data of entry " << i << " runs past the end";
    std::span<const std::uint8_t> data = archive.subspan(in.pos, h.compressed_size);
    in.pos += h.compressed_size;
    const std::uint32_t stamp = dos_stamp(h.modified_date, h.modified_time);
    EXPECT_TRUE(stamp >= want.earliest && stamp <= want.latest)
        << "time and date of " << want.name << ": " << std::hex << stamp << " outside " << want.earliest
        << ".." << want.latest;
    EntryValues e{want.name, h.modified_time, h.modified_date, crc_of(want.contents), data.size(),
                  want.contents.size(), offset};
    expect_local(h, e);
    if (want.contents.empty()) {
      EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), (std::vector<std::uint8_t>{0x03, 0x00}))
          << "data of the empty entry " << want.name;
    }
    std::optional<std::vector<std::uint8_t>> inflated = inflater.inflate(data, want.contents.size());
    ASSERT_TRUE(inflated.has_value()) << "data of " << want.name << " is not one raw Deflate stream";
    EXPECT_TRUE(*inflated == want.contents) << "contents of " << want.name;
    values.push_back(e);
  }
  ASSERT_NE(in.peek32(), 0x04034B50u) << "more local headers than entries";

  const std::uint64_t cd_offset = in.pos;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ASSERT_TRUE(in.has(46)) << "archive ends before central header " << i;
    CentralHeader h = read_central(in);
    ASSERT_FALSE(in.overrun) << "central header " << i << " runs past the end";
    expect_central(h, values[i]);
  }
  const std::uint64_t cd_size = in.pos - cd_offset;

  if (entries.size() > 0xFFFF || cd_offset > kMax32 || cd_size > kMax32) {
    ASSERT_TRUE(in.has(56 + 20)) << "no room for the ZIP64 end record and locator";
    const std::uint64_t zip64_offset = in.pos;
    expect_zip64_end(read_zip64_end(in), entries.size(), cd_size, cd_offset);
    expect_zip64_locator(read_zip64_locator(in), zip64_offset);
  }
  ASSERT_TRUE(in.has(22)) << "no room for the end record";
  expect_end(read_end(in), entries.size(), cd_size, cd_offset);
  EXPECT_EQ(in.pos, archive.size()) << "bytes after the end record";
}

}  // namespace zip_walk
