#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "os_codes.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "support/batch_fixtures.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using batch_fixtures::with_cwd;

const std::string kCli = std::string(JARCLONE_BINARY_DIR) + "/jarclone-cli" + JARCLONE_EXE_SUFFIX;
const std::string kUsage = "usage: jarclone-cli [OPTION]... [--] FILE_NAME OUTPUT_FOLDER COUNT";

child_process::Outcome run_cli(const std::vector<std::string>& args, const fs::path& cwd) {
  return child_process::run(kCli, args, cwd);
}

struct UsageCase {
  std::vector<std::string> args;
  std::string why;  // the line before the usage
};

TEST(Cli, WrongCommandLinesExitWithUsage) {
  const UsageCase cases[] = {
      {{}, "expected three arguments"},
      {{"game"}, "expected three arguments"},
      {{"game", "out"}, "expected three arguments"},
      {{"game", "out", "3", "extra"}, "expected three arguments"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"game", "out", "3", "--lable"}, "unknown option --lable"},
      {{"game", "out", "3", "-x"}, "unknown option -x"},
      {{"-game.jar", "out", "3"}, "unknown option -game.jar"},
      {{"--", "game", "out"}, "expected three arguments"},
      {{"", "out", "3"}, "FILE_NAME and COUNT must not be empty"},
      {{"game", "out", ""}, "FILE_NAME and COUNT must not be empty"},
      {{"", "", ""}, "FILE_NAME and COUNT must not be empty"},
      {{"game", "out", "3", "--name"}, "option --name needs a TEMPLATE"},
      {{"game", "out", "--name", "{stem}"}, "expected three arguments"},
  };
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  for (const UsageCase& c : cases) {
    child_process::Outcome outcome = run_cli(c.args, dir.path());
    std::string shown = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(outcome.exit_status, 2) << shown;
    EXPECT_EQ(outcome.out, "") << shown;
    EXPECT_EQ(child_process::lines_of(outcome.err),
              (Lines{"jarclone-cli: " + c.why, kUsage, "Try 'jarclone-cli --help' for more information."}))
        << shown;
  }
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"game.jar"}));
}

// --help and --version, or -h and -V, win wherever they stand, also over a
// wrong command line; the first of them given is the one answered.
TEST(Cli, HelpAndVersionWinWhereverTheyStand) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"game", "out", "3", "--help"}, true},
      {{"--bogus", "-h", "--version"}, true},
      {{"--version"}, false},
      {{"-V"}, false},
      {{"game", "-V", "--help"}, false},
  };
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  for (const auto& [args, help] : cases) {
    SCOPED_TRACE(args.front());
    child_process::Outcome outcome = run_cli(args, dir.path());
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err, "");
    const Lines lines = child_process::lines_of(outcome.out);
    ASSERT_FALSE(lines.empty());
    // As a terminal of 80 columns shows them, none wrapped.
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
    if (help) {
      EXPECT_EQ(lines.front(), kUsage);
      EXPECT_NE(outcome.out.find("--name TEMPLATE"), std::string::npos);
    } else {
      ASSERT_GE(lines.size(), 2u);
      EXPECT_LE(lines.size(), 3u);
      EXPECT_TRUE(lines[0].starts_with("jarclone-cli (jarclone) ")) << lines[0];
      EXPECT_NE(outcome.out.find("License MIT"), std::string::npos) << outcome.out;
    }
  }
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"game.jar"}));
}

struct CliCase {
  const char* what;
  std::vector<std::string> args;
  Lines out_after_check;  // "{cwd}/" stands for the working folder and a separator
  Lines err;
  int exit_status;
};

