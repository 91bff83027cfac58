#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace batch {

// What only one installed suite can hold, which every copy leaves out: the
// manifest's claims, then those of the JAD that the manifest lacks, each
// once (jar::SuiteClaims). Either may be missing (no manifest; no JAD is an
// empty one).
std::vector<std::string> suite_claims_left_out(std::optional<std::span<const std::uint8_t>> manifest,
                                               std::span<const std::uint8_t> jad);

}  // namespace batch
