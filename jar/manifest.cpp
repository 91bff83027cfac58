#include "jar/manifest.h"

#include <cstdlib>
#include <memory>
#include <unicase.h>

#include "jar/utf8.h"

namespace jar {

namespace {

constexpr std::string_view kManifestPath = "META-INF/MANIFEST.MF";
constexpr std::string_view kRootManifest = "MANIFEST.MF";
constexpr std::string_view kNamePrefix = "MIDlet-Name:";

bool is_manifest_name(std::string_view upper) { return upper == kManifestPath || upper == kRootManifest; }

}  // namespace

bool is_manifest_entry(std::string_view name) {
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string upper(name);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return is_manifest_name(upper);
  }
  // Full case mapping: letters such as U+0131 and U+017F upper-case to ASCII,
  // and ligatures such as U+FB06 expand, so the lengths may change.
  std::size_t length = 0;
  std::unique_ptr<uint8_t, decltype(&std::free)> upper(
      u8_toupper(reinterpret_cast<const uint8_t*>(name.data()), name.size(), nullptr, nullptr,
                 nullptr, &length),
      &std::free);
  if (!upper) return false;
  return is_manifest_name(std::string_view(reinterpret_cast<const char*>(upper.get()), length));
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
