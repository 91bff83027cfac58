/*
 * Checks a Zip reader from end to end: archives are built in memory, written to a scratch folder,
 * opened and read entry by entry, and the names, contents or exact error text are compared.
 * Builder helpers lay out a sound archive, and a test then alters single header fields, mostly
 * after layout(), so that one known fault reaches the reader. read_path() is the usual way
 * through: it opens, reads in directory order and stops at the first failure. Where python3 is
 * installed, its zipfile module serves as a second opinion, through scripts that write archives or
 * dump their entries to a file.
 */
#include "zip/zip_reader.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif
#include <zstd.h>
#include <zstd_errors.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "copies/file_source.h"
#include "copies/os_failure.h"
#include "os_codes.h"
#include "platform/os_error.h"
#include "support/injected_faults.h"
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"
#include "support/zip_builder.h"
#include "webassembly_skip.h"
#include "zip/cp437.h"

namespace {

using zip_builder::Archive;
using zip_builder::Bytes;
using zip_builder::bytes_of;
using zip_builder::kBzip2;
using zip_builder::kDeflate;
using zip_builder::kStored;
using zip_builder::kZstd;

// The bytes as a file of the folder; its path.
std::string file_in(const ScratchDir& dir, const std::string& name, const Bytes& bytes) {
  write_file(dir / name, bytes);
  return dir / name;
}

// A failure to open the file and a failure to parse the archive come back in the same Result, so
// callers check once. The opened file is moved into the source that the reader is given.
jar::Result<jar::ZipReader> open_path(const std::string& path) {
  auto file = platform::File::open_read(path);
  if (!file) return jar::os_failure(file.error());
  return jar::ZipReader::open(jar::file_source(std::move(file).value()));
}

// The defaulted comparison covers name and contents, which lets whole vectors of entries be
// compared in one expectation.
struct Entry {
  std::string name;
  Bytes contents;
  bool operator==(const Entry&) const = default;
};

// Every entry in order up to the first failure, and that failure's text.
struct Outcome {
  // Keeps what was read before a failure, so a test can check that earlier entries were still
  // good.
  std::vector<Entry> entries;
  // Unset when the archive opened and each entry was read; otherwise the text of the opening or
  // reading failure.
  std::optional<std::string> error;
};

// Failing to open gives no entries and the error text. A failing entry ends the loop, so an
// archive whose second entry is bad yields one entry plus the error.
Outcome read_path(const std::string& path) {
  auto reader = open_path(path);
  if (!reader) return {{}, reader.error().text()};
  Outcome out;
  for (std::size_t i = 0; i < reader->size(); ++i) {
    auto contents = reader->read(i);
    if (!contents) {
      out.error = contents.error().text();
      break;
    }
    out.entries.push_back({reader->entry(i).name, std::move(contents).value()});
  }
  return out;
}

Outcome read_archive(const Bytes& archive) {
  // The folder has to outlive the call below, because the reader goes back to the file for entry
  // data after it has opened the archive.
  ScratchDir dir;
  return read_path(file_in(dir, "archive.zip", archive));
}

// Names come from the central headers, not the local ones, and are copied byte for byte. The
// result therefore fits names that the reader decodes to the same bytes, such as plain ASCII.
std::vector<Entry> expected_entries(const Archive& archive) {
  std::vector<Entry> out;
  for (const auto& m : archive.members) {
    out.push_back({std::string(m.central.name.begin(), m.central.name.end()), m.contents});
  }
  return out;
}

// A laid-out archive with one entry "a.txt".
Archive one_entry(std::uint16_t method = kStored, Bytes contents = bytes_of("hello, world\n")) {
  Archive archive;
  archive.add("a.txt", std::move(contents), method);
  archive.layout();
  return archive;
}

// A laid-out archive with the entries "a.txt" (stored) and "b.txt" (Deflate).
Archive two_entries() {
  Archive archive;
  archive.add("a.txt", bytes_of("hello, world\n"));
  archive.add("b.txt", bytes_of("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"), kDeflate);
  archive.layout();
  return archive;
}

// One entry whose data is exactly `data` under `method`, while its headers
// record the CRC-32 and size of `contents`.
Archive raw_entry(std::uint16_t method, Bytes data, const Bytes& contents) {
  Archive archive;
  // Added as stored, so the builder has no reason to compress anything; the method, the compressed
  // size and the data are then replaced before layout() places the records.
  zip_builder::Member& m = archive.add("a.txt", contents, kStored);
  m.local.method = m.central.method = method;
  // Both sizes must be taken before the move below, which leaves data without its contents.
  m.local.compressed_size = m.central.compressed_size = static_cast<std::uint32_t>(data.size());
  m.data = std::move(data);
  archive.layout();
  return archive;
}

bool has_python() { return std::system("python3 -c 'import zipfile' >/dev/null 2>&1") == 0; }

// Runs a python3 script with arguments; true when it exits with 0.
bool run_python(const std::string& script, const std::vector<std::string>& args) {
  ScratchDir dir;
  // Arguments are wrapped in single quotes for the shell, so they must not contain a single quote
  // themselves. The scratch folder with the script lives until the command has finished.
  std::string command = "python3 " + file_in(dir, "script.py", bytes_of(script));
  for (const std::string& a : args) command += " '" + a + "'";
  return std::system(command.c_str()) == 0;
}

// Python's zipfile's view of archives: every entry's name and contents, for
// each archive in turn (one python3 run for all of them).
std::optional<std::vector<std::vector<Entry>>> python_entries(
    const std::vector<std::string>& zip_paths) {
  // The dump has no separators: each archive is a 32-bit entry count, and each entry a 32-bit name
  // length, the name, a 64-bit data length and the data, all little-endian. The parsing loop below
  // must follow the same order and widths. orig_filename is the name before zipfile normalises it.
  const char* script = R"(import struct, sys, zipfile
with open(sys.argv[1], 'wb') as out:
    for path in sys.argv[2:]:
        with zipfile.ZipFile(path) as z:
            out.write(struct.pack('<I', len(z.infolist())))
            for info in z.infolist():
                name = info.orig_filename.encode('utf-8')
                data = z.read(info)
                out.write(struct.pack('<I', len(name)) + name + struct.pack('<Q', len(data)) + data)
)";
  ScratchDir dir;
  const std::string dump = dir / "entries.bin";
  std::vector<std::string> args = {dump};
  args.insert(args.end(), zip_paths.begin(), zip_paths.end());
  if (!run_python(script, args)) return std::nullopt;
  const Bytes dumped = read_file(dump);
  zip_builder::Cursor in{dumped};
  // One slot for each path, in the order given; the dump carries no paths, so position alone ties
  // entries to their archive.
  std::vector<std::vector<Entry>> archives(zip_paths.size());
  for (auto& entries : archives) {
    // The overrun test ends the loop when the dump is shorter than its counts claim, rather than
    // adding empty entries until a bogus count runs out.
    for (std::uint32_t count = in.u32(); count > 0 && !in.overrun; --count) {
      Bytes name = in.take(in.u32());
      Bytes contents = in.take(in.u64());
      entries.push_back({std::string(name.begin(), name.end()), std::move(contents)});
    }
  }
  // Bytes left over are refused as well as missing ones, so a dump that was parsed out of step
  // can't pass as a result.
  if (in.overrun || in.pos != dumped.size()) return std::nullopt;
  return archives;
}

