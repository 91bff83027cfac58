/*
 * Recognises the Nokia attributes that carry a name or a label in one language, and lists the name
 * lines of a manifest or JAD. The two length functions check prefix, number and locale in turn and
 * return 0 at the first part that does not fit. localised_names runs the first of them on the
 * lines and joins each match with its continuation lines.
 */
#include "midlet/localised_names.h"

#include "midlet/attribute_lines.h"

namespace jar {
namespace {

constexpr std::string_view kLocalisedName = "Nokia-MIDlet-Name-";
constexpr std::string_view kLocalisedLabel = "Nokia-MIDlet-";

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the "<locale>" that begins at `at` ends, else 0.
std::size_t locale_end(std::string_view line, std::size_t at) {
  // A locale cannot start with "-" or "_". Callers pass a position behind a prefix, so a real end
  // is never 0.
  if (at >= line.size() || !is_alnum(line[at])) return 0;
  for (++at; at < line.size() && (is_alnum(line[at]) || line[at] == '-' || line[at] == '_');) ++at;
  return at;
}

}  // namespace

std::size_t localised_name_length(std::string_view line) {
  if (!starts_with_any_case(line, kLocalisedName)) return 0;
  // For "Nokia-MIDlet-Name-es-US:" the prefix takes 18 characters, the locale ends at 23 and the
  // result is 24.
  const std::size_t locale = locale_end(line, kLocalisedName.size());
  return locale ? with_colon(line, locale) : 0;
}

std::size_t localised_label_length(std::string_view line) {
  if (!starts_with_any_case(line, kLocalisedLabel)) return 0;
  // The number keeps the two kinds apart: "Nokia-MIDlet-Name-en" shares this prefix but has no
  // digit after it.
  const std::size_t at = number_end(line, kLocalisedLabel.size());
  if (at == 0 || at == line.size() || line[at] != '-') return 0;
  const std::size_t locale = locale_end(line, at + 1);
  return locale ? with_colon(line, locale) : 0;
}

std::vector<LocalisedNameLine> localised_names(std::span<const std::uint8_t> text) {
  const AttributeLines lines =
      attribute_lines(without_utf8_mark({reinterpret_cast<const char*>(text.data()), text.size()}));
  std::vector<LocalisedNameLine> found;
  bool main_section = true;
  for (auto line = lines.begin(); line != lines.end();) {
    // Once false it stays false, so a name in a later section is still listed, but marked as
    // outside the main one.
    main_section = main_section && !ends_main_section(*line);
    const std::size_t name_length = localised_name_length(line->text);
    if (name_length == 0) {
      ++line;
      continue;
    }
    const AttributeLines::Iterator next = attribute_end(line, lines.end()).next;
    found.push_back({std::string(attribute_name(line->text, name_length)),
                     std::string(without_blanks(attribute_value(line, next, name_length))), main_section});
    line = next;
  }
  return found;
}

// The result is a view into the argument and must not outlive it; blanks alone give an empty view.
std::string_view without_blanks(std::string_view value) {
  while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
  return value;
}

}  // namespace jar
