#include "midlet/suite_claims.h"

#include <algorithm>
#include <array>

#include "midlet/attribute_lines.h"

namespace jar {
namespace {

// An attribute name made of a prefix, a number and a suffix.
struct NumberedName {
  std::string_view prefix;
  std::string_view suffix;
};

constexpr std::array<NumberedName, 3> kClaims{{
    {"Nokia-MIDlet-UID-", ":"},
    {"MIDlet-Push-", ":"},
    {"MicroEdition-Handler-", "-ID:"},
}};

// The length of the attribute name and its colon when `line` begins with it.
std::size_t numbered_length(std::string_view line, const NumberedName& name) {
  if (!line.starts_with(name.prefix)) return 0;
  const std::size_t at = number_end(line, name.prefix.size());
  return at > 0 && line.substr(at).starts_with(name.suffix) ? at + name.suffix.size() : 0;
}

std::size_t claim_length(std::string_view line) {
  for (const NumberedName& name : kClaims) {
    if (std::size_t length = numbered_length(line, name)) return length;
  }
  return 0;
}

}  // namespace

bool is_suite_claim(std::string_view line) { return claim_length(line) > 0; }

std::vector<std::string> suite_claims(std::span<const std::uint8_t> text) {
  const std::vector<AttributeLine> lines =
      attribute_lines(without_utf8_mark({reinterpret_cast<const char*>(text.data()), text.size()}));
  std::vector<std::string> names;
  for (const AttributeLine& line : lines) {
    const std::size_t length = claim_length(line.text);
    if (length == 0) continue;
    std::string name(line.text.substr(0, length - 1));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace jar
