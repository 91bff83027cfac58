// What a run does to an output folder that earlier runs wrote into: whose
// copies it deletes, what it refuses, and that a source that cannot be copied
// deletes nothing. Through the program, as a user runs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/batch_fixtures.h"
#include "posix_only.h"
#include "support/child_process.h"
#include "support/fat_folder.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
namespace zb = zip_builder;
using Bytes = std::vector<std::uint8_t>;

const std::string kCli = std::string(JARCLONE_BINARY_DIR) + "/jarclone-cli" + JARCLONE_EXE_SUFFIX;

// A small suite: its manifest names it `name`; its class file holds `code`.
zb::Archive suite(const std::string& name, const std::string& code) {
  zb::Archive archive;
  archive.add("META-INF/MANIFEST.MF",
              zb::bytes_of("Manifest-Version: 1.0\nMIDlet-Name: " + name +
                           "\nMIDlet-1: " + name + ", /i.png, a.Main\n"));
  archive.add("a/Main.class", zb::bytes_of(code), zb::kDeflate);
  archive.add("i.png", zb::bytes_of(std::string(40, '\x89')));
  archive.layout();
  return archive;
}

const Bytes kSnake = suite("Snake", std::string(200, 's')).bytes();
const Bytes kOtherSnake = suite("Snake", std::string(200, 'o')).bytes();
// The same game, one byte of code changed: an older version.
const Bytes kSnakeOlder = suite("Snake", std::string(199, 's') + "1").bytes();
// The same game under another manifest: its MIDlet-Name and label differ.
const Bytes kSnakeRenamed = suite("Snake Deluxe", std::string(200, 's')).bytes();

// The same game signed: every copy leaves its signature files out.
Bytes signed_snake() {
  zb::Archive archive = suite("Snake", std::string(200, 's'));
  archive.add("META-INF/SNAKE.SF", zb::bytes_of("Signature-Version: 1.0\n"));
  archive.add("META-INF/SNAKE.RSA", zb::bytes_of(std::string(30, 'r')), zb::kDeflate);
  archive.layout();
  return archive.bytes();
}

// A source put in place, then the program run on it in the scratch folder.
struct CliRun {
  std::string source;  // relative to the scratch folder
  Bytes bytes;
  std::vector<std::string> args;
};

child_process::Outcome run(const fs::path& dir, const CliRun& r) {
  write_file(dir / r.source, r.bytes);
  return child_process::run(kCli, r.args, dir);
}

struct OwnerCase {
  const char* what;
  std::vector<CliRun> earlier;  // each completes
  CliRun now;
  std::string refused;  // what follows "Lỗi thư mục: "; empty: the run completes
  std::set<std::string> after;  // the copies in "out" after a run that completes
};

const std::string kWhatToDo = "; move or delete that source's copies, or choose another output folder";

