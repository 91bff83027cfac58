#include "cli/progress_line.h"
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/display_width.h"
#include "cli/options.h"

namespace {

TEST(DisplayWidth, CountsColumnsNotBytes) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"Đang tạo", 8},                  // precomposed letters
      {"Đang ta\xCC\xA3o", 8},          // a combining dot below takes no column
      {"\xE6\xBC\xA2\xE5\xAD\x97", 4},  // two wide CJK characters
      {"a\xFF" "b", 3},                 // a stray byte shows as one replacement character
  };
  for (const auto& [text, columns] : cases) EXPECT_EQ(cli::display_width(text), columns) << text;

  EXPECT_EQ(cli::fit_width("\xE6\xBC\xA2\xE5\xAD\x97x", 3), "\xE6\xBC\xA2");
  EXPECT_EQ(cli::fit_width("Đang tạo", 6), "Đang t");
  EXPECT_EQ(cli::fit_width("ta\xCC\xA3o", 2), "ta\xCC\xA3");
  EXPECT_EQ(cli::fit_width("abc", 9), "abc");
}

TEST(ProgressLine, OtherMessagesAreLines) {
  cli::ProgressLine line;
  for (const char* message :
       {"Đang kiểm tra file...", "Đã tìm thấy file: /home/u/game.jar", "Đang tạo 3 file...",
        "Đang tạo 3/x", "Đang tạo /3", "Lỗi: Invalid checksum", "Đã tạo xong 3 file!"}) {
    EXPECT_EQ(line.show(message, 1.0, 80), std::string(message) + "\n");
  }
  EXPECT_EQ(line.finish(), "");
}

struct FrameCase {
  int columns;
  std::string expected;
};

TEST(ProgressLine, FitsTheTerminal) {
  // One copy a second: copy 1 of 100 after one second.
  const FrameCase cases[] = {
      {80, "\rĐang tạo 1/100   [------------------------------] 1,0 file/s còn 01:39"},
      {0, "\rĐang tạo 1/100   [------------------------------] 1,0 file/s còn 01:39"},
      {60, "\rĐang tạo 1/100   [-------------------] 1,0 file/s còn 01:39"},
      {40, "\rĐang tạo 1/100   [----------] còn 01:39"},
      {39, "\rĐang tạo 1/100   1,0 file/s còn 01:39"},
      {30, "\rĐang tạo 1/100   còn 01:39"},
      {20, "\rĐang tạo 1/100"},
      // Narrower, the words go before any number is cut.
      {15, "\rĐang tạo 1/100"},
      {14, "\r1/100"},
      {6, "\r1/100"},
      {5, "\r1"},
      {1, "\r1"},
  };
  for (const FrameCase& c : cases) {
    cli::ProgressLine line;
    ASSERT_EQ(line.show("Đang tạo 100 file...", 0.0, c.columns), "Đang tạo 100 file...\n");
    EXPECT_EQ(line.show("Đang tạo 1/100", 1.0, c.columns), c.expected) << c.columns;
  }
}

TEST(ProgressLine, BarRateAndTimeLeft) {
  cli::ProgressLine line;
  ASSERT_FALSE(line.show("Đang tạo 2000 file...", 10.0, 80).empty());
  EXPECT_EQ(line.show("Đang tạo 500/2000", 12.0, 80),
            "\rĐang tạo 500/2000  [#######-----------------------] 250 file/s còn 00:06");
  EXPECT_EQ(line.show("Đang tạo 1999/2000", 13.0, 80),
            "\rĐang tạo 1999/2000 [#############################-] 666 file/s còn 00:01");
  EXPECT_EQ(line.show("Đang tạo 2000/2000", 14.0, 80),
            "\rĐang tạo 2000/2000 [##############################] 500 file/s còn 00:00");
  // An hour and more; and beyond a hundred hours.
  cli::ProgressLine slow;
  ASSERT_FALSE(slow.show("Đang tạo 10000 file...", 0.0, 80).empty());
  EXPECT_EQ(slow.show("Đang tạo 1/10000", 2.0, 80),
            "\rĐang tạo 1/10000     [------------------------------] 0,5 file/s còn 5:33:18");
  cli::ProgressLine endless;
  ASSERT_FALSE(endless.show("Đang tạo 18446744073709551615 file...", 0.0, 200).empty());
  EXPECT_EQ(endless.show("Đang tạo 1/18446744073709551615", 1.0, 200),
            "\rĐang tạo 1/18446744073709551615                    "
            "[------------------------------] 1,0 file/s còn >99:59:59");
}

TEST(ProgressLine, DrawsAtMostTenTimesASecond) {
  cli::ProgressLine line;
  ASSERT_FALSE(line.show("Đang tạo 1000 file...", 0.0, 80).empty());
  int drawn = 0;
  for (int k = 1; k <= 1000; ++k) {
    // A thousand copies in two seconds.
    const std::string out = line.show("Đang tạo " + std::to_string(k) + "/1000", k * 0.002, 80);
    if (!out.empty()) ++drawn;
  }
  EXPECT_GE(drawn, 19);
  EXPECT_LE(drawn, 21);
}

