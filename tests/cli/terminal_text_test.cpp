#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

}  // namespace
