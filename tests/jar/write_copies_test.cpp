#include "copies/write_copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "copies/build_copy.h"
#include "copies/copy_memory.h"
#include "jar/archive_entries.h"
#include "os_codes.h"
#include "platform/large_memory.h"
#include "platform/os_error.h"
#include "support/batch_fixtures.h"
#include "support/bomb_archives.h"
#include "support/copies_into.h"
#include "support/injected_faults.h"
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"
#include "support/whole_copies.h"
#include "support/zip_builder.h"
#include "support/zip_walk.h"
#include "zip/byte_buffer.h"
#include "zip/byte_source.h"
#include "zip/zip_reader.h"
#ifndef _WIN32
#include "support/child_process.h"
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using zip_builder::bytes_of;

const std::string kManifest = "Manifest-Version: 1.0\nMIDlet-Name: Game\nMIDlet-Version: 1.0\n\n";

// A small JAR: a directory, the manifest, a class and a resource.
Bytes game_jar(const std::string& resource = "level data") {
  zip_builder::Archive archive;
  archive.add("META-INF/", {});
  archive.add("META-INF/MANIFEST.MF", bytes_of(kManifest), zip_builder::kDeflate);
  archive.add("Game.class", bytes_of(std::string(3000, 'c')), zip_builder::kDeflate);
  archive.add("res/level.txt", bytes_of(resource));
  archive.layout();
  return archive.bytes();
}

using archive_entries::entries_of;
using Entry = archive_entries::NamedEntry;

std::vector<Entry> game_copy_entries(const std::string& name, const std::string& resource = "level data") {
  return {{"META-INF/", {}},
          {"META-INF/MANIFEST.MF",
           bytes_of("Manifest-Version: 1.0\r\nMIDlet-Name: " + name + "\r\nMIDlet-Version: 1.0\r\n\r\n")},
          {"Game.class", bytes_of(std::string(3000, 'c'))},
          {"res/level.txt", bytes_of(resource)}};
}

struct StemCase {
  std::string source;
  std::uint64_t count;
  std::vector<std::string> copies;
};

TEST(WriteCopies, CopiesAreNamedAfterTheSourceStem) {
  const StemCase cases[] = {
      {"game.jar", 3, {"game-1", "game-2", "game-3"}},
      {"my.game.jar", 1, {"my.game-1"}},
      {"game", 1, {"game-1"}},
      {".jar", 2, {".jar-1", ".jar-2"}},
  };
  for (const StemCase& c : cases) {
    SCOPED_TRACE(c.source);
    ScratchDir dir;
    fs::create_directory(dir / "out");
    write_file(dir / c.source, game_jar());
    jar::Result<jar::CopiesEnd> written = write_copies_into(dir / c.source, dir / "out", c.count, {});
    ASSERT_TRUE(written.ok()) << written.error().text();
    std::set<std::string> files;
    for (const std::string& name : c.copies) files.insert(name + ".jar");
    EXPECT_EQ(names_in(dir / "out"), files);
    for (const std::string& name : c.copies) {
      EXPECT_EQ(entries_of(dir / ("out/" + name + ".jar")), game_copy_entries(name));
    }
  }
}

TEST(WriteCopies, HookHearsEveryCopyInOrder) {
  ScratchDir dir;
  write_file(dir / "game.jar", game_jar());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  jar::CopyHooks hooks;
  hooks.copy_written = [&](std::uint64_t k, std::uint64_t n) {
    // The copy is complete on disk when the hook hears of it.
    const std::string name = "game-" + std::to_string(k);
    EXPECT_EQ(entries_of(dir / (name + ".jar")), game_copy_entries(name));
    calls.emplace_back(k, n);
  };
  ASSERT_TRUE(write_copies_into(dir / "game.jar", dir.path().string(), 3, hooks).ok());
  EXPECT_EQ(calls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST(WriteCopies, EmptyFolderMeansTheCurrentFolder) {
  ScratchDir dir;
  write_file(dir / "game.jar", game_jar());
  jar::Result<jar::CopiesEnd> written = [&] {
    batch_fixtures::ScopedCwd cwd(dir.path());
    return write_copies_into("game.jar", "", 2, {});
  }();
  ASSERT_TRUE(written.ok()) << written.error().text();
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"game-1.jar", "game-2.jar", "game.jar"}));
}

