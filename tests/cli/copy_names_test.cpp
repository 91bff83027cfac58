// A copy's names through the program: the file names, and the MIDlet-Name and
// labels its manifest and JAD carry, read back with Python's zipfile, a
// line-by-line JAD reader (tests/tools/check_agreement.py) and Java's Manifest.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/midlet_suite.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
namespace zb = zip_builder;

const std::string kCli = std::string(JARCLONE_BINARY_DIR) + "/jarclone-cli";
const std::string kCheckAgreement = std::string(JARCLONE_TESTS_DIR) + "/tools/check_agreement.py";
const std::string kReadCopy = std::string(JARCLONE_TESTS_DIR) + "/tools/ReadCopy.java";

// The manifest text goes in exactly as given, so each case must bring its own line ends and
// closing empty line. Both entries are added before layout(), and bytes() is read last.
std::vector<std::uint8_t> jar_with_manifest(const std::string& manifest) {
  zb::Archive archive;
  archive.add("META-INF/MANIFEST.MF", zb::bytes_of(manifest));
  archive.add("icon.png", zb::bytes_of(std::string(64, '\x89')), zb::kDeflate);
  archive.layout();
  return archive.bytes();
}

using midlet_suite::kJad;
using midlet_suite::kManifest;

// sources and copies run in parallel: copies[s] lists what sources[s] must produce, and its size
// is also the COUNT passed to the program. All sources of one case share the same manifest and JAD
// text.
struct NameCase {
  const char* what;
  std::vector<std::string> sources;  // file names, each given its JAR and JAD
  std::string manifest;
  std::string jad;
  std::vector<std::string> options;
  // Per source: the copies' file names without ".jar" and their MIDlet-Names.
  std::vector<std::vector<std::pair<std::string, std::string>>> copies;
  bool java_reads_it = true;  // Java's Manifest refuses a byte order mark
};

TEST(CliCopyNames, JadAndManifestAgreeForEveryClassOfName) {
  if (!have_program("python3")) GTEST_SKIP() << "python3 is not installed";
  // With "-1" added the name is 72 bytes, and "MIDlet-Name: " puts 13 more before it: 85 in all,
  // past the 72 bytes a manifest line may hold. The readers must still get the name back whole.
  const std::string long_stem(70, 's');
  // The two halves of a pair differ only under the name template: the file stays "game-1" while
  // its MIDlet-Name becomes "Game 1". Every case passes --jad, because the checks below expect a
  // .jad beside each .jar.
  std::vector<NameCase> cases = {
      {"a byte order mark before the first attribute of both files", {"game"},
       "\xEF\xBB\xBF" + kManifest, "\xEF\xBB\xBF" + kJad, {"--jad"},
       {{{"game-1", "game-1"}, {"game-2", "game-2"}}}, false},
      {"the JAD names a MIDlet the manifest does not", {"game"}, kManifest,
       kJad + "MIDlet-2: Help, , H\r\n", {"--jad", "--label"},
       {{{"game-1", "game-1"}, {"game-2", "game-2"}}}},
      {"the manifest has a broken MIDlet line", {"game"},
       "MIDlet-Name: Game\r\nMIDlet-Vendor: V\r\nMIDlet-Version: 1.0\r\nMIDlet-1: Game, /icon.png, G\r\n"
       "MIDlet-2: broken\r\n\r\n",
       kJad, {"--jad", "--label"}, {{{"game-1", "game-1"}}}},
      {"a name too long for one manifest line", {long_stem}, kManifest, kJad, {"--jad", "--label"},
       {{{long_stem + "-1", long_stem + "-1"}}}},
      {"a name template", {"game"}, kManifest, kJad, {"--jad", "--label", "--name", "{name} {k}"},
       {{{"game-1", "Game 1"}, {"game-2", "Game 2"}}}},
#ifndef _WIN32
      // Names of an old 8-bit encoding: two games, two sets of copies.
      {"two stems that are not UTF-8", {"Tr\xF2 A", "Tr\xF2 B"}, kManifest, kJad, {"--jad"},
       {{{"Tr%F2 A-1", "Tr%F2 A-1"}, {"Tr%F2 A-2", "Tr%F2 A-2"}},
        {{"Tr%F2 B-1", "Tr%F2 B-1"}, {"Tr%F2 B-2", "Tr%F2 B-2"}}}},
      {"a line feed in the file name", {"a\nb"}, kManifest, kJad, {"--jad"}, {{{"a%0Ab-1", "a%0Ab-1"}}}},
#endif
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::set<std::string> expected_files;
    // All sources of a case go into the same "out" before anything is checked, so a later run that
    // removed an earlier one's copies would show in the folder's listing.
    for (std::size_t s = 0; s < c.sources.size(); ++s) {
      write_file(dir.path() / fs::path(c.sources[s] + ".jar"), jar_with_manifest(c.manifest));
      write_file(dir.path() / fs::path(c.sources[s] + ".jad"), c.jad);
      std::vector<std::string> args{c.sources[s], "out", std::to_string(c.copies[s].size())};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const child_process::Outcome outcome = child_process::run(kCli, args, dir.path());
      // The checks below read the files this run writes, so a failed run ends the whole test, with
      // the remaining cases left out.
      ASSERT_EQ(outcome.exit_status, 0) << outcome.out << outcome.err;
      for (const auto& [file, name] : c.copies[s]) expected_files.insert({file + ".jar", file + ".jad"});
    }
    // A later source's batch deletes no copy of another's.
    EXPECT_EQ(names_in(dir.path() / "out"), expected_files);
    for (const auto& copies : c.copies) {
      for (const auto& [file, name] : copies) {
        const std::string jar = (dir.path() / "out" / fs::path(file + ".jar")).string();
        const std::string jad = (dir.path() / "out" / fs::path(file + ".jad")).string();
        // Quoting keeps a name such as "Game 1" or a path with a space as one argument; unquoted,
        // the shell would split it in two.
        const ToolRun agreement =
            run_tool("python3 " + shell_quoted(kCheckAgreement) + " " + shell_quoted(jar) + " " + shell_quoted(jad) + " " + shell_quoted(name));
        EXPECT_EQ(agreement.status, 0) << file << ": " << agreement.output;
        // Without Java the Python check above still covers each copy, so the test goes on and is
        // not skipped.
        if (!c.java_reads_it || !have_program("java")) continue;
        const ToolRun java = run_tool("java " + shell_quoted(kReadCopy) + " " + shell_quoted(jar) + " " + shell_quoted(jad));
        EXPECT_EQ(java.status, 0) << java.output;
        // The line feed at the end makes the name match to its last character: without it "game-1"
        // would also be found in "game-10".
        EXPECT_NE(java.output.find("jar MIDlet-Name=" + name + "\n"), std::string::npos) << java.output;
        EXPECT_NE(java.output.find("jad MIDlet-Name=" + name + "\n"), std::string::npos) << java.output;
      }
    }
  }
}