// A copy is deleted or replaced only when it is a copy of this very source:
// the same entries with the same contents but for the manifest. Copies of
// another source by the names this run would take end the run before
// anything is touched, whatever the count.
TEST(CliOutputFolder, OnlyThisSourcesCopiesAreDeletedOrReplaced) {
  const OwnerCase cases[] = {
      {"two games of one file name from two folders",
       {{"a/snake.jar", kSnake, {"a/snake.jar", "out", "5"}}},
       {"b/snake.jar", kOtherSnake, {"b/snake.jar", "out", "3"}},
       "snake-1.jar is a copy of another source, not of snake.jar" + kWhatToDo,
       {}},
      {"a .zip beside a .jar of one stem",
       {{"snake.zip", kOtherSnake, {"snake.zip", "out", "5"}}},
       {"snake.jar", kSnake, {"snake.jar", "out", "2"}},
       "snake-1.jar is a copy of another source, not of snake.jar" + kWhatToDo,
       {}},
      {"an older version of the game",
       {{"snake.jar", kSnakeOlder, {"snake.jar", "out", "2"}}},
       {"snake.jar", kSnake, {"snake.jar", "out", "2"}},
       "snake-1.jar is a copy of another source, not of snake.jar" + kWhatToDo,
       {}},
      {"another game's copies only beyond this run's count",
       {{"a/snake.jar", kOtherSnake, {"a/snake.jar", "out", "6"}}},
       {"snake.jar", kSnake, {"snake.jar", "out", "2"}},
       "snake-1.jar is a copy of another source, not of snake.jar" + kWhatToDo,
       {}},
      {"another game's copies in the working folder, where nothing is deleted but copies are replaced",
       {{"a/snake.jar", kOtherSnake, {"a/snake.jar", "", "2"}}},
       {"snake.jar", kSnake, {"snake.jar", "", "1"}},
       "snake-1.jar is a copy of another source, not of snake.jar" + kWhatToDo,
       {}},
      {"the same game copied with other options: named, labelled, with a template",
       {{"snake.jar", kSnake, {"--label", "--name", "Snake {k}", "snake.jar", "out", "4"}}},
       {"snake.jar", kSnake, {"snake.jar", "out", "2"}},
       "",
       {"snake-1.jar", "snake-2.jar"}},
      {"the same game from another folder with another manifest",
       {{"a/snake.jar", kSnakeRenamed, {"a/snake.jar", "out", "3"}}},
       {"snake.jar", kSnake, {"snake.jar", "out", "1"}},
       "",
       {"snake-1.jar"}},
      {"a signed game, whose copies leave their signature files out",
       {{"snake.jar", signed_snake(), {"snake.jar", "out", "3"}}},
       {"snake.jar", signed_snake(), {"snake.jar", "out", "1"}},
       "",
       {"snake-1.jar"}},
      {"another game's copies under other names stay",
       {{"other.jar", kOtherSnake, {"other.jar", "out", "2"}}},
       {"snake.jar", kSnake, {"snake.jar", "out", "1"}},
       "",
       {"other-1.jar", "other-2.jar", "snake-1.jar"}},
  };
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const CliRun& r : c.earlier) ASSERT_EQ(run(dir.path(), r).exit_status, 0);
    const fs::path out = c.now.args.at(c.now.args.size() - 2).empty() ? dir.path() : dir.path() / "out";
    write_file(dir.path() / c.now.source, c.now.bytes);
    const auto before = batch_fixtures::tree_of(dir.path());
    child_process::Outcome outcome = run(dir.path(), c.now);
    if (!c.refused.empty()) {
      EXPECT_EQ(outcome.exit_status, 1);
      EXPECT_EQ(child_process::lines_of(outcome.err), std::vector<std::string>{"Lỗi thư mục: " + c.refused});
      EXPECT_EQ(batch_fixtures::tree_of(dir.path()), before);
      continue;
    }
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    std::set<std::string> copies;
    for (const std::string& name : names_in(out)) {
      if (name.ends_with(".jar")) copies.insert(name);
    }
    EXPECT_EQ(copies, c.after);
  }
}