TEST(WriteCopies, ExistingOutputFileIsReplaced) {
  ScratchDir dir;
  write_file(dir / "game.jar", game_jar());
  write_file(dir / "game-1.jar", bytes_of("an older, longer file that is not even an archive"));
  ASSERT_TRUE(write_copies_into(dir / "game.jar", dir.path().string(), 1, {}).ok());
  EXPECT_EQ(entries_of(dir / "game-1.jar"), game_copy_entries("game-1"));
}

// The source changes after copy 2 is written, or while copy 3 is built (after
// its source is opened, before it takes its name): the batch ends at copy 3
// with the change, copies 1 and 2 stay, whole copies of the first source, and
// copy 3 leaves nothing, not even a temporary file. Whatever the change: the
// bytes overwritten in place (as long as they were, or cut short), another
// file renamed over the name, or only the file's times.
struct ChangeCase {
  const char* what;
  std::function<void(const fs::path& source)> change;
};

TEST(WriteCopies, ASourceThatChangesEndsTheBatchBeforeTheNextCopyIsNamed) {
  const Bytes first = game_jar("first game");
  const ChangeCase cases[] = {
      {"overwritten in place, as long", [](const fs::path& p) { write_file(p, game_jar("other game")); }},
      {"overwritten in place, cut short", [](const fs::path& p) { write_file(p, bytes_of("PK\3\4 short")); }},
#ifndef _WIN32
      // Windows refuses to rename over a file that a handle still holds.
      {"another file renamed over it",
       [](const fs::path& p) {
         write_file(p.parent_path() / "new.jar", game_jar("first game"));
         fs::rename(p.parent_path() / "new.jar", p);
       }},
#endif
      {"its time set", [](const fs::path& p) {
         fs::last_write_time(p, fs::last_write_time(p) - std::chrono::seconds(5));
       }},
  };
  for (const bool while_built : {false, true}) {
    for (const ChangeCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (while_built ? ", while copy 3 is built" : ", between copies"));
      ScratchDir dir;
      fs::create_directory(dir / "out");
      write_file(dir / "game.jar", first);
      const fs::path source = dir.path() / "game.jar";
      std::uint64_t written = 0;
      int asked_after_copy_2 = 0;
      jar::CopyHooks hooks;
      hooks.copy_written = [&](std::uint64_t k, std::uint64_t) {
        written = k;
        if (k == 2 && !while_built) c.change(source);
      };
      // Asked before copy 3 and then before each of its entries, after the
      // source is open: on one thread, copy after copy.
      hooks.stop_requested = [&] {
        if (written == 2 && while_built && ++asked_after_copy_2 == 2) c.change(source);
        return false;
      };
      jar::Result<jar::CopiesEnd> copied =
          write_copies_into(dir / "game.jar", dir / "out", 5, hooks);
      ASSERT_FALSE(copied.ok());
      EXPECT_EQ(copied.error().text(), "the source JAR changed during the batch");
      EXPECT_EQ(written, 2u);
      EXPECT_EQ(names_in(dir / "out"), (std::set<std::string>{"game-1.jar", "game-2.jar"}));
      EXPECT_EQ(entries_of(dir / "out/game-2.jar"), game_copy_entries("game-2", "first game"));
    }
  }
}

// Writing copy 2 fails: the copy of an earlier batch under that name stays
// whole, and no temporary file is left.
TEST(WriteCopies, OutputFailureKeepsTheFileThatWasThere) {
  ScratchDir dir;
  write_file(dir / "game.jar", game_jar());
  const Bytes earlier = game_jar("from an earlier batch");
  write_file(dir / "game-2.jar", earlier);
  injected_faults::inject_fault(platform::FaultPoint::Write, 2, os_codes::kNoSpace);
  jar::Result<jar::CopiesEnd> written = write_copies_into(dir / "game.jar", dir.path().string(), 3, {});
  injected_faults::clear_faults();
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().text(), platform::os_error_text(os_codes::kNoSpace));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"game-1.jar", "game-2.jar", "game.jar"}));
  EXPECT_EQ(read_file(dir / "game-2.jar"), earlier);
}

