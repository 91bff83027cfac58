#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "result/result.h"

namespace jar {

// What went wrong, one alternative for each kind of failure. The texts are
// made only when asked for (Error::text()).

// A file or folder operation failed: the OS's error code, and its text as
// the platform gave it when the failure became an Error (os_failure, in the
// copy layer: this layer knows no OS).
struct OsFailure {
  std::int32_t code;
  std::string text;
};

// Memory that cannot be had.
struct OutOfMemory {};

// The source archive breaks the format: "invalid Zip archive: <detail>".
struct InvalidArchive {
  const char* detail;
};

// The source archive uses what the reader lacks (several disks, encryption, a
// compression method): "unsupported Zip archive: <detail>".
struct UnsupportedFeature {
  const char* detail;
};

// The source's bytes are not what its records promise: the file ends inside a
// record, or an entry's data does not decode or fails its checksum. The text
// is the reader's or the decoder's own; zstd's is its library's name for the
// error, which lives as long as the program.
struct CorruptSource {
  const char* text;
};

// The archive writer will not take the entry: it is too large for a local
// header, its name too long for its field, or the writer closed by such a
// failure.
struct WriterRefusal {
  const char* text;
};

// The output file took none of the bytes of a write.
struct ShortWrite {};

// A check of this tool's own stops the work, in words made at the time: a
// source that is no regular file, a folder that another batch holds, a copy
// that would overwrite its source, a JAD that is missing, unreadable or
// UTF-16.
struct Refusal {
  std::string text;
};

// Any failure of the folder preparation or the JAR copy.
struct Error : std::variant<OsFailure, OutOfMemory, InvalidArchive, UnsupportedFeature,
                            CorruptSource, WriterRefusal, ShortWrite, Refusal> {
  using variant::variant;
  // Copied, moved and destroyed out of line: where GCC 12 inlines these into
  // a Result it warns, falsely, that an alternative may be used uninitialized.
  Error(const Error& other);
  Error(Error&& other) noexcept;
  Error& operator=(const Error& other);
  Error& operator=(Error&& other) noexcept;
  ~Error();
  // What the user reads, after the batch's prefix for an error.
  std::string text() const;
};

template <class T>
using Result = ::Result<T, Error>;

}  // namespace jar
