#pragma once

#include <string>
#include <string_view>
#include <vector>

// The command line's own lines, which the window does not show: they go to
// standard error after the program's name, as GNU tools write theirs. The
// batch's status messages are the batch's (batch/batch_texts.h).
namespace cli::texts {

inline constexpr std::string_view kProgram = "jarclone-cli";

// A line of standard error: the program's name before it.
inline std::string diagnostic(std::string_view text) { return std::string(kProgram) + ": " + std::string(text) + "\n"; }

// Where the source was looked for: the names tried, quoted, and the folder.
inline std::string looked_for(const std::vector<std::string>& names, std::string_view folder) {
  if (folder.empty()) return "the current folder cannot be read, so no name was tried";
  std::string line = "looked for";
  for (std::size_t i = 0; i < names.size(); ++i) {
    line += i == 0 ? " '" : (i + 1 == names.size() ? "' and '" : "', '");
    line += names[i];
  }
  return line + "' in " + std::string(folder);
}

inline std::string cannot_write_output(std::string_view why) { return "cannot write standard output: " + std::string(why); }

}  // namespace cli::texts
