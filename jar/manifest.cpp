#include "jar/manifest.h"

#include <string>

#include "jar/ascii_upper_case.h"
#include "jar/utf8.h"

namespace jar {

namespace {

constexpr std::string_view kManifestPath = "META-INF/MANIFEST.MF";
constexpr std::string_view kRootManifest = "MANIFEST.MF";
constexpr std::string_view kNamePrefix = "MIDlet-Name:";

bool is_manifest_name(std::string_view upper) { return upper == kManifestPath || upper == kRootManifest; }

}  // namespace

bool is_manifest_entry(std::string_view name) {
  // Every character takes at most four bytes and upper-cases to at least one.
  if (name.size() > 4 * kManifestPath.size()) return false;
  // Ill-formed UTF-8 has no case mapping and names no manifest.
  std::optional<std::u32string> code_points = decode_utf8(name);
  if (!code_points) return false;
  // Full case mapping: letters such as U+0131 and U+017F upper-case to ASCII,
  // and ligatures such as U+FB06 expand, so the lengths may change. Both
  // manifest names are ASCII, so any character whose upper case is not ASCII
  // rules the name out.
  std::string upper;
  for (char32_t code_point : *code_points) {
    std::optional<std::string_view> mapped = ascii_upper_case(code_point);
    if (!mapped) return false;
    upper += *mapped;
  }
  return is_manifest_name(upper);
}

std::vector<std::uint8_t> rewrite_manifest(std::span<const std::uint8_t> manifest,
                                           std::string_view new_name) {
  const std::string text = to_valid_utf8(manifest);
  std::vector<std::uint8_t> out;
  out.reserve(text.size() + text.size() / 16 + new_name.size() + 2);
  auto append = [&out](std::string_view part) { out.insert(out.end(), part.begin(), part.end()); };

  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    if (feed == std::string_view::npos) {
      rest = {};
    } else {
      rest.remove_prefix(feed + 1);
      // Only a carriage return that stood right before the removed line feed
      // belongs to the line end.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    if (line.starts_with(kNamePrefix)) {
      append("MIDlet-Name: ");
      append(new_name);
    } else {
      append(line);
    }
    append("\r\n");
  }
  return out;
}

}  // namespace jar
