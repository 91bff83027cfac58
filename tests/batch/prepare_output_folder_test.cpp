#include "batch/prepare_output_folder.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "batch/earlier_output.h"
#include "copies/source_jar.h"
#include "midlet/copy_name.h"
#include "os_codes.h"
#include "platform/clock.h"
#include "platform/os_error.h"
#include "posix_only.h"
#include "support/batch_fixtures.h"
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "zip/zip_records.h"
#include "zip/zip_writer.h"

namespace {

namespace fs = std::filesystem;
constexpr std::uint8_t kCentralSignature[] = {0x50, 0x4B, 0x01, 0x02};
using batch_fixtures::ScopedCwd;
using zip_builder::Archive;
using zip_builder::Bytes;

// Whether the file in the scratch folder counts as one of ours.
bool is_ours(const ScratchDir& dir, const std::string& name, const std::optional<platform::FileId>& source) {
  auto folder = platform::Folder::open(dir.path().string());
  return folder && batch::our_file(*folder, name, batch::SourceFiles{source, std::nullopt});
}

struct LayoutCase {
  const char* what;
  std::function<void(Archive&)> change;  // applied after layout()
  bool ours;
};

// Each case breaks one thing our writer never does; only the untouched
// layouts count as earlier output.
TEST(EarlierOutput, RecognisesOnlyOurWritersLayout) {
  const LayoutCase cases[] = {
      {"as our writer lays it out", [](Archive&) {}, true},
      {"version made by 0x0314", [](Archive& a) { a.members[1].central.version_made_by = 0x0314; }, false},
      {"version made by 0x002E", [](Archive& a) { a.members[0].central.version_made_by = 0x002E; }, false},
      {"attributes 0x81ED0000", [](Archive& a) { a.members[1].central.external_attributes = 0x81ED0000; }, false},
      {"attributes 0", [](Archive& a) { a.members[0].central.external_attributes = 0; }, false},
      {"stored entry", [](Archive& a) { a.members[1].central.method = zip_builder::kStored; }, false},
      {"extra field",
       [](Archive& a) {
         a.members[0].central.extra = zip_builder::extra_field(0x5455, zip_builder::bytes_of("12345"));
         a.layout();
       },
       false},
      {"entry comment",
       [](Archive& a) {
         a.members[1].central.comment = zip_builder::bytes_of("hi");
         a.layout();
       },
       false},
      {"archive comment", [](Archive& a) { a.end.comment = zip_builder::bytes_of("made elsewhere"); }, false},
      {"bad central signature", [](Archive& a) { a.members[1].central.signature = 0x02014B51; }, false},
      {"one entry fewer counted",
       [](Archive& a) { a.end.entries_on_disk = a.end.entries_total = 1; }, false},
      {"one entry more counted",
       [](Archive& a) { a.end.entries_on_disk = a.end.entries_total = 3; }, false},
      {"directory size off by one", [](Archive& a) { a.end.directory_size += 1; }, false},
      {"directory offset off by one", [](Archive& a) { a.end.directory_offset -= 1; }, false},
      {"end record on disk 1", [](Archive& a) { a.end.disk_number = a.end.directory_disk = 1; }, false},
      {"leading bytes",
       [](Archive& a) {
         a.stub = zip_builder::bytes_of("#!/bin/sh\n");
         a.layout();
       },
       false},
      {"zip64 end records where our writer needs none",
       [](Archive& a) {
         a.zip64 = true;
         a.layout();
         a.zip64_end->version_made_by = a.zip64_end->version_needed = 46;
       },
       false},
      {"flag bit 3 (a data descriptor follows)", [](Archive& a) { a.members[0].central.flags = 8; }, false},
      {"internal attributes 1 (text)", [](Archive& a) { a.members[1].central.internal_attributes = 1; }, false},
      {"version needed 10", [](Archive& a) { a.members[1].central.version_needed = 10; }, false},
      {"local headers not back to back",
       [](Archive& a) { a.members[1].central.header_offset += 1; }, false},
      {"no entries at all",
       [](Archive& a) {
         a.members.clear();
         a.layout();
       },
       true},
  };
  for (const LayoutCase& c : cases) {
    ScratchDir dir;
    Archive archive = batch_fixtures::our_layout_archive();
    c.change(archive);
    write_file(dir.path() / "game-1.jar", archive.bytes());
    EXPECT_EQ(is_ours(dir, "game-1.jar", std::nullopt), c.ours) << c.what;
  }
}

// A directory longer than the 64 KiB read at once is checked header by header
// from the file; one wrong header in it still makes the file not ours.
TEST(EarlierOutput, DirectoryBeyondTheFirstReadIsCheckedToo) {
  ScratchDir dir;
  jar::Deflater deflater;
  jar::ZipWriter writer(deflater);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(writer.add_entry("res/level-" + std::to_string(i) + ".bin", jar::utc_time_of(platform::utc_now()), {}).ok());
  }
  jar::Result<jar::ByteBuffer> archive = writer.finish();
  ASSERT_TRUE(archive.ok());
  Bytes ours(archive->begin(), archive->end());
  ASSERT_GT(ours.size(), 2 * 65536u);
  write_file(dir.path() / "game-1.jar", ours);
  EXPECT_TRUE(is_ours(dir, "game-1.jar", std::nullopt));

