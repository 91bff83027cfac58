// --jad and --label through the program, with Python's zipfile and a manifest
// parser of the JAR rules (tests/tools/check_jad.py) reading what was written.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "posix_only.h"
#include "support/batch_fixtures.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "support/source_classes.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;
namespace zb = zip_builder;
using Lines = std::vector<std::string>;

const std::string kCli = std::string(JARCLONE_BINARY_DIR) + "/jarclone-cli";
const std::string kCheckJad = std::string(JARCLONE_TESTS_DIR) + "/tools/check_jad.py";

// Builds a source JAR in memory around the given manifest. The icon is 64 equal bytes and the
// class 500 letters, neither a real image nor real bytecode, so callers can compare and rename
// copies but not run them.
std::vector<std::uint8_t> jar_with_manifest(const std::string& manifest) {
  zb::Archive archive;
  archive.add("META-INF/MANIFEST.MF", zb::bytes_of(manifest));
  archive.add("icon.png", zb::bytes_of(std::string(64, '\x89')), zb::kDeflate);
  archive.add("com/example/Game.class", zb::bytes_of(std::string(500, 'c')), zb::kDeflate);
  archive.layout();
  return archive.bytes();
}

// The whole expected standard output of a finished run, compared line by line. `cwd` must be the
// canonical folder path without a final slash. A count of 3 gives seven lines: three before the
// copies, "Đang tạo 1/3" to "Đang tạo 3/3", and the closing one.
Lines done_lines(const std::string& cwd, int count) {
  Lines lines{"Đang kiểm tra file...", "Đã tìm thấy file: " + cwd + "/game.jar",
              "Đang tạo " + std::to_string(count) + " file..."};
  for (int k = 1; k <= count; ++k) {
    lines.push_back("Đang tạo " + std::to_string(k) + "/" + std::to_string(count));
  }
  lines.push_back("Đã tạo xong " + std::to_string(count) + " file!");
  return lines;
}

// Lines end in CR LF and an empty line closes the main section, as the JAR format has it. The
// suite name and the first field of MIDlet-1 are both "Game", but they are separate values: only
// the second is the label.
const std::string kManifest =
    "Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-Vendor: Example\r\n"
    "MIDlet-Version: 1.2\r\nMIDlet-1: Game, /icon.png, com.example.Game\r\n"
    "MicroEdition-Profile: MIDP-2.0\r\n\r\n";

// A long class name, so that the first MIDlet's line is folded in the source
// and, with the longer label, again in the copy.
const std::string kLongClass = "com.example.games.arcade.SomeVeryLongMidletClassName";
// The class name has 52 characters and is cut after 48, so "Name" stands alone on the continuation
// line, whose leading space is not part of the value. MIDlet-2 has an empty icon field and
// MIDlet-3 no commas at all. This constant is built from `kLongClass`, which must stay defined
// above it: globals of one source file are initialized in order.
const std::string kSeveralManifest =
    "Manifest-Version: 1.0\nMIDlet-Name: Game\nMIDlet-Vendor: Example\nMIDlet-Version: 2.0\n"
    "MIDlet-1: Game, /icon.png, " + kLongClass.substr(0, 48) + "\n " + kLongClass.substr(48) + "\n"
    "MIDlet-2: Scores,,com.example.Scores\nMIDlet-3: Broken\n\n";

// One run of the program: the files it starts from, the options it gets, and what the Python
// checker is told to expect of the copies.
struct JadLabelCase {
  const char* what;
  std::string manifest;
  // Without a value no JAD is written. The cases without --jad still have one, which shows that a
  // JAD lying there is not enough to make the program write more.
  std::optional<std::string> jad;  // beside the source
  std::vector<std::string> options;
  // "{file}" stands where the name of the copy's JAR must appear: "dl/v2/game.jar" in the source
  // JAD becomes "dl/v2/{file}" here. A case without --jad has "-", as there is no URL to compare.
  const char* url;  // as check_jad.py takes it
  // Set by hand, so it must agree with whether `options` holds --label; it picks the checker's
  // "label" or "keep" mode.
  bool labels;
};

