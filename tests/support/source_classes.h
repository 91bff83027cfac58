#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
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

// What the tests of every class of source share: each row's source built in a
// scratch folder, `count` copies of it written by `copy` into "out" beside the
// source (it gets the row and the source's folder), and read back by the
// outside readers. Each row runs under its own trace.
inline void check_every_source_class(
    int count, const std::function<void(const SourceClass& row, const std::string& folder)>& copy) {
  if (!have_program("python3")) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  const std::string sources = dir / "sources";
  std::string error;
  const std::vector<SourceClass> rows = make_source_classes(sources, error);
  ASSERT_FALSE(rows.empty()) << error;
  for (const SourceClass& row : rows) {
    SCOPED_TRACE(row.row);
    const std::string folder = dir / ("sources/" + row.row);
    copy(row, folder);
    if (::testing::Test::HasFatalFailure()) return;
    const ToolRun checked = check_source_class(sources, row, folder + "/out", count);
    EXPECT_EQ(checked.status, 0) << checked.output;
  }
}
