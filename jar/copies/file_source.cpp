/*
 * Adapts an open platform file to the reader's byte interface, turning system errors into the
 * library's own through os_failure.
 */
#include "copies/file_source.h"

#include <utility>

#include "copies/os_failure.h"

namespace jar {
namespace {

class FileSource final : public ByteSource {
 public:
  explicit FileSource(platform::File file) : file_(std::move(file)) {}

  Result<std::uint64_t> size() const override {
    auto size = file_.size();
    if (!size) return os_failure(size.error());
    return *size;
  }
  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const override {
    // The count read is passed on as it is, so a caller must compare it with the length it asked
    // for.
    auto got = file_.read_at(offset, into);
    if (!got) return os_failure(got.error());
    return *got;
  }

 private:
  platform::File file_;
};

}  // namespace

std::unique_ptr<const ByteSource> file_source(platform::File file) {
  return std::make_unique<FileSource>(std::move(file));
}

}  // namespace jar