TEST(CliJadLabel, CopiesAndTheirJadsAgree) {
  // The contents of the copies are judged only by the Python script, so without python3 the
  // comparison could not be made and its shell command would fail.
  if (!have_program("python3")) GTEST_SKIP() << "python3 is not installed";
  // The first five cases pass --jad and vary line ends, URL form, folding and text encoding. The
  // last two leave it out and must yield JARs alone.
  const JadLabelCase cases[] = {
      {"CR LF, absolute URL with a query, both options", kManifest,
       "MIDlet-1: Game, /icon.png, com.example.Game\r\nMIDlet-Jar-Size: 1\r\n"
       "MIDlet-Jar-URL: http://example.com/games/game.jar?from=wap\r\nMIDlet-Name: Game\r\n"
       "MIDlet-Vendor: Example\r\nMIDlet-Version: 1.2\r\n",
       {"--jad", "--label"}, "http://example.com/games/{file}?from=wap", true},
      {"LF, relative URL with folders, labels kept", kManifest,
       "MIDlet-Name: Game\nMIDlet-Version: 1.2\nMIDlet-Vendor: Example\n"
       "MIDlet-Jar-URL: dl/v2/game.jar\nMIDlet-Jar-Size: 77\n"
       "MIDlet-1: Game, /icon.png, com.example.Game\n",
       {"--jad"}, "dl/v2/{file}", false},
      {"UTF-8 mark, bare relative URL, Vietnamese text, no last line end", kManifest,
       "\xEF\xBB\xBFMIDlet-Name: Game\r\nMIDlet-Description: Trò chơi hay\r\n"
       "MIDlet-Vendor: Example\r\nMIDlet-Version: 1.2\r\nMIDlet-Jar-URL: game.jar\r\n"
       "MIDlet-Jar-Size: 5\r\nMIDlet-1: Game, /icon.png, com.example.Game",
       {"--label", "--jad"}, "{file}", true},
      {"three MIDlets, one folded and one of another form", kSeveralManifest,
       "MIDlet-Name: Game\r\nMIDlet-Vendor: Example\r\nMIDlet-Version: 2.0\r\n"
       "MIDlet-1: Game, /icon.png, " + kLongClass + "\r\nMIDlet-2: Scores,,com.example.Scores\r\n"
       "MIDlet-3: Broken\r\nMIDlet-Jar-URL: http://example.com\r\nMIDlet-Jar-Size: 3\r\n",
       {"--jad", "--label"}, "http://example.com/{file}", true},
      {"a Latin-1 byte stays, and the lines around it", kManifest,
       "MIDlet-Name: Game\r\nMIDlet-Description: Jeu d'\xE9t\xE9\r\nMIDlet-Vendor: Example\r\n"
       "MIDlet-Version: 1.2\r\nMIDlet-Jar-URL: http://example.com/game.jar\r\n"
       "MIDlet-Jar-Size: 9\r\n",
       {"--jad"}, "http://example.com/{file}", false},
      {"--label alone writes no JAD", kSeveralManifest, "MIDlet-Name: Game\r\n", {"--label"}, "-",
       true},
      {"no option: the window's copies", kManifest, "MIDlet-Name: Game\r\n", {}, "-", false},
  };
  for (const JadLabelCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", jar_with_manifest(c.manifest));
    if (c.jad) write_file(dir.path() / "game.jad", *c.jad);
    // The program's output is compared as exact text with the resolved path in it, so a scratch
    // folder reached through a symbolic link has to be resolved here as well.
    const std::string cwd = fs::canonical(dir.path()).string();
    // The source is given without its extension; the expected output names game.jar all the same.
    std::vector<std::string> args{"game", "out", "3"};
    args.insert(args.end(), c.options.begin(), c.options.end());

    child_process::Outcome outcome = child_process::run(kCli, args, dir.path());
    ASSERT_EQ(outcome.exit_status, 0) << outcome.out << outcome.err;
    EXPECT_EQ(child_process::lines_of(outcome.out), done_lines(cwd, 3));
    // Searched for rather than read from a fixed place, because the cases give the two options in
    // either order.
    const bool jads = std::find(c.options.begin(), c.options.end(), "--jad") != c.options.end();
    // The exact content of the folder: a missing copy, a JAD nobody asked for or a leftover
    // temporary file each makes the sets differ.
    std::set<std::string> expected_names{"game-1.jar", "game-2.jar", "game-3.jar"};
    if (jads) expected_names.insert({"game-1.jad", "game-2.jad", "game-3.jad"});
    EXPECT_EQ(names_in(dir.path() / "out"), expected_names);

    // The script gets the source JAR, the source JAD or "-", the output folder, the URL pattern,
    // the label mode and the stems of the copies. The single quotes keep the shell from treating
    // the "?" in a URL as a wildcard.
    std::string command = "python3 '" + kCheckJad + "' '" + (dir / "game.jar") + "' '" +
                          (jads ? dir / "game.jad" : "-") + "' '" + (dir / "out") + "' '" + c.url +
                          "' " + (c.labels ? "label" : "keep") + " game-1 game-2 game-3";
    // The result is 0 only if the shell ran the script and the script exited with 0, so a checker
    // that could not start fails the test too.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}

// Each class of source that old games ship (tests/tools/source_classes.py):
// the copies run where the original runs, and a run whose copies lose the
// source's signature says so once, on standard error.
TEST(CliJadLabel, CopiesOfEveryClassOfSourceRun) {
  // The 2 handed to the helper is the same number of copies the callback asks the program for;
  // change both together, along with the expected lines.
  check_every_source_class(2, [](const SourceClass& row, const std::string& folder_text) {
    const fs::path folder = utf8_path(folder_text);
    std::vector<std::string> args{row.stem, "out", "2"};
    if (row.jad) args.push_back("--jad");
    child_process::Outcome outcome = child_process::run(kCli, args, folder);
    // An ASSERT inside a lambda returns from the lambda alone, so a failure here skips the
    // remaining checks of this row but does not itself end the test.
    ASSERT_EQ(outcome.exit_status, 0) << outcome.out << outcome.err;
    // Written out because `done_lines` always names game.jar, while the stem differs from row to
    // row here.
    Lines expected{"Đang kiểm tra file...",
                   "Đã tìm thấy file: " + fs::canonical(folder).string() + "/" + row.stem + ".jar",
                   "Đang tạo 2 file...", "Đang tạo 1/2", "Đang tạo 2/2", "Đã tạo xong 2 file!"};
    EXPECT_EQ(child_process::lines_of(outcome.out), expected);
    // Stays empty unless the row says its copies lose their signature. The comparison below is
    // exact, so a repeated warning, or one for a source that needs none, fails.
    Lines expected_err;
    if (row.unsigned_copies) {
      expected_err.push_back(
          "jarclone-cli: Các bản sao không có chữ ký: đổi tên làm chữ ký của file gốc không còn đúng");
    }
    EXPECT_EQ(child_process::lines_of(outcome.err), expected_err);
  });
}

TEST(CliJadLabel, AMissingJadEndsTheRunBeforeTheFolderIsTouched) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", jar_with_manifest(kManifest));
  write_file(dir.path() / "game.jad", "MIDlet-Name: Game\r\nMIDlet-Jar-Size: 1\r\n");
  ASSERT_EQ(child_process::run(kCli, {"game", "out", "2", "--jad"}, dir.path()).exit_status, 0);
  // Names and bytes of the earlier batch, so that a file rewritten under the same name is noticed
  // as well as one deleted or added.
  std::map<std::string, std::vector<std::uint8_t>> before;
  for (const std::string& name : names_in(dir.path() / "out")) {
    before[name] = read_file(dir.path() / "out" / name);
  }
  // Two JARs and their two JADs. Without this check an empty folder before and after would pass as
  // unchanged.
  ASSERT_EQ(before.size(), 4u);

  fs::remove(dir.path() / "game.jad");
  const fs::path cwd = fs::canonical(dir.path());
  // "out" holds the earlier batch and must keep it; "new" does not exist and must not be created.
  for (const std::string& folder : {std::string("out"), std::string("new")}) {
    // The option comes before the positional arguments this time, and the count is 3 instead of 2,
    // so a run that went on would leave a game-3.jar that the earlier batch lacks.
    child_process::Outcome outcome = child_process::run(kCli, {"--jad", "game", folder, "3"}, dir.path());
    EXPECT_EQ(outcome.exit_status, 1);
    // Output stops after the announcement of the batch: no "Đang tạo 1/3" may follow, since the
    // missing JAD has to be found before the first copy.
    EXPECT_EQ(child_process::lines_of(outcome.out),
              (Lines{"Đang kiểm tra file...", "Đã tìm thấy file: " + utf8_string(cwd / "game.jar"),
                     "Đang tạo 3 file..."}));
    EXPECT_EQ(child_process::lines_of(outcome.err), Lines{"Lỗi: JAD file not found: " + utf8_string(cwd / "game.jad")});
  }
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
  std::map<std::string, std::vector<std::uint8_t>> after;
  for (const std::string& name : names_in(dir.path() / "out")) {
    after[name] = read_file(dir.path() / "out" / name);
  }
  EXPECT_EQ(after, before);
}

// What stands at the JAD's path instead of a file is told for what it is,
// before the folder is touched.
TEST(CliJadLabel, AJadThatIsNoFileIsToldForWhatItIs) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("FIFOs and symbolic links");
#else
  // `make` puts something, or nothing, at the JAD's path before the run.
  struct Case {
    const char* what;
    std::function<void(const fs::path& jad)> make;
    // Empty selects the other wording, "JAD file not found: <path>", where the path comes last.
    std::string text;  // after "Lỗi: JAD file <path>"
  };
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the
  // program has to find out what it is without such an open.
  const Case cases[] = {
      {"nothing", [](const fs::path&) {}, ""},
      {"a folder", [](const fs::path& jad) { fs::create_directory(jad); }, " is a folder, not a file"},
      {"a FIFO", [](const fs::path& jad) { ASSERT_EQ(::mkfifo(jad.c_str(), 0600), 0); }, " is not a file"},
      {"a link to nothing", [](const fs::path& jad) { fs::create_symlink("missing.jad", jad); },
       " is a link that leads nowhere: No such file or directory (os error 2)"},
      {"a link to a folder",
       [](const fs::path& jad) {
         // The link's target is relative and is resolved from the folder that holds the link, so
         // the real folder is created beside it.
         fs::create_directory(jad.parent_path() / "folder");
         fs::create_symlink("folder", jad);
       },
       " is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", jar_with_manifest(kManifest));
    c.make(dir.path() / "game.jad");
    // Only the parent folder is resolved. Resolving the whole path would throw for the missing
    // file and the broken link, and for the link to a folder would give the target instead of the
    // name the message shows.
    const std::string jad = utf8_string(fs::canonical(dir.path()) / "game.jad");
    child_process::Outcome outcome = child_process::run(kCli, {"--jad", "game", "out", "2"}, dir.path());
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(child_process::lines_of(outcome.err),
              Lines{c.text.empty() ? "Lỗi: JAD file not found: " + jad : "Lỗi: JAD file " + jad + c.text});
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
  }
#endif
}

