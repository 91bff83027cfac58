#include "midlet/manifest.h"

#include <optional>
#include <string>

#include "midlet/ascii_upper_case.h"
#include "midlet/attribute_lines.h"
#include "midlet/signature_files.h"
#include "midlet/suite_claims.h"
#include "zip/utf8.h"

namespace jar {

namespace {

constexpr std::string_view kManifestPath = "META-INF/MANIFEST.MF";
constexpr std::string_view kRootManifest = "MANIFEST.MF";
constexpr std::string_view kNamePrefix = "MIDlet-Name:";

bool is_manifest_name(std::string_view upper) { return upper == kManifestPath || upper == kRootManifest; }

// The name upper-cased by the full Unicode case mapping, when it could name a
// manifest at all.
std::optional<std::string> manifest_upper(std::string_view name) {
  // Every character takes at most four bytes and upper-cases to at least one.
  if (name.size() > 4 * kManifestPath.size()) return std::nullopt;
  // Ill-formed UTF-8 has no case mapping and names no manifest.
  std::optional<std::u32string> code_points = decode_utf8(name);
  if (!code_points) return std::nullopt;
  // Full case mapping: letters such as U+0131 and U+017F upper-case to ASCII,
  // and ligatures such as U+FB06 expand, so the lengths may change. Both
  // manifest names are ASCII, so any character whose upper case is not ASCII
  // rules the name out.
  std::string upper;
  for (char32_t code_point : *code_points) {
    std::optional<std::string_view> mapped = ascii_upper_case(code_point);
    if (!mapped) return std::nullopt;
    upper += *mapped;
  }
  return upper;
}

}  // namespace

bool is_manifest_entry(std::string_view name) {
  const std::optional<std::string> upper = manifest_upper(name);
  return upper && is_manifest_name(*upper);
}

bool is_jar_manifest(std::string_view name) {
  const std::optional<std::string> upper = manifest_upper(name);
  return upper && *upper == kManifestPath;
}

std::vector<std::uint8_t> rewrite_manifest(std::span<const std::uint8_t> manifest,
                                           std::string_view new_name, const LocalisedName& localised) {
  const std::string_view text(reinterpret_cast<const char*>(manifest.data()), manifest.size());
  const std::string_view body = without_utf8_mark(text);
  const std::vector<AttributeLine> lines = attribute_lines(body);
  std::string out(text.substr(0, text.size() - body.size()));
  out.reserve(manifest.size() + manifest.size() / 16 + 2 * new_name.size() + 16);
  for (std::size_t i = 0; i < lines.size();) {
    const std::string_view line = lines[i].text;
    // A replaced or dropped attribute takes its continuation lines with it;
    // any other line passes byte for byte, whatever its encoding.
    if (line.starts_with(kNamePrefix)) {
      append_folded(out, "MIDlet-Name: " + std::string(new_name), "\r\n", "\r\n");
      i = attribute_end(lines, i);
    } else if (const std::size_t name_length = localised_name_length(line)) {
      const std::size_t end = attribute_end(lines, i);
      const std::string own(without_blanks(attribute_value(lines, i, end, name_length)));
      append_folded(out, std::string(line.substr(0, name_length)) + " " + (localised ? localised(own) : std::string(new_name)),
                    "\r\n", "\r\n");
      i = end;
    } else if (is_signature_attribute(line) || is_suite_claim(line)) {
      i = attribute_end(lines, i);
    } else {
      out += line;
      out += "\r\n";
      ++i;
    }
  }
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

}  // namespace jar
