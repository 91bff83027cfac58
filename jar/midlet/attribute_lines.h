#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace jar {

// One line of a manifest or a JAD and the line end behind it: "\r\n", "\n",
// "\r", or nothing for a last line without one.
struct AttributeLine {
  std::string_view text;
  std::string_view end;
};

// The lines of a manifest or a JAD, found one at a time where they stand, so
// that reading them holds nothing per line. CR LF, LF and CR alone all end a
// line, as in the JAR format; a last line without a line end counts when not
// empty.
class AttributeLines {
 public:
  // A forward iterator over the lines; two are equal when they stand at the
  // same byte of the same text.
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = AttributeLine;
    using difference_type = std::ptrdiff_t;
    using pointer = const AttributeLine*;
    using reference = const AttributeLine&;

    Iterator() = default;
    const AttributeLine& operator*() const { return line_; }
    const AttributeLine* operator->() const { return &line_; }
    Iterator& operator++();
    Iterator operator++(int);
    bool operator==(const Iterator& other) const { return rest_.data() == other.rest_.data(); }

   private:
    friend class AttributeLines;
    explicit Iterator(std::string_view rest);
    std::string_view rest_;  // from this line to the end of the text
    AttributeLine line_;
  };

  explicit AttributeLines(std::string_view text) : text_(text) {}
  Iterator begin() const { return Iterator(text_); }
  Iterator end() const { return Iterator(text_.substr(text_.size())); }

 private:
  std::string_view text_;
};

inline AttributeLines attribute_lines(std::string_view text) { return AttributeLines(text); }

// A UTF-8 byte order mark that may stand before the first attribute. It is
// no part of the first line: the attribute behind it is read and rewritten
// like any other, and the mark is kept where it stood.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
std::string_view without_utf8_mark(std::string_view text);

// A manifest's main section is its lines before its first empty line.
inline bool ends_main_section(const AttributeLine& line) { return line.text.empty(); }

// Where the number <n> of a numbered attribute name ("MIDlet-<n>") that
// stands at `at` ends: a decimal number from 1, without leading zeros.
// 0 when no such number stands there.
std::size_t number_end(std::string_view line, std::size_t at);

// Whether `line` begins with `prefix` in any ASCII letter case. Attribute
// names are matched so: Java's manifest reader takes "midlet-name" for
// MIDlet-Name (MicroEmulator reads a suite's attributes through it).
bool starts_with_any_case(std::string_view line, std::string_view prefix);

// The length of a line's attribute name and the colon after it, the name
// ending at `name_end`: blanks (spaces, tabs) may stand before the colon, as
// the readers of Symbian and J2ME Loader skip them. 0 when no colon follows.
std::size_t with_colon(std::string_view line, std::size_t name_end);

// The length of "<name>:" when a line begins with the attribute `name`,
// matched as the two above say; else 0.
std::size_t attribute_name_length(std::string_view line, std::string_view name);

// The attribute name of a line whose name and colon take `name_length`
// bytes, without the colon and the blanks before it.
std::string_view attribute_name(std::string_view line, std::size_t name_length);

// A byte in ASCII lower case, as attribute names are compared.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An attribute name in ASCII lower case: one key for every spelling that
// names the same attribute.
std::string attribute_key(std::string_view name);

// Whether a line continues the attribute above it: it begins with a space.
bool is_continuation(std::string_view line);

// The line after the attribute that begins at `first` and its continuation
// lines, and the line end of its last line.
struct AttributeEnd {
  AttributeLines::Iterator next;
  std::string_view last_end;
};
AttributeEnd attribute_end(AttributeLines::Iterator first, AttributeLines::Iterator end);

// The value of the attribute on lines [first, end): everything after the
// first `name_length` bytes, continuation lines joined without their space.
std::string attribute_value(AttributeLines::Iterator first, AttributeLines::Iterator end,
                            std::size_t name_length);

// Appends an attribute ("<name>: <value>") in lines of at most 72 bytes (what
// `out` holds of its first line already counted), each
// further line behind a space and none cut inside a UTF-8 character. `between`
// follows every line but the last, `after` the last.
void append_folded(std::string& out, std::string_view attribute, std::string_view between,
                   std::string_view after);

}  // namespace jar
