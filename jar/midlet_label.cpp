/*
 * Rewrites the labels of a manifest's MIDlet-<n> attributes for a copy. relabel_manifest first
 * counts these attributes, then goes through the lines once more, joining each attribute's value,
 * passing it to relabel_value and folding the result. Whatever cannot be relabelled is copied line
 * by line.
 */
#include "jar/midlet_label.h"

#include <algorithm>

#include "jar/attribute_lines.h"

namespace jar {
namespace {

constexpr std::string_view kMidletPrefix = "MIDlet-";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::size_t midlet_attribute_length(std::string_view line) {
  if (!line.starts_with(kMidletPrefix)) return 0;
  std::size_t at = kMidletPrefix.size();
  // A first digit of 1 to 9 rules out "MIDlet-0:" and "MIDlet-01:" as well as "MIDlet-Name:". For
  // "MIDlet-12: x" the scan runs from 7 to 9 and the result is 10, colon included.
  if (at == line.size() || line[at] < '1' || line[at] > '9') return 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  if (at == line.size() || line[at] != ':') return 0;
  return at + 1;
}

std::optional<std::string> relabel_value(std::string_view value, std::string_view copy_name,
                                         bool several) {
  const std::size_t first = value.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = value.find(',', first + 1);
  if (second == std::string_view::npos || value.find(',', second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view field = value.substr(0, first);
  const std::string_view label = trimmed(field);
  if (label.empty() || trimmed(value.substr(second + 1)).empty()) return std::nullopt;

  // Keeps the blanks before the label. With the copy name "Go" and several MIDlets, " Chess,
  // /i.png, a.B" becomes " Go Chess, /i.png, a.B".
  const std::size_t label_at = static_cast<std::size_t>(label.data() - field.data());
  std::string out(field.substr(0, label_at));
  out += copy_name;
  if (several) {
    out += ' ';
    out += label;
  }
  out += value.substr(label_at + label.size());
  return out;
}

std::vector<std::uint8_t> relabel_manifest(std::span<const std::uint8_t> manifest,
                                           std::string_view copy_name) {
  const std::vector<AttributeLine> lines =
      attribute_lines({reinterpret_cast<const char*>(manifest.data()), manifest.size()});
  // Counted before the rewriting starts, as the first label already depends on whether others
  // follow.
  const bool several = std::count_if(lines.begin(), lines.end(), [](const AttributeLine& line) {
                         return midlet_attribute_length(line.text) > 0;
                       }) > 1;
  std::string out;
  out.reserve(manifest.size() + manifest.size() / 8 + copy_name.size() * 4);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i].text;
    const std::size_t name_length = midlet_attribute_length(line);
    std::optional<std::string> value;
    std::size_t end = i + 1;
    if (name_length > 0) {
      end = attribute_end(lines, i);
      value = relabel_value(attribute_value(lines, i, end, name_length), copy_name, several);
    }
    if (!value) {
      out += line;
      out += "\r\n";
      continue;
    }
    append_folded(out, std::string(line.substr(0, name_length)) + *value, "\r\n", "\r\n");
    // One short of the end, because the loop's own increment then lands on the line behind the
    // attribute's last continuation line.
    i = end - 1;
  }
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

}  // namespace jar
