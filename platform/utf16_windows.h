#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Paths and texts are UTF-8 inside the program and UTF-16 at the Windows API.
// Empty when the UTF-8 is ill-formed, which no Windows name can be.
std::optional<std::wstring> to_utf16(std::string_view utf8);
// Unpaired surrogates, which Windows names may hold, become U+FFFD.
std::string to_utf8(std::wstring_view utf16);

}  // namespace platform