// This process's peak resident size (peak working set on Windows).
long max_rss_kib() {
#ifdef _WIN32
  // The peak is reported in bytes here, hence the division to get KiB. A failed query gives 0.
  PROCESS_MEMORY_COUNTERS memory{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) return 0;
  return static_cast<long>(memory.PeakWorkingSetSize / 1024);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux already reports this field in KiB.
  return usage.ru_maxrss;
#endif
}

// Covers each supported method with empty, tiny and 300000-byte contents. The method number goes
// into the names to keep them distinct, and also serves as the argument that varies the sample
// text.
TEST(ZipReader, EachMethodReadsBackTheSameBytes) {
  Archive archive;
  for (std::uint16_t method : {kStored, kDeflate, kBzip2, kZstd}) {
    std::string tag = std::to_string(method);
    archive.add("empty-" + tag, {}, method);
    archive.add("small-" + tag, bytes_of("hello"), method);
    archive.add("large-" + tag, sample_text(300000, method), method);
  }
  archive.layout();
  Outcome outcome = read_archive(archive.bytes());
  // The message after << is evaluated only when the assertion fails, which is when the error holds
  // a value, so the dereference is sound. The same pattern is used throughout.
  ASSERT_FALSE(outcome.error) << *outcome.error;
  EXPECT_EQ(outcome.entries, expected_entries(archive));
}

TEST(ZipReader, ReportsTheCentralDirectoryRecords) {
  Archive archive;
  archive.stub = Bytes(100, 'x');
  archive.add("a/", {});
  archive.add("a/b.bin", sample_text(5000, 1), kDeflate);
  archive.layout();
  ScratchDir dir;
  auto reader = open_path(file_in(dir, "archive.zip", archive.bytes()));
  ASSERT_TRUE(reader.ok()) << reader.error().text();
  ASSERT_EQ(reader->size(), 2u);
  const jar::ZipEntry& e = reader->entry(1);
  // The expected values are taken from the builder's header, since the compressed size depends on
  // the compressor and can't be written down as a constant.
  const zip_builder::CentralHeader& h = archive.members[1].central;
  EXPECT_EQ(e.name, "a/b.bin");
  EXPECT_EQ(e.method, kDeflate);
  EXPECT_EQ(e.crc32, h.crc32);
  EXPECT_EQ(e.compressed_size, h.compressed_size);
  EXPECT_EQ(e.uncompressed_size, 5000u);
  // Positions are where the records really are, stub included.
  EXPECT_EQ(reader->entry(0).header_offset, 100u);
  // The first entry takes a 30-byte fixed local header and the 2-byte name \"a/\" and has no data,
  // so the second header starts at 100 + 30 + 2 = 132.
  EXPECT_EQ(e.header_offset, 100u + 30 + 2);
}

TEST(ZipReader, ReadsArchivesWrittenByPython) {
  if (!has_python()) GTEST_SKIP() << "python3 with zipfile is not installed";
  // The order matters: the script picks the compression method by position, so the first file is
  // stored, the second deflated and the third packed with bzip2. A fourth would need another
  // method in the script's list.
  const std::vector<std::pair<std::string, Bytes>> files = {{"stored.txt", sample_text(10000, 7)},
                                                            {"deflated.class", sample_text(70000, 8)},
                                                            {"bzip2.bin", sample_text(50000, 9)}};
  ScratchDir dir;
  const std::string zip = dir / "python.zip";
  const char* script = R"(import sys, zipfile
methods = [zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED, zipfile.ZIP_BZIP2]
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr(zipfile.ZipInfo('META-INF/'), b'')
    for i, (name, path) in enumerate(zip(sys.argv[2::2], sys.argv[3::2])):
        z.write(path, name, compress_type=methods[i])
)";
  // After the archive path come name and path in turn, which the script separates with the slices
  // [2::2] and [3::2].
  std::vector<std::string> args = {zip};
  // The script writes this directory entry before the files, so it must lead the expected list
  // too.
  std::vector<Entry> expected = {{"META-INF/", {}}};
  for (const auto& [name, contents] : files) {
    args.push_back(name);
    args.push_back(file_in(dir, name, contents));
    expected.push_back({name, contents});
  }
  ASSERT_TRUE(run_python(script, args));
  Outcome outcome = read_path(zip);
  ASSERT_FALSE(outcome.error) << *outcome.error;
  EXPECT_EQ(outcome.entries, expected);
}

TEST(ZipReader, RefusesPythonsLzmaEntryWhenReached) {
  if (!has_python()) GTEST_SKIP() << "python3 with zipfile is not installed";
  ScratchDir dir;
  const std::string zip = dir / "python.zip";
  const char* script = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('first.txt', b'fine', compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('second.txt', b'lzma', compress_type=zipfile.ZIP_LZMA)
)";
  ASSERT_TRUE(run_python(script, {zip}));
  Outcome outcome = read_path(zip);
  // An unsupported method doesn't stop the archive from opening; the error appears when that entry
  // is read, so the Deflate entry before it is still returned.
  ASSERT_EQ(outcome.entries.size(), 1u);
  EXPECT_EQ(outcome.entries[0], (Entry{"first.txt", bytes_of("fine")}));
  EXPECT_EQ(outcome.error, "unsupported Zip archive: Compression method not supported");
}

