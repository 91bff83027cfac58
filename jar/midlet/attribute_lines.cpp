#include "midlet/attribute_lines.h"

#include <algorithm>

namespace jar {
namespace {

// The JAR rule for manifest lines, line end not counted.
constexpr std::size_t kLineBytes = 72;

bool continues_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::vector<AttributeLine> attribute_lines(std::string_view text) {
  std::vector<AttributeLine> lines;
  while (!text.empty()) {
    const std::size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos) {
      lines.push_back({text, {}});
      break;
    }
    const std::size_t end_length = text.substr(at).starts_with("\r\n") ? 2 : 1;
    lines.push_back({text.substr(0, at), text.substr(at, end_length)});
    text.remove_prefix(at + end_length);
  }
  return lines;
}

std::string_view without_utf8_mark(std::string_view text) {
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  return text;
}

std::size_t main_section_end(const std::vector<AttributeLine>& lines) {
  const auto empty = std::find_if(lines.begin(), lines.end(), [](const AttributeLine& line) { return line.text.empty(); });
  return static_cast<std::size_t>(empty - lines.begin());
}

std::size_t number_end(std::string_view line, std::size_t at) {
  if (at >= line.size() || line[at] < '1' || line[at] > '9') return 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  return at;
}

bool is_continuation(std::string_view line) { return line.starts_with(' '); }

std::size_t attribute_end(const std::vector<AttributeLine>& lines, std::size_t first) {
  std::size_t end = first + 1;
  while (end < lines.size() && is_continuation(lines[end].text)) ++end;
  return end;
}

std::string attribute_value(const std::vector<AttributeLine>& lines, std::size_t first,
                            std::size_t end, std::size_t name_length) {
  std::string value(lines[first].text.substr(name_length));
  for (std::size_t i = first + 1; i < end; ++i) value += lines[i].text.substr(1);
  return value;
}

void append_folded(std::string& out, std::string_view attribute, std::string_view between,
                   std::string_view after) {
  // What already stands on the line, such as a byte order mark, counts.
  const std::size_t line_start = out.find_last_of("\r\n");
  const std::size_t taken = out.size() - (line_start == std::string::npos ? 0 : line_start + 1);
  std::size_t room = kLineBytes > taken ? kLineBytes - taken : 1;
  for (bool first = true; first || !attribute.empty(); first = false) {
    if (!first) {
      out += between;
      out += ' ';
    }
    std::size_t cut = std::min(room, attribute.size());
    while (cut > 0 && cut < attribute.size() && continues_character(attribute[cut])) --cut;
    // Only text that is not UTF-8 could get here; it is cut where it stands.
    if (cut == 0) cut = std::min(room, attribute.size());
    out += attribute.substr(0, cut);
    attribute.remove_prefix(cut);
    room = kLineBytes - 1;
  }
  out += after;
}

}  // namespace jar
