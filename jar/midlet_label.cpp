#include "jar/midlet_label.h"

#include <algorithm>

namespace jar {
namespace {

constexpr std::string_view kMidletPrefix = "MIDlet-";
// The JAR rule for manifest lines, line end not counted.
constexpr std::size_t kLineBytes = 72;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_continuation(std::string_view line) { return !line.empty() && line.front() == ' '; }

// The lines of rewrite_manifest's output: it ends every line with CR LF, and
// a carriage return left inside a line stays there.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

// Cuts a line into pieces of at most 72 bytes, the later ones behind a space,
// each ending at a character boundary.
void append_folded(std::string& out, std::string_view line) {
  std::size_t room = kLineBytes;
  for (bool first = true; first || !line.empty(); first = false) {
    if (!first) out += ' ';
    std::size_t cut = std::min(room, line.size());
    // 10xxxxxx continues a character; a piece may not begin with it.
    while (cut > 0 && cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    // Only text that is not UTF-8 could get here; it is cut where it stands.
    if (cut == 0) cut = std::min(room, line.size());
    out += line.substr(0, cut);
    out += "\r\n";
    line.remove_prefix(cut);
    room = kLineBytes - 1;
  }
}

}  // namespace

std::size_t midlet_attribute_length(std::string_view line) {
  if (!line.starts_with(kMidletPrefix)) return 0;
  std::size_t at = kMidletPrefix.size();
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
  const std::vector<std::string_view> lines =
      lines_of(std::string_view(reinterpret_cast<const char*>(manifest.data()), manifest.size()));
  const bool several = std::count_if(lines.begin(), lines.end(), [](std::string_view line) {
                         return midlet_attribute_length(line) > 0;
                       }) > 1;
  std::string out;
  out.reserve(manifest.size() + manifest.size() / 8 + copy_name.size() * 4);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t name_length = midlet_attribute_length(line);
    std::size_t end = i + 1;
    std::optional<std::string> value;
    if (name_length > 0) {
      std::string joined(line.substr(name_length));
      for (; end < lines.size() && is_continuation(lines[end]); ++end) joined += lines[end].substr(1);
      value = relabel_value(joined, copy_name, several);
    }
    if (!value) {
      out += line;
      out += "\r\n";
      continue;
    }
    append_folded(out, std::string(line.substr(0, name_length)) + *value);
    i = end - 1;
  }
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

}  // namespace jar