// Makes a batch with JADs, spoils or adds some by hand, then runs twice more to see which JADs go.
// A JAD goes with its copy only while it states that copy's size, once and correctly.
TEST(CliJadLabel, EarlierJadsGoOnlyWithTheCopiesTheyDescribe) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", jar_with_manifest(kManifest));
  write_file(dir.path() / "game.jad", "MIDlet-Name: Game\r\nMIDlet-Jar-Size: 1\r\n");
  ASSERT_EQ(child_process::run(kCli, {"game", "out", "4", "--jad"}, dir.path()).exit_status, 0);
  const fs::path out = dir.path() / "out";
  // game-3.jad no longer gives its copy's size; game-4.jad does, but more than
  // once and once wrongly.
  write_file(out / "game-3.jad", "MIDlet-Name: game-3\r\nMIDlet-Jar-Size: 1\r\n");
  // Read from the real file, so the first size line is right and only the second, contradicting
  // one sets this JAD apart.
  const std::string size4 = std::to_string(fs::file_size(out / "game-4.jar"));
  write_file(out / "game-4.jad", "MIDlet-Jar-Size: " + size4 + "\r\nMIDlet-Jar-Size: 2\r\n");
  // A JAD whose JAR another tool wrote, and one without a JAR.
  write_file(out / "bought.jar", batch_fixtures::small_jar());
  // The size is correct here, so what must save this JAD is that its JAR is not one of the
  // program's copies.
  write_file(out / "bought.jad",
             "MIDlet-Jar-Size: " + std::to_string(fs::file_size(out / "bought.jar")) + "\r\n");
  // Its content is that of a genuine JAD of the batch; it differs only in having no lonely.jar
  // beside it.
  fs::copy_file(out / "game-1.jad", out / "lonely.jad");
  // A run without --jad takes the JADs of the copies it deletes too.
  ASSERT_EQ(child_process::run(kCli, {"game", "out", "4"}, dir.path()).exit_status, 0);
  // Of the batch's JADs only game-1.jad and game-2.jad are gone: they were intact and their copies
  // were replaced. The two edited ones stay although their JARs were replaced as well.
  EXPECT_EQ(names_in(out),
            (std::set<std::string>{"game-1.jar", "game-2.jar", "game-3.jar", "game-4.jar", "game-3.jad",
                                   "game-4.jad", "bought.jar", "bought.jad", "lonely.jad"}));
  // With a count of 1, copies 2 to 4 are deleted and not made again, while game-1.jad is written
  // anew. The edited JADs outlive their JARs.
  ASSERT_EQ(child_process::run(kCli, {"game", "out", "1", "--jad"}, dir.path()).exit_status, 0);
  EXPECT_EQ(names_in(out), (std::set<std::string>{"game-1.jar", "game-1.jad", "game-3.jad",
                                                  "game-4.jad", "bought.jar", "bought.jad",
                                                  "lonely.jad"}));
}

}  // namespace

