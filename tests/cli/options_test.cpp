#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
