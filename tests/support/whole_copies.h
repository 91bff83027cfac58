#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

#include "support/batch_fixtures.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"

// What a batch stopped part way leaves in its output folder: only whole
// copies, under their own names, one for each copy it finished. Expects the
// folder to hold exactly game-1.jar to game-k.jar for some k, each one read
// whole by `unzip -t` where unzip is installed; gives k.
inline std::size_t expect_only_whole_copies(const std::filesystem::path& folder) {
  const std::set<std::string> names = names_in(folder);
  std::set<std::string> expected;
  for (std::size_t k = 1; k <= names.size(); ++k) expected.insert("game-" + std::to_string(k) + ".jar");
  EXPECT_EQ(names, expected);
  if (have_program("unzip")) {
    for (const std::string& name : names) {
      EXPECT_TRUE(batch_fixtures::unzip_tests_ok(folder / name)) << name;
    }
  }
  return names.size();
}
