#pragma once

#include "platform/file.h"

namespace jar {

// Whether the file holds an archive laid out exactly as our writer lays one
// out: every central header and the end records (the ZIP64 end record and
// locator included, when the archive needs them) byte for byte as our writer
// puts them for the values they hold, ZIP64 extra fields included; local
// header offsets that put the entries back to back from the file's first
// byte, with the directory right after the last one's data; and the end
// record, without comment, as the file's last bytes. The local headers and
// data themselves are not read. False for a file that cannot be read.
bool has_writer_layout(platform::File file);

}  // namespace jar
