#include "cli/options.h"

#include <string_view>
#include <vector>

namespace cli {

Result<Options, UsageError> parse_options(int argc, const char* const* argv) {
  Options options;
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    options.action = Options::Action::Help;
    return options;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    options.action = Options::Action::Version;
    return options;
  }
  std::vector<std::string> texts;
  std::string unknown;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--plain") {
      options.plain = true;
    } else if (argument == "--jad") {
      options.inputs.options.jad = true;
    } else if (argument == "--label") {
      options.inputs.options.label = true;
    } else {
      if (unknown.empty() && argument.starts_with("--") && argument.size() > 2) unknown = argument;
      texts.emplace_back(argument);
    }
  }
  if (texts.size() != 3) {
    // A mistyped option is the likelier reason than a file named like one.
    if (!unknown.empty()) return UsageError{"unknown option " + unknown};
    return UsageError{"expected three arguments"};
  }
  options.inputs.file_name = texts[0];
  options.inputs.output_folder = texts[1];
  options.inputs.count_text = texts[2];
  return options;
}

}  // namespace cli
