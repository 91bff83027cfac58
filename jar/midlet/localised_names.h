#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jar {

// The length of "Nokia-MIDlet-Name-<locale>:" when a line begins with it, else
// 0: the suite's name in one language, which Nokia's handsets show instead of
// MIDlet-Name. <locale> is a letter or digit, then letters, digits, "-" and
// "_" ("en", "es-US"); the name is matched exactly, as MIDlet-Name is.
std::size_t localised_name_length(std::string_view line);

// The length of "Nokia-MIDlet-<n>-<locale>:" when a line begins with it, else
// 0: the label of MIDlet <n> in one language, shown instead of MIDlet-<n>'s.
// Its value is the label alone.
std::size_t localised_label_length(std::string_view line);

// What a copy's Nokia-MIDlet-Name-<locale> becomes, from that line's own
// value without the blanks around it.
using LocalisedName = std::function<std::string(std::string_view own_value)>;

// The values of every Nokia-MIDlet-Name-<locale> attribute of a manifest or a
// JAD, without the blanks around them, continuation lines joined.
std::vector<std::string> localised_names(std::span<const std::uint8_t> text);

// A value without the spaces and tabs around it.
std::string_view without_blanks(std::string_view value);

}  // namespace jar