  // The first central header lies before the last 64 KiB; make it claim DOS.
  Bytes changed = ours;
  auto first_central = std::search(changed.begin(), changed.end(), std::begin(kCentralSignature),
                                   std::end(kCentralSignature));
  ASSERT_NE(first_central, changed.end());
  ASSERT_GT(changed.end() - first_central, 65536);
  first_central[5] = 0;  // version made by: host 0
  write_file(dir.path() / "game-2.jar", changed);
  EXPECT_FALSE(is_ours(dir, "game-2.jar", std::nullopt));
}

// 70,000 entries: a directory of several megabytes, read in many windows,
// and the ZIP64 end record our writer adds for more than 65,535 entries. A
// wrong byte deep inside still makes the file not ours.
TEST(EarlierOutput, ALongDirectoryWithAZip64EndRecordIsOurs) {
  ScratchDir dir;
  jar::Deflater deflater;
  jar::ZipWriter writer(deflater);
  for (int i = 0; i < 70000; ++i) {
    ASSERT_TRUE(writer.add_entry("res/" + std::to_string(i), jar::utc_time_of(platform::utc_now()), {}).ok());
  }
  jar::Result<jar::ByteBuffer> archive = writer.finish();
  ASSERT_TRUE(archive.ok());
  Bytes ours(archive->begin(), archive->end());
  write_file(dir.path() / "game-1.jar", ours);
  EXPECT_TRUE(is_ours(dir, "game-1.jar", std::nullopt));

  // The last central header lies past 3 MiB of directory; make it claim DOS.
  Bytes changed = ours;
  auto last_central = std::find_end(changed.begin(), changed.end(), std::begin(kCentralSignature),
                                    std::end(kCentralSignature));
  ASSERT_NE(last_central, changed.end());
  ASSERT_GT(last_central - std::search(changed.begin(), changed.end(), std::begin(kCentralSignature),
                                       std::end(kCentralSignature)),
            3 << 20);
  last_central[5] = 0;  // version made by: host 0
  write_file(dir.path() / "game-2.jar", changed);
  EXPECT_FALSE(is_ours(dir, "game-2.jar", std::nullopt));
}

// Only this source's copy names and the writer's temporary names are looked
// at; a copy of another game under another name never is.
TEST(EarlierOutput, OnlyThisSourcesCopyNamesAndOurTemporaryNames) {
  struct Case {
    const char* name;
    bool copy;       // of the source "game.jar"
    bool temporary;  // a killed batch's whole copy
  };
  const Case cases[] = {
      {"game-1.jar", true, false},        {"game-12345678901.jar", true, false},
      {"game-1.JAR", false, false},       {"game-1.jar.bak", false, false},
      {"game-1.zip", false, false},       {"game-1", false, false},
      {"game-01.jar", false, false},      {"game-0.jar", false, false},
      {"game-x.jar", false, false},       {"other-1.jar", false, false},
      {"game-2-1.jar", false, false},     {"my.game-1.jar", false, false},
      {"gamex-1.jar", false, false},      {"game.jar", false, false},
      {".0a1b2c3d", false, true},         {".0A1B2C3D", false, false},
      {".0a1b2c3", false, false},         {".0a1b2c3d4", false, false},
      {".0a1b2c3g", false, false},        {"x0a1b2c3d", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jar::copy_number("game", c.name).has_value(), c.copy) << c.name;
    EXPECT_EQ(batch::is_temporary_name(c.name), c.temporary) << c.name;
  }
}

TEST(EarlierOutput, TheSourceIsNeverEarlierOutputWhateverItsName) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::our_layout_archive().bytes());
  fs::create_hard_link(dir.path() / "game.jar", dir.path() / "other-name.jar");
  auto source = platform::file_id(dir / "game.jar");
  ASSERT_TRUE(source);
  EXPECT_FALSE(is_ours(dir, "game.jar", *source));
  EXPECT_FALSE(is_ours(dir, "other-name.jar", *source));
  EXPECT_TRUE(is_ours(dir, "game.jar", std::nullopt));
}

TEST(EarlierOutput, ShortAndEmptyFilesAreNotOurs) {
  ScratchDir dir;
  Bytes ours = batch_fixtures::our_layout_archive().bytes();
  write_file(dir.path() / "empty.jar", Bytes{});
  write_file(dir.path() / "tail.jar", Bytes(ours.end() - 21, ours.end()));
  write_file(dir.path() / "cut.jar", Bytes(ours.begin(), ours.end() - 1));
  for (const char* name : {"empty.jar", "tail.jar", "cut.jar"}) {
    EXPECT_FALSE(is_ours(dir, name, std::nullopt)) << name;
  }
}

