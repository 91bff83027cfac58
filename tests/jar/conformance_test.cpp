// Copies of real and generated JARs, checked record by record and by outside
// readers: Python's zipfile (contents, header fields, manifest), unzip -t and
// jar tf.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "copies/write_copies.h"
#include "jar/archive_entries.h"
#include "midlet/copy_name.h"
#include "midlet/manifest.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "support/copies_into.h"
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "support/zip_builder.h"
#include "support/zip_walk.h"
#include "zip/zip_reader.h"
#include "zip/zip_records.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const std::string kTools = std::string(JARCLONE_TESTS_DIR) + "/tools";
constexpr std::uint64_t kCopies = 2;

using archive_entries::entries_of;
using SourceEntry = archive_entries::NamedEntry;

// Formats the moment as, for example, 2024-05-17T12:00:00, with no zone suffix; check_copies
// passes two of these to check_copy.py. Four-digit years take 19 characters, so the 32-byte buffer
// has room to spare, and snprintf would cut anything longer short.
std::string iso(const jar::UtcTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

// Goes through the DOS date and time that ZIP headers store, which count seconds in steps of two,
// so the bounds made here are no finer than what an entry can record.
std::uint32_t stamp_of(const jar::UtcTime& t) {
  jar::DosDateTime dos = jar::dos_date_time(t);
  return zip_walk::dos_stamp(dos.date, dos.time);
}

// A source JAR and a twin of it that Python's zipfile can read (the source
// itself when zipfile reads it).
struct Source {
  // `what` labels failures, `path` is the file that gets copied, and `reference` is where the
  // expected entries are read from. The last two may be the same path.
  std::string what;
  std::string path;
  std::string reference;
};

// Writes the copies of one source and checks each of them every way we have.
void check_copies(const Source& source) {
  SCOPED_TRACE(source.what);
  ScratchDir out;
  const std::string stem = jar::source_stem(platform::file_name_of(source.path));
  // Read from the reference, not from the file being copied, so names and contents that need
  // special decoding in the source are compared with a plainly written twin.
  const std::vector<SourceEntry> entries = entries_of(source.reference);

  // The two clock readings bracket the write. The copies' entries carry the time of copying, so
  // each stamp is expected between these bounds; work moved inside the bracket would only loosen
  // the check.
  const jar::UtcTime before = jar::utc_time_of(platform::utc_now());
  jar::Result<jar::CopiesEnd> written = write_copies_into(source.path, out.path().string(), kCopies, {});
  const jar::UtcTime after = jar::utc_time_of(platform::utc_now());
  ASSERT_TRUE(written.ok()) << written.error().text();

  std::vector<std::string> names;
  for (std::uint64_t k = 1; k <= kCopies; ++k) names.push_back(jar::copy_name(stem, k) + ".jar");
  // Compares the whole directory listing, so a missing copy and a leftover extra file both fail
  // here.
  ASSERT_EQ(out.names(), names);

  const bool unzip = have_program("unzip");
  const bool java_jar = have_program("jar");
  for (std::uint64_t k = 1; k <= kCopies; ++k) {
    const std::string name = jar::copy_name(stem, k);
    const std::string copy = out / (name + ".jar");
    SCOPED_TRACE(name);

    std::vector<zip_walk::Expected> expected;
    for (const SourceEntry& e : entries) {
      // The manifest is the one entry expected to differ from the source, and it differs per copy
      // because the copy's name goes into it. Contents are copied out of `entries`, which the next
      // copy and the jar listing still need.
      Bytes contents = jar::is_manifest_entry(e.name) ? jar::rewrite_manifest(e.contents, name) : e.contents;
      expected.push_back({e.name, std::move(contents), stamp_of(before), stamp_of(after)});
    }
    zip_walk::expect_archive(read_file(copy), expected);

    if (unzip) {
      ToolRun test = run_tool("unzip -t -qq " + shell_quoted(copy));
      // unzip reports an archive without entries through a nonzero status, so that status is
      // accepted only when the source had no entries and the output says so.
      const bool empty_ok = entries.empty() && test.output.find("zipfile is empty") != std::string::npos;
      EXPECT_TRUE(test.status == 0 || empty_ok) << test.output;
    }
    // One listing is enough: the expected names do not depend on k.
    if (java_jar && k == 1) {
      // The UTF-8 locale makes jar print names such as café/naïve.txt in the bytes `want` holds.
      // The comparison is of the whole output, so entry order counts too.
      ToolRun listing = run_tool("LC_ALL=C.UTF-8 jar tf " + shell_quoted(copy));
      EXPECT_EQ(listing.status, 0) << listing.output;
      std::string want;
      for (const SourceEntry& e : entries) want += e.name + "\n";
      EXPECT_EQ(listing.output, want);
    }
  }

  const bool python = have_program("python3");
  if (python) {
    // One run covers all copies: the reference and the two time bounds come first, then a path and
    // a name for each copy.
    std::string command = "python3 " + shell_quoted(kTools + "/check_copy.py") + " " +
                          shell_quoted(source.reference) + " " + iso(before) + " " + iso(after);
    for (std::uint64_t k = 1; k <= kCopies; ++k) {
      const std::string name = jar::copy_name(stem, k);
      command += " " + shell_quoted(out / (name + ".jar")) + " " + shell_quoted(name);
    }
    ToolRun check = run_tool(command);
    EXPECT_EQ(check.status, 0) << check.output;
  }
  // A missing tool is only reported, not turned into a skip, since the record-by-record walk above
  // has already run.
  if (!python) std::printf("python3 not found: zipfile checks skipped\n");
  if (!unzip) std::printf("unzip not found: unzip -t skipped\n");
  if (!java_jar) std::printf("jar not found: jar tf skipped\n");
}

TEST(Conformance, CorpusCopies) {
  const fs::path dir = fs::path(JARCLONE_CORPUS_DIR) / "midlets";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  int count = 0;
  for (const auto& item : fs::directory_iterator(dir)) {
    if (item.path().extension() != ".jar") continue;
    // Each corpus JAR is its own reference, so Python's zipfile has to be able to read it.
    check_copies({item.path().filename().string(), item.path().string(), item.path().string()});
    ++count;
  }
  // Without this, a directory with no JARs would count as a pass.
  if (count == 0) GTEST_SKIP() << "no JAR in " << dir;
}

TEST(Conformance, PythonWrittenSource) {
  if (!have_program("python3")) GTEST_SKIP() << "python3 not found";
  ScratchDir dir;
  // The space in the name also puts the shell quoting and the naming of copies to work.
  const std::string source = dir / "py game.jar";
  ToolRun made =
      run_tool("python3 " + shell_quoted(kTools + "/make_python_jar.py") + " " + shell_quoted(source));
  ASSERT_EQ(made.status, 0) << made.output;
  check_copies({"stored, Deflate, bzip2, directories, duplicates, comments", source, source});
}

// One entry of a crafted source: the name as stored, the name as decoded.
struct CraftedEntry {
  // The two names differ only where the stored bytes are not UTF-8: byte 0x82 in code page 437 is
  // é, so caf\x82 is expected to come out as café.
  std::string stored_name;
  std::string name;
  Bytes contents;
  std::uint16_t method;
  // Zero leaves the UTF-8 flag unset, which is what makes the stored name be read as code page
  // 437.
  std::uint16_t flags = 0;
};

struct CraftedSource {
  std::string file_name;
  std::vector<CraftedEntry> entries;
  // Bytes placed ahead of the archive, such as a shell launcher; empty for none.
  std::string stub;
  bool zip64 = false;
};

TEST(Conformance, CraftedSources) {
  const Bytes manifest =
      zip_builder::bytes_of("Manifest-Version: 1.0\r\nMIDlet-Name: Crafted\r\nMIDlet-Version: 1\r\n\r\n");
  const CraftedSource sources[] = {
      {"zstd.jar",
       {{"META-INF/MANIFEST.MF", "META-INF/MANIFEST.MF", manifest, zip_builder::kZstd},
        {"z.bin", "z.bin", sample_text(200000, 1), zip_builder::kZstd},
        {"s.txt", "s.txt", sample_text(1000, 2), zip_builder::kStored}},
       "",
       false},
      {"zip64 with stub.jar",
       {{"META-INF/MANIFEST.MF", "META-INF/MANIFEST.MF", manifest, zip_builder::kDeflate},
        {"a.class", "a.class", sample_text(50000, 3), zip_builder::kDeflate},
        {"b/", "b/", {}, zip_builder::kStored}},
       "#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n",
       true},
      {"cp437.jar",
       {{"caf\x82/na\x8Bve.txt", "café/naïve.txt", sample_text(300, 4), zip_builder::kDeflate},
        {"\xC9\xCD\xBB.txt", "╔═╗.txt", sample_text(30, 5), zip_builder::kStored},
        {"utf8 ả.txt", "utf8 ả.txt", sample_text(40, 6), zip_builder::kBzip2, zip_builder::kFlagUtf8}},
       "",
       false},
      {"empty.jar", {}, "", false},
  };
  ScratchDir dir;
  for (const CraftedSource& c : sources) {
    zip_builder::Archive source;
    zip_builder::Archive twin;
    source.stub.assign(c.stub.begin(), c.stub.end());
    source.zip64 = c.zip64;
    for (const CraftedEntry& e : c.entries) {
      // ZIP64 is set on each entry as well as on the archive, so both the entry records and the
      // end records take that form.
      source.add(e.stored_name, e.contents, e.method, e.flags).zip64 = c.zip64;
      // The twin holds the same entries in the same order, but stored, with UTF-8 names and
      // neither stub nor ZIP64, leaving zipfile nothing unusual to decode.
      twin.add(e.name, e.contents, zip_builder::kStored, zip_builder::kFlagUtf8);
    }
    // Has to follow the last add and come before bytes(), since it fills in the positions and
    // sizes the records carry.
    source.layout();
    twin.layout();
    write_file(dir / c.file_name, source.bytes());
    write_file(dir / (c.file_name + ".twin"), twin.bytes());
    check_copies({c.file_name, dir / c.file_name, dir / (c.file_name + ".twin")});
  }
}

}  // namespace