struct DurabilityCase {
  const char* what;
  platform::FaultPoint point;  // each copy passes it once (its flush or its rename), the batch the folder's flush
  std::uint64_t call;          // the call of it that fails
  std::uint64_t copy;          // the copy whose step fails; 6 for the folder's flush after the last
};

// A copy whose flush or naming fails ends the batch with the OS's error:
// the copies before it are there, whole, and nothing of it or later ones. A
// folder that cannot be flushed after the last copy fails the batch too.
TEST(WriteCopies, AFailedDurabilityStepLeavesExactlyTheCopiesBefore) {
  const DurabilityCase cases[] = {
      {"flush of copy 1", platform::FaultPoint::Sync, 1, 1},
      {"flush of copy 3", platform::FaultPoint::Sync, 3, 3},
      {"rename of copy 2", platform::FaultPoint::Rename, 2, 2},
      {"rename of copy 4", platform::FaultPoint::Rename, 4, 4},
      {"flush of the folder after copy 5", platform::FaultPoint::SyncFolder, 1, 6},
  };
  for (const DurabilityCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir / "game.jar", game_jar());
    fs::create_directory(dir / "out");
    std::vector<std::uint64_t> heard;
    jar::CopyHooks hooks;
    hooks.copy_written = [&](std::uint64_t k, std::uint64_t) { heard.push_back(k); };
    injected_faults::inject_fault(c.point, c.call, os_codes::kIoError);
    jar::Result<jar::CopiesEnd> written = write_copies_into(dir / "game.jar", dir / "out", 5, hooks);
    injected_faults::clear_faults();
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text(), platform::os_error_text(os_codes::kIoError));
    std::vector<std::uint64_t> before;
    for (std::uint64_t k = 1; k < c.copy; ++k) before.push_back(k);
    EXPECT_EQ(expect_only_whole_copies(dir.path() / "out"), c.copy - 1);
    EXPECT_EQ(heard, before);
    for (std::uint64_t k = 1; k < c.copy; ++k) {
      const std::string name = "game-" + std::to_string(k);
      EXPECT_EQ(entries_of(dir / ("out/" + name + ".jar")), game_copy_entries(name));
    }
  }
}

Bytes single_entry(zip_builder::Member& (*change)(zip_builder::Archive&)) {
  zip_builder::Archive archive;
  change(archive);
  archive.layout();
  return archive.bytes();
}

struct SourceCase {
  const char* what;
  Bytes source;  // empty: no source file at all
  std::string text;
};

TEST(WriteCopies, SourceFailuresEndTheCallBeforeAnyFile) {
  const SourceCase cases[] = {
      {"missing source", {}, platform::os_error_text(os_codes::kNoSuchFile)},
      {"ten bytes", bytes_of("0123456789"), "invalid Zip archive: Invalid zip header"},
      {"not an archive", Bytes(500, 'x'), "invalid Zip archive: Could not find central directory end"},
      {"encrypted entry",
       single_entry([](zip_builder::Archive& a) -> zip_builder::Member& {
         return a.add("secret.txt", bytes_of("x"), zip_builder::kStored, zip_builder::kFlagEncrypted);
       }),
       "unsupported Zip archive: Password required to decrypt file"},
      {"method 14",
       single_entry([](zip_builder::Archive& a) -> zip_builder::Member& {
         zip_builder::Member& m = a.add("lzma.bin", bytes_of("xyz"));
         m.local.method = m.central.method = 14;
         return m;
       }),
       "unsupported Zip archive: Compression method not supported"},
      {"wrong stored CRC-32",
       single_entry([](zip_builder::Archive& a) -> zip_builder::Member& {
         zip_builder::Member& m = a.add("a.txt", bytes_of("abc"));
         m.central.crc32 ^= 0x10;
         return m;
       }),
       "Invalid checksum"},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    fs::create_directory(dir / "out");
    if (!c.source.empty()) write_file(dir / "game.jar", c.source);
    int copies_heard = 0;
    jar::CopyHooks hooks;
    hooks.copy_written = [&](std::uint64_t, std::uint64_t) { ++copies_heard; };
    jar::Result<jar::CopiesEnd> written = write_copies_into(dir / "game.jar", dir / "out", 3, hooks);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text(), c.text);
    EXPECT_EQ(copies_heard, 0);
    EXPECT_TRUE(names_in(dir / "out").empty());
  }
}