TEST(EarlierOutput, ALinkIsNeverOursWhateverItPointsTo) {
  SKIP_ON_WINDOWS("symbolic links, which Windows gives only to administrators or in developer mode");
  ScratchDir dir;
  write_file(dir.path() / "old-1.jar", batch_fixtures::our_layout_archive().bytes());
  fs::create_symlink("old-1.jar", dir.path() / "game-1.jar");
  EXPECT_TRUE(is_ours(dir, "old-1.jar", std::nullopt));
  EXPECT_FALSE(is_ours(dir, "game-1.jar", std::nullopt));
}

// The ZIP64 fixture holds exactly the bytes our writer's record functions put
// for the same values, so that the cases below test our layout, not a guess.
TEST(EarlierOutput, TheZip64FixtureIsWhatOurWriterPuts) {
  const batch_fixtures::Zip64Copy copy;
  jar::ByteBuffer ours;
  for (std::size_t i = 0; i < copy.locals.size(); ++i) {
    const zip_builder::LocalHeader& local = copy.locals[i];
    jar::ZipEntryRecord entry;
    entry.name = std::string(local.name.begin(), local.name.end());
    entry.modified = jar::DosDateTime{local.modified_time, local.modified_date};
    entry.crc32 = local.crc32;
    entry.compressed_size = copy.data_sizes[i];
    entry.uncompressed_size = local.uncompressed_size;
    entry.header_offset = copy.offsets[i];
    jar::put_central_header(ours, entry);
  }
  const std::uint64_t size = ours.size();
  ASSERT_GT(copy.directory_offset, 0xFFFFFFFFu);
  jar::put_zip64_end(ours, copy.locals.size(), size, copy.directory_offset);
  jar::put_zip64_locator(ours, copy.directory_offset + size);
  jar::put_end_record(ours, copy.locals.size(), size, copy.directory_offset);
  EXPECT_EQ(Bytes(ours.begin(), ours.end()), copy.directory_and_end());
  EXPECT_EQ(copy.centrals[2].extra.size(), 12u) << "the third entry's offset goes into a ZIP64 field";
}

