#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_texts.h"
#include "cli/display_width.h"

namespace {

using batch::CopyProgress;

// The message that starts N copies, with its numbers, as the batch sets it.
std::string start(cli::ProgressLine& line, std::uint64_t n, double now, int columns) {
  return line.show(batch::texts::creating(n), CopyProgress{0, n}, now, columns);
}
// The message of copy k of N, with its numbers.
std::string written(cli::ProgressLine& line, std::uint64_t k, std::uint64_t n, double now, int columns) {
  return line.show(batch::texts::copies_written(k, n), CopyProgress{k, n}, now, columns);
}

// Only the numbers beside a message draw the progress line: a message
// without them is a line of its own, whatever its words.
TEST(ProgressLine, MessagesWithoutNumbersAreLines) {
  cli::ProgressLine line;
  for (const char* message :
       {"Đang kiểm tra file...", "Đã tìm thấy file: /home/u/game.jar", "Đang tạo 3 file...", "Đang tạo 1/3",
        "Lỗi: Invalid checksum", "Đã tạo xong 3 file!"}) {
    EXPECT_EQ(line.show(message, std::nullopt, 1.0, 80), std::string(message) + "\n");
  }
  EXPECT_EQ(line.finish(), "");
  // The numbers alone make the drawing: the words beside them are not read.
  ASSERT_EQ(line.show("Các bản sao", CopyProgress{0, 4}, 2.0, 80), "Các bản sao\n");
  EXPECT_EQ(line.show("", CopyProgress{2, 4}, 3.0, 80),
            "\rĐang tạo 2/4 [###############---------------] 2,0 file/s còn 00:01");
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
    ASSERT_EQ(start(line, 100, 0.0, c.columns), "Đang tạo 100 file...\n");
    EXPECT_EQ(written(line, 1, 100, 1.0, c.columns), c.expected) << c.columns;
  }
}

TEST(ProgressLine, BarRateAndTimeLeft) {
  cli::ProgressLine line;
  ASSERT_FALSE(start(line, 2000, 10.0, 80).empty());
  EXPECT_EQ(written(line, 500, 2000, 12.0, 80),
            "\rĐang tạo 500/2000  [#######-----------------------] 250 file/s còn 00:06");
  EXPECT_EQ(written(line, 1999, 2000, 13.0, 80),
            "\rĐang tạo 1999/2000 [#############################-] 666 file/s còn 00:01");
  EXPECT_EQ(written(line, 2000, 2000, 14.0, 80),
            "\rĐang tạo 2000/2000 [##############################] 500 file/s còn 00:00");
  // An hour and more; and beyond a hundred hours.
  cli::ProgressLine slow;
  ASSERT_FALSE(start(slow, 10000, 0.0, 80).empty());
  EXPECT_EQ(written(slow, 1, 10000, 2.0, 80),
            "\rĐang tạo 1/10000     [------------------------------] 0,5 file/s còn 5:33:18");
  cli::ProgressLine endless;
  ASSERT_FALSE(start(endless, 18446744073709551615ULL, 0.0, 200).empty());
  EXPECT_EQ(written(endless, 1, 18446744073709551615ULL, 1.0, 200),
            "\rĐang tạo 1/18446744073709551615                    "
            "[------------------------------] 1,0 file/s còn >99:59:59");
}

TEST(ProgressLine, DrawsAtMostTenTimesASecond) {
  cli::ProgressLine line;
  ASSERT_FALSE(start(line, 1000, 0.0, 80).empty());
  int drawn = 0;
  for (int k = 1; k <= 1000; ++k) {
    // A thousand copies in two seconds.
    const std::string out = written(line, k, 1000, k * 0.002, 80);
    if (!out.empty()) ++drawn;
  }
  EXPECT_GE(drawn, 19);
  EXPECT_LE(drawn, 21);
}

TEST(ProgressLine, WipesItselfBeforeALineAndPadsOverALongerDrawing) {
  cli::ProgressLine line;
  ASSERT_FALSE(start(line, 100, 0.0, 80).empty());
  const std::string wide = written(line, 1, 100, 1.0, 80);
  ASSERT_EQ(cli::display_width(wide.substr(1)), 70u) << wide;
  // The terminal narrowed: the shorter drawing covers the rest of the old one.
  const std::string narrow = written(line, 2, 100, 2.0, 40);
  EXPECT_EQ(narrow, "\rĐang tạo 2/100   [----------] còn 01:38" + std::string(70 - 39, ' '));
  EXPECT_EQ(line.show("Lỗi: Invalid checksum", std::nullopt, 2.5, 40),
            "\r" + std::string(70, ' ') + "\rLỗi: Invalid checksum\n");
  EXPECT_EQ(line.finish(), "");
  EXPECT_FALSE(written(line, 3, 100, 2.6, 40).empty());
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
      (void)start(line, n, 0.0, columns);
      for (std::uint64_t k : {std::uint64_t{1}, n / 2 + 1, n}) {
        const std::string out = written(line, k, n, 1.0 + k % 7, columns);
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

}  // namespace
