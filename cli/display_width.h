#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

// The columns a UTF-8 text takes on a terminal: two for a wide or fullwidth
// character (as in CJK scripts), none for a combining mark, a format or a
// control character, one for any other; each maximal ill-formed part counts
// one, as a terminal shows it as one replacement character. The widths are
// those of cli/display_width_table.h.
std::size_t display_width(std::string_view text);

}  // namespace cli
