#include "jar/copy_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct StemCase {
  std::string path;
  std::string stem;
};

TEST(SourceStem, Table) {
  const StemCase cases[] = {
      {"game.jar", "game"},
      {"my.game.jar", "my.game"},
      {"game", "game"},
      {".jar", ".jar"},
      {".hidden.jar", ".hidden"},
      {"..jar", "."},
      {"game.", "game"},
      {"a/b/game.jar", "game"},
      {"/home/u/games/trò chơi.jar", "trò chơi"},
      {"dir.d/game", "game"},
      {"a/b/", "file"},
      {"/", "file"},
      {"", "file"},
      {"a/..", "file"},
      {"g\xFFme.jar", "file"},
      {"game.\xFF", "game"},
#ifdef _WIN32
      {"C:\\games\\tr\xC3\xB2 ch\xC6\xA1i.jar", "tr\xC3\xB2 ch\xC6\xA1i"},
      {"a\\b/game.jar", "game"},
      {"a/b\\game.jar", "game"},
      {"C:game.jar", "game"},
      {"C:", "file"},
      {"a\\b\\", "file"},
      {"\\\\server\\share\\game.jar", "game"},
#else
      {"a\\b.jar", "a\\b"},
      {"C:game.jar", "C:game"},
#endif
  };
  for (const StemCase& c : cases) EXPECT_EQ(jar::source_stem(c.path), c.stem) << "path '" << c.path << "'";
}

struct NameCase {
  std::string stem;
  std::uint64_t k;
  std::string name;
};

TEST(CopyName, StemHyphenNumber) {
  const NameCase cases[] = {
      {"game", 1, "game-1"},
      {"game", 10, "game-10"},
      {".jar", 1, ".jar-1"},
      {"my.game", 18446744073709551615u, "my.game-18446744073709551615"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(jar::copy_name(c.stem, c.k), c.name);
}

struct PathCase {
  std::string folder;
  std::string path;
};

TEST(CopyPath, JoinsTheFolderAsTyped) {
#ifdef _WIN32
  // "/" and "\\" both end a folder; "\\" is put in; a bare drive takes none.
  const PathCase cases[] = {
      {"", "game-3.jar"},
      {"out", "out\\game-3.jar"},
      {"out/", "out/game-3.jar"},
      {"out\\", "out\\game-3.jar"},
      {"a/b", "a/b\\game-3.jar"},
      {"/", "/game-3.jar"},
      {"C:", "C:game-3.jar"},
      {"C:\\", "C:\\game-3.jar"},
      {"\\\\server\\share", "\\\\server\\share\\game-3.jar"},
      {"velkaro", "velkaro\\game-3.jar"},
  };
#else
  // A backslash and a colon are ordinary characters of a name.
  const PathCase cases[] = {
      {"", "game-3.jar"},
      {"out", "out/game-3.jar"},
      {"out/", "out/game-3.jar"},
      {"a/b", "a/b/game-3.jar"},
      {"/", "/game-3.jar"},
      {"velkaro", "velkaro/game-3.jar"},
      {"out\\", "out\\/game-3.jar"},
      {"C:", "C:/game-3.jar"},
  };
#endif
  for (const PathCase& c : cases) {
    EXPECT_EQ(jar::copy_path(c.folder, "game-3"), c.path) << "folder '" << c.folder << "'";
  }
}

}  // namespace