// A suite that claims what only one installed suite can hold, and names itself
// and its MIDlets in two languages, in its manifest and its JAD.
TEST(CliJadLabel, NoCopySharesAClaimOrALocalisedName) {
  if (!have_program("python3")) GTEST_SKIP() << "python3 is not installed";
  // The last entry is folded: of the two spaces that begin "  scores" the first marks the
  // continuation and the second belongs to the value, which reads "High scores" as in the JAD.
  const std::string manifest =
      "Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-Vendor: Example\r\nMIDlet-Version: 1.2\r\n"
      "MIDlet-1: Game, /icon.png, com.example.Game\r\nMIDlet-2: Scores, , com.example.Scores\r\n"
      "Nokia-MIDlet-UID-1: 0xA0001234\r\nMIDlet-Push-1: sms://:5432, com.example.Game, *\r\n"
      "MicroEdition-Handler-1: com.example.Game, application/x-game, .gam\r\n"
      "MicroEdition-Handler-1-ID: com.example.game\r\n"
      "Nokia-MIDlet-Name-vi: Tr\xC3\xB2 ch\xC6\xA1i\r\nNokia-MIDlet-Name-en-US: The Game\r\n"
      "Nokia-MIDlet-1-vi: Ch\xC6\xA1i\r\nNokia-MIDlet-2-en-US: High\r\n  scores\r\n\r\n";
  // Carries MIDlet-Push-2, which the manifest lacks, so the warning must differ between runs that
  // use the JAD and runs that do not.
  const std::string jad =
      "MIDlet-Name: Game\nMIDlet-Vendor: Example\nMIDlet-Version: 1.2\nMIDlet-Jar-URL: game.jar\n"
      "MIDlet-Jar-Size: 1\nMIDlet-1: Game, /icon.png, com.example.Game\nMIDlet-2: Scores, , com.example.Scores\n"
      "Nokia-MIDlet-UID-1: 0xA0001234\nMIDlet-Push-1: sms://:5432, com.example.Game, *\n"
      "MIDlet-Push-2: socket://:79, com.example.Scores, *\n"
      "MicroEdition-Handler-1-ID: com.example.game\nNokia-MIDlet-Name-vi: Tr\xC3\xB2 ch\xC6\xA1i\n"
      "Nokia-MIDlet-Name-en-US: The Game\nNokia-MIDlet-1-vi: Ch\xC6\xA1i\nNokia-MIDlet-2-en-US: High scores\n";
  // Only the start of the warning. MicroEdition-Handler-1 is not in the list, though its -ID line
  // is.
  const std::string note =
      "jarclone-cli: Các bản sao bỏ Nokia-MIDlet-UID-1, MIDlet-Push-1, MicroEdition-Handler-1-ID";
  // All eight combinations of --jad, --label and --name, since each may change which names are
  // written and where.
  const std::vector<std::string> option_sets[] = {
      {}, {"--jad"}, {"--label"}, {"--name", "{name} {k}"}, {"--jad", "--label"},
      {"--jad", "--name", "{name} {k}"}, {"--label", "--name", "{k}. {name}"},
      {"--jad", "--label", "--name", "{name} {k}"},
  };
  for (const std::vector<std::string>& options : option_sets) {
    const bool jads = std::find(options.begin(), options.end(), "--jad") != options.end();
    const bool labels = std::find(options.begin(), options.end(), "--label") != options.end();
    SCOPED_TRACE(testing::PrintToString(options));
    ScratchDir dir;
    write_file(dir.path() / "game.jar", jar_with_manifest(manifest));
    write_file(dir.path() / "game.jad", jad);
    std::vector<std::string> args{"game", "out", "3"};
    args.insert(args.end(), options.begin(), options.end());
    child_process::Outcome outcome = child_process::run(kCli, args, dir.path());
    ASSERT_EQ(outcome.exit_status, 0) << outcome.out << outcome.err;
    const Lines err = child_process::lines_of(outcome.err);
    // Exactly one line, so the dropped attributes are told once and not for every copy; it also
    // makes `err[0]` below valid.
    ASSERT_EQ(err.size(), 1u) << outcome.err;
    // With --jad the list goes on with ", MIDlet-Push-2"; without it a space must follow directly.
    // The space in both forms proves that the list ends there and names nothing more.
    EXPECT_TRUE(err[0].starts_with(note + (jads ? ", MIDlet-Push-2 " : " "))) << err[0];

    // This script takes the stem and the number of copies instead of each copy's name. It is not
    // told about --name, so one set of arguments serves runs with and without it.
    const std::string command = "python3 '" + std::string(JARCLONE_TESTS_DIR) + "/tools/check_claims.py' '" +
                                (dir / "game.jar") + "' '" + (jads ? dir / "game.jad" : "-") + "' '" +
                                (dir / "out") + "' game 3 " + (labels ? "label" : "keep");
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}