// A stop asked at any one of the checks, and asked from then on: the call ends Stopped, and the folder holds exactly the
// whole copies 1..k that it reported, in order; the copy in work leaves
// nothing, not even a temporary file. Past the last check the copies complete.
TEST(WriteCopies, AStopAtEveryCheckLeavesExactlyTheCopiesReported) {
  constexpr std::uint64_t kCount = 4;
  {
    bool completed = false;
    for (int stop_at = 1; !completed; ++stop_at) {
      SCOPED_TRACE("stop at check " + std::to_string(stop_at));
      ASSERT_LT(stop_at, 1000) << "the checks never end";
      ScratchDir dir;
      write_file(dir / "game.jar", game_jar());
      fs::create_directory(dir / "out");
      std::atomic<int> asked{0};
      std::vector<std::uint64_t> heard;
      jar::CopyHooks hooks;
      hooks.copy_written = [&](std::uint64_t k, std::uint64_t) { heard.push_back(k); };
      hooks.stop_requested = [&] { return ++asked >= stop_at; };
      jar::Result<jar::CopiesEnd> written =
          write_copies_into(dir / "game.jar", dir / "out", kCount, hooks);
      ASSERT_TRUE(written.ok()) << written.error().text();
      completed = *written == jar::CopiesEnd::AllWritten;
      EXPECT_EQ(expect_only_whole_copies(dir / "out"), heard.size());
      for (std::uint64_t k = 1; k <= heard.size(); ++k) {
        EXPECT_EQ(heard[k - 1], k);
        const std::string name = "game-" + std::to_string(k);
        EXPECT_EQ(entries_of(dir / ("out/" + name + ".jar")), game_copy_entries(name));
      }
      if (completed) {
        EXPECT_EQ(heard.size(), kCount);
      }
    }
  }
}

// A game of many entries: small ones, a large one, stored and deflated ones,
// and a signature file that the copies leave out. With
// `broken` set, entry 200's stored CRC-32 is wrong. `kept` gets the entries a
// copy keeps besides its manifest, in order.
Bytes many_entry_game(std::vector<Entry>& kept, bool broken = false) {
  zip_builder::Archive archive;
  archive.add("META-INF/MANIFEST.MF", bytes_of(kManifest), zip_builder::kDeflate);
  archive.add("META-INF/GAME.SF", bytes_of("Signature-Version: 1.0\n"));
  for (std::uint32_t i = 0; i < 300; ++i) {
    const std::size_t size = 1 + (i * 7919) % 20000;
    Bytes contents = i % 3 != 0 ? sample_text(size, i) : noise(size, i);
    if (i == 150) contents = sample_text(std::size_t{3} << 20, i);
    const std::string name = "res/e" + std::to_string(i);
    zip_builder::Member& m = archive.add(name, contents, i % 2 != 0 ? zip_builder::kDeflate : zip_builder::kStored);
    if (broken && i == 200) m.central.crc32 ^= 0x10;
    kept.push_back({name, std::move(contents)});
  }
  archive.layout();
  return archive.bytes();
}

