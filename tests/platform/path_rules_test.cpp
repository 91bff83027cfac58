// The platform's path rules, which the source search and the copies' paths
// follow: joining a folder and a name, and a path's last component.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/fs.h"

namespace {

struct JoinCase {
  std::string folder;
  std::string name;
  std::string joined;
};

TEST(PathRules, Join) {
  const JoinCase cases[] = {
#ifdef _WIN32
      {"C:\\work", "game.jar", "C:\\work\\game.jar"},
      {"C:\\work\\", "game.jar", "C:\\work\\game.jar"},
      {"C:/work/", "game.jar", "C:/work/game.jar"},
      {"C:", "game.jar", "C:game.jar"},
      {"", "game.jar", "game.jar"},
      {"C:\\work", "sub/game.jar", "C:\\work\\sub/game.jar"},
      {"C:\\work", "D:\\games\\game.jar", "D:\\games\\game.jar"},
      {"C:\\work", "D:game.jar", "D:game.jar"},
      {"C:\\work", "\\\\server\\share\\game.jar", "\\\\server\\share\\game.jar"},
      {"C:\\work", "\\games\\game.jar", "C:\\games\\game.jar"},
      {"C:\\work", "/games/game.jar", "C:/games/game.jar"},
      {"\\\\server\\share\\work", "\\game.jar", "\\\\server\\share\\game.jar"},
      {"work", "\\game.jar", "\\game.jar"},
      // A folder as typed: either slash ends it, a backslash is put in, a
      // bare drive takes none.
      {"out/", "game-3.jar", "out/game-3.jar"},
      {"a/b", "game-3.jar", "a/b\\game-3.jar"},
      {"/", "game-3.jar", "/game-3.jar"},
      {"C:\\", "game-3.jar", "C:\\game-3.jar"},
      {"\\\\server\\share", "game-3.jar", "\\\\server\\share\\game-3.jar"},
#else
      {"/work", "game.jar", "/work/game.jar"},
      {"/work/", "game.jar", "/work/game.jar"},
      {"", "game.jar", "game.jar"},
      {"/work", "/games/game.jar", "/games/game.jar"},
      {"/work", "C:\\game.jar", "/work/C:\\game.jar"},
      // A folder as typed: a backslash and a colon are ordinary characters.
      {"a/b", "game-3.jar", "a/b/game-3.jar"},
      {"/", "game-3.jar", "/game-3.jar"},
      {"out\\", "game-3.jar", "out\\/game-3.jar"},
      {"C:", "game-3.jar", "C:/game-3.jar"},
#endif
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(platform::join_path(c.folder, c.name), c.joined) << "'" << c.folder << "' + '" << c.name << "'";
  }
}

TEST(PathRules, FileName) {
  const JoinCase cases[] = {
#ifdef _WIN32
      {"C:\\games\\game.jar", "", "game.jar"},
      {"C:/games/game.jar", "", "game.jar"},
      {"a\\b/c", "", "c"},
      {"C:game.jar", "", "game.jar"},
      {"C:", "", ""},
      {"games\\", "", ""},
#else
      {"/games/game.jar", "", "game.jar"},
      {"a\\b", "", "a\\b"},
      {"games/", "", ""},
#endif
  };
  for (const JoinCase& c : cases) EXPECT_EQ(platform::file_name_of(c.folder), c.joined) << c.folder;
}

}  // namespace
