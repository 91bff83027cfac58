// What jarclone-cli shows on a real (pseudo-)terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cli/display_width.h"
#include "cli/terminal_screen.h"
#include "posix_only.h"
#include "support/batch_fixtures.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

#ifndef _WIN32
const std::string kCli = std::string(JARCLONE_BINARY_DIR) + "/jarclone-cli";

std::string joined(const Lines& lines, const std::string& end) {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

struct TerminalCase {
  unsigned short columns;
  // What a full drawing looks like at this width.
  const char* drawing;
};
#endif

TEST(CliTerminal, CopiesShowAsOneLineThatFitsTheTerminal) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("a pseudo-terminal (forkpty); scripts/windows-check runs the program on wine's console");
#else
  const TerminalCase cases[] = {
      {40, R"(Đang tạo +\d+/600 +\[#*-*\] còn \d\d:\d\d)"},
      {80, R"(Đang tạo +\d+/600 +\[#{0,30}-{0,30}\] +[0-9,]+ file/s còn \d\d:\d\d)"},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.columns);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
    const std::string cwd = fs::canonical(dir.path()).string();
    child_process::TerminalOutcome outcome =
        child_process::run_on_terminal(kCli, {"game", "out", "600"}, dir.path(), c.columns);
    ASSERT_EQ(outcome.exit_status, 0) << outcome.bytes;
    const terminal_screen::Screen screen = terminal_screen::replay(outcome.bytes);

    // The lines that stay are today's, without the copy counts.
    EXPECT_EQ(screen.rows, (Lines{"Đang kiểm tra file...", "Đã tìm thấy file: " + cwd + "/game.jar",
                                  "Đang tạo 600 file...", "Đã tạo xong 600 file!"}));
    // In between, the copy counts were drawn in place, each within the width.
    std::size_t progress = 0;
    for (const std::string& drawing : screen.drawings) {
      EXPECT_LE(cli::display_width(drawing), c.columns - 1u) << drawing;
      if (drawing.empty() || drawing.find_first_not_of(' ') == std::string::npos) continue;
      if (drawing.starts_with("Đã tạo xong")) continue;
      ++progress;
      std::string shown = drawing;
      while (shown.ends_with(' ')) shown.pop_back();
      EXPECT_TRUE(std::regex_match(shown, std::regex(c.drawing))) << shown;
    }
    EXPECT_GE(progress, 1u);
    // At most ten drawings a second, however fast the copies come.
    EXPECT_LE(progress, static_cast<std::size_t>(outcome.seconds * 10) + 1) << outcome.seconds << " s";
  }
#endif
}

TEST(CliTerminal, PlainAndFailuresPrintTodaysLines) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("a pseudo-terminal (forkpty); scripts/windows-check runs the program on wine's console");
#else
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  write_file(dir.path() / "bad.jar", "0123456789");
  const std::string cwd = fs::canonical(dir.path()).string();
  struct Case {
    std::vector<std::string> args;
    Lines lines;
    int exit_status;
  };
  const Case cases[] = {
      {{"game", "out", "3", "--plain"},
       {"Đang kiểm tra file...", "Đã tìm thấy file: " + cwd + "/game.jar", "Đang tạo 3 file...",
        "Đang tạo 1/3", "Đang tạo 2/3", "Đang tạo 3/3", "Đã tạo xong 3 file!"},
       0},
      {{"bad", "out", "3"},
       {"Đang kiểm tra file...", "Đã tìm thấy file: " + cwd + "/bad.jar", "Đang tạo 3 file...",
        "Lỗi: invalid Zip archive: Invalid zip header"},
       1},
      {{"game", "out", "3", "--jad"},
       {"Đang kiểm tra file...", "Đã tìm thấy file: " + cwd + "/game.jar", "Đang tạo 3 file...",
        "Lỗi: JAD file not found: " + cwd + "/game.jad"},
       1},
      {{"game", "out", "x"}, {"Đang kiểm tra file...", "Đã tìm thấy file: " + cwd + "/game.jar",
                              "Số lượng không hợp lệ"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    child_process::TerminalOutcome outcome = child_process::run_on_terminal(kCli, c.args, dir.path(), 40);
    EXPECT_EQ(outcome.exit_status, c.exit_status);
    // The terminal turns every "\n" into "\r\n".
    EXPECT_EQ(outcome.bytes, joined(c.lines, "\r\n"));
    // And the same through pipes, the line that ends a failed run on
    // standard error.
    child_process::Outcome piped = child_process::run(kCli, c.args, dir.path());
    Lines out = c.lines;
    std::string err;
    if (c.exit_status != 0) {
      err = out.back() + "\n";
      out.pop_back();
    }
    EXPECT_EQ(piped.out, joined(out, "\n"));
    EXPECT_EQ(piped.err, err);
  }
#endif
}

// A file name with control characters cannot retitle or clear the terminal,
// nor split a line: on a terminal they show as C escapes, as `ls -b` shows
// them. Piped, the output stays byte for byte what the name holds.
TEST(CliTerminal, ControlCharactersInNamesShowEscapedOnATerminalOnly) {
#ifdef _WIN32
  SKIP_ON_WINDOWS("a pseudo-terminal (forkpty) and a file name with control characters");
#else
  const std::string name = "g\033]0;owned\a\nx\x7f\xc2\x9b" "2J.jar";
  const std::string escaped = "g\\033]0;owned\\a\\nx\\177\\302\\2332J.jar";
  ScratchDir dir;
  write_file(dir.path() / name, batch_fixtures::small_jar());
  const std::string cwd = fs::canonical(dir.path()).string();
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "--plain" : "in place");
    std::vector<std::string> args{name, "out", "2"};
    if (plain) args.push_back("--plain");
    child_process::TerminalOutcome shown = child_process::run_on_terminal(kCli, args, dir.path(), 80);
    EXPECT_EQ(shown.exit_status, 0);
    EXPECT_NE(shown.bytes.find("Đã tìm thấy file: " + cwd + "/" + escaped + "\r\n"), std::string::npos)
        << shown.bytes;
    EXPECT_EQ(shown.bytes.find('\033'), std::string::npos) << shown.bytes;
    EXPECT_EQ(shown.bytes.find('\a'), std::string::npos) << shown.bytes;
  }
  child_process::Outcome piped = child_process::run(kCli, {name, "out", "2"}, dir.path());
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_NE(piped.out.find("Đã tìm thấy file: " + cwd + "/" + name + "\n"), std::string::npos) << piped.out;
#endif
}

}  // namespace
