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
constexpr std::string_view kName = "MIDlet-Name";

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
  std::string out;
  write_copy_manifest(manifest, new_name, localised, nullptr, out);
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

void write_copy_manifest(std::span<const std::uint8_t> manifest, std::string_view new_name,
                         const LocalisedName& localised, const MidletLabels* labels, std::string& out) {
  const std::string_view text(reinterpret_cast<const char*>(manifest.data()), manifest.size());
  const std::string_view body = without_utf8_mark(text);
  const AttributeLines lines = attribute_lines(body);
  out.assign(text.substr(0, text.size() - body.size()));
  // Room for line ends, folding and the new names, without growing twice.
  const std::size_t labelled = labels ? labels->old_labels.size() * (new_name.size() + 1) : 0;
  out.reserve(manifest.size() + manifest.size() / 16 + 2 * new_name.size() + labelled + 16);
  bool main_section = true;
  for (auto line = lines.begin(); line != lines.end();) {
    const std::string_view text_of_line = line->text;
    main_section = main_section && !ends_main_section(*line);
    // A replaced or dropped attribute takes its continuation lines with it;
    // any other line passes byte for byte, whatever its encoding.
    if (attribute_name_length(text_of_line, kName)) {
      append_folded(out, "MIDlet-Name: " + std::string(new_name), "\r\n", "\r\n");
      line = attribute_end(line, lines.end()).next;
    } else if (const std::size_t name_length = localised_name_length(text_of_line)) {
      const AttributeLines::Iterator next = attribute_end(line, lines.end()).next;
      const std::string own(without_blanks(attribute_value(line, next, name_length)));
      append_folded(out,
                    std::string(text_of_line.substr(0, name_length)) + " " +
                        (localised ? localised(attribute_name(text_of_line, name_length), own)
                                   : std::string(new_name)),
                    "\r\n", "\r\n");
      line = next;
    } else if (is_signature_attribute(text_of_line) || is_suite_claim(text_of_line)) {
      line = attribute_end(line, lines.end()).next;
    } else if (std::optional<AttributeLines::Iterator> next =
                   labels && main_section ? append_relabelled(out, line, lines.end(), new_name, *labels)
                                          : std::nullopt) {
      line = *next;
    } else {
      out += text_of_line;
      out += "\r\n";
      ++line;
    }
  }
}

}  // namespace jar