// An independent reader takes the fixture for a ZIP64 archive with the third
// entry past 4 GiB; it reads only the records, not the holes.
TEST(EarlierOutput, PythonReadsTheZip64Fixture) {
  if (!have_program("python3")) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  const batch_fixtures::Zip64Copy copy;
  copy.write(dir.path() / "game-1.jar");
  const std::string script =
      "import sys, zipfile\n"
      "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename, i.header_offset)\n";
  write_file(dir.path() / "list.py", script);
  const std::string command =
      "python3 '" + (dir / "list.py") + "' '" + (dir / "game-1.jar") + "' > '" + (dir / "list.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string expected = "res/level-1.bin 0\nres/level-2.bin " + std::to_string(copy.offsets[1]) +
                               "\nMETA-INF/MANIFEST.MF " + std::to_string(copy.offsets[2]) + "\n";
  const Bytes listed = read_file(dir.path() / "list.txt");
  EXPECT_EQ(std::string(listed.begin(), listed.end()), expected);
}

struct Zip64Case {
  const char* what;
  std::function<void(batch_fixtures::Zip64Copy&)> change;  // applied after layout()
  bool ours;
};

// Our own copies over 4 GiB count as earlier output; each near miss breaks
// one thing our writer never does and is kept.
TEST(EarlierOutput, RecognisesOurZip64LayoutExactly) {
  using Copy = batch_fixtures::Zip64Copy;
  const Zip64Case cases[] = {
      {"as our writer lays it out", [](Copy&) {}, true},
      {"ZIP64 field with both sizes and the offset, as other tools write it",
       [](Copy& c) {
         zip_builder::CentralHeader& h = c.centrals[2];
         h.extra = zip_builder::zip64_extra({h.uncompressed_size, h.compressed_size, c.offsets[2]});
         h.uncompressed_size = h.compressed_size = 0xFFFFFFFF;
       },
       false},
      {"ZIP64 field for an offset below 4 GiB",
       [](Copy& c) {
         zip_builder::CentralHeader& h = c.centrals[1];
         h.extra = zip_builder::zip64_extra({c.offsets[1]});
         h.header_offset = 0xFFFFFFFF;
         h.version_needed = 45;
       },
       false},
      {"version needed 20 beside a ZIP64 field", [](Copy& c) { c.centrals[2].version_needed = 20; }, false},
      {"another extra field after the ZIP64 one",
       [](Copy& c) {
         zip_builder::Bytes more = zip_builder::extra_field(0x5455, zip_builder::bytes_of("12345"));
         c.centrals[2].extra.insert(c.centrals[2].extra.end(), more.begin(), more.end());
       },
       false},
      {"ZIP64 field that says 16 bytes and holds 8",
       [](Copy& c) { c.centrals[2].extra[2] = 16; }, false},
      {"the offset in the ZIP64 field one byte off",
       [](Copy& c) { c.centrals[2].extra = zip_builder::zip64_extra({c.offsets[2] + 1}); }, false},
      {"ZIP64 end record made by 45", [](Copy& c) { c.zip64_end.version_made_by = 45; }, false},
      {"ZIP64 end record's size of the rest 56", [](Copy& c) { c.zip64_end.record_size = 56; }, false},
      {"end record counting 0xFFFF entries", [](Copy& c) { c.end.entries_on_disk = c.end.entries_total = 0xFFFF; },
       false},
      {"end record's directory size 0xFFFFFFFF", [](Copy& c) { c.end.directory_size = 0xFFFFFFFF; }, false},
      {"locator counting 2 disks", [](Copy& c) { c.locator.disk_count = 2; }, false},
      {"locator one byte off", [](Copy& c) { c.locator.end_record_offset -= 1; }, false},
      {"locator pointing past the ZIP64 end record", [](Copy& c) { c.locator.end_record_offset += 1; },
       false},
      {"ZIP64 end record's signature broken", [](Copy& c) { c.zip64_end.signature = 0x06064B51; }, false},
  };
  for (const Zip64Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    batch_fixtures::Zip64Copy copy;
    c.change(copy);
    copy.write(dir.path() / "game-1.jar");
    EXPECT_EQ(is_ours(dir, "game-1.jar", std::nullopt), c.ours);
  }
}

// The source JAR of a batch, beside the output folder.
std::string source_in(const ScratchDir& dir) {
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  return dir / "game.jar";
}

// Prepares the folder for the source at the path and clears it, as a batch
// does once its first copy is built: the open folder, or nothing after a stop.
Result<std::optional<platform::Folder>, batch::FolderError> prepare_and_clear(
    const std::string& folder, const std::string& source_path, std::uint64_t count, bool jads = false,
    const std::function<bool()>& stop = {}, bool force = false) {
  jar::Result<jar::SourceJar> source = jar::SourceJar::note(source_path);
  if (!source) return batch::FolderError{batch::FolderError::Kind::Source, source.error()};
  auto prepared = batch::prepare_output_folder(folder, *source, count, jads, force);
  if (!prepared) return prepared.error();
  auto cleared = batch::clear_earlier_output(*prepared, stop);
  if (!cleared) return cleared.error();
  if (*cleared == batch::Cleared::Stopped) return std::optional<platform::Folder>();
  return std::optional<platform::Folder>(std::move(prepared->folder));
}

std::string text_of(const Result<std::optional<platform::Folder>, batch::FolderError>& prepared) {
  return prepared ? "" : prepared.error().error.text();
}

TEST(PrepareOutputFolder, CreatesEveryMissingLevel) {
  ScratchDir dir;
  std::string folder = dir / "a/b/c";
  auto prepared = prepare_and_clear(folder, source_in(dir), 3);
  ASSERT_TRUE(prepared) << text_of(prepared);
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(PrepareOutputFolder, EmptyTextDoesNothing) {
  ScratchDir dir;
  Bytes ours = batch_fixtures::copy_of_small_jar();
  write_file(dir.path() / "game-1.jar", ours);
  const std::string source = source_in(dir);
  ScopedCwd cwd(dir.path());
  auto prepared = prepare_and_clear("", source, 3);
  ASSERT_TRUE(prepared) << text_of(prepared);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"game.jar", "game-1.jar"}));
}

TEST(PrepareOutputFolder, DeletesEarlierOutputAndKeepsEverythingElse) {
  ScratchDir dir;
  Bytes ours = batch_fixtures::our_layout_archive().bytes();
  fs::path out = dir.path() / "out";
  // The source is game-9.jar: its copies are game-9-<k>.jar, of any k.
  write_file(out / "game-9-1.jar", ours);
  write_file(out / "game-9-2.jar", ours);
  write_file(out / "game-9-17.jar", ours);
  // Copies of other sources stay, whatever their names.
  write_file(out / "game-1.jar", ours);
  write_file(out / "other-7.jar", ours);
  write_file(out / "notes.txt", "keep me");
  write_file(out / "bought.jar", batch_fixtures::small_jar());
  write_file(out / "broken.jar", "not an archive");
  write_file(out / "game-3.JAR", ours);
  write_file(out / "sub/game-1.jar", ours);
  fs::create_directory(out / "folder.jar");
  // No name alone makes a file ours: a temporary file of a killed run stays.
  write_file(out / "game-4.jar.partial-0a1b2c3d", Bytes(ours.begin(), ours.begin() + 40));
  write_file(out / "game-5.jar.partial-0a1b2c3d", ours);
  // Links are the user's, whatever they point to.
  write_file(dir.path() / "kept/old-1.jar", ours);
#ifndef _WIN32
  fs::create_symlink("../kept/old-1.jar", out / "linked-1.jar");
  fs::create_symlink("other-7.jar", out / "linked-2.jar");
#endif
  // The source lies in the output folder too, under a name like a copy's.
  write_file(out / "game-9.jar", ours);
  // A whole copy under the writer's temporary name, left by a killed batch,
  // and a half one.
  write_file(out / ".0a1b2c3d", ours);
  write_file(out / ".1a1b2c3d", Bytes(ours.begin(), ours.begin() + 40));

  auto prepared = prepare_and_clear(out.string(), (out / "game-9.jar").string(), 3);
  ASSERT_TRUE(prepared) << text_of(prepared);
  std::set<std::string> kept{"notes.txt",  "bought.jar",    "broken.jar", "game-3.JAR",
                             "sub",        "folder.jar",    "game-4.jar.partial-0a1b2c3d",
                             "game-5.jar.partial-0a1b2c3d", "game-9.jar", "other-7.jar",
                             "game-1.jar", ".1a1b2c3d"};
#ifndef _WIN32
  kept.insert({"linked-1.jar", "linked-2.jar"});
#endif
  EXPECT_EQ(names_in(out), kept);
  EXPECT_TRUE(fs::exists(out / "sub/game-1.jar"));
  EXPECT_TRUE(fs::exists(dir.path() / "kept/old-1.jar"));
}

