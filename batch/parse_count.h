#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace batch {

// The count as typed: an optional single "+", then one or more ASCII digits
// and nothing else, no spaces anywhere, at most 18446744073709551615.
// Nothing when the text is not such a number; 0 is a valid number here.
std::optional<std::uint64_t> parse_count(std::string_view text);

}  // namespace batch
