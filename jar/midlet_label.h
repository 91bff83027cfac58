#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jar {

// The length of "MIDlet-<n>:" when a line starts with such an attribute name
// (n a decimal number from 1, without leading zeros; nothing before the
// colon), else 0.
std::size_t midlet_attribute_length(std::string_view line);

// A MIDlet-<n> value (everything after the colon), "label, icon, class", with
// its label replaced: by `copy_name` alone, or by "<copy_name> <old label>"
// when the suite has several MIDlets, whose labels must stay apart. The
// blanks around the label and the icon and class fields stay byte for byte.
// Nothing when the value is not three comma-separated fields with a label
// and a class.
std::optional<std::string> relabel_value(std::string_view value, std::string_view copy_name,
                                         bool several);

// A manifest as rewrite_manifest gives it (CR LF after every line)
// with every MIDlet-<n> attribute relabelled. An attribute's continuation
// lines are part of its value; a relabelled attribute is written again in
// lines of at most 72 bytes, each further line starting with a space, and
// never split inside a character. Other lines pass unchanged.
std::vector<std::uint8_t> relabel_manifest(std::span<const std::uint8_t> manifest,
                                           std::string_view copy_name);

}  // namespace jar
