/*
 * Measures text in terminal columns by cutting one character at a time off its front and looking
 * up its code point in two range tables.
 */
#include "cli/display_width.h"

#include <algorithm>
#include <span>

#include "cli/display_width_table.h"
#include "zip/utf8.h"

namespace cli {
namespace {

bool in_ranges(std::span<const CodePointRange> ranges, char32_t code_point) {
  // Finds the first range starting past the code point, so only the one before can hold it. This
  // needs sorted, separate ranges: with 5-9 and 20-30, 12 falls back to 5-9 and fails.
  auto after = std::upper_bound(ranges.begin(), ranges.end(), code_point,
                                [](char32_t c, const CodePointRange& range) { return c < range.first; });
  return after != ranges.begin() && code_point <= std::prev(after)->last;
}

struct Character {
  std::size_t bytes;
  std::size_t columns;
};

Character first_character(std::string_view text) {
  const jar::FirstCharacter c = jar::first_character(text);
  // An ill-formed part is one U+FFFD, which takes one column.
  std::size_t columns = 1;
  // Zero width is tested first, so it wins over double width.
  if (in_ranges(kZeroWidth, c.code_point)) {
    columns = 0;
  } else if (in_ranges(kDoubleWidth, c.code_point)) {
    columns = 2;
  }
  return {c.bytes, columns};
}

}  // namespace

std::size_t display_width(std::string_view text) {
  std::size_t columns = 0;
  while (!text.empty()) {
    const Character c = first_character(text);
    columns += c.columns;
    text.remove_prefix(c.bytes);
  }
  return columns;
}

}  // namespace cli
