#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace jar {

// An input/output failure. It carries what it needs and makes its text only
// when asked.
class IoError {
 public:
  enum class Form { System, Category, Fixed, Wrapped };

  // A failed file or folder operation, by the OS's error code.
  static IoError system(std::int32_t code);
  // Memory that cannot be reserved: the one category this tool produces.
  static IoError out_of_memory();
  // A constant text from the archive code or a decoder.
  static IoError fixed(const char* message);
  // Another error whose text was made at run time (a decoder library's own).
  static IoError wrapped(std::string text);

  Form form() const { return form_; }
  std::int32_t code() const { return code_; }
  std::string text() const;

 private:
  IoError(Form form, std::int32_t code, const char* message, std::string wrapped)
      : form_(form), code_(code), message_(message), wrapped_(std::move(wrapped)) {}
  Form form_;
  std::int32_t code_;
  const char* message_;
  std::string wrapped_;
};

// Any failure of the folder preparation or the JAR copy: an I/O error, or a
// source archive that breaks the format or uses what the reader lacks.
class Error {
 public:
  enum class Form { Io, Invalid, Unsupported };

  Error(IoError io) : form_(Form::Io), io_(std::move(io)), detail_("") {}
  static Error invalid(const char* detail) { return Error(Form::Invalid, detail); }
  static Error unsupported(const char* detail) { return Error(Form::Unsupported, detail); }

  Form form() const { return form_; }
  // The carried I/O error; meaningful only for Form::Io.
  const IoError& io() const { return io_; }
  // The detail text of an invalid or unsupported archive.
  const char* detail() const { return detail_; }
  std::string text() const;

 private:
  Error(Form form, const char* detail) : form_(form), io_(IoError::fixed("")), detail_(detail) {}
  Form form_;
  IoError io_;
  const char* detail_;
};

template <class T>
using Result = ::Result<T, Error>;

}  // namespace jar