// The source broken in one way each, its central directory kept, so that the
// earlier copies are still its copies: copy 1 fails, and the folder is as it
// was, to the byte.
TEST(CliOutputFolder, ASourceThatCannotBeCopiedDeletesNothing) {
  struct Case {
    const char* what;
    std::function<void(zb::Archive&)> breaks;
    std::string text;  // after "Lỗi: "
  };
  const Case cases[] = {
      {"no archive at all", [](zb::Archive& a) { a.end.signature = 0; }, "invalid Zip archive: Could not find central directory end"},
      {"a class file's data corrupt",
       [](zb::Archive& a) { std::fill(a.members[1].data.begin(), a.members[1].data.end(), 0xFF); },
       "corrupt deflate stream"},
      {"a stored file's bytes changed", [](zb::Archive& a) { a.members[2].data[0] ^= 1; }, "Invalid checksum"},
      {"the manifest's bytes changed", [](zb::Archive& a) { a.members[0].data[0] ^= 1; }, "Invalid checksum"},
      {"the last entry's local header lost",
       [](zb::Archive& a) { a.members[2].local.signature = 0; }, "invalid Zip archive: Invalid local file header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "snake.jad", "MIDlet-Name: Snake\r\nMIDlet-Jar-Size: 1\r\n");
    ASSERT_EQ(run(dir.path(), {"snake.jar", kSnake, {"--jad", "snake.jar", "out", "3"}}).exit_status, 0);
    zb::Archive broken = suite("Snake", std::string(200, 's'));
    c.breaks(broken);
    write_file(dir.path() / "snake.jar", broken.bytes());
    const auto before = batch_fixtures::tree_of(dir.path());
    child_process::Outcome outcome = child_process::run(kCli, {"snake.jar", "out", "2"}, dir.path());
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(child_process::lines_of(outcome.err), std::vector<std::string>{"Lỗi: " + c.text});
    EXPECT_EQ(batch_fixtures::tree_of(dir.path()), before);
  }
}

struct CompanionCase {
  const char* what;
  std::function<void(const fs::path& out)> after_first;  // the first run is "--jad snake.jar out 3"
  std::vector<std::string> args;
  std::set<std::string> after;  // in "out"
};

// Deleting a copy deletes the JAD an earlier run wrote beside it, with or
// without --jad, and a JAD that a run killed between its copy's two names
// left under a temporary name.
TEST(CliOutputFolder, EarlierCopiesGoWithTheirJads) {
  const CompanionCase cases[] = {
      {"a run without --jad", [](const fs::path&) {}, {"snake.jar", "out", "1"}, {"snake-1.jar"}},
      {"a run with --jad", [](const fs::path&) {}, {"--jad", "snake.jar", "out", "1"},
       {"snake-1.jar", "snake-1.jad"}},
      {"copy 2's JAD under a temporary name, its JAR named",
       [](const fs::path& out) { fs::rename(out / "snake-2.jad", out / ".0a1b2c3d"); },
       {"snake.jar", "out", "1"},
       {"snake-1.jar"}},
      {"hidden files that describe no copy of this source stay",
       [](const fs::path& out) {
         write_file(out / ".0a1b2c3e", "MIDlet-Jar-Size: 7\r\n");
         write_file(out / ".0a1b2c3f", "MIDlet-Name: x\r\n");
         write_file(out / "other.jar", kOtherSnake);
         write_file(out / ".1a1b2c3d", "MIDlet-Jar-Size: " + std::to_string(kOtherSnake.size()) + "\r\n");
       },
       {"snake.jar", "out", "1"},
       {"snake-1.jar", ".0a1b2c3e", ".0a1b2c3f", "other.jar", ".1a1b2c3d"}},
  };
  for (const CompanionCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "snake.jad", "MIDlet-Name: Snake\r\nMIDlet-Jar-Size: 1\r\n");
    ASSERT_EQ(run(dir.path(), {"snake.jar", kSnake, {"--jad", "snake.jar", "out", "3"}}).exit_status, 0);
    c.after_first(dir.path() / "out");
    child_process::Outcome outcome = child_process::run(kCli, c.args, dir.path());
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(names_in(dir.path() / "out"), c.after);
  }
}

// No copy and no copy's JAD is written over the source's JAR or JAD, by
// whatever link or name the source reaches a file of the folder.
TEST(CliOutputFolder, TheSourcesOwnFilesAreNeverWritten) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> make;
    std::vector<std::string> args;
    std::string error;  // the last line
  };
  const std::string jad_text = "MIDlet-Name: Snake\r\nMIDlet-Jar-Size: 1\r\n";
  const Case cases[] = {
#ifndef _WIN32
      {"the source's JAD is a link to copy 1's JAD",
       [&](const fs::path& dir) {
         write_file(dir / "out/snake-1.jad", jad_text);
         fs::create_symlink("out/snake-1.jad", dir / "snake.jad");
       },
       {"--jad", "snake.jar", "out", "2"},
       "Lỗi: copy snake-1.jad would overwrite the source JAD"},
      {"the source's JAD is a link to copy 2's JAR, without --jad",
       [&](const fs::path& dir) {
         write_file(dir / "out/snake-2.jar", jad_text);
         fs::create_symlink("out/snake-2.jar", dir / "snake.jad");
       },
       {"snake.jar", "out", "2"},
       "Lỗi: copy snake-2.jar would overwrite the source JAD"},
#endif
      {"a hard link of the source's JAD has copy 2's JAD name",
       [&](const fs::path& dir) {
         write_file(dir / "snake.jad", jad_text);
         fs::create_directory(dir / "out");
         fs::create_hard_link(dir / "snake.jad", dir / "out/snake-2.jad");
       },
       {"--jad", "snake.jar", "out", "2"},
       "Lỗi: copy snake-2.jad would overwrite the source JAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "snake.jar", kSnake);
    c.make(dir.path());
    const auto before = batch_fixtures::tree_of(dir.path());
    child_process::Outcome outcome = child_process::run(kCli, c.args, dir.path());
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(child_process::lines_of(outcome.err), std::vector<std::string>{c.error});
    EXPECT_EQ(batch_fixtures::tree_of(dir.path()), before);
  }
}

