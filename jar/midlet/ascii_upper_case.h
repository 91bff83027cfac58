#pragma once

#include <optional>
#include <string_view>

namespace jar {

// The full Unicode upper-case mapping of one code point when that mapping is
// pure ASCII: ASCII itself (letters raised), and the ten other code points
// whose mapping is ASCII (U+00DF, U+0131, U+017F, U+FB00 to U+FB06). Empty for
// every other code point, whose upper case holds a non-ASCII character.
std::optional<std::string_view> ascii_upper_case(char32_t code_point);

}  // namespace jar