// Whose copy a file is, its central directory tells, never its data: our
// copy over 4 GiB, whose data are holes, of a source with the same entries
// goes; the same of another source ends the step before anything goes.
TEST(PrepareOutputFolder, OurCopyOver4GiBGoesOnlyWithItsSource) {
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "this source's copy" : "another source's copy");
    ScratchDir dir;
    batch_fixtures::Zip64Copy copy;
    for (zip_builder::LocalHeader& local : copy.locals) {
      local.crc32 = 0;
      local.uncompressed_size = 0;
    }
    copy.layout();
    copy.write(dir.path() / "out/game-7.jar");
    zip_builder::Archive source;
    source.add("res/level-1.bin", {});
    source.add("res/level-2.bin", same ? Bytes{} : zip_builder::bytes_of("x"));
    source.add("META-INF/MANIFEST.MF", zip_builder::bytes_of("Manifest-Version: 1.0\n"));
    source.layout();
    write_file(dir.path() / "game.jar", source.bytes());
    auto prepared = prepare_and_clear(dir / "out", dir / "game.jar", 2);
    if (same) {
      ASSERT_TRUE(prepared) << text_of(prepared);
      EXPECT_TRUE(names_in(dir.path() / "out").empty());
    } else {
      ASSERT_FALSE(prepared);
      EXPECT_EQ(prepared.error().kind, batch::FolderError::Kind::Folder);
      EXPECT_EQ(text_of(prepared),
                "game-7.jar is a copy of another source, not of game.jar; move or delete that source's "
                "copies, or choose another output folder");
      EXPECT_EQ(names_in(dir.path() / "out"), std::set<std::string>{"game-7.jar"});
    }
  }
}

TEST(PrepareOutputFolder, RelativeFolderIsTakenFromTheWorkingFolder) {
  ScratchDir dir;
  write_file(dir.path() / "out/game-1.jar", batch_fixtures::copy_of_small_jar());
  const std::string source = source_in(dir);
  ScopedCwd cwd(dir.path());
  auto prepared = prepare_and_clear("out", source, 3);
  ASSERT_TRUE(prepared) << text_of(prepared);
  EXPECT_TRUE(names_in(dir.path() / "out").empty());
  ASSERT_TRUE(prepare_and_clear("new/deeper", source, 3));
  EXPECT_TRUE(fs::is_directory(dir.path() / "new/deeper"));
}

// Every way the folder cannot be had ends the step with the OS's text of the
// real cause, and nothing is made through a link to nothing.
TEST(PrepareOutputFolder, FolderErrorsGiveTheirRealCause) {
  struct Case {
    const char* folder;
    int code;
  };
  // Symbolic links are for POSIX systems: Windows makes them only with a
  // privilege, and MinGW's library not at all.
  constexpr int kNotAFolder = os_codes::kNotAFolder;
  const Case cases[] = {
      {"file", kNotAFolder},        {"file/", kNotAFolder},          {"file/sub", kNotAFolder},
      {"file/sub/deeper", kNotAFolder},
#ifndef _WIN32
      {"dangling", ENOENT},         {"dangling/", ENOENT},           {"dangling/sub", ENOENT},
      {"folder/dangling/sub", ENOENT}, {"loop", ELOOP},              {"loop/sub", ELOOP},
      {"to-file/sub", ENOTDIR},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    ScratchDir dir;
    write_file(dir.path() / "file", "x");
    fs::create_directory(dir.path() / "folder");
#ifndef _WIN32
    fs::create_symlink("missing", dir.path() / "dangling");
    fs::create_symlink("../missing", dir.path() / "folder/dangling");
    fs::create_symlink("loop", dir.path() / "loop");
    fs::create_symlink("file", dir.path() / "to-file");
#endif
    const std::string source = source_in(dir);
    const auto before = batch_fixtures::tree_of(dir.path());
    auto prepared = prepare_and_clear(dir / c.folder, source, 3);
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error().kind, batch::FolderError::Kind::Folder);
    EXPECT_EQ(prepared.error().error.text(), platform::os_error_text(c.code));
    EXPECT_EQ(batch_fixtures::tree_of(dir.path()), before);
  }
}