// The manifest of a JAR as Python's zipfile reads it, after testing every
// entry's CRC; empty when it cannot.
std::string manifest_by_python(const fs::path& jar) {
  const ToolRun read = run_tool(
      "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
      "sys.stdout.write(z.read('META-INF/MANIFEST.MF').decode())\" " +
      shell_quoted(jar.string()));
  return read.status == 0 ? read.output : "";
}

// Whether a manifest's MIDlet-Name line is the copy's name, whole.
bool names_the_copy(const std::string& manifest, const std::string& name) {
  const std::string line = "MIDlet-Name: " + name;
  const std::size_t at = manifest.find(line);
  return at != std::string::npos && at + line.size() < manifest.size() &&
         (manifest[at + line.size()] == '\r' || manifest[at + line.size()] == '\n');
}

struct UsersFileCase {
  const char* what;
  std::vector<std::string> first;  // the run before, with "snake.jar"
  std::function<void(const fs::path& dir)> then;  // what the user does between the runs
  std::vector<std::string> args;   // the run now; "--force" is added in front for the forced run
  std::string replaced;  // relative to the scratch folder
  std::string refused;   // what follows "Lỗi thư mục: "
};

// A file under a name that this run's copies (or, with --jad, their JADs)
// take, which no run of this source wrote, ends the run before anything is
// touched, and --force replaces it: whatever file it is, wherever the copies
// go.
TEST(CliOutputFolder, AFileOfTheUsersIsReplacedOnlyWithForce) {
  const std::string what_to_do = "; move or delete it, or choose another output folder";
  const UsersFileCase cases[] = {
      {"another JAR copied over copy 2 in the working folder",
       {"snake.jar", "", "3"},
       [](const fs::path& dir) { write_file(dir / "snake-2.jar", kOtherSnake); },
       {"snake.jar", "", "3"},
       "snake-2.jar",
       "snake-2.jar is not a copy of snake.jar" + what_to_do},
      {"another JAR in the output folder under copy 1's name",
       {},
       [](const fs::path& dir) { write_file(dir / "out/snake-1.jar", kSnake); },
       {"snake.jar", "out", "3"},
       "out/snake-1.jar",
       "snake-1.jar is not a copy of snake.jar" + what_to_do},
      {"a copy the user added a file to with another tool",
       {"snake.jar", "out", "3"},
       [](const fs::path& dir) {
         ASSERT_EQ(run_tool("python3 -c \"import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'a').writestr('x.txt', "
                            "'mine')\" " +
                            shell_quoted((dir / "out/snake-2.jar").string()))
                       .status,
                   0);
       },
       {"snake.jar", "out", "3"},
       "out/snake-2.jar",
       "snake-2.jar is not a copy of snake.jar" + what_to_do},
      {"the user's own JAD under copy 3's JAD, with --jad",
       {"--jad", "snake.jar", "out", "3"},
       [](const fs::path& dir) { write_file(dir / "out/snake-3.jad", "MIDlet-Name: Mine\r\n"); },
       {"--jad", "snake.jar", "out", "3"},
       "out/snake-3.jad",
       "snake-3.jad is not the JAD of a copy of snake.jar" + what_to_do},
  };
  if (!have_program("python3")) GTEST_SKIP() << "python3 is not installed";
  for (const UsersFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "snake.jar", kSnake);
    write_file(dir.path() / "snake.jad", "MIDlet-Name: Snake\r\nMIDlet-Jar-Size: 1\r\n");
    if (!c.first.empty()) {
      ASSERT_EQ(child_process::run(kCli, c.first, dir.path()).exit_status, 0);
    }
    c.then(dir.path());
    const auto before = batch_fixtures::tree_of(dir.path());
    child_process::Outcome refused = child_process::run(kCli, c.args, dir.path());
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(child_process::lines_of(refused.err), std::vector<std::string>{"Lỗi thư mục: " + c.refused});
    EXPECT_EQ(batch_fixtures::tree_of(dir.path()), before);

    std::vector<std::string> forced{"--force"};
    forced.insert(forced.end(), c.args.begin(), c.args.end());
    child_process::Outcome outcome = child_process::run(kCli, forced, dir.path());
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    const fs::path replaced = dir.path() / c.replaced;
    const fs::path jar = replaced.extension() == ".jad" ? fs::path(replaced).replace_extension(".jar") : replaced;
    EXPECT_TRUE(names_the_copy(manifest_by_python(jar), jar.stem().string()));
    if (replaced.extension() == ".jad") {
      EXPECT_EQ(child_process::slurp(replaced),
                "MIDlet-Name: snake-3\r\nMIDlet-Jar-Size: " + std::to_string(fs::file_size(jar)) + "\r\n");
    }
  }
}