// Progress and the final "Đã tạo xong" on standard output; the message that
// ends a run with an error or a refusal, and what goes with it, on standard
// error, so that `>/dev/null` still shows why a run failed.
TEST(Cli, EveryMessageOnItsStreamAndTheExitStatus) {
  const std::string not_a_folder =
      "Lỗi thư mục: " + platform::os_error_text(os_codes::kNotAFolder);
  const CliCase cases[] = {
      {"two copies", {"game", "out", "2"},
       {"Đã tìm thấy file: {cwd}/game.jar", "Đang tạo 2 file...", "Đang tạo 1/2", "Đang tạo 2/2",
        "Đã tạo xong 2 file!"},
       {},
       0},
      {"plus sign and the name with its suffix", {"game.jar", "a/b", "+1"},
       {"Đã tìm thấy file: {cwd}/game.jar", "Đang tạo 1 file...", "Đang tạo 1/1",
        "Đã tạo xong 1 file!"},
       {},
       0},
      {"empty folder text", {"game", "", "1"},
       {"Đã tìm thấy file: {cwd}/game.jar", "Đang tạo 1 file...", "Đang tạo 1/1",
        "Đã tạo xong 1 file!"},
       {},
       0},
      {"a name that begins with a dash, after --", {"--plain", "--", "-game.jar", "out", "1"},
       {"Đã tìm thấy file: {cwd}/-game.jar", "Đang tạo 1 file...", "Đang tạo 1/1",
        "Đã tạo xong 1 file!"},
       {},
       0},
      {"missing file before a bad count", {"missing", "out", "abc"}, {},
       {"Không tìm thấy file", "jarclone-cli: looked for 'missing' and 'missing.jar' in {cwd}"}, 1},
      {"missing file with its suffix", {"missing.jar.jar", "out", "1"}, {},
       {"Không tìm thấy file", "jarclone-cli: looked for 'missing.jar.jar' and 'missing' in {cwd}"}, 1},
      {"name not trimmed", {" game", "out", "1"}, {},
       {"Không tìm thấy file", "jarclone-cli: looked for ' game' and ' game.jar' in {cwd}"}, 1},
      {"count not trimmed", {"game", "out", "1 "}, {"Đã tìm thấy file: {cwd}/game.jar"},
       {"Số lượng không hợp lệ"}, 1},
      {"negative count", {"game", "out", "-1"}, {"Đã tìm thấy file: {cwd}/game.jar"},
       {"Số lượng không hợp lệ"}, 1},
      {"zero count", {"game", "out", "000"}, {"Đã tìm thấy file: {cwd}/game.jar"},
       {"Số lượng phải lớn hơn 0"}, 1},
      {"folder is a file", {"game", "note.txt", "1"},
       {"Đã tìm thấy file: {cwd}/game.jar", "Đang tạo 1 file..."}, {not_a_folder}, 1},
      {"source is no archive", {"bad", "out", "1"},
       {"Đã tìm thấy file: {cwd}/bad.jar", "Đang tạo 1 file..."},
       {"Lỗi: invalid Zip archive: Invalid zip header"}, 1},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
    write_file(dir.path() / "-game.jar", batch_fixtures::small_jar());
    write_file(dir.path() / "bad.jar", "0123456789");
    write_file(dir.path() / "note.txt", "x");
    std::string cwd = fs::canonical(dir.path()).string();

    child_process::Outcome outcome = run_cli(c.args, dir.path());
    Lines expected{"Đang kiểm tra file..."};
    for (const std::string& line : c.out_after_check) expected.push_back(with_cwd(line, cwd));
    EXPECT_EQ(child_process::lines_of(outcome.out), expected);
    EXPECT_TRUE(outcome.out.ends_with("\n"));
    Lines expected_err;
    for (const std::string& line : c.err) expected_err.push_back(with_cwd(line, cwd));
    EXPECT_EQ(child_process::lines_of(outcome.err), expected_err);
#ifdef _WIN32
    // Redirected output ends every line as Windows text does, with "\r\n".
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'),
              std::count(outcome.out.begin(), outcome.out.end(), '\r'));
#endif
    EXPECT_EQ(outcome.exit_status, c.exit_status);
  }
}

struct NameRefusalCase {
  const char* what;
  std::string name_template;
  std::string why_starts;  // the start of the error's text after "Lỗi: "
  bool source_read;        // refused once the source is found, after its two lines
};

