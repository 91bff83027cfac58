#pragma once

#include <string>

#include "batch/batch_inputs.h"
#include "result/result.h"

namespace cli {

// What the command line asks for.
struct Options {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;
  // The three texts as given, and --jad, --label, --name and --force.
  batch::BatchInputs inputs;
  // --plain: one line per message even on a terminal.
  bool plain = false;
};

// Why a command line is wrong. A --name template refused for what it holds is
// told as the batch tells a template that the source cannot fill, one "Lỗi: "
// line without the usage: the line's shape is right, its template is not.
struct UsageError {
  std::string why;
  bool template_refused = false;
};

// Reads the arguments after the program's name, as GNU tools read theirs.
// "--help" (-h) and "--version" (-V) win wherever they stand, the first of
// them that is given. "--plain", "--jad", "--label", "--force" and "--name
// TEMPLATE" (or "--name=TEMPLATE") may stand anywhere; "--" ends the options. An argument
// that begins with "-" and a letter, or with "--", is an option; every other
// argument is one of the three texts, taken as it is (so "-1" is a count and
// "-" a name).
// Wrong: an unknown option, --name without its template, not exactly three
// texts, or an empty FILE_NAME or COUNT; then a template that cannot name
// copies (template_refused).
Result<Options, UsageError> parse_options(int argc, const char* const* argv);

}  // namespace cli
