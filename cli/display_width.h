#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

// The columns a UTF-8 text takes on a terminal: two for a wide character (as
// in CJK scripts), none for a combining mark or a control character, one for
// any other; a byte that is not UTF-8 counts one, as a terminal shows it.
std::size_t display_width(std::string_view text);

// The longest start of a UTF-8 text that takes at most `columns`, cut between
// characters.
std::string_view fit_width(std::string_view text, std::size_t columns);

}  // namespace cli
