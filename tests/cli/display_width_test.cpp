#include "cli/display_width.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/display_width_table.h"
#include "support/tool_run.h"

namespace {

std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(DisplayWidth, CountsColumnsNotBytes) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"Đang tạo", 8},                  // precomposed letters
      {"Đang ta\xCC\xA3o", 8},          // a combining dot below takes no column
      {"\xE6\xBC\xA2\xE5\xAD\x97", 4},  // two wide CJK characters
      {"a\xFF" "b", 3},                 // a stray byte shows as one replacement character
  };
  for (const auto& [text, columns] : cases) EXPECT_EQ(cli::display_width(text), columns) << text;
}

// Every code point that UTF-8 can carry, one by one, against Python's
// unicodedata: none for combining marks (Mn, Me), format characters (Cf) but
// the soft hyphen, controls (Cc) and the Hangul vowels and final consonants
// that join a syllable; two for assigned Wide and Fullwidth ones; one for the
// rest. The answer is compared as runs of equal width other than one.
TEST(DisplayWidth, EveryCodePointAgreesWithPython) {
  if (!have_program("python3")) GTEST_SKIP() << "python3 not found";
  ToolRun python = run_tool(
      "python3 -c " + shell_quoted("import sys, unicodedata as u\n"
                                   "print(u.unidata_version)\n"
                                   "def width(c):\n"
                                   "    ch = chr(c)\n"
                                   "    cat = u.category(ch)\n"
                                   "    if cat == 'Cn': return 1\n"
                                   "    if cat in ('Mn', 'Me', 'Cc') or (cat == 'Cf' and c != 0xAD): return 0\n"
                                   "    if 0x1160 <= c <= 0x11FF or 0xD7B0 <= c <= 0xD7FF: return 0\n"
                                   "    return 2 if u.east_asian_width(ch) in ('W', 'F') else 1\n"
                                   "run = None\n"
                                   "for c in list(range(0xD800)) + list(range(0xE000, 0x110000)):\n"
                                   "    w = width(c)\n"
                                   "    if run and run[2] == w and run[1] == c - 1:\n"
                                   "        run[1] = c\n"
                                   "        continue\n"
                                   "    if run and run[2] != 1: print('%X %X %d' % tuple(run))\n"
                                   "    run = [c, c, w]\n"
                                   "if run[2] != 1: print('%X %X %d' % tuple(run))\n"));
  ASSERT_EQ(python.status, 0) << python.output;
  const std::string version = python.output.substr(0, python.output.find('\n'));
  if (version != cli::kWidthTableUnicodeVersion) {
    GTEST_SKIP() << "Python knows Unicode " << version << ", the table " << cli::kWidthTableUnicodeVersion
                 << ": run scripts/display-width-table again";
  }
  std::string ours = version + "\n";
  char32_t first = 0;
  std::size_t run_width = 1;
  auto end_run = [&](char32_t last) {
    if (run_width == 1) return;
    char line[64];
    std::snprintf(line, sizeof line, "%X %X %zu\n", static_cast<unsigned>(first), static_cast<unsigned>(last),
                  run_width);
    ours += line;
  };
  char32_t previous = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const std::string text = utf8_of(c);
    const std::size_t width = cli::display_width(text);
    if (c == 0 || width != run_width || previous != c - 1) {
      if (c != 0) end_run(previous);
      first = c;
      run_width = width;
    }
    previous = c;
  }
  end_run(previous);
  EXPECT_EQ(ours, python.output);
}

// Each maximal ill-formed part is one replacement character, one column.
TEST(DisplayWidth, IllFormedPartsCountOneEach) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"a\xFF" "b", 3},                // a byte that starts nothing
      {"a\xE6\xBC" "b", 3},            // a sequence cut short
      {"\xE6\xBC", 1},                 // cut short at the end
      {"\xF0\x9F\x98", 1},             // four-byte sequence without its last byte
      {"\xED\xA0\x80", 3},             // a surrogate: three parts
      {"\xC0\xAF", 2},                 // an overlong form: two parts
      {"\xE6\xBC\xA2\xE6\xBC", 3},     // one wide character, then a cut one
  };
  for (const auto& [text, columns] : cases) EXPECT_EQ(cli::display_width(text), columns) << text;
}

}  // namespace