// Every refused --name template ends the run the same way, whether its text
// alone or the source it is filled from refuses it: one "Lỗi: " line on
// standard error, no usage, status 2, and nothing touched: the earlier copies
// stay, no new folder.
TEST(Cli, EveryRefusedNameTemplateEndsTheRunWithOneErrorLineAndTheUsageStatus) {
  const NameRefusalCase cases[] = {
      {"no {k}", "{stem}", "the name template has no {k}: every copy would carry the same name", false},
      {"an empty template", "", "the name template has no {k}", false},
      {"an unknown field", "{title} {k}", "unknown field \"{title}\" in the name template", false},
      {"{name} without a MIDlet-Name", "{name} {k}", "the name template uses {name}", true},
      {"a control character", "x\t{k}", "the name template gives a MIDlet-Name with a line break", true},
      {"longer than a manifest line", std::string(60, 'n') + "{k}", "the name template gives a MIDlet-Name of", true},
  };
  zip_builder::Archive nameless;
  nameless.add("META-INF/MANIFEST.MF", zip_builder::bytes_of("Manifest-Version: 1.0\nMIDlet-Vendor: V\n"));
  nameless.add("Game.class", zip_builder::bytes_of(std::string(300, 'x')), zip_builder::kDeflate);
  nameless.layout();
  for (const NameRefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", nameless.bytes());
    ASSERT_EQ(run_cli({"game", "out", "2"}, dir.path()).exit_status, 0);
    const auto before = batch_fixtures::tree_of(dir.path());
    const Lines checked{"Đang kiểm tra file...",
                        "Đã tìm thấy file: " + with_cwd("{cwd}/game.jar", fs::canonical(dir.path()).string())};
    for (const std::string& folder : {std::string("out"), std::string("new")}) {
      child_process::Outcome outcome = run_cli({"game", folder, "2", "--name", c.name_template}, dir.path());
      EXPECT_EQ(outcome.exit_status, 2);
      EXPECT_EQ(child_process::lines_of(outcome.out), c.source_read ? checked : Lines{});
      const Lines err = child_process::lines_of(outcome.err);
      ASSERT_EQ(err.size(), 1u) << outcome.err;
      EXPECT_TRUE(err[0].starts_with("Lỗi: " + c.why_starts)) << err[0];
      EXPECT_EQ(batch_fixtures::tree_of(dir.path()), before);
    }
  }
}

TEST(Cli, EarlierCopiesMakeRoomAndForeignFilesStay) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ASSERT_EQ(run_cli({"game", "out", "3"}, dir.path()).exit_status, 0);
  write_file(dir.path() / "out/readme.txt", "mine");
  write_file(dir.path() / "out/bought.jar", batch_fixtures::small_jar());
  ASSERT_EQ(run_cli({"game", "out", "1"}, dir.path()).exit_status, 0);
  EXPECT_EQ(names_in(dir.path() / "out"),
            (std::set<std::string>{"game-1.jar", "readme.txt", "bought.jar"}));
}

// The command line goes through the window's guard: while another batch holds
// the folder, a run ends at once with status 1 and leaves the folder as it was.
TEST(Cli, AFolderInUseByAnotherBatchEndsTheRunAtOnce) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ASSERT_EQ(run_cli({"game", "out", "2"}, dir.path()).exit_status, 0);
  const auto before = batch_fixtures::tree_of(dir.path());
  {
    auto held = batch_fixtures::held_folder((dir.path() / "out").string());
    ASSERT_TRUE(held);
    child_process::Outcome outcome = run_cli({"game", "out", "3"}, dir.path());
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(child_process::lines_of(outcome.err), Lines{"Lỗi thư mục: output folder is in use by another batch"});
    EXPECT_EQ(batch_fixtures::tree_of(dir.path()), before);
  }
  EXPECT_EQ(run_cli({"game", "out", "3"}, dir.path()).exit_status, 0);
  EXPECT_EQ(names_in(dir.path() / "out"), (std::set<std::string>{"game-1.jar", "game-2.jar", "game-3.jar"}));
}