TEST(PrepareOutputFolder, UndeletableEarlierOutputStopsTheStep) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("permission bits on a folder; scripts/windows-check uses a read-only mount instead");
#else
  if (::geteuid() == 0) GTEST_SKIP() << "root may delete from a read-only folder";
  ScratchDir dir;
  fs::path out = dir.path() / "out";
  write_file(out / "game-1.jar", batch_fixtures::copy_of_small_jar());
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
  auto prepared = prepare_and_clear(out.string(), source_in(dir), 3);
  fs::permissions(out, fs::perms::owner_all);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(text_of(prepared), std::string(std::strerror(EACCES)) + " (os error 13)");
  EXPECT_TRUE(fs::exists(out / "game-1.jar"));
#endif
}

// A stop asked for while earlier output is cleared ends the step between
// two deletions: what was not yet deleted stays, and nothing is written.
TEST(PrepareOutputFolder, AStopEndsClearingBetweenDeletions) {
  ScratchDir dir;
  Bytes ours = batch_fixtures::copy_of_small_jar();
  fs::path out = dir.path() / "out";
  for (int k = 1; k <= 20; ++k) write_file(out / ("game-" + std::to_string(k) + ".jar"), ours);
  int asked = 0;
  auto prepared = prepare_and_clear(out.string(), source_in(dir), 3, false, [&] { return ++asked > 5; });
  ASSERT_TRUE(prepared) << text_of(prepared);
  EXPECT_FALSE(*prepared);
  EXPECT_EQ(asked, 6);
  EXPECT_EQ(names_in(out).size(), 15u);
}

// A stop while earlier copies with their JADs are cleared falls between two
// copies, never between a JAR and its JAD: no JAD is left without its JAR.
TEST(PrepareOutputFolder, AStopNeverFallsBetweenACopyAndItsJad) {
  ScratchDir dir;
  const Bytes ours = batch_fixtures::copy_of_small_jar();
  const fs::path out = dir.path() / "out";
  for (int k = 1; k <= 10; ++k) {
    const std::string name = "game-" + std::to_string(k);
    write_file(out / (name + ".jar"), ours);
    write_file(out / (name + ".jad"), "MIDlet-Name: " + name + "\nMIDlet-Jar-Size: " + std::to_string(ours.size()) + "\n");
  }
  for (const int stop_after : {1, 4, 9}) {
    SCOPED_TRACE("a stop after " + std::to_string(stop_after) + " asks");
    ScratchDir copy_dir;
    const fs::path copies = copy_dir.path() / "out";
    fs::copy(out, copies);
    int asked = 0;
    auto prepared = prepare_and_clear(copies.string(), source_in(copy_dir), 1, true,
                                      [&] { return ++asked > stop_after; });
    ASSERT_TRUE(prepared) << text_of(prepared);
    EXPECT_FALSE(*prepared);
    const std::set<std::string> left = names_in(copies);
    EXPECT_EQ(left.size(), 20u - 2u * static_cast<unsigned>(stop_after));
    for (const std::string& name : left) {
      const std::string jar = name.substr(0, name.size() - 4) + ".jar";
      EXPECT_TRUE(left.count(jar)) << name << " is left without its JAR";
    }
  }
}

// What stands where a copy goes and could not be replaced ends the step
// before anything is deleted; so does a name past the file system's limit.
TEST(PrepareOutputFolder, WhatCannotTakeACopyIsRefusedBeforeAnythingIsDeleted) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& out)> fixture;
    std::uint64_t count;
    bool jads;
    std::string text;
  };
  const Case cases[] = {
      {"a folder at copy 2", [](const fs::path& out) { fs::create_directory(out / "game-2.jar"); }, 2, false,
       "game-2.jar is a folder; a copy goes under that name"},
      {"a folder at copy 2's JAD", [](const fs::path& out) { fs::create_directory(out / "game-2.jad"); }, 3, true,
       "game-2.jad is a folder; a copy goes under that name"},
#ifndef _WIN32
      {"a FIFO at copy 3", [](const fs::path& out) { ASSERT_EQ(::mkfifo((out / "game-3.jar").c_str(), 0600), 0); },
       3, false, "game-3.jar is not a regular file; a copy goes under that name"},
      {"a FIFO at copy 1's JAD",
       [](const fs::path& out) { ASSERT_EQ(::mkfifo((out / "game-1.jad").c_str(), 0600), 0); }, 1, true,
       "game-1.jad is not a regular file; a copy goes under that name"},
#endif
      {"the longest name one byte too long", [](const fs::path&) {}, 100, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    fs::path out = dir.path() / "out";
    write_file(out / "game-1.jar", batch_fixtures::copy_of_small_jar());
    c.fixture(out);
    std::string source = source_in(dir);
    std::string text = c.text;
    if (text.empty()) {
      // "-99.jar" fits the longest name exactly, "-100.jar" does not.
      const std::string stem(static_cast<std::size_t>(longest_name_in(out)) - 7, 's');
      fs::rename(source, dir.path() / (stem + ".jar"));
      source = dir / (stem + ".jar");
      text = "copy name " + stem + "-100.jar is longer than the folder's file system allows";
      ASSERT_TRUE(prepare_and_clear(out.string(), source, 99));
    }
    const std::set<std::string> before = names_in(out);
    auto prepared = prepare_and_clear(out.string(), source, c.count, c.jads);
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error().kind, batch::FolderError::Kind::Folder);
    EXPECT_EQ(text_of(prepared), text);
    EXPECT_EQ(names_in(out), before);
  }
}

