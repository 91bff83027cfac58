#include "jar/write_copies.h"

namespace jar {

Result<Ok> write_copies(const std::string&, const std::string&, std::uint64_t, const CopyHooks&) {
  return Error(IoError::fixed("write_copies is being built"));
}

}  // namespace jar