// Checks copies against their source with Python's own ZIP reader: the same
// entries in the same order with the same contents, the manifest's
// MIDlet-Name lines set to the copy's name, CR LF line ends, every entry
// Deflate, and a clean testzip().
constexpr const char* kCheckCopy = R"(
import sys, zipfile
source, folder, names = sys.argv[1], sys.argv[2], sys.argv[3:]
for name in names:
    with zipfile.ZipFile(source) as s, zipfile.ZipFile(folder + '/' + name + '.jar') as c:
        assert c.testzip() is None
        assert [i.filename for i in s.infolist()] == [i.filename for i in c.infolist()]
        for si, ci in zip(s.infolist(), c.infolist()):
            assert ci.compress_type == zipfile.ZIP_DEFLATED, ci.filename
            if ci.filename.upper() in ('META-INF/MANIFEST.MF', 'MANIFEST.MF'):
                text = c.read(ci).decode('utf-8')
                assert '\n' not in text.replace('\r\n', ''), 'line ends'
                lines = [l for l in text.split('\r\n') if l.startswith('MIDlet-Name:')]
                assert lines and all(l == 'MIDlet-Name: ' + name for l in lines), lines
            else:
                assert s.read(si) == c.read(ci), ci.filename
)";

TEST(Cli, CorpusCopiesReadBackWithAnIndependentReader) {
  std::vector<fs::path> jars = batch_fixtures::corpus_jars();
  if (jars.empty()) GTEST_SKIP() << "no corpus at " << JARCLONE_CORPUS_DIR;
  if (!have_program("python3")) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  write_file(dir.path() / "check_copy.py", std::string(kCheckCopy));
  // All into one folder, as the window's velkaro serves every game: each
  // game's copies stay beside the next game's.
  std::set<std::string> copies;
  for (const fs::path& jar : jars) {
    SCOPED_TRACE(jar.string());
    const std::string stem = jar.stem().string();
    child_process::Outcome outcome = run_cli({jar.string(), "out", "3"}, dir.path());
    const Lines expected{"Đang kiểm tra file...", "Đã tìm thấy file: " + jar.string(),
                         "Đang tạo 3 file...",     "Đang tạo 1/3",
                         "Đang tạo 2/3",           "Đang tạo 3/3",
                         "Đã tạo xong 3 file!"};
    EXPECT_EQ(child_process::lines_of(outcome.out), expected);
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    copies.insert({stem + "-1.jar", stem + "-2.jar", stem + "-3.jar"});
    EXPECT_EQ(names_in(dir.path() / "out"), copies);
    std::string command = "python3 '" + (dir / "check_copy.py") + "' '" + jar.string() + "' '" +
                          (dir / "out") + "'";
    for (int k = 1; k <= 3; ++k) command += " '" + stem + "-" + std::to_string(k) + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    if (have_program("unzip")) {
      EXPECT_TRUE(batch_fixtures::unzip_tests_ok(dir.path() / "out" / (stem + "-2.jar")));
    }
  }
}

// A system that gives no thread: the run says only that, on standard error,
// under its own name, and ends with 1; nothing is written.
TEST(Cli, AWorkerThatCannotStartIsToldOnStandardError) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a POSIX shell's stack limit";
#else
  // glibc gives each new thread a stack as large as the limit of the main
  // one's: past the address space, no thread can have it.
  constexpr rlim_t kStackPastAddressSpace = rlim_t{1} << 47;
  rlimit stack{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
  if (stack.rlim_max != RLIM_INFINITY && stack.rlim_max < kStackPastAddressSpace) {
    GTEST_SKIP() << "the stack's hard limit is too low";
  }
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  const std::string limit_kib = std::to_string(kStackPastAddressSpace / 1024);
  child_process::Outcome outcome =
      child_process::run("/bin/sh", {"-c", "ulimit -s " + limit_kib + " && exec \"$0\" game out 1", kCli}, dir.path());
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "jarclone-cli: cannot start the worker thread: " + std::string(std::strerror(EAGAIN)) + "\n");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"game.jar"}));
#endif
}

}  // namespace
