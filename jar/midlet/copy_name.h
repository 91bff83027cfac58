#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jar {

// A file name without its last extension: "my.game.jar" gives "my.game"; a
// name without a "." or whose only "." leads ("game", ".jar") stays whole.
std::string_view without_last_extension(std::string_view file_name);

// The source file's name without its last extension: "my.game.jar" gives
// "my.game"; a name without a "." or whose only "." leads ("game", ".jar") is
// kept whole. No name (a path that ends in a folder), "." or ".." gives
// "file". The caller takes the name from the path (platform::file_name_of):
// this layer knows no paths. The stem is text that stays on one line and
// keeps every source name apart: a byte that is not part of UTF-8 and a
// control character become "%XX" (their bytes in hex), and a "%" followed by
// two hex digits becomes "%25"; other text stays as it is.
std::string source_stem(std::string_view file_name);

// The name of copy k: "<stem>-<k>". It is the new MIDlet-Name and the output
// file's name without ".jar".
std::string copy_name(const std::string& stem, std::uint64_t k);

// Which copy of the stem a file name is, when it is one: k for exactly
// "<copy_name(stem, k)>.jar", k written as copy_name writes it.
std::optional<std::uint64_t> copy_number(const std::string& stem, std::string_view file_name);

}  // namespace jar
