#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace jar {

// One line of a manifest or a JAD and the line end behind it: "\r\n", "\n",
// "\r", or nothing for a last line without one.
struct AttributeLine {
  std::string_view text;
  std::string_view end;
};

// The lines of a manifest or a JAD. CR LF, LF and CR alone all end a line, as
// in the JAR format; a last line without a line end counts when not empty.
std::vector<AttributeLine> attribute_lines(std::string_view text);

// A UTF-8 byte order mark that may stand before the first attribute. It is
// no part of the first line: the attribute behind it is read and rewritten
// like any other, and the mark is kept where it stood.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
std::string_view without_utf8_mark(std::string_view text);

// The lines of a manifest's main section: those before its first empty line.
std::size_t main_section_end(const std::vector<AttributeLine>& lines);

// Where the number <n> of a numbered attribute name ("MIDlet-<n>") that
// stands at `at` ends: a decimal number from 1, without leading zeros.
// 0 when no such number stands there.
std::size_t number_end(std::string_view line, std::size_t at);

// Whether a line continues the attribute above it: it begins with a space.
bool is_continuation(std::string_view line);

// The line after the attribute that begins at lines[first] and its
// continuation lines.
std::size_t attribute_end(const std::vector<AttributeLine>& lines, std::size_t first);

// The value of the attribute on lines [first, end): everything after the
// first `name_length` bytes, continuation lines joined without their space.
std::string attribute_value(const std::vector<AttributeLine>& lines, std::size_t first,
                            std::size_t end, std::size_t name_length);

// Appends an attribute ("<name>: <value>") in lines of at most 72 bytes (what
// `out` holds of its first line already counted), each
// further line behind a space and none cut inside a UTF-8 character. `between`
// follows every line but the last, `after` the last.
void append_folded(std::string& out, std::string_view attribute, std::string_view between,
                   std::string_view after);

}  // namespace jar