// A stop hook that throws at its nth call (between entries or copies): the
// call ends with
// the exception's words as its error, the process lives, and the folder holds
// exactly whole copies. Past the last check the copies complete.
TEST(WriteCopies, AnExceptionAtEveryCheckEndsTheCallWithItsError) {
  constexpr std::uint64_t kCount = 3;
  std::vector<Entry> kept;
  const Bytes source = many_entry_game(kept);
  {
    bool completed = false;
    for (int throw_at = 1; !completed; throw_at += 131) {
      SCOPED_TRACE("throw at check " + std::to_string(throw_at));
      ASSERT_LT(throw_at, 100000) << "the checks never end";
      ScratchDir dir;
      write_file(dir / "game.jar", source);
      fs::create_directory(dir / "out");
      std::atomic<int> asked{0};
      jar::CopyHooks hooks;
      hooks.stop_requested = [&] {
        if (++asked == throw_at) throw std::runtime_error("the hook failed");
        return false;
      };
      jar::Result<jar::CopiesEnd> written =
          write_copies_into(dir / "game.jar", dir / "out", kCount, hooks);
      completed = written.ok();
      if (completed) {
        EXPECT_EQ(*written, jar::CopiesEnd::AllWritten);
      } else {
        EXPECT_EQ(written.error().text(), "the hook failed");
      }
      const std::size_t k = expect_only_whole_copies(dir / "out");
      if (completed) {
        EXPECT_EQ(k, kCount);
      }
    }
  }
}

// Every copy holds the source's entries, in order, with its own manifest;
// copies 2 and 3, assembled from copy 1, are copy 1 but for their names and
// their times.
TEST(WriteCopies, LaterCopiesAreTheFirstButForTheirManifests) {
  ScratchDir dir;
  std::vector<Entry> kept;
  write_file(dir / "game.jar", many_entry_game(kept));
  fs::create_directory(dir / "out");
  jar::Result<jar::CopiesEnd> written = write_copies_into(dir / "game.jar", dir / "out", 3, {});
  ASSERT_TRUE(written.ok()) << written.error().text();
  EXPECT_EQ(*written, jar::CopiesEnd::AllWritten);
  EXPECT_EQ(expect_only_whole_copies(dir / "out"), 3u);
  for (int k = 1; k <= 3; ++k) {
    const std::string name = "game-" + std::to_string(k);
    SCOPED_TRACE(name);
    std::vector<Entry> expected = {{"META-INF/MANIFEST.MF", bytes_of("Manifest-Version: 1.0\r\nMIDlet-Name: " + name +
                                                                     "\r\nMIDlet-Version: 1.0\r\n\r\n")}};
    expected.insert(expected.end(), kept.begin(), kept.end());
    EXPECT_TRUE(entries_of(dir / ("out/" + name + ".jar")) == expected) << "other entries";
  }
}

// An entry that fails fails copy 1 with its own reason, and no copy is left.
TEST(WriteCopies, AnEntryThatFailsEndsTheBatchBeforeAnyFile) {
  ScratchDir dir;
  std::vector<Entry> kept;
  write_file(dir / "game.jar", many_entry_game(kept, true));
  fs::create_directory(dir / "out");
  jar::Result<jar::CopiesEnd> written = write_copies_into(dir / "game.jar", dir / "out", 3, {});
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().text(), "Invalid checksum");
  EXPECT_TRUE(names_in(dir / "out").empty());
}

const std::string kJad = "MIDlet-Name: Game\r\nMIDlet-Jar-URL: http://example.com/game.jar\r\n"
                         "MIDlet-Jar-Size: 1\r\nMIDlet-1: Game, /i.png, Game\r\n";