struct FatCase {
  const char* what;
  std::vector<CliRun> earlier;  // each completes
  std::function<void(const fs::path& out)> then;
  CliRun now;
  std::string refused;          // what follows "Lỗi thư mục: "; empty: the run completes
  std::set<std::string> after;  // in the output folder after a run that completes
};

// On FAT (an SD card, a USB stick), as on NTFS and APFS, names that differ
// only in letter case are one name: "Snake-1.jar" is "snake-1.jar". Every
// check finds what stands under a copy's name as the folder finds it.
TEST(CliOutputFolder, OnAFolderThatIgnoresCaseCopyNamesMeetWhatStandsThere) {
  SKIP_ON_WINDOWS("a FAT image mounted; under wine every folder ignores case");
  const std::string what_to_do = "; move or delete it, or choose another output folder";
  const FatCase cases[] = {
      {"two games of one name in two cases",
       {{"a/snake.jar", kSnake, {"a/snake.jar", "fat/out", "5"}}},
       [](const fs::path&) {},
       {"b/Snake.jar", kOtherSnake, {"b/Snake.jar", "fat/out", "3"}},
       "snake-1.jar is a copy of another source, not of Snake.jar" + kWhatToDo,
       {}},
      {"another game's copies in two cases, only beyond the count",
       {{"a/SNAKE.jar", kOtherSnake, {"a/SNAKE.jar", "fat/out", "6"}}},
       [](const fs::path&) {},
       {"snake.jar", kSnake, {"snake.jar", "fat/out", "2"}},
       "SNAKE-1.jar is a copy of another source, not of snake.jar" + kWhatToDo,
       {}},
      {"the user's file under copy 2's name in capitals",
       {},
       [](const fs::path& out) { write_file(out / "SNAKE-2.JAR", "mine"); },
       {"snake.jar", kSnake, {"snake.jar", "fat/out", "3"}},
       "SNAKE-2.JAR is not a copy of snake.jar" + what_to_do,
       {}},
      {"the user's JAD under copy 1's JAD name in capitals, with --jad",
       {},
       [](const fs::path& out) { write_file(out / "Snake-1.JAD", "MIDlet-Name: Mine\r\n"); },
       {"snake.jar", kSnake, {"--jad", "snake.jar", "fat/out", "2"}},
       "Snake-1.JAD is not the JAD of a copy of snake.jar" + what_to_do,
       {}},
      {"this game's copies under its old letter case go, all of them",
       {{"snake.jar", kSnake, {"--jad", "snake.jar", "fat/out", "5"}}},
       [](const fs::path&) {},
       {"Snake.jar", kSnake, {"Snake.jar", "fat/out", "3"}},
       "",
       {"Snake-1.jar", "Snake-2.jar", "Snake-3.jar"}},
  };
  for (const FatCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "snake.jad", "MIDlet-Name: Snake\r\nMIDlet-Jar-Size: 1\r\n");
    FatFolder fat(dir.path() / "fat");
    if (!fat.mounted()) GTEST_SKIP() << fat.why_not();
    const fs::path out = dir.path() / "fat/out";
    fs::create_directories(out);
    for (const CliRun& r : c.earlier) ASSERT_EQ(run(dir.path(), r).exit_status, 0);
    c.then(out);
    write_file(dir.path() / c.now.source, c.now.bytes);
    const auto before = batch_fixtures::tree_of(dir.path());
    child_process::Outcome outcome = child_process::run(kCli, c.now.args, dir.path());
    if (!c.refused.empty()) {
      EXPECT_EQ(outcome.exit_status, 1);
      EXPECT_EQ(child_process::lines_of(outcome.err), std::vector<std::string>{"Lỗi thư mục: " + c.refused});
      EXPECT_EQ(batch_fixtures::tree_of(dir.path()), before);
      continue;
    }
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(names_in(out), c.after);
    for (const std::string& name : c.after) {
      EXPECT_TRUE(names_the_copy(manifest_by_python(out / name), fs::path(name).stem().string())) << name;
    }
  }
}

}  // namespace