TEST(ProgressLine, WipesItselfBeforeALineAndPadsOverALongerDrawing) {
  cli::ProgressLine line;
  ASSERT_FALSE(line.show("Đang tạo 100 file...", 0.0, 80).empty());
  const std::string wide = line.show("Đang tạo 1/100", 1.0, 80);
  ASSERT_EQ(cli::display_width(wide.substr(1)), 70u) << wide;
  // The terminal narrowed: the shorter drawing covers the rest of the old one.
  const std::string narrow = line.show("Đang tạo 2/100", 2.0, 40);
  EXPECT_EQ(narrow, "\rĐang tạo 2/100   [----------] còn 01:38" + std::string(70 - 39, ' '));
  EXPECT_EQ(line.show("Lỗi: Invalid checksum", 2.5, 40),
            "\r" + std::string(70, ' ') + "\rLỗi: Invalid checksum\n");
  EXPECT_EQ(line.finish(), "");
  EXPECT_FALSE(line.show("Đang tạo 3/100", 2.6, 40).empty());
  EXPECT_EQ(line.finish(), "\n");
}

// Never wider than the terminal, and no number is ever cut: the line shows
// "k/N" whole, or k alone where even that does not fit, then wider than the
// terminal rather than cut.
TEST(ProgressLine, NeverWiderThanTheTerminalNorCutsANumber) {
  const std::vector<std::uint64_t> totals = {1, 7, 100, 123456, 18446744073709551615ULL};
  for (int columns = 1; columns <= 120; ++columns) {
    for (std::uint64_t n : totals) {
      cli::ProgressLine line;
      (void)line.show("Đang tạo " + std::to_string(n) + " file...", 0.0, columns);
      for (std::uint64_t k : {std::uint64_t{1}, n / 2 + 1, n}) {
        const std::string out =
            line.show("Đang tạo " + std::to_string(k) + "/" + std::to_string(n), 1.0 + k % 7, columns);
        if (out.empty()) continue;
        ASSERT_EQ(out.front(), '\r');
        const std::string shown = out.substr(1, out.find_last_not_of(' '));
        const std::string counted = std::to_string(k) + "/" + std::to_string(n);
        EXPECT_TRUE(shown.starts_with("Đang tạo " + counted) || shown.starts_with(counted) ||
                    shown == std::to_string(k))
            << columns << ": " << out;
        if (shown == std::to_string(k)) continue;
        EXPECT_LE(cli::display_width(out.substr(1)), static_cast<std::size_t>(std::max(columns - 1, 1)))
            << columns << " " << k << "/" << n << ": " << out;
      }
    }
  }
}

// What a terminal is given for a message: controls escaped, every other
// byte as it was, UTF-8 letters included.
TEST(TerminalText, EscapesControlCharactersAndNothingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"Đã tìm thấy file: /tmp/game.jar", "Đã tìm thấy file: /tmp/game.jar"},
      {"a\nb\tc\rd\ae\bf\vg\fh", "a\\nb\\tc\\rd\\ae\\bf\\vg\\fh"},
      {std::string("\0\001\033[2J\x1f\x7f", 8), "\\000\\001\\033[2J\\037\\177"},
      {"\xc2\x9b" "31m\xc2\x80\xc2\xa0\xc3\x9b", "\\302\\23331m\\302\\200\xc2\xa0\xc3\x9b"},
      {"C:\\games\\game.jar", "C:\\games\\game.jar"},
      {"\xc2", "\xc2"},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(cli::terminal_text(message), shown) << message;
}

struct OptionsCase {
  std::vector<const char*> args;
  bool ok;
  std::vector<std::string> texts;
  bool plain, jad, label;
  std::string why;
};

TEST(Options, Parse) {
  const OptionsCase cases[] = {
      {{"game", "out", "3"}, true, {"game", "out", "3"}, false, false, false, ""},
      {{"--jad", "game", "out", "3", "--label"}, true, {"game", "out", "3"}, false, true, true, ""},
      {{"game", "--plain", "", "-1"}, true, {"game", "", "-1"}, true, false, false, ""},
      {{"game", "out", "3", "--jad", "--jad"}, true, {"game", "out", "3"}, false, true, false, ""},
      {{"--help", "out", "3"}, true, {"--help", "out", "3"}, false, false, false, ""},
      {{"game", "out"}, false, {}, false, false, false, "expected three arguments"},
      {{"--jad"}, false, {}, false, false, false, "expected three arguments"},
      {{"--lable", "game", "out", "3"}, false, {}, false, false, false, "unknown option --lable"},
      {{"--bogus"}, false, {}, false, false, false, "unknown option --bogus"},
      {{"--", "game", "out", "3"}, false, {}, false, false, false, "expected three arguments"},
  };
  for (const OptionsCase& c : cases) {
    std::vector<const char*> argv{"jarclone-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto parsed = cli::parse_options(static_cast<int>(argv.size()), argv.data());
    const std::string shown = c.args.empty() ? "" : c.args[0];
    ASSERT_EQ(parsed.ok(), c.ok) << shown;
    if (!c.ok) {
      EXPECT_EQ(parsed.error().why, c.why);
      continue;
    }
    EXPECT_EQ(parsed->action, cli::Options::Action::Run);
    EXPECT_EQ((std::vector<std::string>{parsed->inputs.file_name, parsed->inputs.output_folder,
                                        parsed->inputs.count_text}),
              c.texts);
    EXPECT_EQ(parsed->plain, c.plain) << shown;
    EXPECT_EQ(parsed->inputs.options.jad, c.jad) << shown;
    EXPECT_EQ(parsed->inputs.options.label, c.label) << shown;
  }
  const char* help[] = {"jarclone-cli", "--help"};
  EXPECT_EQ(cli::parse_options(2, help)->action, cli::Options::Action::Help);
  const char* version[] = {"jarclone-cli", "--version"};
  EXPECT_EQ(cli::parse_options(2, version)->action, cli::Options::Action::Version);
}

}  // namespace
