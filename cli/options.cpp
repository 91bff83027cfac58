/*
 * Sorts the arguments in one pass into flags, a name template and plain texts, and judges them
 * only after the last one is read. That delay lets a help or version request win over a mistake
 * found earlier on the line.
 */
#include "cli/options.h"

#include <optional>
#include <string_view>
#include <vector>

#include "midlet/name_template.h"

namespace cli {
namespace {

constexpr std::string_view kNameOption = "--name";

// Compares ASCII ranges because std::isalpha depends on the locale and is undefined for negative
// values, which UTF-8 bytes can be. So "-é.jar" counts as a text.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_option(std::string_view argument) {
  return argument.size() > 1 && argument[0] == '-' && (argument[1] == '-' || is_letter(argument[1]));
}

}  // namespace

Result<Options, UsageError> parse_options(int argc, const char* const* argv) {
  Options options;
  std::optional<Options::Action> asked;
  std::optional<UsageError> wrong;
  std::vector<std::string> texts;
  std::optional<std::string> name_template;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options_ended || !is_option(argument)) {
      texts.emplace_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      if (!asked) asked = Options::Action::Help;
    } else if (argument == "--version" || argument == "-V") {
      if (!asked) asked = Options::Action::Version;
    } else if (argument == "--plain") {
      options.plain = true;
    } else if (argument == "--jad") {
      options.inputs.options.jad = true;
    } else if (argument == "--label") {
      options.inputs.options.label = true;
    } else if (argument == "--force") {
      options.inputs.options.force = true;
    } else if (argument == kNameOption) {
      if (i + 1 == argc) {
        if (!wrong) wrong = UsageError{"option --name needs a TEMPLATE"};
      } else {
        // Takes the next argument whatever it looks like: `--name --jad` makes "--jad" the
        // template and leaves the jad option off. A later --name replaces an earlier one.
        name_template = argv[++i];
      }
    } else if (argument.starts_with(std::string(kNameOption) + "=")) {
      name_template = argument.substr(kNameOption.size() + 1);
    } else if (!wrong) {
      wrong = UsageError{"unknown option " + std::string(argument)};
    }
  }
  if (asked) {
    options.action = *asked;
    return options;
  }
  if (wrong) return *wrong;
  // Guards the indexing below. An empty texts[1] passes, since "" stands for the current folder.
  if (texts.size() != 3) return UsageError{"expected three arguments"};
  if (texts[0].empty() || texts[2].empty()) return UsageError{"FILE_NAME and COUNT must not be empty"};
  if (name_template) {
    if (auto why = jar::name_template_error(*name_template)) return UsageError{*why, true};
    options.inputs.options.name_template = *name_template;
  }
  options.inputs.file_name = texts[0];
  options.inputs.output_folder = texts[1];
  options.inputs.count_text = texts[2];
  return options;
}

}  // namespace cli
