#include "midlet/attribute_lines.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// The lines as "text|end" pieces, so that a case reads as one string.
std::vector<std::string> pieces(std::string_view text) {
  std::vector<std::string> out;
  for (const jar::AttributeLine& line : jar::attribute_lines(text)) {
    out.push_back(std::string(line.text) + "|" + std::string(line.end));
  }
  return out;
}

TEST(AttributeLines, TheThreeLineEnds) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "A: 1\r\nB: 2\r\n", {"A: 1|\r\n", "B: 2|\r\n"}},
      {"LF", "A: 1\nB: 2\n", {"A: 1|\n", "B: 2|\n"}},
      {"CR alone", "A: 1\rB: 2\r", {"A: 1|\r", "B: 2|\r"}},
      {"mixed, last line without an end", "A\rB\nC\r\nD", {"A|\r", "B|\n", "C|\r\n", "D|"}},
      {"CR before CR LF: two ends", "A\r\r\n", {"A|\r", "|\r\n"}},
      {"LF before CR: two ends", "A\n\rB", {"A|\n", "|\r", "B|"}},
      {"blank lines", "\r\n\n\r", {"|\r\n", "|\n", "|\r"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(pieces(c.text), c.lines) << c.what;
}

TEST(AttributeLines, ContinuationLinesJoin) {
  const jar::AttributeLines lines = jar::attribute_lines("MIDlet-Name: A Lo\r ng\r\n  Name\nB: 1\n C\n");
  ASSERT_EQ(std::distance(lines.begin(), lines.end()), 5);
  const jar::AttributeEnd first = jar::attribute_end(lines.begin(), lines.end());
  EXPECT_EQ(std::distance(lines.begin(), first.next), 3);
  EXPECT_EQ(first.last_end, "\n");
  EXPECT_EQ(jar::attribute_value(lines.begin(), first.next, 12), " A Long Name");
  EXPECT_EQ(first.next->text, "B: 1");
  const jar::AttributeEnd second = jar::attribute_end(first.next, lines.end());
  EXPECT_EQ(second.next, lines.end());
  EXPECT_EQ(jar::attribute_value(first.next, second.next, 2), " 1C");
}

TEST(AttributeLines, FoldingKeepsLinesAndCharactersWhole) {
  std::string out;
  jar::append_folded(out, "A: " + std::string(69, 'x'), "\n", "\r\n");
  EXPECT_EQ(out, "A: " + std::string(69, 'x') + "\r\n");  // 72 bytes fit
  out.clear();
  jar::append_folded(out, "A: " + std::string(70, 'x') + std::string(71, 'y'), "\r", "");
  EXPECT_EQ(out, "A: " + std::string(69, 'x') + "\r x" + std::string(70, 'y') + "\r y");
  out.clear();
  // A four-byte character across the 72nd byte moves whole to the next line.
  jar::append_folded(out, "A: " + std::string(67, 'x') + "\xF0\x9F\x98\x80", "\r\n", "\r\n");
  EXPECT_EQ(out, "A: " + std::string(67, 'x') + "\r\n \xF0\x9F\x98\x80\r\n");
}

}  // namespace

// A name is matched as Java's manifest reader compares names, in any ASCII
// letter case, and with the blanks before the colon that handsets' readers
// skip; what is matched is its own spelling.
TEST(AttributeLines, NamesInAnyLetterCaseAndBlanksBeforeTheColon) {
  const struct {
    std::string_view line;
    std::size_t length;  // of the name and its colon, 0 for another attribute
    std::string_view name;
  } cases[] = {
      {"MIDlet-Name: A", 12, "MIDlet-Name"},
      {"midlet-name:A", 12, "midlet-name"},
      {"MIDLET-NAME \t : A", 15, "MIDLET-NAME"},
      {"MIDlet-Name:", 12, "MIDlet-Name"},
      {"MIDlet-Names: A", 0, ""},
      {"MIDlet-Name x: A", 0, ""},
      {"MIDlet-Name", 0, ""},
      {"MIDlet-Name  ", 0, ""},
      {" MIDlet-Name: A", 0, ""},
      {"MIDlet_Name: A", 0, ""},
      {"MIDlet-N\xC3\xA1me: A", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    const std::size_t length = jar::attribute_name_length(c.line, "MIDlet-Name");
    EXPECT_EQ(length, c.length);
    if (length > 0) {
      EXPECT_EQ(jar::attribute_name(c.line, length), c.name);
      EXPECT_EQ(jar::attribute_key(jar::attribute_name(c.line, length)), "midlet-name");
    }
  }
}
