#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jar {

// A template for the copies' MIDlet-Name: text with the fields "{name}" (the
// source's own MIDlet-Name), "{stem}" (the source file's stem) and "{k}" (the
// copy's number). Nothing when the template can serve; else why not: it lacks
// "{k}", so every copy would carry one name, or a "{" opens no known field.
std::optional<std::string> name_template_error(std::string_view name_template);

// Whether the template reads the source's own MIDlet-Name.
bool uses_source_name(std::string_view name_template);

// The template with its fields filled in; a template that name_template_error
// accepts.
std::string expand_name_template(std::string_view name_template, std::string_view source_name,
                                 std::string_view stem, std::uint64_t k);

// The longest MIDlet-Name a template may give, in bytes of UTF-8: with
// "MIDlet-Name: " it fills one 72-byte manifest line, so the name never needs
// a continuation line, which the simplest manifest readers of handsets do not
// join.
constexpr std::size_t kLongestTemplateName = 72 - std::string_view("MIDlet-Name: ").size();

// Nothing when a name made from a template can be a MIDlet-Name; else why
// not: it is empty, holds a line break or another control character, or is
// longer than `longest` bytes (a byte order mark before a MIDlet-Name on the
// manifest's first line takes 3 of them).
std::optional<std::string> template_name_error(std::string_view name,
                                               std::size_t longest = kLongestTemplateName);

}  // namespace jar
