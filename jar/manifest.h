#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jar {

// Whether an entry name, upper-cased by the full Unicode case mapping, is
// "META-INF/MANIFEST.MF" or "MANIFEST.MF".
bool is_manifest_entry(std::string_view name);

// The manifest with every line that starts with "MIDlet-Name:" replaced by
// "MIDlet-Name: <new_name>", ill-formed UTF-8 replaced by U+FFFD, and CR LF
// after every line. Never fails.
std::vector<std::uint8_t> rewrite_manifest(std::span<const std::uint8_t> manifest,
                                           std::string_view new_name);

}  // namespace jar