// One archive shape: whether members use ZIP64 fields, whether the ZIP64 end records are written,
// how many bytes precede the archive, and whether the recorded offsets count those bytes.
struct LayoutCase {
  const char* what;
  bool zip64_members;
  bool zip64_end;
  std::size_t stub;
  // When false, recorded offsets are relative to the archive's own start and the reader has to
  // work out the shift itself.
  bool stub_in_offsets;
};

// ZIP64 sizes and offsets, the ZIP64 end records, and bytes before the
// archive, each alone and together; Python's zipfile must agree on each.
TEST(ZipReader, Zip64AndStubLayouts) {
  const LayoutCase cases[] = {
      {"plain", false, false, 0, false},
      {"stub prepended", false, false, 5000, false},
      {"stub counted in offsets", false, false, 5000, true},
      {"ZIP64 extra fields", true, false, 0, false},
      {"ZIP64 end record and locator", false, true, 0, false},
      {"ZIP64 throughout", true, true, 0, false},
      {"ZIP64 throughout after a stub", true, true, 70000, false},
      {"ZIP64 throughout, stub counted", true, true, 70000, true},
  };
  ScratchDir dir;
  std::vector<std::string> paths;
  std::vector<std::vector<Entry>> expected;
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    Archive archive;
    archive.stub = sample_text(c.stub, 3);
    archive.stub_in_offsets = c.stub_in_offsets;
    archive.zip64 = c.zip64_end;
    archive.add("one.txt", sample_text(1000, 4), kDeflate);
    archive.add("two.txt", sample_text(2000, 5), kStored);
    for (auto& m : archive.members) m.zip64 = c.zip64_members;
    archive.layout();
    // Each archive gets its own file, layout-0.zip and so on, and all stay in the one folder,
    // because a single Python run reads them after the loop.
    paths.push_back(file_in(dir, "layout-" + std::to_string(paths.size()) + ".zip", archive.bytes()));
    expected.push_back(expected_entries(archive));
    Outcome outcome = read_path(paths.back());
    ASSERT_FALSE(outcome.error) << *outcome.error;
    EXPECT_EQ(outcome.entries, expected.back());
  }
  // The skip comes after the loop, so the reader's own results are checked even without Python.
  if (!has_python())
    GTEST_SKIP() << "python3 with zipfile is not installed: the layouts are not cross-checked";
  // A failed script gives nullopt, which differs from the expected list and so fails the test.
  EXPECT_EQ(python_entries(paths), expected);
}

TEST(ZipReader, Zip64CountsMoreThan65535Entries) {
  Archive archive;
  archive.zip64 = true;
  // The classic end record counts entries in 16 bits, up to 65535, so 70000 can be expressed only
  // by the ZIP64 record.
  const std::size_t count = 70000;
  for (std::size_t i = 0; i < count; ++i) archive.add("e" + std::to_string(i), {});
  // The entry was added empty, so its contents, data, CRC-32 and both sizes have to be brought in
  // step by hand. Only the central header is touched, as that is where the reader's values come
  // from.
  archive.members.back().contents = bytes_of("last");
  archive.members.back().data = bytes_of("last");
  archive.members.back().central.crc32 = zip_builder::crc32_of(bytes_of("last"));
  archive.members.back().central.compressed_size =
      archive.members.back().central.uncompressed_size = 4;
  archive.layout();
  ScratchDir dir;
  auto reader = open_path(file_in(dir, "archive.zip", archive.bytes()));
  ASSERT_TRUE(reader.ok()) << reader.error().text();
  ASSERT_EQ(reader->size(), count);
  EXPECT_EQ(reader->entry(count - 1).name, "e69999");
  auto last = reader->read(count - 1);
  ASSERT_TRUE(last.ok()) << last.error().text();
  EXPECT_EQ(*last, bytes_of("last"));
}

TEST(ZipReader, EmptyArchive) {
  for (const Bytes& comment : {Bytes{}, bytes_of("just a comment")}) {
    Archive archive;
    archive.end.comment = comment;
    archive.layout();
    Bytes bytes = archive.bytes();
    // With no entries there is just the 22-byte end record and its comment: 22 bytes in the first
    // round and 22 + 14 = 36 in the second.
    ASSERT_EQ(bytes.size(), 22 + comment.size());
    ScratchDir dir;
    auto reader = open_path(file_in(dir, "archive.zip", bytes));
    ASSERT_TRUE(reader.ok()) << reader.error().text();
    EXPECT_EQ(reader->size(), 0u);
  }
}

struct NameCase {
  const char* what;
  // The raw bytes put into the headers, not necessarily valid UTF-8.
  std::string stored;
  std::uint16_t flags;
  // The UTF-8 text the reader must return for them.
  std::string decoded;
};