// A regular file under a name that copies 1..N take (with --jad, their
// JADs too) that no batch of this source wrote ends the step before anything
// is deleted; forced, the step leaves it for its copy to replace and deletes
// only this source's earlier output, as ever.
TEST(PrepareOutputFolder, AFileNoBatchOfThisSourceWroteIsReplacedOnlyWhenForced) {
  const Bytes copy = batch_fixtures::copy_of_small_jar();
  const std::string copy_jad = "MIDlet-Name: game-2\nMIDlet-Jar-Size: " + std::to_string(copy.size()) + "\n";
  const std::string what_to_do = "; move or delete it, or choose another output folder";
  struct Case {
    const char* what;
    std::function<void(const fs::path& out)> fixture;  // beside this source's copies 1 and 2
    std::uint64_t count;
    bool jads;
    std::string refused;        // empty: the step goes on
    std::set<std::string> kept;  // in the folder after clearing, forced or not
  };
  const Case cases[] = {
      {"another tool's JAR at copy 3",
       [](const fs::path& out) { write_file(out / "game-3.jar", batch_fixtures::small_jar()); }, 3, false,
       "game-3.jar is not a copy of game.jar" + what_to_do, {"game-3.jar"}},
      {"a text at copy 2 instead of its copy",
       [](const fs::path& out) { write_file(out / "game-2.jar", "mine"); }, 2, false,
       "game-2.jar is not a copy of game.jar" + what_to_do, {"game-2.jar"}},
      {"this source's copy changed by another tool",
       [](const fs::path& out) {
         Archive changed = batch_fixtures::our_layout_archive(std::string(300, 'x'));
         changed.end.comment = zip_builder::bytes_of("edited");
         write_file(out / "game-2.jar", changed.bytes());
       },
       3, false, "game-2.jar is not a copy of game.jar" + what_to_do, {"game-2.jar"}},
      {"the lowest of two is named",
       [](const fs::path& out) {
         write_file(out / "game-12.jar", "mine");
         write_file(out / "game-9.jar", "mine too");
       },
       20, false, "game-9.jar is not a copy of game.jar" + what_to_do, {"game-9.jar", "game-12.jar"}},
      {"a JAD of the user's at copy 2's JAD, with --jad",
       [](const fs::path& out) { write_file(out / "game-2.jad", "MIDlet-Name: Mine\n"); }, 2, true,
       "game-2.jad is not the JAD of a copy of game.jar" + what_to_do, {"game-2.jad"}},
      {"a JAD whose size is not its copy's, with --jad",
       [](const fs::path& out) { write_file(out / "game-1.jad", "MIDlet-Jar-Size: 1\n"); }, 2, true,
       "game-1.jad is not the JAD of a copy of game.jar" + what_to_do, {"game-1.jad"}},
      {"a JAD of the user's at copy 3's JAD, which has no copy, with --jad",
       [](const fs::path& out) { write_file(out / "game-3.jad", "MIDlet-Name: Mine\n"); }, 3, true,
       "game-3.jad is not the JAD of a copy of game.jar" + what_to_do, {"game-3.jad"}},
      {"the same JAD without --jad, which no copy replaces",
       [](const fs::path& out) { write_file(out / "game-2.jad", "MIDlet-Name: Mine\n"); }, 2, false, "",
       {"game-2.jad"}},
      {"an earlier batch's JAD beside its copy, with --jad",
       [&](const fs::path& out) { write_file(out / "game-2.jad", copy_jad); }, 2, true, "", {}},
      {"the user's files beyond the count",
       [](const fs::path& out) {
         write_file(out / "game-4.jar", "mine");
         write_file(out / "game-4.jad", "mine");
       },
       3, true, "", {"game-4.jar", "game-4.jad"}},
#ifndef _WIN32
      {"a link at copy 2, which its copy replaces and never follows",
       [](const fs::path& out) {
         fs::remove(out / "game-2.jar");
         fs::create_symlink("../mine.jar", out / "game-2.jar");
       },
       2, false, "", {"game-2.jar"}},
#endif
      {"another source's copy at copy 2",
       [](const fs::path& out) { write_file(out / "game-2.jar", batch_fixtures::our_layout_archive("other").bytes()); },
       2, false,
       "game-2.jar is a copy of another source, not of game.jar; move or delete that source's copies, or choose "
       "another output folder",
       {"game-2.jar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool force : {false, true}) {
      SCOPED_TRACE(force ? "forced" : "not forced");
      ScratchDir dir;
      const fs::path out = dir.path() / "out";
      write_file(out / "game-1.jar", copy);
      write_file(out / "game-2.jar", copy);
      c.fixture(out);
      const std::string source = source_in(dir);
      const auto before = batch_fixtures::tree_of(dir.path());
      auto prepared = prepare_and_clear(out.string(), source, c.count, c.jads, {}, force);
      if (!force && !c.refused.empty()) {
        ASSERT_FALSE(prepared);
        EXPECT_EQ(prepared.error().kind, batch::FolderError::Kind::Folder);
        EXPECT_EQ(text_of(prepared), c.refused);
        EXPECT_EQ(batch_fixtures::tree_of(dir.path()), before);
        continue;
      }
      ASSERT_TRUE(prepared) << text_of(prepared);
      EXPECT_EQ(names_in(out), c.kept);
    }
  }
}

// In the working folder, which is never cleared, copies 1..N still replace
// what stands under their names: the same refusal.
TEST(PrepareOutputFolder, TheWorkingFolderRefusesToReplaceAFileOfTheUsers) {
  ScratchDir dir;
  write_file(dir.path() / "game-1.jar", batch_fixtures::copy_of_small_jar());
  write_file(dir.path() / "game-2.jar", "mine");
  const std::string source = source_in(dir);
  ScopedCwd cwd(dir.path());
  auto refused = prepare_and_clear("", source, 2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(text_of(refused), "game-2.jar is not a copy of game.jar; move or delete it, or choose another output folder");
  EXPECT_TRUE(prepare_and_clear("", source, 1));
  EXPECT_TRUE(prepare_and_clear("", source, 2, false, {}, true));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"game.jar", "game-1.jar", "game-2.jar"}));
}

