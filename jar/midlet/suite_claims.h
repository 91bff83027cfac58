#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jar {

// Whether a manifest or JAD line begins an attribute that claims something
// only one installed suite can hold, so that a handset refuses a second suite
// that asks for it: Nokia-MIDlet-UID-<n> (a fixed application UID),
// MIDlet-Push-<n> (a push connection, such as a port) and
// MicroEdition-Handler-<n>-ID (a content handler's ID). <n> is a decimal
// number from 1 without leading zeros, the attribute name matched exactly, as
// MIDlet-Name is. A copy leaves these attributes out; without them a handset
// gives each copy a UID and a handler ID of its own.
bool is_suite_claim(std::string_view line);

// The names of the claims (is_suite_claim) that a manifest or a JAD holds,
// each once, in order.
std::vector<std::string> suite_claims(std::span<const std::uint8_t> text);

}  // namespace jar