TEST(ZipReader, NamesByFlagBit11) {
  // Without the flag the name is judged as a whole: one ill-formed sequence makes all of it code
  // page 437, so the bytes C3 A9 give é alone but ├⌐ when FF follows. With the flag, only the bad
  // part becomes U+FFFD. The first literal is split because the letter e is a hex digit and would
  // otherwise be taken into the \\xE1 escape.
  const NameCase cases[] = {
      {"code page 437",
       "Gr\x81\xE1"
       "e.txt",
       0, "Grüße.txt"},
      {"code page 437 box drawing and no-break space", "\xC9\xCD\xBB\xFF", 0, "╔═╗\u00A0"},
      {"well-formed UTF-8 without the flag is UTF-8", "caf\xC3\xA9", 0, "café"},
      {"Vietnamese without the flag", "\xE1\xBA\xA3nh.png", 0, "ảnh.png"},
      {"ill-formed UTF-8 without the flag is code page 437", "caf\xC3\xA9\xFF", 0, "caf├⌐\u00A0"},
      {"an overlong form is code page 437", "\xC0\xAF", 0, "└»"},
      {"a surrogate is code page 437", "\xED\xA0\x80", 0, "φáÇ"},
      {"a cut sequence is code page 437", "a\xE2\x82", 0, "aΓé"},
      {"a code point above U+10FFFF is code page 437", "\xF4\x90\x80\x80", 0, "⌠ÉÇÇ"},
      {"UTF-8", "caf\xC3\xA9/\xE2\x82\xAC", zip_builder::kFlagUtf8, "café/€"},
      {"UTF-8 with an ill-formed byte", "caf\xC3\xA9\xFF.txt", zip_builder::kFlagUtf8,
       "café\uFFFD.txt"},
      {"UTF-8 cut inside a sequence", "a\xE2\x82", zip_builder::kFlagUtf8, "a\uFFFD"},
  };
  Archive archive;
  // The description doubles as the entry's contents. Entries keep the order of the table, so the
  // index links each result to its row.
  for (const NameCase& c : cases) archive.add(c.stored, bytes_of(c.what), kStored, c.flags);
  archive.layout();
  ScratchDir dir;
  auto reader = open_path(file_in(dir, "archive.zip", archive.bytes()));
  ASSERT_TRUE(reader.ok()) << reader.error().text();
  ASSERT_EQ(reader->size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(reader->entry(i).name, cases[i].decoded) << cases[i].what;
}

TEST(Cp437, EveryByteMatchesPythonsCodec) {
  if (!has_python()) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  const std::string out = dir / "cp437.txt";
  // The script writes encoded bytes in binary mode, so neither the locale nor newline translation
  // can alter them.
  const char* script = R"(import sys
open(sys.argv[1], 'wb').write(bytes(range(256)).decode('cp437').encode('utf-8'))
)";
  ASSERT_TRUE(run_python(script, {out}));
  Bytes all(256);
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) all[b] = static_cast<std::uint8_t>(b);
  Bytes python = read_file(out);
  EXPECT_EQ(jar::cp437_to_utf8(all), std::string(python.begin(), python.end()));
}

// The end record is searched from 22 bytes before the end through the longest
// comment, nearest the end first.
TEST(ZipReader, EndRecordSearch) {
  Archive longest = one_entry();
  // The comment length is a 16-bit field, so 65535 is its maximum and the record then starts 65557
  // bytes before the file's end, the farthest place searched.
  longest.end.comment = Bytes(65535, 'c');
  Outcome found = read_archive(longest.bytes());
  EXPECT_FALSE(found.error) << *found.error;
  EXPECT_EQ(found.entries, expected_entries(longest));

  // One extra byte moves the record to 65558 bytes before the end, just outside the search.
  Bytes one_byte_too_far = longest.bytes();
  one_byte_too_far.push_back('c');
  EXPECT_EQ(read_archive(one_byte_too_far).error,
            "invalid Zip archive: Could not find central directory end");

  // A record-shaped comment: the one nearer the end is taken.
  Archive decoy = one_entry();
  // The copy must be made before it is put into the comment. The real record would read without
  // error, so the multi-disk text proves that the copy was the one used.
  zip_builder::EndRecord fake = decoy.end;
  fake.disk_number = 1;
  zip_builder::put(decoy.end.comment, fake);
  EXPECT_EQ(read_archive(decoy.bytes()).error,
            "unsupported Zip archive: Support for multi-disk files is not implemented");
}

struct SkipCase {
  const char* what;
  // A plain function pointer, which the lambdas in the table convert to because they capture
  // nothing.
  void (*change)(zip_builder::EndRecord&);
  // Unset when the archive must still read normally in spite of the odd field.
  std::optional<std::string> error;
};

// With a disk number that differs, the multi-disk test is skipped whenever a
// field of the end record holds its largest value; what follows decides.
TEST(ZipReader, MultiDiskTestSkippedForLargestValues) {
  // The rows also show which count drives the directory loop. A total of 0xFFFF changes nothing,
  // while 0xFFFF entries on this disk make the reader ask for a second header, and the 22 bytes
  // left are too few for its 46-byte fixed part.
  const SkipCase cases[] = {
      {"disk number", [](zip_builder::EndRecord& r) { r.disk_number = 0xFFFF; }, std::nullopt},
      {"directory disk",
       [](zip_builder::EndRecord& r) {
         r.disk_number = 1;
         r.directory_disk = 0xFFFF;
       },
       std::nullopt},
      {"total entries",
       [](zip_builder::EndRecord& r) {
         r.disk_number = 1;
         r.entries_total = 0xFFFF;
       },
       std::nullopt},
      {"entries on this disk",
       [](zip_builder::EndRecord& r) {
         r.disk_number = 1;
         r.entries_on_disk = 0xFFFF;
       },
       "failed to fill whole buffer"},
      {"directory size",
       [](zip_builder::EndRecord& r) {
         r.disk_number = 1;
         r.directory_size = 0xFFFFFFFF;
       },
       "invalid Zip archive: Invalid central directory size or offset"},
      {"directory offset",
       [](zip_builder::EndRecord& r) {
         r.disk_number = 1;
         r.directory_offset = 0xFFFFFFFF;
       },
       "invalid Zip archive: Invalid central directory size or offset"},
  };
  for (const SkipCase& c : cases) {
    Archive archive = one_entry();
    c.change(archive.end);
    Outcome outcome = read_archive(archive.bytes());
    EXPECT_EQ(outcome.error, c.error) << c.what;
    if (!c.error) {
      EXPECT_EQ(outcome.entries, expected_entries(archive)) << c.what;
    }
  }
}

// A ZIP64 locator with nothing between the file's start and the end record
// but `padding` bytes.
Bytes locator_only(std::size_t padding) {
  // The locator takes 20 bytes, so the end record starts at padding + 20: paddings of 0, 39 and 40
  // put it at 20, 59 and 60, on both sides of the limit that the error table checks.
  Bytes out(padding, 'p');
  zip_builder::put(out, zip_builder::Zip64Locator{});
  zip_builder::put(out, zip_builder::EndRecord{});
  return out;
}

// The archive is kept as finished bytes and the text is compared in full, so a change of wording
// in the reader shows up here.
struct ErrorCase {
  const char* what;
  Bytes archive;
  std::string text;
};

