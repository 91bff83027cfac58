#include "batch/suite_claims_left_out.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/growth.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct ClaimsCase {
  const char* what;
  std::optional<std::string> manifest;
  std::string jad;
  std::vector<std::string> names;
};

TEST(SuiteClaimsLeftOut, TheManifestsThenTheJadsEachOnce) {
  const ClaimsCase cases[] = {
      {"the manifest's first, then what only the JAD holds",
       "MIDlet-Push-1: a\nNokia-MIDlet-UID-1: b\n", "MIDlet-Push-2: c\nMIDlet-Push-1: a\n",
       {"MIDlet-Push-1", "Nokia-MIDlet-UID-1", "MIDlet-Push-2"}},
      {"one attribute in both files, spelled otherwise in the JAD", "MIDlet-Push-1: a\n",
       "midlet-push-1 : a\nMICROEDITION-HANDLER-1-ID: h\n", {"MIDlet-Push-1", "MICROEDITION-HANDLER-1-ID"}},
      {"no manifest", std::nullopt, "Nokia-MIDlet-UID-1: b\n", {"Nokia-MIDlet-UID-1"}},
      {"no JAD", "X: 1\nMIDlet-Push-1: a\n", "", {"MIDlet-Push-1"}},
      {"none", "MIDlet-Name: G\n", "MIDlet-1: G, , a.B\n", {}},
  };
  for (const ClaimsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Bytes> manifest = c.manifest ? std::optional<Bytes>(bytes_of(*c.manifest)) : std::nullopt;
    const Bytes jad = bytes_of(c.jad);
    std::optional<std::span<const std::uint8_t>> manifest_span;
    if (manifest) manifest_span.emplace(*manifest);
    EXPECT_EQ(batch::suite_claims_left_out(manifest_span, jad), c.names);
  }
}

// The note of claims is gathered before the first copy: a source with a
// hundred thousand push connections must not hold the batch back.
TEST(SuiteClaimsLeftOut, GrowsInProportionToTheLines) {
  struct Files {
    Bytes manifest;
    Bytes jad;
  };
  const auto prepare = [](std::size_t lines) -> growth::Run {
    auto files = std::make_shared<Files>();
    std::string manifest = "MIDlet-Name: G\r\n";
    std::string jad;
    for (std::size_t i = 1; i <= lines; ++i) {
      manifest += "MIDlet-Push-" + std::to_string(i) + ": socket://:" + std::to_string(i % 65536) + ", a.B, *\r\n";
      // Half the JAD's claims are the manifest's own.
      jad += "MIDlet-Push-" + std::to_string(i / 2 + (i % 2) * lines) + ": s\r\n";
    }
    files->manifest = bytes_of(manifest);
    files->jad = bytes_of(jad);
    return [files] { batch::suite_claims_left_out(std::span<const std::uint8_t>(files->manifest), files->jad); };
  };
  // Eight times the lines: about eight times as long when linear (a little
  // more when n log n), sixty-four times when quadratic.
  const double bound = 20.0;
  const double ratio = growth::time_ratio(prepare, 25'000, 200'000, bound);
  EXPECT_LT(ratio, bound);
  std::printf("[ growth   ] %.1f times as long for eight times the lines\n", ratio);
}

}  // namespace
