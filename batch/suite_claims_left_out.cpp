#include "batch/suite_claims_left_out.h"

#include <algorithm>
#include <utility>

#include "midlet/suite_claims.h"

namespace batch {

std::vector<std::string> suite_claims_left_out(std::optional<std::span<const std::uint8_t>> manifest,
                                               std::span<const std::uint8_t> jad) {
  std::vector<std::string> names = manifest ? jar::suite_claims(*manifest) : std::vector<std::string>{};
  for (std::string& name : jar::suite_claims(jad)) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace batch
