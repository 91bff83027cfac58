/*
 * Builds errors that hold a code, a constant text or an owned string, and turns them into text on
 * request. An Error of the Io form passes the request on to its IoError, while the two archive
 * forms put a prefix before their detail.
 */
#include "jar/error.h"

#include "platform/os_error.h"

namespace jar {

IoError IoError::system(std::int32_t code) { return IoError(Form::System, code, "", {}); }

IoError IoError::out_of_memory() { return IoError(Form::Category, 0, "", {}); }

// Keeps the pointer, not a copy, so the text must outlive the error.
IoError IoError::fixed(const char* message) { return IoError(Form::Fixed, 0, message, {}); }

IoError IoError::wrapped(std::string text) { return IoError(Form::Wrapped, 0, "", std::move(text)); }

std::string IoError::text() const {
  switch (form_) {
    case Form::System:
      return platform::os_error_text(code_);
    case Form::Category:
      return "out of memory";
    case Form::Fixed:
      return message_;
    case Form::Wrapped:
      return wrapped_;
  }
  return {};
}

std::string Error::text() const {
  switch (form_) {
    case Form::Io:
      return io_.text();
    case Form::Invalid:
      return std::string("invalid Zip archive: ") + detail_;
    case Form::Unsupported:
      return std::string("unsupported Zip archive: ") + detail_;
  }
  return {};
}

}  // namespace jar
