#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's arguments as UTF-8, without the program name. On POSIX they
// are argv as given; on Windows they come from the UTF-16 command line
// (GetCommandLineW), not from the ANSI code page that argv went through.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Writes UTF-8 text to stdout or stderr as it is. On Windows a console gets it
// through WriteConsoleW, so that Vietnamese letters show whatever the console's
// code page, and redirected output gets the UTF-8 bytes; either way every "\n"
// becomes "\r\n" there, the line end of Windows text.
void write_text(std::FILE* stream, std::string_view text);

}  // namespace platform
