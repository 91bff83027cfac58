/*
 * Gathers claims in one SuiteClaims, the manifest before the JAD, because that order decides which
 * names come first in the list.
 */
#include "batch/suite_claims_left_out.h"

#include <utility>

#include "midlet/suite_claims.h"

namespace batch {

std::vector<std::string> suite_claims_left_out(std::optional<std::span<const std::uint8_t>> manifest,
                                               std::span<const std::uint8_t> jad) {
  jar::SuiteClaims claims;
  if (manifest) claims.add(*manifest);
  claims.add(jad);
  return std::move(claims).take();
}

}  // namespace batch