// A copy of small_jar() as our writer lays one out, with the manifest given:
// copies of one source differ in size by their manifests only.
Bytes copy_with_manifest(const Bytes& manifest) {
  Archive archive;
  for (const char* name : {"META-INF/MANIFEST.MF", "Game.class"}) {
    const Bytes contents = std::string(name) == "Game.class" ? zip_builder::bytes_of(std::string(300, 'x')) : manifest;
    zip_builder::Member& m = archive.add(name, contents, zip_builder::kDeflate);
    m.central.version_made_by = 0x032E;
    m.central.external_attributes = 0x81A40000;
  }
  archive.layout();
  return archive.bytes();
}

// The seconds that preparing takes over `out`, the median of `rounds`.
double seconds_to_prepare(const fs::path& out, const std::string& source, int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    jar::Result<jar::SourceJar> noted = jar::SourceJar::note(source);
    if (!noted) return -1;
    const auto start = std::chrono::steady_clock::now();
    auto prepared = batch::prepare_output_folder(out.string(), *noted, 3);
    const auto end = std::chrono::steady_clock::now();
    if (!prepared) return -1;
    times.push_back(std::chrono::duration<double>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Every name of the folder costs the same, whatever else it holds: n earlier
// copies of this source, each of its own size, and n hidden files that
// describe none of them take a quarter of the time of 4n of each. A step that
// reads every hidden file once per copy takes sixteen times as long.
TEST(PrepareOutputFolder, TheTimeGrowsAsTheFolderDoes) {
  ScratchDir dir;
  const std::string source = source_in(dir);
  constexpr int kSmall = 150;
  constexpr int kScale = 4;
  auto fill = [&](const fs::path& out, int n) {
    for (int k = 1; k <= n; ++k) {
      write_file(out / ("game-" + std::to_string(k) + ".jar"),
                 copy_with_manifest(noise(static_cast<std::size_t>(k), static_cast<std::uint32_t>(k))));
      char hidden[16];
      std::snprintf(hidden, sizeof hidden, ".%08x", static_cast<unsigned>(k));
      write_file(out / hidden, "MIDlet-Jar-Size: 1\n" + std::string(2000, '#'));
    }
  };
  fill(dir.path() / "small", kSmall);
  fill(dir.path() / "large", kSmall * kScale);
  std::vector<double> ratios;
  for (int round = 0; round < 5; ++round) {
    const double small = seconds_to_prepare(dir.path() / "small", source, 3);
    const double large = seconds_to_prepare(dir.path() / "large", source, 3);
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    ratios.push_back(large / small);
  }
  std::sort(ratios.begin(), ratios.end());
  EXPECT_LT(ratios[2], 2.0 * kScale) << "each of 4 times as many names costs more";
}

}  // namespace