// A source whose copies cannot install side by side, or lose a signature
// that only the manifest carried, says so once on standard error.
TEST(CliCopyNames, NotesOnWhatTheCopiesLack) {
  const std::string no_name =
      "jarclone-cli: Các bản sao không có tên riêng: file gốc không có manifest hay MIDlet-Name, nên không "
      "cài được song song";
  const std::string unsigned_copies =
      "jarclone-cli: Các bản sao không có chữ ký: đổi tên làm chữ ký của file gốc không còn đúng";
  // A nullopt manifest means the archive has no manifest entry at all, which is a different case
  // from a manifest without a MIDlet-Name, though both expect the same note.
  struct Case {
    const char* what;
    std::optional<std::string> manifest;
    std::vector<std::string> notes;
  };
  // An empty line ends a manifest's main section, so a MIDlet-Name after it does not name the
  // suite. For the same reason the signature case first cuts the last two bytes, the CR LF of the
  // closing empty line, and adds it again after the signature; this needs kManifest to end with
  // such a line.
  const Case cases[] = {
      {"a MIDlet suite", kManifest, {}},
      {"no manifest", std::nullopt, {no_name}},
      {"no MIDlet-Name", "Manifest-Version: 1.0\r\nMIDlet-Vendor: V\r\n\r\n", {no_name}},
      {"MIDlet-Name only in a per-entry section", "Manifest-Version: 1.0\r\n\r\nName: a\r\nMIDlet-Name: G\r\n",
       {no_name}},
      {"a signature only in the manifest", kManifest.substr(0, kManifest.size() - 2) + "MIDlet-Jar-RSA-SHA1: c2ln\r\n\r\n",
       {unsigned_copies}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    zb::Archive archive;
    if (c.manifest) archive.add("META-INF/MANIFEST.MF", zb::bytes_of(*c.manifest));
    archive.add("icon.png", zb::bytes_of(std::string(64, '\x89')), zb::kDeflate);
    archive.layout();
    write_file(dir.path() / "game.jar", archive.bytes());
    // Three copies are asked for so that a note written once per copy would give three lines where
    // one is expected.
    const child_process::Outcome outcome = child_process::run(kCli, {"game", "out", "3", "--plain"}, dir.path());
    ASSERT_EQ(outcome.exit_status, 0) << outcome.out << outcome.err;
    // The whole of standard error is compared, so the plain suite, with its empty list, must run
    // without a word there.
    EXPECT_EQ(child_process::lines_of(outcome.err), c.notes);
    // A note is no refusal: the run still ends with 0 and writes every copy, and without --jad no
    // .jad appears.
    EXPECT_EQ(names_in(dir.path() / "out"), (std::set<std::string>{"game-1.jar", "game-2.jar", "game-3.jar"}));
  }
}

}  // namespace