TEST(WriteCopies, EachCopyHasItsJadWhenItCountsAsWritten) {
  ScratchDir dir;
  zip_builder::Archive archive;
  archive.add("META-INF/MANIFEST.MF", bytes_of("MIDlet-Name: Game\nMIDlet-1: Game, /i.png, Game\n"));
  archive.layout();
  write_file(dir / "game.jar", archive.bytes());
  std::vector<std::uint64_t> heard;
  jar::CopyHooks hooks;
  hooks.copy_written = [&](std::uint64_t k, std::uint64_t) {
    const std::string name = "game-" + std::to_string(k);
    const Bytes jad = read_file(dir / (name + ".jad"));
    EXPECT_EQ(std::string(jad.begin(), jad.end()),
              "MIDlet-Name: " + name + "\r\nMIDlet-Jar-URL: http://example.com/" + name +
                  ".jar\r\nMIDlet-Jar-Size: " + std::to_string(fs::file_size(dir / (name + ".jar"))) +
                  "\r\nMIDlet-1: " + name + ", /i.png, Game\r\n");
    EXPECT_EQ(entries_of(dir / (name + ".jar")),
              (std::vector<Entry>{{"META-INF/MANIFEST.MF",
                                   bytes_of("MIDlet-Name: " + name + "\r\nMIDlet-1: " + name +
                                            ", /i.png, Game\r\n")}}));
    heard.push_back(k);
  };
  ASSERT_TRUE(write_copies_into(dir / "game.jar", dir.path().string(), 2, hooks,
                                jar::CopyOptions{true, true, {}}, bytes_of(kJad))
                  .ok());
  EXPECT_EQ(heard, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"game-1.jad", "game-1.jar", "game-2.jad",
                                                   "game-2.jar", "game.jar"}));
}

// The JAD of copy 1 cannot be written: the call ends with the error, copy 1's
// JAR is not left without it, the JAD that was there stays as it was, and no
// temporary file is left.
TEST(WriteCopies, ACopyIsItsJarAndItsJadOrNeither) {
  const std::pair<platform::FaultPoint, int> cases[] = {{platform::FaultPoint::Create, ENOSPC},
                                                        {platform::FaultPoint::Write, ENOSPC},
                                                        {platform::FaultPoint::Rename, EACCES}};
  for (const auto& [point, code] : cases) {
    SCOPED_TRACE(code);
    ScratchDir dir;
    write_file(dir / "game.jar", game_jar());
    write_file(dir / "game-1.jad", bytes_of("MIDlet-Name: earlier\r\n"));
    int heard = 0;
    jar::CopyHooks hooks;
    hooks.copy_written = [&](std::uint64_t, std::uint64_t) { ++heard; };
    // The second of its kind: the JAR's went first.
    injected_faults::inject_fault(point, 2, code);
    jar::Result<jar::CopiesEnd> written = write_copies_into(dir / "game.jar", dir.path().string(), 3, hooks,
                                                jar::CopyOptions{true, false, {}}, bytes_of(kJad));
    injected_faults::clear_faults();
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text(), platform::os_error_text(code));
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"game-1.jad", "game.jar"}));
    EXPECT_EQ(read_file(dir / "game-1.jad"), bytes_of("MIDlet-Name: earlier\r\n"));
  }
}

TEST(WriteCopies, SourceWithoutEntriesGivesEmptyArchives) {
  ScratchDir dir;
  zip_builder::Archive empty;
  empty.layout();
  write_file(dir / "empty.jar", empty.bytes());
  ASSERT_TRUE(write_copies_into(dir / "empty.jar", dir.path().string(), 2, {}).ok());
  Bytes end_record{0x50, 0x4B, 0x05, 0x06};
  end_record.resize(22, 0);
  EXPECT_EQ(read_file(dir / "empty-1.jar"), end_record);
  EXPECT_EQ(read_file(dir / "empty-2.jar"), end_record);
}

