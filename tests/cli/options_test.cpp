/*
 * Runs cli::parse_options over a table of command lines and compares each outcome with the row's
 * expected fields. A row takes one of three paths through the loop: a refused line is checked for
 * its message and its template_refused flag, a help or version line for its action alone, and a
 * run line for its three positional texts and its options. Rows share no state, since each builds
 * its own argv, but a failed ASSERT_EQ ends the whole table.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = cli::Options::Action;

// Filled by position in the table, so reordering the fields silently changes what the rows mean
// wherever the types still fit.
struct OptionsCase {
  std::vector<const char*> args;
  std::string why;  // empty: the line is right
  // Compared only when why is empty; the refused rows carry Action::Run merely to fill the
  // position.
  Action action;
  // In the order file name, output folder, count. The count stays text here: "-1" comes through as
  // given, and an empty output folder is accepted while the other two must not be empty.
  std::vector<std::string> texts;
  bool plain, jad, label;
  std::string name_template;
  // Last and defaulted, so that only the rows that pass --force as an option have to spell it out.
  bool force = false;
};

TEST(Options, Parse) {
  // Several rows pin precedence. Help or version wins over an unknown option and over a wrong
  // number of arguments, and the first of the two wins over the other. After "--" everything is
  // positional, even a second "--". A repeated --name keeps the last template, and --name takes
  // the next argument even when it starts with a dash, as in "-{k}".
  const OptionsCase cases[] = {
      {{"game", "out", "3"}, "", Action::Run, {"game", "out", "3"}, false, false, false, ""},
      {{"--jad", "game", "out", "3", "--label"}, "", Action::Run, {"game", "out", "3"}, false, true, true, ""},
      {{"game", "--plain", "", "-1"}, "", Action::Run, {"game", "", "-1"}, true, false, false, ""},
      {{"-", "out", "3"}, "", Action::Run, {"-", "out", "3"}, false, false, false, ""},
      {{"game", "out", "3", "--jad", "--jad"}, "", Action::Run, {"game", "out", "3"}, false, true, false, ""},
      {{"--force", "game", "out", "3"}, "", Action::Run, {"game", "out", "3"}, false, false, false, "", true},
      {{"game", "", "3", "--jad", "--force"}, "", Action::Run, {"game", "", "3"}, false, true, false, "", true},
      {{"--", "--force", "out", "3"}, "", Action::Run, {"--force", "out", "3"}, false, false, false, ""},
      {{"--forced", "game", "out", "3"}, "unknown option --forced", Action::Run, {}, false, false, false, ""},
      {{"-f", "game", "out", "3"}, "unknown option -f", Action::Run, {}, false, false, false, ""},
      {{"--", "-game.jar", "--jad", "3"}, "", Action::Run, {"-game.jar", "--jad", "3"}, false, false, false, ""},
      {{"game", "--", "--", "3"}, "", Action::Run, {"game", "--", "3"}, false, false, false, ""},
      {{"--name", "{name} {k}", "game", "out", "3"}, "", Action::Run, {"game", "out", "3"}, false, false, false,
       "{name} {k}"},
      {{"game", "out", "3", "--name={stem}-{k}-x"}, "", Action::Run, {"game", "out", "3"}, false, false, false,
       "{stem}-{k}-x"},
      {{"--name", "-{k}", "game", "out", "3"}, "", Action::Run, {"game", "out", "3"}, false, false, false, "-{k}"},
      {{"--name", "a{k}", "--name", "b{k}", "game", "out", "3"}, "", Action::Run, {"game", "out", "3"}, false,
       false, false, "b{k}"},
      {{"--help", "out", "3"}, "", Action::Help, {}, false, false, false, ""},
      {{"game", "out", "3", "-h"}, "", Action::Help, {}, false, false, false, ""},
      {{"--bogus", "--version"}, "", Action::Version, {}, false, false, false, ""},
      {{"-V", "--help"}, "", Action::Version, {}, false, false, false, ""},
      {{"--", "--help", "out", "3"}, "", Action::Run, {"--help", "out", "3"}, false, false, false, ""},
      {{"game", "out"}, "expected three arguments", Action::Run, {}, false, false, false, ""},
      {{"--jad"}, "expected three arguments", Action::Run, {}, false, false, false, ""},
      {{"--lable", "game", "out", "3"}, "unknown option --lable", Action::Run, {}, false, false, false, ""},
      {{"--bogus"}, "unknown option --bogus", Action::Run, {}, false, false, false, ""},
      {{"-x", "-y", "game", "out", "3"}, "unknown option -x", Action::Run, {}, false, false, false, ""},
      {{"-game.jar", "out", "3"}, "unknown option -game.jar", Action::Run, {}, false, false, false, ""},
      {{"", "out", "3"}, "FILE_NAME and COUNT must not be empty", Action::Run, {}, false, false, false, ""},
      {{"game", "out", ""}, "FILE_NAME and COUNT must not be empty", Action::Run, {}, false, false, false, ""},
      {{"game", "out", "3", "--name"}, "option --name needs a TEMPLATE", Action::Run, {}, false, false, false, ""},
      {{"--name", "{stem}", "game", "out"}, "expected three arguments", Action::Run, {}, false, false, false, ""},
      {{"game", "out", "3", "--name", ""}, "the name template has no {k}: every copy would carry the same name",
       Action::Run, {}, false, false, false, ""},
      {{"game", "out", "3", "--name={name}"}, "the name template has no {k}: every copy would carry the same name",
       Action::Run, {}, false, false, false, ""},
      {{"game", "out", "3", "--name", "{K}"},
       "unknown field \"{K}\" in the name template; the fields are {name}, {stem} and {k}", Action::Run, {}, false,
       false, false, ""},
  };
  for (const OptionsCase& c : cases) {
    // The program's name fills argv[0], so {"game", "out"} is passed with a count of 3 yet has
    // only two arguments.
    std::vector<const char*> argv{"jarclone-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto parsed = cli::parse_options(static_cast<int>(argv.size()), argv.data());
    std::string shown;
    // Names the failing row in the trace; an empty argument shows only as a doubled space.
    for (const char* arg : c.args) shown += std::string(arg) + " ";
    SCOPED_TRACE(shown);
    // ASSERT rather than EXPECT, because the lines below read either the error or the value, and a
    // row with the wrong outcome has only the other one.
    ASSERT_EQ(parsed.ok(), c.why.empty()) << (parsed.ok() ? "" : parsed.error().why);
    if (!c.why.empty()) {
      EXPECT_EQ(parsed.error().why, c.why);
      // The template's own refusals, and only they, are told without the usage.
      EXPECT_EQ(parsed.error().template_refused, c.why.find("name template") != std::string::npos);
      continue;
    }
    EXPECT_EQ(parsed->action, c.action);
    if (c.action != Action::Run) continue;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<std::string>{parsed->inputs.file_name, parsed->inputs.output_folder,
                                        parsed->inputs.count_text}),
              c.texts);
    EXPECT_EQ(parsed->plain, c.plain);
    EXPECT_EQ(parsed->inputs.options.jad, c.jad);
    EXPECT_EQ(parsed->inputs.options.label, c.label);
    EXPECT_EQ(parsed->inputs.options.name_template, c.name_template);
    EXPECT_EQ(parsed->inputs.options.force, c.force);
  }
}

}  // namespace
