/*
 * Holds batch::parse_count to a table of texts, each paired with the number it must give, or with
 * nothing where it must be refused.
 */
#include "batch/parse_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

struct CountCase {
  // A std::string keeps the NUL of the two-byte case; a C string would end before it and read as a
  // valid 5.
  std::string text;
  std::optional<std::uint64_t> value;
};

TEST(ParseCount, AcceptsOnlyAnOptionalPlusAndDigits) {
  // The bound is on the value, not on the digit count: 2^64 - 1 passes even behind zeros, while
  // one more must be refused, not wrap to 0.
  const CountCase cases[] = {
      {"5", 5},
      {"+5", 5},
      {"007", 7},
      {"000", 0},
      {"0", 0},
      {"+0", 0},
      {"18446744073709551615", UINT64_MAX},
      {"+18446744073709551615", UINT64_MAX},
      {"00000000000000000000018446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5\n", std::nullopt},
      {"\t5", std::nullopt},
      {"+ 5", std::nullopt},
      {"5.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"abc", std::nullopt},
      {"1,000", std::nullopt},
      {"５", std::nullopt},  // a full-width digit is not an ASCII digit
      {std::string("5\0", 2), std::nullopt},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(batch::parse_count(c.text), c.value) << "text: '" << c.text << "'";
  }
}

}  // namespace
