#pragma once

namespace platform {

// Whether standard output is a terminal.
bool stdout_is_terminal();

// The width in columns of the terminal on standard output, or 0 when there
// is none or it does not say.
int stdout_columns();

}  // namespace platform