// One row for every text of the reader, with the fault that makes it.
std::vector<ErrorCase> error_cases() {
  std::vector<ErrorCase> cases;
  // Serialises the archive at once, so a block must make its changes before calling this.
  auto add = [&](const char* what, const Archive& archive, const char* text) {
    cases.push_back({what, archive.bytes(), text});
  };
  const Bytes hello = bytes_of("hello, world\n");
  const Bytes large = sample_text(100000, 11);

  // An end record needs 22 bytes, so 21 is the longest file refused for its length alone. The
  // 1000-byte file passes that test and fails in the search.
  cases.push_back({"10 bytes", Bytes(10, 'x'), "invalid Zip archive: Invalid zip header"});
  cases.push_back({"21 bytes", Bytes(21, 0), "invalid Zip archive: Invalid zip header"});
  cases.push_back({"no end record", Bytes(1000, 'x'),
                   "invalid Zip archive: Could not find central directory end"});
  {
    Archive a = one_entry();
    a.end.disk_number = 1;
    add("end record on another disk", a,
        "unsupported Zip archive: Support for multi-disk files is not implemented");
  }
  {
    Archive a = one_entry();
    a.end.directory_disk = 2;
    add("directory on another disk", a,
        "unsupported Zip archive: Support for multi-disk files is not implemented");
  }
  {
    Archive a;
    a.zip64 = true;
    a.add("a.txt", hello);
    a.layout();
    // Real counts, size and offset are put in, so none of these fields holds its largest value
    // when the locator's disk number is judged.
    a.end.entries_on_disk = a.end.entries_total = 1;
    a.end.directory_size = static_cast<std::uint32_t>(a.zip64_end->directory_size);
    a.end.directory_offset = static_cast<std::uint32_t>(a.zip64_end->directory_offset);
    a.zip64_locator->end_record_disk = 1;
    add("locator names another disk", a,
        "unsupported Zip archive: Support for multi-disk files is not implemented");
  }
  {
    Archive a;
    a.zip64 = true;
    a.add("a.txt", hello);
    a.layout();
    a.zip64_end->directory_disk = 1;
    add("ZIP64 end record's disks differ", a,
        "unsupported Zip archive: Support for multi-disk files is not implemented");
  }
  cases.push_back({"locator, end record at 59", locator_only(39),
                   "invalid Zip archive: File cannot contain ZIP64 central directory end"});
  cases.push_back({"locator, end record at 20", locator_only(0),
                   "invalid Zip archive: File cannot contain ZIP64 central directory end"});
  cases.push_back({"locator, end record at 60, nothing to find", locator_only(40),
                   "invalid Zip archive: Could not find ZIP64 central directory end"});
  {
    Archive a;
    a.zip64 = true;
    a.add("a.txt", hello);
    a.layout();
    // The stub layouts show that a ZIP64 record lying after the place the locator names is still
    // found; here it begins one byte before that place and is not.
    a.zip64_locator->end_record_offset += 1;
    add("locator points past the ZIP64 end record", a,
        "invalid Zip archive: Could not find ZIP64 central directory end");
  }
  {
    Archive a = one_entry();
    // The size is unchanged, so offset plus size now comes to one byte beyond the start of the end
    // record.
    a.end.directory_offset += 1;
    add("directory would end after the end record", a,
        "invalid Zip archive: Invalid central directory size or offset");
  }
  {
    Archive a;
    a.zip64 = true;
    a.stub = Bytes(10, 's');
    a.add("a.txt", hello);
    a.layout();
    // The 10-byte stub supplies the shift. The sum max - 5 + 10 is 2^64 + 4, which unchecked
    // 64-bit arithmetic would wrap to 4, a position that looks valid.
    a.zip64_end->directory_offset = std::numeric_limits<std::uint64_t>::max() - 5;
    add("ZIP64 directory offset plus shift overflows", a,
        "invalid Zip archive: Invalid central directory size or offset");
  }
  {
    Archive a;
    a.zip64 = true;
    a.add("a.txt", hello);
    a.layout();
    // 2^63 is one more than a signed 64-bit file offset can hold.
    a.zip64_end->directory_offset = std::uint64_t{1} << 63;
    add("directory beyond any file offset", a,
        "invalid Zip archive: Could not seek to start of central directory");
  }
  {
    Archive a = one_entry();
    a.members[0].central.signature = 0x02014B51;
    add("central header signature", a, "invalid Zip archive: Invalid Central Directory header");
  }
  {
    Archive a = one_entry();
    a.end.entries_on_disk = 2;
    // The comment leaves 22 + 40 = 62 bytes after the first header, enough to read a second
    // 46-byte header in full, so the fault is its signature and not the end of the file.
    a.end.comment = Bytes(40, 'c');
    add("more entries counted than headers", a,
        "invalid Zip archive: Invalid Central Directory header");
  }
  {
    Archive a = one_entry();
    a.members[0].central.extra = zip_builder::extra_field(zip_builder::kExtraAes, Bytes(6, 0));
    // The extra field makes the central header longer, so the records are laid out again to keep
    // the directory's size in step.
    a.layout();
    add("AES field of 6 bytes", a,
        "unsupported Zip archive: AES extra data field has an unsupported length");
  }
  struct AesFault {
    const char* what;
    // Rows name just the member that is wrong; the rest keep AesField's defaults, so each archive
    // carries a single fault.
    zip_builder::AesField field;
    const char* text;
  };
  const AesFault aes_faults[] = {
      {"AES vendor", {.vendor = 0x4145}, "invalid Zip archive: Invalid AES vendor"},
      {"AES vendor version 0",
       {.vendor_version = 0},
       "invalid Zip archive: Invalid AES vendor version"},
      {"AES vendor version 3",
       {.vendor_version = 3},
       "invalid Zip archive: Invalid AES vendor version"},
      {"AES strength 0", {.strength = 0}, "invalid Zip archive: Invalid AES encryption strength"},
      {"AES strength 4", {.strength = 4}, "invalid Zip archive: Invalid AES encryption strength"},
  };
  for (const AesFault& f : aes_faults) {
    Archive a = one_entry();
    a.members[0].central.method = zip_builder::kAes;
    a.members[0].central.extra = zip_builder::aes_extra(f.field);
    a.layout();
    add(f.what, a, f.text);
  }
  {
    Archive a = one_entry();
    a.members[0].central.method = zip_builder::kAes;
    add("method 99 without AES field", a,
        "invalid Zip archive: AES encryption without AES extra data field");
  }
  {
    Archive a = one_entry();
    a.members[0].central.method = zip_builder::kAes;
    Bytes extra = zip_builder::aes_extra({});
    // The field's length now claims one byte more than is there. The scan drops such a field, so
    // the error is that it is missing, not that its length is unsupported as in the 6-byte row.
    extra.pop_back();
    a.members[0].central.extra = extra;
    a.layout();
    add("method 99, AES field cut short", a,
        "invalid Zip archive: AES encryption without AES extra data field");
  }
  {
    Archive a;
    a.stub = Bytes(10, 's');
    a.add("a.txt", hello).zip64 = true;
    a.layout();
    // The values are uncompressed size, compressed size and header offset. Adding the 10-byte stub
    // to the last one overflows in the same way as the directory offset above. It is replaced
    // after layout(), which set the real offset.
    a.members[0].central.extra = zip_builder::zip64_extra(
        {hello.size(), hello.size(), std::numeric_limits<std::uint64_t>::max() - 5});
    add("header offset plus shift overflows", a,
        "invalid Zip archive: Archive header is too large");
  }
  {
    Archive a = one_entry();
    a.members[0].central.name_length = 0xFFFF;
    add("central header runs past the file", a, "failed to fill whole buffer");
  }
  {
    Archive a = one_entry();
    // Without a comment only the 22-byte end record follows the first header, so reading a 46-byte
    // second header runs out of file.
    a.end.entries_on_disk = 2;
    add("second header cut by the file end", a, "failed to fill whole buffer");
  }
  {
    Archive a = two_entries();
    a.members[1].central.header_offset = a.members[0].central.header_offset;
    add("two records share one local header", a,
        "invalid Zip archive: overlapped entries (possible zip bomb)");
  }
  {
    Archive a = two_entries();
    // The first record now points into b.txt's name, past its 30-byte fixed header, so the
    // directory lists the later start first. The overlap check must not rely on directory order.
    a.members[0].central.header_offset = a.members[1].central.header_offset + 31;
    add("a local header inside another entry's, directory out of file order", a,
        "invalid Zip archive: overlapped entries (possible zip bomb)");
  }
  {
    Archive a = two_entries();
    // a.txt fills 30 + 5 + 13 = 48 bytes and b.txt starts at 48. With 14 bytes of data recorded it
    // would end at 49, and one shared byte is enough to be refused.
    a.members[0].central.compressed_size += 1;
    add("recorded data one byte into the next local header", a,
        "invalid Zip archive: overlapped entries (possible zip bomb)");
  }
  // Opening the entry.
  {
    Archive a = one_entry();
    // The flag is set in the central header alone, which is enough for the reader to refuse the
    // entry.
    a.members[0].central.flags |= zip_builder::kFlagEncrypted;
    add("encrypted", a, "unsupported Zip archive: Password required to decrypt file");
  }
  {
    Archive a = one_entry();
    a.members[0].central.flags |= zip_builder::kFlagEncrypted;
    // Two faults at once: the text that comes back shows which check runs first. The row with
    // method 14 and a broken signature works the same way.
    a.members[0].local.signature = 0;
    add("encrypted is checked before the local header", a,
        "unsupported Zip archive: Password required to decrypt file");
  }
  {
    Archive a = one_entry();
    a.members[0].central.method = zip_builder::kAes;
    a.members[0].central.extra = zip_builder::aes_extra({});
    a.layout();
    add("AES entry without the encrypted flag", a,
        "unsupported Zip archive: Password required to decrypt file");
  }
  {
    Archive a = one_entry();
    a.members[0].local.signature = 0x04034B51;
    add("local header signature", a, "invalid Zip archive: Invalid local file header");
  }
  {
    Archive a = one_entry();
    a.members[0].central.method = 14;
    a.members[0].local.signature = 0;
    add("local header is checked before the method", a,
        "invalid Zip archive: Invalid local file header");
  }
  {
    Archive a = one_entry();
    a.members[0].central.method = 14;
    add("method 14", a, "unsupported Zip archive: Compression method not supported");
  }
  {
    Archive a = one_entry();
    // Ten bytes into the 22-byte end record leaves 12 bytes, fewer than the 30 of a fixed local
    // header.
    a.members[0].central.header_offset = static_cast<std::uint32_t>(a.end_record_position() + 10);
    add("local header cut by the file end", a, "failed to fill whole buffer");
  }
  // Reading the contents.
  {
    Archive a;
    a.add("a.txt", hello).zip64 = true;
    a.layout();
    // No vector of bytes can be this large. The failure has to come back as an error from the
    // read, not as an exception.
    a.members[0].central.extra =
        zip_builder::zip64_extra({std::uint64_t{1} << 63, hello.size(), 0});
    add("2^63 bytes recorded", a, "out of memory");
  }
  {
    Archive a = one_entry();
    a.members[0].central.crc32 ^= 1;
    add("stored, wrong CRC-32", a, "Invalid checksum");
  }
  {
    Archive a = one_entry(kDeflate, large);
    a.members[0].central.crc32 ^= 1;
    add("Deflate, wrong CRC-32", a, "Invalid checksum");
  }
  {
    Archive a = one_entry(kDeflate, large);
    // A Deflate stream that stops early is reported by the final check on the contents, whereas
    // the cut bzip2 and zstd streams below have texts of their own.
    a.members[0].central.compressed_size /= 2;
    add("Deflate data cut short", a, "Invalid checksum");
  }
  {
    Archive a = one_entry(kDeflate, large);
    // The contents and their CRC-32 are both right here, so this row shows that a length that
    // falls short is reported with the checksum text too.
    a.members[0].central.uncompressed_size += 1;
    add("Deflate, one byte more recorded", a, "Invalid checksum");
  }
  for (std::uint16_t method : {kStored, kDeflate, kBzip2, kZstd}) {
    Bytes shorter(large.begin(), large.end() - 1);
    Archive a = one_entry(method, large);
    a.members[0].central.uncompressed_size -= 1;
    // The CRC-32 matches the first 99999 bytes, so stopping at the recorded size would look like
    // success. The reader must notice that the data holds one more byte.
    a.members[0].central.crc32 = zip_builder::crc32_of(shorter);
    static const char* const kWhat[] = {
        "stored data longer than recorded", "Deflate stream longer than recorded",
        "bzip2 stream longer than recorded", "zstd stream longer than recorded"};
    add(kWhat[method == kStored    ? 0
              : method == kDeflate ? 1
              : method == kBzip2   ? 2
                                   : 3],
        a, "Invalid checksum");
  }
  // The low three bits of the first byte are all ones, which in Deflate means a last block of the
  // reserved type 3, so decoding fails at once.
  add("corrupt Deflate", raw_entry(kDeflate, {0xFF, 0xFF, 0xFF}, hello), "corrupt deflate stream");
  add("no bzip2 header", raw_entry(kBzip2, hello, hello), "bzip2: bz2 header missing");
  {
    Bytes data = zip_builder::bzip2(large);
    // The first 20 bytes stay intact, so the stream header is still recognised and the fault lies
    // in the block that follows.
    for (std::size_t i = 20; i < 40; ++i) data[i] ^= 0x55;
    add("corrupt bzip2", raw_entry(kBzip2, data, large), "bzip2: invalid data");
  }
  {
    Bytes data = zip_builder::bzip2(large);
    data.resize(data.size() / 2);
    add("bzip2 cut short", raw_entry(kBzip2, data, large),
        "decompression not finished but EOF reached");
  }
  // The recorded size and CRC-32 fit empty contents, yet the entry is refused: even an empty bzip2
  // stream has a header and an end, and zero bytes are not one. The same holds for the zstd row
  // further down.
  add("empty bzip2 data", raw_entry(kBzip2, {}, {}), "decompression not finished but EOF reached");
  // The expected text is asked of the linked zstd library, so the row doesn't depend on how that
  // library words it.
  cases.push_back({"not a zstd frame", raw_entry(kZstd, hello, hello).bytes(),
                   ZSTD_getErrorString(ZSTD_error_prefix_unknown)});
  {
    Bytes data = zip_builder::zstd(large);
    data.resize(data.size() / 2);
    add("zstd cut short", raw_entry(kZstd, data, large), "incomplete frame");
  }
  add("empty zstd data", raw_entry(kZstd, {}, {}), "incomplete frame");
  return cases;
}

