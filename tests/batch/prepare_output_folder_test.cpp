#include "batch/prepare_output_folder.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "batch/batch_fixtures.h"
#include "batch/earlier_output.h"
#include "jar/zip_writer.h"
#include "os_codes.h"
#include "platform/clock.h"
#include "platform/os_error.h"
#include "posix_only.h"

namespace {

namespace fs = std::filesystem;
constexpr std::uint8_t kCentralSignature[] = {0x50, 0x4B, 0x01, 0x02};
using batch_fixtures::names_in;
using batch_fixtures::ScopedCwd;
using batch_fixtures::TempDir;
using batch_fixtures::write_file;
using zip_builder::Archive;
using zip_builder::Bytes;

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
      {"leading bytes",
       [](Archive& a) {
         a.stub = zip_builder::bytes_of("#!/bin/sh\n");
         a.layout();
       },
       false},
      {"zip64 end records as our writer puts them",
       [](Archive& a) {
         a.zip64 = true;
         a.layout();
         a.zip64_end->version_made_by = a.zip64_end->version_needed = 46;
       },
       true},
      {"no entries at all",
       [](Archive& a) {
         a.members.clear();
         a.layout();
       },
       true},
  };
  for (const LayoutCase& c : cases) {
    TempDir dir;
    Archive archive = batch_fixtures::our_layout_archive();
    c.change(archive);
    write_file(dir.path() / "game-1.jar", archive.bytes());
    EXPECT_EQ(batch::is_earlier_output(dir / "game-1.jar", std::nullopt), c.ours) << c.what;
  }
}

// A directory longer than the 64 KiB read at once is checked header by header
// from the file; one wrong header in it still makes the file not ours.
TEST(EarlierOutput, DirectoryBeyondTheFirstReadIsCheckedToo) {
  TempDir dir;
  jar::ZipWriter writer;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(writer.add_entry("res/level-" + std::to_string(i) + ".bin", platform::utc_now(), {}).ok());
  }
  jar::Result<jar::ByteBuffer> archive = writer.finish();
  ASSERT_TRUE(archive.ok());
  Bytes ours(archive->begin(), archive->end());
  ASSERT_GT(ours.size(), 2 * 65536u);
  write_file(dir.path() / "game-1.jar", ours);
  EXPECT_TRUE(batch::is_earlier_output(dir / "game-1.jar", std::nullopt));

  // The first central header lies before the last 64 KiB; make it claim DOS.
  Bytes changed = ours;
  auto first_central = std::search(changed.begin(), changed.end(), std::begin(kCentralSignature),
                                   std::end(kCentralSignature));
  ASSERT_NE(first_central, changed.end());
  ASSERT_GT(changed.end() - first_central, 65536);
  first_central[5] = 0;  // version made by: host 0
  write_file(dir.path() / "game-2.jar", changed);
  EXPECT_FALSE(batch::is_earlier_output(dir / "game-2.jar", std::nullopt));
}

TEST(EarlierOutput, NameMustEndInLowerCaseJar) {
  TempDir dir;
  Bytes ours = batch_fixtures::our_layout_archive().bytes();
  for (const char* name : {"game-1.JAR", "game-1.jar.bak", "game-1.zip", "game-1"}) {
    write_file(dir.path() / name, ours);
    EXPECT_FALSE(batch::is_earlier_output(dir / name, std::nullopt)) << name;
  }
}

TEST(EarlierOutput, TheSourceIsNeverEarlierOutputWhateverItsName) {
  TempDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::our_layout_archive().bytes());
  fs::create_hard_link(dir.path() / "game.jar", dir.path() / "other-name.jar");
  auto source = platform::file_id(dir / "game.jar");
  ASSERT_TRUE(source);
  EXPECT_FALSE(batch::is_earlier_output(dir / "game.jar", source));
  EXPECT_FALSE(batch::is_earlier_output(dir / "other-name.jar", source));
  EXPECT_TRUE(batch::is_earlier_output(dir / "game.jar", std::nullopt));
}

TEST(EarlierOutput, ShortAndEmptyFilesAreNotOurs) {
  TempDir dir;
  Bytes ours = batch_fixtures::our_layout_archive().bytes();
  write_file(dir.path() / "empty.jar", Bytes{});
  write_file(dir.path() / "tail.jar", Bytes(ours.end() - 21, ours.end()));
  write_file(dir.path() / "cut.jar", Bytes(ours.begin(), ours.end() - 1));
  for (const char* name : {"empty.jar", "tail.jar", "cut.jar"}) {
    EXPECT_FALSE(batch::is_earlier_output(dir / name, std::nullopt)) << name;
  }
}

