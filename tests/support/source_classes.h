#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tool_run.h"

// The sources of tests/tools/source_classes.py: one row for each class of
// source whose copies must run wherever the original runs, built at test time
// (classes compiled, JARs signed with a key made for the run).
struct SourceClass {
  std::string row;
  std::string stem;       // the source is <folder>/<row>/<stem>.jar
  bool jad;               // <stem>.jad lies beside it
  bool unsigned_copies;   // the copies lose the source's signature
};

inline const std::string kSourceClassesTool =
    std::string(JARCLONE_TESTS_DIR) + "/tools/source_classes.py";

// Builds every row's source in `folder`; what went wrong goes into `error`.
inline std::vector<SourceClass> make_source_classes(const std::string& folder, std::string& error) {
  const ToolRun made =
      run_tool("python3 " + shell_quoted(kSourceClassesTool) + " make " + shell_quoted(folder));
  if (made.status != 0) {
    error = made.output;
    return {};
  }
  std::vector<SourceClass> rows;
  std::ifstream list(folder + "/rows.txt");
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    SourceClass row;
    fields >> row.row >> row.stem >> row.jad >> row.unsigned_copies;
    rows.push_back(row);
  }
  return rows;
}

// Checks copies 1 to `count` of a row in `copies` with the outside readers.
inline ToolRun check_source_class(const std::string& folder, const SourceClass& row,
                                  const std::string& copies, int count) {
  return run_tool("python3 " + shell_quoted(kSourceClassesTool) + " check " + shell_quoted(folder) +
                  " " + shell_quoted(row.row) + " " + shell_quoted(copies) + " " +
                  std::to_string(count));
}
