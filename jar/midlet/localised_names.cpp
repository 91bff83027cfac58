#include "midlet/localised_names.h"

#include "midlet/attribute_lines.h"

namespace jar {
namespace {

constexpr std::string_view kLocalisedName = "Nokia-MIDlet-Name-";
constexpr std::string_view kLocalisedLabel = "Nokia-MIDlet-";

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The length of "<locale>:" at the start of `rest`, else 0.
std::size_t locale_length(std::string_view rest) {
  if (rest.empty() || !is_alnum(rest.front())) return 0;
  std::size_t at = 1;
  while (at < rest.size() && (is_alnum(rest[at]) || rest[at] == '-' || rest[at] == '_')) ++at;
  return at < rest.size() && rest[at] == ':' ? at + 1 : 0;
}

}  // namespace

std::size_t localised_name_length(std::string_view line) {
  if (!line.starts_with(kLocalisedName)) return 0;
  const std::size_t locale = locale_length(line.substr(kLocalisedName.size()));
  return locale ? kLocalisedName.size() + locale : 0;
}

std::size_t localised_label_length(std::string_view line) {
  if (!line.starts_with(kLocalisedLabel)) return 0;
  const std::size_t at = number_end(line, kLocalisedLabel.size());
  if (at == 0 || at == line.size() || line[at] != '-') return 0;
  const std::size_t locale = locale_length(line.substr(at + 1));
  return locale ? at + 1 + locale : 0;
}

std::vector<std::string> localised_names(std::span<const std::uint8_t> text) {
  const std::vector<AttributeLine> lines =
      attribute_lines(without_utf8_mark({reinterpret_cast<const char*>(text.data()), text.size()}));
  std::vector<std::string> values;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t name_length = localised_name_length(lines[i].text);
    if (name_length == 0) continue;
    const std::size_t end = attribute_end(lines, i);
    values.emplace_back(without_blanks(attribute_value(lines, i, end, name_length)));
    i = end - 1;
  }
  return values;
}

std::string_view without_blanks(std::string_view value) {
  while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
  return value;
}

}  // namespace jar
