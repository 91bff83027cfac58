#pragma once

#include <string>

namespace jar {

// Whether the file holds an archive laid out exactly as our writer lays one
// out: every central header made by UNIX/4.6 (0x032E), with external
// attributes 0x81A40000, Deflate, no extra field and no comment, the central
// directory ending where the end records begin, and an end record without
// comment as the file's last bytes. False for a file that cannot be read.
bool has_writer_layout(const std::string& path);

}  // namespace jar