TEST(PrepareOutputFolder, CreatesEveryMissingLevel) {
  TempDir dir;
  std::string folder = dir / "a/b/c";
  auto prepared = batch::prepare_output_folder(folder, dir / "game.jar");
  ASSERT_TRUE(prepared) << prepared.error().text();
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(PrepareOutputFolder, EmptyTextDoesNothing) {
  TempDir dir;
  Bytes ours = batch_fixtures::our_layout_archive().bytes();
  write_file(dir.path() / "game-1.jar", ours);
  ScopedCwd cwd(dir.path());
  auto prepared = batch::prepare_output_folder("", dir / "game.jar");
  ASSERT_TRUE(prepared) << prepared.error().text();
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"game-1.jar"}));
}

TEST(PrepareOutputFolder, DeletesEarlierOutputAndKeepsEverythingElse) {
  TempDir dir;
  Bytes ours = batch_fixtures::our_layout_archive().bytes();
  fs::path out = dir.path() / "out";
  write_file(out / "game-1.jar", ours);
  write_file(out / "game-2.jar", ours);
  write_file(out / "other-7.jar", ours);
  write_file(out / "notes.txt", "keep me");
  write_file(out / "bought.jar", batch_fixtures::small_jar());
  write_file(out / "broken.jar", "not an archive");
  write_file(out / "game-3.JAR", ours);
  write_file(out / "sub/game-1.jar", ours);
  fs::create_directory(out / "folder.jar");
  // Half-written copies of a killed run go; names merely like them stay.
  write_file(out / "game-4.jar.partial-0a1b2c3d", Bytes(ours.begin(), ours.begin() + 40));
  write_file(out / "game-5.jar.partial-0A1B2C3D", "keep me");
  write_file(out / "notes.txt.partial-0a1b2c3d", "keep me");
  write_file(out / "game-6.jar.partial-0a1b2c3", "keep me");
  fs::create_directory(out / "game-7.jar.partial-00000000");
  // The source lies in the output folder too, under a name like a copy's.
  write_file(out / "game-9.jar", ours);

  auto prepared = batch::prepare_output_folder(out.string(), (out / "game-9.jar").string());
  ASSERT_TRUE(prepared) << prepared.error().text();
  EXPECT_EQ(names_in(out), (std::set<std::string>{"notes.txt", "bought.jar", "broken.jar",
                                                   "game-3.JAR", "sub", "folder.jar",
                                                   "game-5.jar.partial-0A1B2C3D",
                                                   "notes.txt.partial-0a1b2c3d",
                                                   "game-6.jar.partial-0a1b2c3",
                                                   "game-7.jar.partial-00000000", "game-9.jar"}));
  EXPECT_TRUE(fs::exists(out / "sub/game-1.jar"));
}

TEST(PrepareOutputFolder, RelativeFolderIsTakenFromTheWorkingFolder) {
  TempDir dir;
  write_file(dir.path() / "out/game-1.jar", batch_fixtures::our_layout_archive().bytes());
  ScopedCwd cwd(dir.path());
  auto prepared = batch::prepare_output_folder("out", dir / "game.jar");
  ASSERT_TRUE(prepared) << prepared.error().text();
  EXPECT_TRUE(names_in(dir.path() / "out").empty());
  ASSERT_TRUE(batch::prepare_output_folder("new/deeper", dir / "game.jar"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "new/deeper"));
}

TEST(PrepareOutputFolder, AFileInsteadOfAFolderIsAListingError) {
  TempDir dir;
  write_file(dir.path() / "file", "x");
  auto prepared = batch::prepare_output_folder(dir / "file", dir / "game.jar");
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().text(), platform::os_error_text(os_codes::kNotAFolder));
}

TEST(PrepareOutputFolder, AFolderThatCannotBeMadeIsAnError) {
  TempDir dir;
  write_file(dir.path() / "file", "x");
  auto prepared = batch::prepare_output_folder(dir / "file/sub", dir / "game.jar");
  ASSERT_FALSE(prepared);
  EXPECT_NE(prepared.error().text().find(" (os error "), std::string::npos);
}

TEST(PrepareOutputFolder, UndeletableEarlierOutputStopsTheStep) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("permission bits on a folder; scripts/windows-check uses a read-only mount instead");
#else
  if (::geteuid() == 0) GTEST_SKIP() << "root may delete from a read-only folder";
  TempDir dir;
  fs::path out = dir.path() / "out";
  write_file(out / "game-1.jar", batch_fixtures::our_layout_archive().bytes());
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
  auto prepared = batch::prepare_output_folder(out.string(), dir / "game.jar");
  fs::permissions(out, fs::perms::owner_all);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().text(), std::string(std::strerror(EACCES)) + " (os error 13)");
  EXPECT_TRUE(fs::exists(out / "game-1.jar"));
#endif
}

}  // namespace
