#include "batch/find_source_jar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "posix_only.h"
#include "support/batch_fixtures.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using batch::SourceMissing;
using batch_fixtures::ScopedCwd;

// The path found; nothing when no candidate is a regular file, which must be
// the reason given.
std::optional<std::string> found_path(const std::string& file_name) {
  Result<std::string, SourceMissing> source = batch::find_source_jar(file_name);
  if (source) return source.value();
  EXPECT_EQ(source.error(), SourceMissing::NoCandidate) << "file name: '" << file_name << "'";
  return std::nullopt;
}

struct SourceCase {
  std::vector<std::string> files;    // regular files in the working folder
  std::vector<std::string> folders;  // folders in the working folder
  std::string file_name;
  std::optional<std::string> found;  // name relative to the working folder
};

TEST(FindSourceJar, CandidatesInOrder) {
  const SourceCase cases[] = {
      // A: the name as typed.
      {{"game.jar"}, {}, "game.jar", "game.jar"},
      {{"game"}, {}, "game", "game"},
      {{"game", "game.jar"}, {}, "game", "game"},
      // B: the name plus ".jar", only when it does not end in ".jar".
      {{"game.jar"}, {}, "game", "game.jar"},
      {{"GAME.JAR.jar"}, {}, "GAME.JAR", "GAME.JAR.jar"},
      {{"game.zip.jar"}, {}, "game.zip", "game.zip.jar"},
      // C: every trailing ".jar" removed, only when the name ends in ".jar".
      {{"game"}, {}, "game.jar", "game"},
      {{"game"}, {}, "game.jar.jar", "game"},
      {{"game.jar"}, {}, "game.jar.jar", std::nullopt},
      // The suffix test is case-sensitive: no C for ".JAR".
      {{"GAME"}, {}, "GAME.JAR", std::nullopt},
#ifdef _WIN32
      // Windows finds names in any letter case.
      {{"game.jar"}, {}, "GAME.JAR", "GAME.JAR"},
#else
      {{"game.jar"}, {}, "GAME.JAR", std::nullopt},
#endif
      // A name of ".jar" repetitions only would be the folder itself.
      {{}, {}, ".jar", std::nullopt},
      {{}, {}, ".jar.jar", std::nullopt},
      // Folders never pass, whichever candidate names them.
      {{}, {"game.jar"}, "game.jar", std::nullopt},
      {{}, {"game.jar"}, "game", std::nullopt},
      {{}, {"game"}, "game.jar", std::nullopt},
      // Nothing is trimmed.
      {{"game.jar"}, {}, " game.jar", std::nullopt},
#ifdef _WIN32
      // The tool trims nothing, but Windows drops a name's trailing spaces.
      {{"game.jar"}, {}, "game.jar ", "game.jar "},
#else
      {{"game.jar"}, {}, "game.jar ", std::nullopt},
#endif
      {{" game .jar"}, {}, " game ", " game .jar"},
      // A relative path below the working folder.
      {{"sub/game.jar"}, {}, "sub/game", "sub/game.jar"},
      {{}, {}, "missing", std::nullopt},
  };
  for (const SourceCase& c : cases) {
    ScratchDir dir;
    for (const std::string& name : c.files) write_file(dir.path() / name, "x");
    for (const std::string& name : c.folders) fs::create_directories(dir.path() / name);
    ScopedCwd cwd(dir.path());
    std::optional<std::string> found = found_path(c.file_name);
    std::optional<std::string> expected;
    if (c.found) expected = (fs::current_path() / *c.found).string();
    EXPECT_EQ(found, expected) << "file name: '" << c.file_name << "'";
  }
}

TEST(FindSourceJar, AbsoluteNameStandsForItself) {
  ScratchDir dir;
  ScratchDir elsewhere;
  write_file(elsewhere.path() / "game.jar", "x");
  ScopedCwd cwd(dir.path());
  EXPECT_EQ(found_path(elsewhere / "game"), elsewhere / "game.jar");
}

TEST(FindSourceJar, LinkCountsAsWhatItPointsTo) {
  SKIP_ON_WINDOWS("symbolic links, which Windows gives only to administrators or in developer mode");
  ScratchDir dir;
  write_file(dir.path() / "real.jar", "x");
  fs::create_symlink(dir.path() / "real.jar", dir.path() / "game.jar");
  fs::create_directory_symlink(dir.path(), dir.path() / "folder.jar");
  fs::create_symlink(dir.path() / "gone.jar", dir.path() / "dangling.jar");
  ScopedCwd cwd(dir.path());
  EXPECT_EQ(found_path("game"), (fs::current_path() / "game.jar").string());
  EXPECT_EQ(found_path("folder"), std::nullopt);
  EXPECT_EQ(found_path("dangling"), std::nullopt);
}

// Without a working folder no candidate can be made: a reason of its own.
TEST(FindSourceJar, NothingWhenTheWorkingFolderIsGone) {
  SKIP_ON_WINDOWS("deleting the working folder, which Windows refuses while a process is in it");
  ScratchDir dir;
  fs::path gone = dir.path() / "gone";
  fs::create_directory(gone);
  write_file(gone / "game.jar", "x");
  ScopedCwd cwd(gone);
  fs::remove_all(gone);
  Result<std::string, SourceMissing> source = batch::find_source_jar("game.jar");
  ASSERT_FALSE(source.ok());
  EXPECT_EQ(source.error(), SourceMissing::NoWorkingFolder);
}

}  // namespace
