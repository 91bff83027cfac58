#include "copies/copy_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

struct BudgetCase {
  const char* what;
  jar::FirstCopy first;
  std::uint64_t count;
  unsigned most_builders;
  jar::CopyBudget expected;
};

// The budget is the source, the largest entry decoded, one archive and 16 MiB;
// a copy costs its archive, what its build held and 2 MiB.
TEST(CopyBudget, SlotsBuildersAndWhatIsLeftAside) {
  const BudgetCase cases[] = {
      // 1 + 0.5 + 1 + 16 = 18.5 MiB, less 2 MiB kept free, for copies of
      // 1 + 0.5 + 2 MiB: 4 fit, two builders; 16.5 - 4 × 3.5 leaves 2.5 MiB,
      // of which 2 MiB aside.
      {"small copies, two builders", {kMiB, kMiB, kMiB / 2, kMiB / 2}, 100, 2, {4, 2, jar::kMostAside}},
      {"small copies: fewer builders than slots", {kMiB, kMiB, kMiB / 2, kMiB / 2}, 100, 4, {4, 3, jar::kMostAside}},
      // 40 + 0 + 1 + 16 - 2 = 55 MiB, copies of 3 MiB: 18 fit, the slots stop
      // at 2 × 4 + 1; what is left beyond them is capped at 2 MiB.
      {"many fit: at most two ahead per builder", {40 * kMiB, kMiB, 0, 0}, 100, 4, {9, 4, jar::kMostAside}},
      {"more builders than the machine's limit", {40 * kMiB, kMiB, 0, 0}, 100, 64, {9, 4, jar::kMostAside}},
      {"one builder", {40 * kMiB, kMiB, 0, 0}, 100, 1, {3, 1, jar::kMostAside}},
      {"no builders wanted", {40 * kMiB, kMiB, 0, 0}, 100, 0, {1, 0, jar::kMostAside}},
      {"one copy: nothing ahead", {kMiB, kMiB, kMiB / 2, kMiB / 2}, 1, 2, {1, 0, jar::kMostAside}},
      // The entry decoded counts once in the budget, its compressed bytes
      // only in the copy's cost: 4 + 13 + 4 + 16 - 2 = 35 MiB against copies
      // of 4 + 15 + 2 = 21 MiB, so one fits, with 14 MiB beside it.
      {"13 MiB entry: no room for a second copy", {4 * kMiB, 4 * kMiB, 13 * kMiB, 15 * kMiB}, 4, 2,
       {1, 0, jar::kMostAside}},
      // 4 + 9 + 4 + 16 - 2 = 31 MiB, copies of 4 + 9 + 2 = 15 MiB: two fit,
      // 1 MiB left aside.
      {"9 MiB stored entry: one copy ahead", {4 * kMiB, 4 * kMiB, 9 * kMiB, 9 * kMiB}, 4, 2, {2, 1, kMiB}},
      // 4 + 11 + 4 + 16 - 2 = 33 MiB, copies of 17 MiB: the 2 MiB kept free
      // leave no room for a second.
      {"11 MiB stored entry: the reserve keeps a second copy out", {4 * kMiB, 4 * kMiB, 11 * kMiB, 11 * kMiB}, 4, 2,
       {1, 0, jar::kMostAside}},
      // Records that cost more than the whole budget: one copy at a time and
      // nothing aside, not a budget that wraps around.
      {"a copy costs more than the budget", {kMiB, kMiB, 0, 64 * kMiB}, 4, 2, {1, 0, 0}},
      {"the largest sizes", {0, 0, 0, std::numeric_limits<std::uint64_t>::max() / 4}, 4, 2, {1, 0, 0}},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.what);
    const jar::CopyBudget budget = jar::copy_budget(c.first, c.count, c.most_builders);
    EXPECT_EQ(budget.slots, c.expected.slots);
    EXPECT_EQ(budget.builders, c.expected.builders);
    EXPECT_EQ(budget.aside_bytes, c.expected.aside_bytes);
  }
}

}  // namespace
