#include "midlet/midlet_label.h"

#include "midlet/attribute_lines.h"
#include "midlet/localised_names.h"

namespace jar {
namespace {

constexpr std::string_view kMidletPrefix = "MIDlet-";

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// "1" of "MIDlet-1:".
std::string_view midlet_number(std::string_view line, std::size_t name_length) {
  return line.substr(kMidletPrefix.size(), name_length - kMidletPrefix.size() - 1);
}

// The old labels of the well-formed MIDlet-<n> lines among lines [0, end);
// the first line of a number counts.
std::map<std::string, std::string, std::less<>> labels_of(const std::vector<AttributeLine>& lines,
                                                          std::size_t end) {
  std::map<std::string, std::string, std::less<>> labels;
  for (std::size_t i = 0; i < end; ++i) {
    const std::size_t name_length = midlet_attribute_length(lines[i].text);
    if (name_length == 0) continue;
    const std::size_t attribute_end_at = attribute_end(lines, i);
    const std::string value = attribute_value(lines, i, attribute_end_at, name_length);
    if (std::optional<MidletValue> parts = midlet_value(value)) {
      labels.emplace(midlet_number(lines[i].text, name_length), parts->label);
    }
    i = attribute_end_at - 1;
  }
  return labels;
}

}  // namespace

std::size_t midlet_attribute_length(std::string_view line) {
  if (!line.starts_with(kMidletPrefix)) return 0;
  const std::size_t at = number_end(line, kMidletPrefix.size());
  if (at == 0 || at == line.size() || line[at] != ':') return 0;
  return at + 1;
}

std::string MidletLabels::label(std::string_view number, std::string_view own_label,
                                std::string_view name) const {
  std::string out;
  for (char c : name) {
    if (c != ',') out += c;
  }
  if (old_labels.size() > 1) {
    const auto old = old_labels.find(number);
    out += ' ';
    out += old == old_labels.end() ? own_label : std::string_view(old->second);
  }
  return out;
}

std::string MidletLabels::localised_label(std::string_view own_label, std::string_view name) const {
  std::string out(name);
  if (old_labels.size() > 1) {
    out += ' ';
    out += own_label;
  }
  return out;
}

MidletLabels midlet_labels(std::span<const std::uint8_t> manifest, std::span<const std::uint8_t> jad) {
  const std::vector<AttributeLine> manifest_lines = attribute_lines(without_utf8_mark(as_chars(manifest)));
  const std::vector<AttributeLine> jad_lines = attribute_lines(without_utf8_mark(as_chars(jad)));
  MidletLabels labels{labels_of(jad_lines, jad_lines.size())};
  labels.old_labels.merge(labels_of(manifest_lines, main_section_end(manifest_lines)));
  return labels;
}

std::optional<MidletValue> midlet_value(std::string_view value) {
  const std::size_t first = value.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = value.find(',', first + 1);
  if (second == std::string_view::npos || value.find(',', second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view field = value.substr(0, first);
  const std::string_view label = without_blanks(field);
  if (label.empty() || without_blanks(value.substr(second + 1)).empty()) return std::nullopt;
  const std::size_t label_at = static_cast<std::size_t>(label.data() - field.data());
  return MidletValue{value.substr(0, label_at), label, value.substr(label_at + label.size())};
}

std::optional<std::string> relabel_value(std::string_view line, std::size_t name_length,
                                         std::string_view value, std::string_view name,
                                         const MidletLabels& labels) {
  const std::optional<MidletValue> parts = midlet_value(value);
  if (!parts) return std::nullopt;
  return std::string(parts->before) + labels.label(midlet_number(line, name_length), parts->label, name) +
         std::string(parts->after);
}

std::optional<std::string> relabel_localised(std::string_view value, std::string_view name,
                                             const MidletLabels& labels) {
  const std::string_view own = without_blanks(value);
  if (own.empty()) return std::nullopt;
  return " " + labels.localised_label(own, name);
}

std::vector<std::uint8_t> relabel_manifest(std::span<const std::uint8_t> manifest, std::string_view name,
                                           const MidletLabels& labels) {
  const std::string_view text = as_chars(manifest);
  const std::string_view body = without_utf8_mark(text);
  const std::vector<AttributeLine> lines = attribute_lines(body);
  const std::size_t main_end = main_section_end(lines);
  std::string out(text.substr(0, text.size() - body.size()));
  out.reserve(manifest.size() + manifest.size() / 8 + name.size() * 4);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i].text;
    const std::size_t name_length = i < main_end ? midlet_attribute_length(line) : 0;
    const std::size_t localised_length = i < main_end ? localised_label_length(line) : 0;
    std::optional<std::string> value;
    std::size_t end = i + 1;
    if (name_length > 0) {
      end = attribute_end(lines, i);
      value = relabel_value(line, name_length, attribute_value(lines, i, end, name_length), name, labels);
    } else if (localised_length > 0) {
      end = attribute_end(lines, i);
      value = relabel_localised(attribute_value(lines, i, end, localised_length), name, labels);
    }
    if (!value) {
      out += line;
      out += "\r\n";
      continue;
    }
    append_folded(out, std::string(line.substr(0, name_length + localised_length)) + *value, "\r\n", "\r\n");
    i = end - 1;
  }
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

}  // namespace jar
