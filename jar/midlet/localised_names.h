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
// "_" ("en", "es-US"); the name is matched in any letter case and with blanks
// before its colon, as MIDlet-Name is (attribute_name_length).
std::size_t localised_name_length(std::string_view line);

// The length of "Nokia-MIDlet-<n>-<locale>:" when a line begins with it, else
// 0: the label of MIDlet <n> in one language, shown instead of MIDlet-<n>'s.
// Its value is the label alone.
std::size_t localised_label_length(std::string_view line);

// What a copy's Nokia-MIDlet-Name-<locale> becomes, from that line's
// attribute name as it is spelled and its own value without the blanks
// around it.
using LocalisedName = std::function<std::string(std::string_view attribute, std::string_view own_value)>;

// One Nokia-MIDlet-Name-<locale> attribute of a manifest or a JAD.
struct LocalisedNameLine {
  std::string attribute;  // its name as spelled, without the colon
  std::string value;      // without the blanks around it, continuation lines joined
  bool main_section;      // before the first empty line
};

// Every Nokia-MIDlet-Name-<locale> attribute of a manifest or a JAD, in order.
std::vector<LocalisedNameLine> localised_names(std::span<const std::uint8_t> text);

// A value without the spaces and tabs around it.
std::string_view without_blanks(std::string_view value);

}  // namespace jar