#ifndef _WIN32
// A game of about `source_bytes`: stored noise in entries of at most
// `noise_piece` bytes, and one entry of `zeros` zero bytes whose Deflate data
// is a few hundred KiB at most.
Bytes expanding_game(std::size_t source_bytes, std::uint64_t zeros, std::size_t noise_piece) {
  zip_builder::Archive archive;
  archive.add("META-INF/MANIFEST.MF", bytes_of(kManifest));
  zip_builder::Member& expands = archive.add("zeros.bin", {});
  expands.data = bomb_archives::deflate_zeros(zeros);
  uLong crc = crc32(0, nullptr, 0);
  bomb_archives::in_zero_pieces(zeros, [&](const std::uint8_t* piece, std::size_t bytes, bool) {
    crc = crc32(crc, piece, static_cast<uInt>(bytes));
  });
  expands.local.method = expands.central.method = zip_builder::kDeflate;
  expands.local.crc32 = expands.central.crc32 = static_cast<std::uint32_t>(crc);
  expands.local.compressed_size = expands.central.compressed_size = static_cast<std::uint32_t>(expands.data.size());
  expands.local.uncompressed_size = expands.central.uncompressed_size = static_cast<std::uint32_t>(zeros);
  const Bytes all_noise = noise(source_bytes - expands.data.size(), 7);
  for (std::size_t at = 0; at < all_noise.size(); at += noise_piece) {
    const std::size_t piece = std::min(noise_piece, all_noise.size() - at);
    archive.add("noise" + std::to_string(at / noise_piece) + ".bin",
                Bytes(all_noise.begin() + at, all_noise.begin() + at + piece));
  }
  archive.layout();
  return archive.bytes();
}

// A game whose manifest is `manifest`, Deflate-compressed, and `entries`
// empty entries beside it.
Bytes game_of_shape(const std::string& manifest, std::size_t entries) {
  zip_builder::Archive archive;
  archive.add("META-INF/MANIFEST.MF", bytes_of(manifest), zip_builder::kDeflate);
  for (std::size_t i = 0; i < entries; ++i) archive.add("e" + std::to_string(i), {});
  archive.layout();
  return archive.bytes();
}

// A manifest of about `bytes` of MIDlet-<n> lines.
std::string midlets_manifest(std::size_t bytes) {
  std::string manifest = "MIDlet-Name: Game\n";
  for (std::uint64_t n = 1; manifest.size() < bytes; ++n) {
    const std::string number = std::to_string(n);
    manifest += "MIDlet-" + number + ": Game " + number + ", /icon.png, com.example.Game" + number + "\n";
  }
  return manifest;
}

struct MemoryCase {
  const char* what;
  std::function<Bytes()> game;
  std::uint64_t copies;
  bool label = false;
};

// One case of the memory test, in the fresh process the test starts for it
// (never on its own: it is disabled): the copies that `memory_case.txt` in
// the working folder asks for ("<copies> <label>"; 0 copies:
// nothing, the idle process the others are measured against), of `game.jar`
// into `out`, with --label when <label> is 1. It says "ok" or the error on
// standard output.
TEST(WriteCopies, DISABLED_MemoryCaseInAFreshProcess) {
  std::uint64_t copies = 0;
  unsigned label = 0;
  std::FILE* asked = std::fopen("memory_case.txt", "r");
  ASSERT_NE(asked, nullptr);
  ASSERT_EQ(std::fscanf(asked, "%llu %u", reinterpret_cast<unsigned long long*>(&copies), &label), 2);
  std::fclose(asked);
  // Large buffers come from where the programs take them: freed, they go
  // back to the system instead of staying in the heap.
  jar::supply_large_memory({platform::allocate_large, platform::free_large});
  if (copies == 0) {
    std::printf("ok\n");
    return;
  }
  jar::Result<jar::CopiesEnd> written = write_copies_into("game.jar", "out", copies, {},
                                                          jar::CopyOptions{false, label == 1, {}});
  std::printf("%s\n", written ? "ok" : written.error().text().c_str());
}

// This test program run afresh (exec, not fork: a forked child would start
// with this process's heap) for one case; its peak resident size.
long fresh_peak_kib(const ScratchDir& dir, std::uint64_t copies, bool label = false) {
  write_file(dir / "memory_case.txt", bytes_of(std::to_string(copies) + " " +
                                               (label ? "1" : "0")));
  const child_process::Outcome run = child_process::run(
      fs::read_symlink("/proc/self/exe").string(),
      {"--gtest_filter=WriteCopies.DISABLED_MemoryCaseInAFreshProcess", "--gtest_also_run_disabled_tests"},
      dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.out.find("\nok\n"), std::string::npos) << run.out;
  return run.peak_kib;
}