TEST(ZipReader, EveryFailureHasItsText) {
  for (const ErrorCase& c : error_cases()) {
    Outcome outcome = read_archive(c.archive);
    // A row that reads without failure is compared as \"<no error>\", so it fails with a clear
    // message.
    EXPECT_EQ(outcome.error.value_or("<no error>"), c.text) << c.what;
  }
}

// Every read of the file can fail; the system's error comes through as it is.
// The search for the end record reads the file's last 64 KiB and the end
// record; the reads that fall inside them are served from memory. So a small
// archive is read once, and a larger one three times: its end, then the local
// header and the data, which begin before the bytes kept.
TEST(ZipReader, ReadFailuresCarryTheSystemsText) {
  struct Case {
    const char* what;
    Archive archive;
    std::uint64_t reads;
  };
  const Case cases[] = {
      {"small archive", one_entry(kDeflate, sample_text(5000, 1)), 1},
      {"archive beyond the bytes kept", one_entry(kStored, sample_text(100000, 1)), 3},
  };
  // Built from the same code that is injected, because the wording belongs to the system and
  // differs between platforms.
  const std::string eio =
      platform::os_error_text(os_codes::kIoError);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = file_in(dir, "archive.zip", c.archive.bytes());
    std::uint64_t n = 1;
    // Each round makes a later read fail. The first round without an error has n one above the
    // number of reads, so 1 read ends at n = 2 and 3 reads at n = 4. The limit of 20 keeps the
    // loop finite, and reaching it fails the final check.
    for (; n < 20; ++n) {
      injected_faults::inject_fault(platform::FaultPoint::Read, n, os_codes::kIoError);
      Outcome outcome = read_path(path);
      // In the last round the fault was never reached and is still set, so it must be cleared
      // before anything else reads a file.
      injected_faults::clear_faults();
      if (!outcome.error) {
        EXPECT_EQ(outcome.entries, expected_entries(c.archive));
        break;
      }
      EXPECT_EQ(*outcome.error, eio) << "failing read " << n;
    }
    EXPECT_EQ(n, c.reads + 1);
  }
}

