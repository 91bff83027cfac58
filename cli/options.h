#pragma once

#include <string>

#include "batch/batch_inputs.h"
#include "platform/result.h"

namespace cli {

// What the command line asks for.
struct Options {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;
  // The three texts as given, and --jad and --label.
  batch::BatchInputs inputs;
  // --plain: one line per message even on a terminal.
  bool plain = false;
};

// Why a command line is wrong, for the usage message.
struct UsageError {
  std::string why;
};

// Reads the arguments after the program's name. "--help" and "--version"
// count only alone. "--plain", "--jad" and "--label" may stand anywhere, each
// once or more; every other argument is one of the three texts, taken as it
// is (so "-1" is a count, and a file named "--jad" is given as "./--jad").
// Wrong: not exactly three texts.
Result<Options, UsageError> parse_options(int argc, const char* const* argv);

}  // namespace cli
