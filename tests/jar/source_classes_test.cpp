// Each class of source that old games ship, copied by write_copies and read
// back by outside readers (tests/tools/source_classes.py).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "copies/write_copies.h"
#include "support/copies_into.h"
#include "support/scratch_dir.h"
#include "support/source_classes.h"

namespace {

// Runs once for each row the helper supplies, with two copies made from each source.
TEST(SourceClasses, CopiesRunWhereTheOriginalRuns) {
  check_every_source_class(2, [](const SourceClass& row, const std::string& folder) {
    const std::string source = folder + "/" + row.stem;
    std::vector<std::uint8_t> jad;
    // Rows without a JAD pass empty bytes, and row.jad also sets the matching option.
    if (row.jad) jad = read_file(utf8_path(source + ".jad"));
    // Local to the row, so counts do not add up across sources.
    int left_out = 0;
    jar::CopyHooks hooks;
    hooks.signature_left_out = [&left_out] { ++left_out; };
    const std::string out = folder + "/out";
    std::filesystem::create_directory(utf8_path(out));
    auto written = write_copies_into(source + ".jar", out, 2, hooks,
                                     jar::CopyOptions{row.jad, false, {}}, jad);
    ASSERT_TRUE(written.ok()) << written.error().text();
    // The hook is called once per copy, not once per batch or per signature file: two copies, two
    // calls.
    EXPECT_EQ(left_out, row.unsigned_copies ? 2 : 0);
  });
}

}  // namespace