TEST(ZipReader, ReadFailureLeavesOtherEntriesReadable) {
  Archive a;
  a.add("bad.txt", bytes_of("bad"));
  a.add("good.txt", bytes_of("good"), kDeflate);
  a.layout();
  // Changed after layout(), and only in the first central header, so the second entry stays sound.
  // Both reads use the same reader, which shows that a failed read does not spoil it.
  a.members[0].central.crc32 ^= 1;
  ScratchDir dir;
  auto reader = open_path(file_in(dir, "archive.zip", a.bytes()));
  ASSERT_TRUE(reader.ok()) << reader.error().text();
  auto bad = reader->read(0);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "Invalid checksum");
  auto good = reader->read(1);
  ASSERT_TRUE(good.ok()) << good.error().text();
  EXPECT_EQ(*good, bytes_of("good"));
}

// The data is read up to the recorded compressed size but never past the
// file's end; a Deflate stream ends by itself.
TEST(ZipReader, CompressedSizeBeyondTheFileEnd) {
  Archive a = one_entry(kDeflate, sample_text(5000, 1));
  // Nearly the largest 32-bit value but not 0xFFFFFFFF, which would send the reader to a ZIP64
  // field. With a single entry there is no later local header for the claimed range to overlap.
  a.members[0].central.compressed_size = 0xFFFFFFF0;
  Outcome outcome = read_archive(a.bytes());
  ASSERT_FALSE(outcome.error) << *outcome.error;
  EXPECT_EQ(outcome.entries, expected_entries(a));
}

