/*
 * Checks what a noted source JAR reports later: whether the path still leads to the same file, and
 * which entry is its manifest. Each case builds a real file in a fresh folder and calls
 * SourceJar::note on it before asking anything, since later answers are measured against that
 * moment.
 */
#include "copies/source_jar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os_codes.h"
#include "platform/os_error.h"
#include "support/scratch_dir.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;

// A change made to the file between note() and unchanged(), and the full error text it must lead
// to.
struct AfterCase {
  const char* what;
  std::function<void(const fs::path& source)> change;
  std::string refusal;  // empty: still the noted source
};

// What the path leads to when a copy is about to be named, against what was
// noted when the batch found it.
TEST(SourceJar, UnchangedTellsWhatTheSourceBecame) {
  // The rewrite is 23 bytes against 22, so the size gives it away even if the file's time has not
  // moved on. Setting the time back five seconds leaves the bytes as they were, and must still
  // count as a change.
  const AfterCase cases[] = {
      {"left alone", [](const fs::path&) {}, ""},
      {"rewritten", [](const fs::path& p) { write_file(p, zip_builder::bytes_of("other bytes, other size")); },
       "the source JAR changed during the batch"},
      {"its time set",
       [](const fs::path& p) { fs::last_write_time(p, fs::last_write_time(p) - std::chrono::seconds(5)); },
       "the source JAR changed during the batch"},
      {"replaced by a folder",
       [](const fs::path& p) {
         // The file has to go first: a folder cannot be created under a name that a file holds.
         fs::remove(p);
         fs::create_directory(p);
       },
       "the source is not a regular file"},
      {"deleted", [](const fs::path& p) { fs::remove(p); }, platform::os_error_text(os_codes::kNoSuchFile)},
  };
  for (const AfterCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const fs::path source = dir.path() / "game.jar";
    write_file(source, zip_builder::bytes_of("a source of some bytes"));
    jar::Result<jar::SourceJar> noted = jar::SourceJar::note(source.string());
    ASSERT_TRUE(noted.ok()) << noted.error().text();
    // Must come after note(); a change made earlier would simply be part of what was noted.
    c.change(source);
    jar::Result<Ok> now = noted->unchanged();
    if (c.refusal.empty()) {
      EXPECT_TRUE(now.ok()) << now.error().text();
    } else {
      ASSERT_FALSE(now.ok());
      EXPECT_EQ(now.error().text(), c.refusal);
    }
  }
}

}  // namespace

struct ManifestCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> entries;  // name, contents
  // Nothing differs from an empty text, which would mean a manifest that is there but has no
  // bytes.
  std::optional<std::string> manifest;  // nothing: the source has none
};

// The manifest that decides names, labels and notes is the one Java reads:
// META-INF/MANIFEST.MF spelled exactly, else in another letter case; a root
// MANIFEST.MF decides nothing.
TEST(SourceJar, ManifestIsTheOneJavaReads) {
  const ManifestCase cases[] = {
      {"a root manifest first", {{"MANIFEST.MF", "root"}, {"META-INF/MANIFEST.MF", "meta"}}, "meta"},
      {"a root manifest alone", {{"manifest.mf", "root"}, {"a.class", "x"}}, std::nullopt},
      {"another letter case", {{"MANIFEST.MF", "root"}, {"meta-inf/Manifest.mf", "lower"}}, "lower"},
      {"the exact spelling first", {{"META-INF/manifest.mf", "lower"}, {"META-INF/MANIFEST.MF", "exact"}}, "exact"},
      {"twice, the first", {{"META-INF/MANIFEST.MF", "one"}, {"META-INF/MANIFEST.MF", "two"}}, "one"},
      {"none in a folder", {{"lib/META-INF/MANIFEST.MF", "lib"}}, std::nullopt},
  };
  for (const ManifestCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    zip_builder::Archive archive;
    // Entries go in as listed, repeated names included; the case with two equal names depends on
    // that order to expect "one".
    for (const auto& [name, contents] : c.entries) archive.add(name, zip_builder::bytes_of(contents));
    archive.layout();
    write_file(dir.path() / "game.jar", archive.bytes());
    jar::Result<jar::SourceJar> noted = jar::SourceJar::note((dir.path() / "game.jar").string());
    ASSERT_TRUE(noted.ok()) << noted.error().text();
    // Two layers: the Result fails when reading fails, while a source without a manifest is a
    // success that holds nothing.
    jar::Result<std::optional<std::vector<std::uint8_t>>> manifest = noted->manifest();
    ASSERT_TRUE(manifest.ok()) << manifest.error().text();
    std::optional<std::string> text;
    // text stays unset when there is no manifest, so the comparison below covers both presence and
    // contents.
    if (*manifest) text.emplace((*manifest)->begin(), (*manifest)->end());
    EXPECT_EQ(text, c.manifest);
  }
}
