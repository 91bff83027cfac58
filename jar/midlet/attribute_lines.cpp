/*
 * Walks manifest or JAD text line by line without storing the lines, and supplies the steps for
 * matching, reading and folding attributes. A name match yields the length of name and colon,
 * which attribute_name and attribute_value then take to split the line. attribute_end finds where
 * an attribute stops, and its next iterator is the end that attribute_value expects. append_folded
 * goes the other way and breaks a long attribute into lines.
 */
#include "midlet/attribute_lines.h"

#include <algorithm>

namespace jar {
namespace {

// The JAR rule for manifest lines, line end not counted.
constexpr std::size_t kLineBytes = 72;

// UTF-8 bytes after the first of a character have the form 10xxxxxx.
bool continues_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

AttributeLines::Iterator::Iterator(std::string_view rest) : rest_(rest) {
  const std::size_t at = rest.find_first_of("\r\n");
  if (at == std::string_view::npos) {
    line_ = {rest, {}};
    return;
  }
  // CR LF must be taken as one line end, or an empty line would appear between the two bytes.
  const std::size_t end_length = rest.substr(at).starts_with("\r\n") ? 2 : 1;
  line_ = {rest.substr(0, at), rest.substr(at, end_length)};
}

AttributeLines::Iterator& AttributeLines::Iterator::operator++() {
  *this = Iterator(rest_.substr(line_.text.size() + line_.end.size()));
  return *this;
}

AttributeLines::Iterator AttributeLines::Iterator::operator++(int) {
  Iterator before = *this;
  ++*this;
  return before;
}

std::string_view without_utf8_mark(std::string_view text) {
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  return text;
}

std::size_t number_end(std::string_view line, std::size_t at) {
  // A found number ends at 1 or later, so 0 is free to mean none. In "MIDlet-12:" with at 7 the
  // result is 9.
  if (at >= line.size() || line[at] < '1' || line[at] > '9') return 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  return at;
}

bool starts_with_any_case(std::string_view line, std::string_view prefix) {
  return line.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), line.begin(),
                    [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

std::size_t with_colon(std::string_view line, std::size_t name_end) {
  std::size_t at = name_end;
  while (at < line.size() && is_blank(line[at])) ++at;
  // For "MIDlet-Name :" with name_end 11, the blank is skipped and the result is 13, colon
  // included.
  return at < line.size() && line[at] == ':' ? at + 1 : 0;
}

std::size_t attribute_name_length(std::string_view line, std::string_view name) {
  return starts_with_any_case(line, name) ? with_colon(line, name.size()) : 0;
}

std::string_view attribute_name(std::string_view line, std::size_t name_length) {
  // name_length counts the colon, so it must be at least 1; a 0 from a failed match would wrap
  // around.
  std::size_t end = name_length - 1;
  while (end > 0 && is_blank(line[end - 1])) --end;
  return line.substr(0, end);
}

std::string attribute_key(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(), ascii_lower);
  return key;
}

bool is_continuation(std::string_view line) { return line.starts_with(' '); }

AttributeEnd attribute_end(AttributeLines::Iterator first, AttributeLines::Iterator end) {
  AttributeEnd found{first, first->end};
  // The first line is stepped over unchecked, so first must not equal end.
  for (++found.next; found.next != end && is_continuation(found.next->text); ++found.next) {
    found.last_end = found.next->end;
  }
  return found;
}

std::string attribute_value(AttributeLines::Iterator first, AttributeLines::Iterator end,
                            std::size_t name_length) {
  std::string value(first->text.substr(name_length));
  // Each line after the first is taken as a continuation, so end must be where attribute_end
  // stopped.
  for (++first; first != end; ++first) value += first->text.substr(1);
  return value;
}

void append_folded(std::string& out, std::string_view attribute, std::string_view between,
                   std::string_view after) {
  // What already stands on the line, such as a byte order mark, counts.
  const std::size_t line_start = out.find_last_of("\r\n");
  // With only a 3-byte mark in out, taken is 3 and 69 bytes remain for the first line.
  const std::size_t taken = out.size() - (line_start == std::string::npos ? 0 : line_start + 1);
  // At least 1, so that each round takes something off the attribute and the loop ends.
  std::size_t room = kLineBytes > taken ? kLineBytes - taken : 1;
  for (bool first = true; first || !attribute.empty(); first = false) {
    if (!first) {
      out += between;
      out += ' ';
    }
    std::size_t cut = std::min(room, attribute.size());
    while (cut > 0 && cut < attribute.size() && continues_character(attribute[cut])) --cut;
    // Only text that is not UTF-8 could get here; it is cut where it stands.
    if (cut == 0) cut = std::min(room, attribute.size());
    out += attribute.substr(0, cut);
    attribute.remove_prefix(cut);
    // The leading space uses one of the 72 bytes, which leaves 71.
    room = kLineBytes - 1;
  }
  out += after;
}

}  // namespace jar
