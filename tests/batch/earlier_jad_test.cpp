#include "batch/earlier_jad.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/folder.h"
#include "platform/fs.h"
#include "support/batch_fixtures.h"
#include "support/fake_front_end.h"
#include "support/scratch_dir.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using batch_fixtures::ScopedCwd;

// A JAR whose manifest gives `name` as its MIDlet-Name (none when empty).
std::vector<std::uint8_t> jar_named(const std::string& name) {
  zip_builder::Archive archive;
  const std::string manifest = "Manifest-Version: 1.0\r\n" + (name.empty() ? "" : "MIDlet-Name: " + name + "\r\n");
  archive.add("META-INF/MANIFEST.MF", zip_builder::bytes_of(manifest), zip_builder::kDeflate);
  archive.add("Game.class", zip_builder::bytes_of(std::string(100, 'x')), zip_builder::kDeflate);
  archive.layout();
  return archive.bytes();
}

struct JadCase {
  const char* what;
  std::string jad;              // game-1.jad beside game-1.jar
  std::string copy_name = "Game 1";  // the MIDlet-Name of game-1.jar's manifest
  bool ours;
};

// Whether game-1.jad is taken for the JAD an earlier batch wrote beside the
// copy game-1.jar: by its size when it gives one, else only by what a copy's
// JAD always holds of the copy, so that a JAD of the user's own stays.
TEST(EarlierJad, TheCopysOwnJadAndNoOther) {
  const JadCase cases[] = {
      {"its size", "MIDlet-Name: X\r\nMIDlet-Jar-Size: {size}\r\n", "Game 1", true},
      {"another size", "MIDlet-Name: Game 1\r\nMIDlet-Jar-URL: game-1.jar\r\nMIDlet-Jar-Size: 7\r\n", "Game 1", false},
      {"no size: the copy's URL and name", "MIDlet-Name: Game 1\r\nMIDlet-Jar-URL: game-1.jar\r\nMIDlet-Vendor: V\r\n",
       "Game 1", true},
      {"no size: an absolute URL with a query, the name folded",
       "MIDlet-Jar-URL: http://example.com/g/game-1.jar?x=1\nMIDlet-Name: Game\n  1\n", "Game 1", true},
      {"no size: the names in another letter case", "midlet-name : Game 1\rmidlet-jar-url: game-1.jar\r", "Game 1",
       true},
      {"no size: the URL of another copy", "MIDlet-Name: Game 1\r\nMIDlet-Jar-URL: game-2.jar\r\n", "Game 1", false},
      {"no size: two URLs, one of them another file's",
       "MIDlet-Name: Game 1\r\nMIDlet-Jar-URL: game-1.jar\r\nMIDlet-Jar-URL: game.jar\r\n", "Game 1", false},
      {"no size: another name", "MIDlet-Name: My Game\r\nMIDlet-Jar-URL: game-1.jar\r\n", "Game 1", false},
      {"no size: two names, one of them another",
       "MIDlet-Name: Game 1\r\nMIDlet-Name: Mine\r\nMIDlet-Jar-URL: game-1.jar\r\n", "Game 1", false},
      {"no size, no name", "MIDlet-Jar-URL: game-1.jar\r\nMIDlet-Vendor: V\r\n", "Game 1", false},
      {"no size, no URL", "MIDlet-Name: Game 1\r\n", "Game 1", false},
      {"no size: a copy whose manifest has no name", "MIDlet-Name: game-1\r\nMIDlet-Jar-URL: game-1.jar\r\n", "",
       false},
      {"empty", "", "Game 1", false},
  };
  for (const JadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::vector<std::uint8_t> copy = jar_named(c.copy_name);
    write_file(dir.path() / "game-1.jar", copy);
    std::string jad = c.jad;
    if (const std::size_t at = jad.find("{size}"); at != std::string::npos) {
      jad.replace(at, 6, std::to_string(copy.size()));
    }
    write_file(dir.path() / "game-1.jad", jad);
    auto folder = platform::Folder::open(dir.path().string());
    ASSERT_TRUE(folder.ok());
    const std::optional<platform::FileId> found =
        batch::earlier_jad_of(*folder, "game-1.jar", copy.size(), std::nullopt);
    EXPECT_EQ(found.has_value(), c.ours);
    // The source's own JAD is never an earlier batch's, whatever it holds.
    auto id = platform::file_id((dir.path() / "game-1.jad").string());
    ASSERT_TRUE(id.ok());
    EXPECT_FALSE(batch::earlier_jad_of(*folder, "game-1.jar", copy.size(), *id).has_value());
  }
}

struct BatchCase {
  const char* what;
  std::string first_template;                          // the first batch: 3 copies, --jad, this --name
  std::function<void(const fs::path& out)> between;    // what the user does between the batches
  bool second_jad;                                     // the second batch: 1 copy
  std::set<std::string> after;                         // in "out"
};

// A source's JAD without MIDlet-Jar-Size gives its copies JADs without one;
// a later batch deletes them with their copies all the same.
TEST(EarlierJad, JadsWithoutTheirSizeGoWithTheirCopies) {
  const BatchCase cases[] = {
      {"a later batch without --jad", "", [](const fs::path&) {}, false, {"game-1.jar"}},
      {"a later batch with --jad", "", [](const fs::path&) {}, true, {"game-1.jar", "game-1.jad"}},
      {"copies named by a template", "{name} {k}", [](const fs::path&) {}, false, {"game-1.jar"}},
      {"a JAD of the user's own beside copy 2 stays",
       "",
       [](const fs::path& out) { write_file(out / "game-2.jad", "MIDlet-Name: Mine\r\nMIDlet-Jar-URL: game-2.jar\r\n"); },
       false,
       {"game-1.jar", "game-2.jad"}},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
    write_file(dir.path() / "game.jad",
               "MIDlet-Name: Game\r\nMIDlet-Vendor: V\r\nMIDlet-Jar-URL: http://example.com/game.jar\r\n");
    ScopedCwd cwd(dir.path());
    jar::CopyOptions first_options;
    first_options.jad = true;
    first_options.name_template = c.first_template;
    {
      FakeFrontEnd first;
      ASSERT_TRUE(first.press("game", "out", "3", first_options));
      first.wait();
      ASSERT_EQ(first.outcome, batch::BatchOutcome::Done) << first.last_message();
    }
    ASSERT_EQ(names_in(dir.path() / "out"),
              (std::set<std::string>{"game-1.jar", "game-1.jad", "game-2.jar", "game-2.jad", "game-3.jar",
                                     "game-3.jad"}));
    c.between(dir.path() / "out");
    jar::CopyOptions second_options;
    second_options.jad = c.second_jad;
    FakeFrontEnd second;
    ASSERT_TRUE(second.press("game", "out", "1", second_options));
    second.wait();
    EXPECT_EQ(second.outcome, batch::BatchOutcome::Done) << second.last_message();
    EXPECT_EQ(names_in(dir.path() / "out"), c.after);
  }
}

}  // namespace
