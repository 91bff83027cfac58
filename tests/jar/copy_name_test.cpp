#include "midlet/copy_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/fs.h"

namespace {

struct StemCase {
  std::string path;
  std::string stem;
};

// The stem of a source path as every caller takes it: the platform splits off
// the file name, the MIDlet rules make its stem.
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
      {"game.\xFF", "game"},
      // A stem stays on one line and apart from every other: bytes that are not
      // UTF-8 and control characters as %XX, a "%" that reads as such as %25.
      {"g\xFFme.jar", "g%FFme"},
      {"Tr\xF2 A.jar", "Tr%F2 A"},
      {"Tr\xF2 B.jar", "Tr%F2 B"},
      {"Tr%F2 A.jar", "Tr%25F2 A"},
      {"Tr%f2 A.jar", "Tr%25f2 A"},
      {"100%.jar", "100%"},
      {"a%%4g.jar", "a%%4g"},
      {"%\xF2.jar", "%%F2"},
      {"\xE2\x82.jar", "%E2%82"},
      {"a\nb.jar", "a%0Ab"},
      {"a\rb\tc\x7F.jar", "a%0Db%09c%7F"},
      {"x\xC2\x85y.jar", "x%C2%85y"},
      {"\xEF\xBF\xBD.jar", "\xEF\xBF\xBD"},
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
  for (const StemCase& c : cases) {
    EXPECT_EQ(jar::source_stem(platform::file_name_of(c.path)), c.stem) << "path '" << c.path << "'";
  }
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

// Every name that copy_name and ".jar" give is read back to its number, and
// nothing else is a copy's name.
TEST(CopyNumber, ReadsBackExactlyTheCopiesNames) {
  for (const std::string stem : {"game", "my.game", ".jar", "g-1", "trò chơi"}) {
    for (std::uint64_t k : {std::uint64_t{1}, std::uint64_t{9}, std::uint64_t{10}, std::uint64_t{4096},
                            std::uint64_t{18446744073709551615u}}) {
      EXPECT_EQ(jar::copy_number(stem, jar::copy_name(stem, k) + ".jar"), k) << stem << " " << k;
    }
  }
  struct Miss {
    std::string stem;
    std::string name;
  };
  const Miss misses[] = {
      {"game", "game-0.jar"},
      {"game", "game-01.jar"},
      {"game", "game-+1.jar"},
      {"game", "game--1.jar"},
      {"game", "game-.jar"},
      {"game", "game-1.JAR"},
      {"game", "game-1.jar.jar"},
      {"game", "game-1"},
      {"game", "game-1a.jar"},
      {"game", "game-1 .jar"},
      {"game", "game1.jar"},
      {"game", "Game-1.jar"},
      {"game", "gam-1.jar"},
      {"game", "xgame-1.jar"},
      {"game", "game-18446744073709551616.jar"},
      {"g-1", "g-1.jar"},
  };
  for (const Miss& m : misses) EXPECT_EQ(jar::copy_number(m.stem, m.name), std::nullopt) << m.name;
}

}  // namespace
