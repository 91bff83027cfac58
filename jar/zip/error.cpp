#include "zip/error.h"

namespace jar {
namespace {

std::string text_of(const OsFailure& failure) { return failure.text; }
std::string text_of(const OutOfMemory&) { return "out of memory"; }
std::string text_of(const InvalidArchive& failure) {
  return std::string("invalid Zip archive: ") + failure.detail;
}
std::string text_of(const UnsupportedFeature& failure) {
  return std::string("unsupported Zip archive: ") + failure.detail;
}
std::string text_of(const CorruptSource& failure) { return failure.text; }
std::string text_of(const WriterRefusal& failure) { return failure.text; }
std::string text_of(const ShortWrite&) { return "failed to write whole buffer"; }
std::string text_of(const Refusal& failure) { return failure.text; }

}  // namespace

Error::Error(const Error& other) = default;
Error::Error(Error&& other) noexcept = default;
Error& Error::operator=(const Error& other) = default;
Error& Error::operator=(Error&& other) noexcept = default;
Error::~Error() = default;

std::string Error::text() const {
  return std::visit([](const auto& failure) { return text_of(failure); },
                    static_cast<const variant&>(*this));
}

}  // namespace jar