// What the bound counts of copy 1 of `game`, as its build measures it, and
// with `label` the old labels; its archive's size is the copy's on disk.
jar::FirstCopy counted_by_the_build(const Bytes& game, bool label) {
  jar::FirstCopy first;
  const jar::CopyOptions options{false, label, {}};
  jar::Result<jar::CopyNaming> naming = jar::name_copies_of("game.jar", game, options, {}, 1);
  EXPECT_TRUE(naming.ok());
  if (!naming) return first;
  jar::Result<jar::ZipReader> reader = jar::ZipReader::open(std::make_unique<jar::MemorySource>(game));
  EXPECT_TRUE(reader.ok());
  if (!reader) return first;
  jar::CopyTools tools;
  jar::CopyArchive built;
  const jar::ArchiveSteps steps{[] { return jar::UtcTime{}; }, {}};
  EXPECT_TRUE(jar::build_archive(*reader, jar::CopyEdit(*reader, *naming, 1), tools, steps, built).ok());
  first.archive_bytes = built.archive.size();
  first.own_bytes = built.archive.size() - built.shared_bytes;
  first.source_bytes = game.size();
  first.largest_entry = built.largest_entry;
  first.manifest_bytes = built.manifest_bytes;
  first.record_bytes = built.record_bytes;
  if (naming->labels) first.labels_bytes = naming->labels->bytes();
  return first;
}

// The memory a batch holds stays below batch_memory_bound (the source's size,
// its largest entry decoded, its manifest rewritten, copy 1's archive, one
// later copy's own bytes, two copies' records, 16 MiB, and with --label the
// old labels), whatever the source's shape: one large entry (9 MiB, 13
// MiB, 256 MiB), alone or among entries of 64 KiB, 12 MB of such entries, a
// manifest of a million empty lines, 400,000 empty entries, 66 MB of
// MIDlet-<n> lines relabelled or not. Each case runs in a process of its own,
// measured against the same process idle.
TEST(WriteCopies, PeakMemoryStaysWithinTheBound) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory counts in the peak";
#endif
  const MemoryCase cases[] = {
      {"9 MiB expanded", [] { return expanding_game(3900000, 9ull << 20, SIZE_MAX); }, 4},
      {"13 MiB expanded", [] { return expanding_game(3900000, 13ull << 20, SIZE_MAX); }, 4},
      {"256 MiB expanded", [] { return expanding_game(3900000, 256ull << 20, SIZE_MAX); }, 2},
      {"12 MB in entries of 64 KiB", [] { return expanding_game(12000000, 64ull << 10, 64u << 10); }, 8},
      {"13 MiB expanded among entries of 64 KiB", [] { return expanding_game(3900000, 13ull << 20, 64u << 10); },
       4},
      {"a manifest of a million empty lines",
       [] { return game_of_shape(kManifest + std::string(1000000, '\n'), 0); }, 2},
      {"400,000 empty entries", [] { return game_of_shape(kManifest, 400000); }, 2},
      {"66 MB of MIDlet-<n> lines", [] { return game_of_shape(midlets_manifest(66000000), 0); }, 2},
      {"66 MB of MIDlet-<n> lines, relabelled", [] { return game_of_shape(midlets_manifest(66000000), 0); }, 2,
       true},
  };
  ScratchDir idle;
  const long baseline = fresh_peak_kib(idle, 0);
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    jar::FirstCopy first;
    {
      // The test's own memory stays small: a child starts as large as it is.
      const Bytes game = c.game();
      write_file(dir / "game.jar", game);
      first = counted_by_the_build(game, c.label);
    }
    fs::create_directory(dir / "out");
    const long peak = fresh_peak_kib(dir, c.copies, c.label);
    EXPECT_EQ(first.archive_bytes, fs::file_size(dir / "out/game-1.jar"));
    const long bound_kib = static_cast<long>(jar::batch_memory_bound(first) >> 10);
    EXPECT_LT(peak - baseline, bound_kib) << "peak " << peak << " KiB, idle " << baseline << " KiB";
    std::printf("[ memory   ] %s: +%ld KiB of %ld KiB\n", c.what, peak - baseline, bound_kib);
  }
}
#endif

}  // namespace
