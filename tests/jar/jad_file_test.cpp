/*
 * Checks which JAD path belongs to a JAR and what reading that JAD reports. Each failure must name
 * the path, and a good file must come back byte for byte.
 */
#include "copies/jad_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(JadFile, PathBesideTheJar) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/game.jar", "/a/game.jad"},     {"/a/game", "/a/game.jad"},
      {"/a/my.game.jar", "/a/my.game.jad"}, {"/a/.jar", "/a/.jar.jad"},
      {"game-3.jar", "game-3.jad"},       {"/a.b/game", "/a.b/game.jad"},
  };
  // Only a .jar ending after a stem is replaced: "/a/.jar" is all stem and becomes "/a/.jar.jad",
  // and the dot in "/a.b/game" belongs to the folder.
  for (const auto& [jar_path, jad_path] : cases) EXPECT_EQ(jar::jad_path_of(jar_path), jad_path);
}

TEST(JadFile, ReadFailuresNameThePath) {
  ScratchDir dir;
  const std::string missing = dir / "game.jad";
  auto read = jar::read_jad(missing);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text(), "JAD file not found: " + missing);

  // Uses the path that was just missing, so only the folder explains the new message.
  ASSERT_TRUE(std::filesystem::create_directory(utf8_path(missing)));
  read = jar::read_jad(missing);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text(), "JAD file " + missing + " is a folder, not a file");

  const std::string utf16 = dir / "wide.jad";
  // The length 6 is needed because the text holds zero bytes, and a plain literal would end at the
  // first.
  write_file(utf16, bytes_of(std::string("\xFF\xFEM\0I\0", 6)));
  read = jar::read_jad(utf16);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text(), "JAD file " + utf16 +
                                     " is UTF-16; only UTF-8 and other ASCII-based encodings "
                                     "can be rewritten");

  const std::string good = dir / "good.jad";
  write_file(good, bytes_of("MIDlet-Name: G\r\n"));
  read = jar::read_jad(good);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), bytes_of("MIDlet-Name: G\r\n"));
}

}  // namespace
