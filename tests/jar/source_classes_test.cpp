// Each class of source that old games ship, copied by write_copies and read
// back by outside readers (tests/tools/source_classes.py).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jar/write_copies.h"
#include "support/copies_into.h"
#include "support/scratch_dir.h"
#include "support/source_classes.h"

namespace {

TEST(SourceClasses, CopiesRunWhereTheOriginalRuns) {
  if (!have_program("python3")) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  std::string error;
  const std::vector<SourceClass> rows = make_source_classes(dir / "sources", error);
  ASSERT_FALSE(rows.empty()) << error;
  for (const SourceClass& row : rows) {
    SCOPED_TRACE(row.row);
    const std::string source = dir / ("sources/" + row.row + "/" + row.stem);
    std::vector<std::uint8_t> jad;
    if (row.jad) jad = read_file(utf8_path(source + ".jad"));
    int left_out = 0;
    jar::CopyHooks hooks;
    hooks.signature_left_out = [&left_out] { ++left_out; };
    const std::string out = dir / row.row;
    std::filesystem::create_directory(utf8_path(out));
    auto written = write_copies_into(source + ".jar", out, 2, hooks, nullptr,
                                     jar::CopyOptions{row.jad, false}, jad);
    ASSERT_TRUE(written.ok()) << written.error().text();
    EXPECT_EQ(left_out, row.unsigned_copies ? 2 : 0);
    const ToolRun checked = check_source_class(dir / "sources", row, out, 2);
    EXPECT_EQ(checked.status, 0) << checked.output;
  }
}

}  // namespace
