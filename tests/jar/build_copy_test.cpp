// One copy built from the source's bytes in memory must be the very copy the
// batch writes to disk, its JAD too, but for the moments its entries carry.

#include "copies/build_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "midlet/copy_naming.h"
#include "support/copies_into.h"
#include "support/midlet_suite.h"
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"
#include "support/source_classes.h"
#include "support/zip_builder.h"
#include "support/zip_walk.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using zip_builder::bytes_of;

constexpr jar::UtcTime kNoon{2024, 5, 17, 12, 0, 0};

// A signed suite whose entries use every method the reader decodes.
Bytes signed_suite() {
  zip_builder::Archive archive;
  archive.add("META-INF/MANIFEST.MF", bytes_of(midlet_suite::kManifest), zip_builder::kDeflate);
  archive.add("META-INF/GAME.SF", bytes_of("Signature-Version: 1.0\r\n"));
  archive.add("META-INF/GAME.RSA", noise(300, 1));
  archive.add("Game.class", sample_text(5000, 2), zip_builder::kDeflate);
  archive.add("res/map.bin", noise(4000, 3), zip_builder::kBzip2);
  archive.add("res/text.txt", sample_text(7000, 4), zip_builder::kZstd);
  archive.add("icon.png", noise(100, 5));
  archive.layout();
  return archive.bytes();
}

// Writes `count` copies of `source_path` with the batch's engine into `out`
// and checks that build_copy makes each of them from the source's bytes.
void expect_same_copies(const std::string& source_path, const std::string& out, std::uint64_t count,
                        const jar::CopyOptions& options, const Bytes& jad, bool unsigned_copies) {
  fs::remove_all(out);
  fs::create_directory(out);
  int left_out = 0;
  jar::CopyHooks hooks;
  hooks.signature_left_out = [&left_out] { ++left_out; };
  jar::Result<jar::CopiesEnd> written = write_copies_into(source_path, out, count, hooks, options, jad);
  ASSERT_TRUE(written.ok()) << written.error().text();
  EXPECT_EQ(left_out, unsigned_copies ? static_cast<int>(count) : 0);

  const Bytes source = read_file(source_path);
  jar::Result<jar::CopyNaming> naming = jar::name_copies_of(source_path, source, options, jad, count);
  ASSERT_TRUE(naming.ok()) << naming.error().text();
  for (std::uint64_t k = 1; k <= count; ++k) {
    const std::string name = naming->file_name(k);
    SCOPED_TRACE(name);
    jar::Result<jar::CopyFiles> built = jar::build_copy(source, k, *naming, options, jad, kNoon);
    ASSERT_TRUE(built.ok()) << built.error().text();
    Bytes from_bytes(built->jar.begin(), built->jar.end());
    Bytes from_engine = read_file(out + "/" + name + ".jar");
    zip_walk::blank_times(from_bytes);
    zip_walk::blank_times(from_engine);
    EXPECT_TRUE(from_bytes == from_engine) << "the JARs differ";
    EXPECT_EQ(built->signature_left_out, unsigned_copies);
    ASSERT_EQ(built->jad.has_value(), options.jad);
    if (options.jad) {
      EXPECT_TRUE(*built->jad == read_file(out + "/" + name + ".jad")) << "the JADs differ";
    }
  }
}

struct OptionsCase {
  const char* what;
  jar::CopyOptions options;
};

const OptionsCase kOptionsCases[] = {
    {"the window's copies", {false, false, ""}},
    {"JAD, labels and a name template", {true, true, "{name} {k}"}},
    {"JAD and the stem in the template", {true, false, "{stem}_{k}"}},
};

TEST(BuildCopy, MakesTheBatchsCopiesFromBytes) {
  ScratchDir dir;
  write_file(dir / "game.jar", signed_suite());
  const Bytes jad = bytes_of(midlet_suite::kJad + "MIDlet-Jar-RSA-SHA1: abc\r\n");
  for (const OptionsCase& c : kOptionsCases) {
    SCOPED_TRACE(c.what);
    expect_same_copies(dir / "game.jar", dir / "out", 3, c.options, jad, true);
  }
}

// The sources old games ship (signed by jarsigner, with and without a JAD,
// stored, ZIP64, ...) where the tools to build them are here.
TEST(BuildCopy, MakesTheBatchsCopiesOfEveryClassOfSource) {
  if (!have_program("python3")) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  std::string error;
  const std::vector<SourceClass> rows = make_source_classes(dir / "sources", error);
  ASSERT_FALSE(rows.empty()) << error;
  for (const SourceClass& row : rows) {
    SCOPED_TRACE(row.row);
    const std::string source = dir / ("sources/" + row.row + "/" + row.stem);
    const Bytes jad = row.jad ? read_file(utf8_path(source + ".jad")) : Bytes{};
    expect_same_copies(source + ".jar", dir / "out", 2, jar::CopyOptions{row.jad, true, ""}, jad,
                       row.unsigned_copies);
  }
}

// What is no archive fails as the batch fails on it, with the same text.
TEST(BuildCopy, RefusesWhatTheBatchRefuses) {
  ScratchDir dir;
  const std::vector<Bytes> sources = {{}, bytes_of("not a zip at all, just some text of a few dozen bytes")};
  for (const Bytes& source : sources) {
    write_file(dir / "game.jar", source);
    fs::create_directories(dir / "out");
    jar::Result<jar::CopiesEnd> written = write_copies_into(dir / "game.jar", dir / "out", 1, {});
    ASSERT_FALSE(written.ok());
    jar::Result<jar::CopyNaming> naming = jar::name_copies_of("game.jar", source, {}, {}, 1);
    ASSERT_FALSE(naming.ok());
    EXPECT_EQ(naming.error().text(), written.error().text());
    const jar::CopyNaming plain{"game", "", std::nullopt, std::nullopt};
    jar::Result<jar::CopyFiles> built = jar::build_copy(source, 1, plain, {}, {}, kNoon);
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error().text(), written.error().text());
  }
}

// A template the batch refuses is refused from bytes with the same words.
TEST(BuildCopy, NamesTheBatchAsTheDesktopDoes) {
  zip_builder::Archive archive;
  archive.add("META-INF/MANIFEST.MF", bytes_of("Manifest-Version: 1.0\r\n\r\n"));
  archive.layout();
  const Bytes nameless = archive.bytes();
  jar::Result<jar::CopyNaming> refused =
      jar::name_copies_of("dir/game.jar", nameless, {false, false, "{name}-{k}"}, {}, 2);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "the name template uses {name}, but the source's manifest has no MIDlet-Name");
  jar::Result<jar::CopyNaming> named = jar::name_copies_of("dir/game.jar", nameless, {}, {}, 2);
  ASSERT_TRUE(named.ok()) << named.error().text();
  EXPECT_EQ(named->file_name(2), "game-2");
  EXPECT_FALSE(named->source_name.has_value());
}

}  // namespace
