#pragma once

#include <string>
#include <string_view>

namespace cli {

// A message as a terminal is to show it: every control character (C0, DEL,
// and the C1 controls U+0080 to U+009F) written as a C escape, as `ls -b`
// writes them ("\n", "\t", "\033", "\302\233"), so that a file name can
// neither move the cursor, retitle or clear the terminal, nor split a line.
// Every other byte stays as it is.
std::string terminal_text(std::string_view message);

}  // namespace cli