// Entries that touch without sharing a byte are not overlapped, whatever the
// order in which the directory lists them.
TEST(ZipReader, DirectoryOrderNeedNotBeFileOrder) {
  Archive a;
  a.add("a.txt", sample_text(3000, 1), kDeflate);
  a.add("b.txt", sample_text(2000, 2));
  a.add("c.txt", {});
  a.layout();
  // Only the central headers change places and they carry their header offsets along, so the
  // directory lists c, b, a while the file still holds a, b, c.
  std::swap(a.members[0].central, a.members[2].central);
  // expected_entries() pairs a member's central name with its contents, so the contents must be
  // swapped as well.
  std::swap(a.members[0].contents, a.members[2].contents);
  Outcome outcome = read_archive(a.bytes());
  ASSERT_FALSE(outcome.error) << *outcome.error;
  EXPECT_EQ(outcome.entries, expected_entries(a));
}

TEST(ZipReader, LocalNameAndExtraLengthsPlaceTheData) {
  Archive a;
  zip_builder::Member& m = a.add("a.txt", sample_text(3000, 1), kDeflate);
  // The local name has 28 bytes and the extra field 4 + 100, so the data starts 30 + 28 + 104 =
  // 162 bytes into the entry. Lengths taken from the central header would give 35. The name
  // reported must still be the central one.
  m.local.name = bytes_of("a-much-longer-local-name.txt");
  m.local.extra = zip_builder::extra_field(0xCAFE, Bytes(100, 0));
  a.layout();
  Outcome outcome = read_archive(a.bytes());
  ASSERT_FALSE(outcome.error) << *outcome.error;
  EXPECT_EQ(outcome.entries, expected_entries(a));
}

TEST(ZipReader, ExtraFieldScan) {
  const Bytes contents = sample_text(2000, 1);
  struct ExtraCase {
    const char* what;
    Bytes extra;
  };
  // Only the uncompressed size is marked as ZIP64 below, so just the first value may be used.
  // Taking the zeros for the compressed size or the offset would lose the data.
  Bytes zip64 = zip_builder::zip64_extra({contents.size(), 0, 0});
  const ExtraCase cases[] = {
      {"unknown fields are skipped",
       [&] {
         Bytes e = zip_builder::extra_field(0x5455, Bytes(9, 1));
         e.insert(e.end(), zip64.begin(), zip64.end());
         return e;
       }()},
      {"a field past the end stops the scan",
       [&] {
         Bytes e = zip64;
         Bytes cut = zip_builder::extra_field(0x9901, Bytes(3, 0));
         // Index 2 is the low byte of the field's length, after the 2-byte identifier. If the
         // reader still took this for an AES field, it would refuse the archive over its length;
         // the ZIP64 field before it has to remain in force.
         cut[2] = 50;  // claims 50 bytes, has 3: not an AES field any more
         e.insert(e.end(), cut.begin(), cut.end());
         return e;
       }()},
  };
  for (const ExtraCase& c : cases) {
    Archive a;
    zip_builder::Member& m = a.add("a.bin", contents);
    m.central.uncompressed_size = 0xFFFFFFFF;
    m.central.extra = c.extra;
    a.layout();
    Outcome outcome = read_archive(a.bytes());
    EXPECT_FALSE(outcome.error) << c.what << ": " << *outcome.error;
    EXPECT_EQ(outcome.entries, expected_entries(a)) << c.what;
  }
}

// A header may record any size: memory follows what the data can expand to,
// not the claim, and never goes past the claim.
TEST(ZipReader, RecordedSizeIsNotTrustedForMemory) {
  SKIP_IN_WEBASSEMBLY("a recorded size of 20 GB does not fit its 32-bit sizes");
  const std::uint64_t twenty_gb = 20'000'000'000;
  for (std::uint16_t method : {kStored, kDeflate, kBzip2, kZstd}) {
    Archive a;
    // Marked as ZIP64 before layout() so that the sizes are read from the extra field, which is
    // then replaced by one with a false uncompressed size and the true compressed one.
    a.add("bomb", sample_text(100, 1), method).zip64 = true;
    a.layout();
    a.members[0].central.extra = zip_builder::zip64_extra({twenty_gb, a.members[0].data.size(), 0});
    EXPECT_EQ(read_archive(a.bytes()).error, "Invalid checksum") << method;
  }
  // The peak counts in KiB, so 1 << 20 is 1 GiB. It covers the whole process, including tests that
  // ran earlier, and never goes down.
  EXPECT_LT(max_rss_kib(), 1L << 20) << "peak memory above 1 GiB";
}

TEST(ZipReader, GrowsPastTheFirstReservation) {
  // Zeros shrink far more than 1032 times with bzip2 and zstd.
  Archive a;
  for (std::uint16_t method : {kBzip2, kZstd})
    a.add("zeros-" + std::to_string(method), Bytes(8 << 20, 0), method);
  a.layout();
  // Proves that the case is a real one: 1032 times the data plus 64 KiB must stay below 8 MiB, so
  // the compressed data may have at most 8064 bytes. Otherwise the output would fit without
  // growing.
  for (const auto& m : a.members) ASSERT_LT(m.data.size() * 1032 + 65536, m.contents.size());
  Outcome outcome = read_archive(a.bytes());
  ASSERT_FALSE(outcome.error) << *outcome.error;
  EXPECT_EQ(outcome.entries, expected_entries(a));
}

TEST(ZipReader, CorpusMatchesPython) {
  std::filesystem::path dir = std::filesystem::path(JARCLONE_CORPUS_DIR) / "midlets";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  if (!has_python()) GTEST_SKIP() << "python3 with zipfile is not installed";
  std::vector<std::string> jars;
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    // Directory iteration has no fixed order, which does no harm: this one list drives both Python
    // and the reader, and results are matched by index.
    if (item.path().extension() == ".jar") jars.push_back(item.path().string());
  }
  // A corpus folder without any .jar file is a failure, not a silent pass; only a missing folder
  // skips the test.
  ASSERT_FALSE(jars.empty());
  auto python = python_entries(jars);
  ASSERT_TRUE(python);
  for (std::size_t i = 0; i < jars.size(); ++i) {
    SCOPED_TRACE(jars[i]);
    Outcome outcome = read_path(jars[i]);
    ASSERT_FALSE(outcome.error) << *outcome.error;
    EXPECT_FALSE(outcome.entries.empty());
    EXPECT_EQ(outcome.entries, python->at(i));
  }
}

}  // namespace
