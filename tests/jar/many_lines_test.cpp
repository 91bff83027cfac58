// Every pass over a manifest or a JAD takes time in proportion to its lines:
// a source may hold hundreds of thousands of attributes, and each pass runs
// once per batch or once per copy.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "midlet/copy_naming.h"
#include "midlet/jad.h"
#include "midlet/localised_names.h"
#include "midlet/manifest.h"
#include "midlet/midlet_label.h"
#include "midlet/suite_claims.h"
#include "support/growth.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// `lines` attributes of every kind a pass reads, each numbered so that no two
// are one attribute, and a MIDlet-Name every eighth line.
Bytes many_attributes(std::size_t lines) {
  std::string text = "Manifest-Version: 1.0\r\n";
  for (std::size_t i = 1; i <= lines; ++i) {
    const std::string n = std::to_string(i / 8 + 1);
    switch (i % 8) {
      case 0: text += "MIDlet-Push-" + n + ": socket://:" + n + ", a.B, *"; break;
      case 1: text += "MIDlet-" + n + ": L" + n + ", /i.png, a.B"; break;
      case 2: text += "Nokia-MIDlet-Name-l" + n + ": N" + n; break;
      case 3: text += "Nokia-MIDlet-" + n + "-vi: L" + n; break;
      case 4: text += "MIDlet-Name: G"; break;
      case 5: text += "nokia-midlet-uid-" + n + " : 0x" + n; break;
      case 6: text += "MIDlet-Jar-URL: g" + n + ".jar"; break;
      case 7: text += "MIDlet-Certificate-1-" + n + ": eA=="; break;
    }
    text += "\r\n";
  }
  return Bytes(text.begin(), text.end());
}

jar::CopyNaming naming_of(const Bytes& text) {
  jar::CopyOptions options;
  options.label = true;
  options.name_template = "{name} {k}";
  return jar::name_copies("game.jar", options, std::span<const std::uint8_t>(text), text, 3).value();
}

jar::LocalisedName localised_of(const jar::CopyNaming& naming) {
  return [&naming](std::string_view attribute, std::string_view own) { return naming.localised_name(2, attribute, own); };
}

struct Pass {
  const char* what;
  // The pass over `text`, with what it needs made beforehand.
  std::function<growth::Run(std::shared_ptr<const Bytes> text)> run_over;
};

TEST(ManyLines, EveryPassGrowsInProportion) {
  const Pass passes[] = {
      {"the claims left out",
       [](std::shared_ptr<const Bytes> text) { return [text] { jar::suite_claims(*text); }; }},
      {"the naming of a batch", [](std::shared_ptr<const Bytes> text) { return [text] { naming_of(*text); }; }},
      {"the labels",
       [](std::shared_ptr<const Bytes> text) { return [text] { jar::midlet_labels(*text, *text); }; }},
      {"the localised names",
       [](std::shared_ptr<const Bytes> text) { return [text] { jar::localised_names(*text); }; }},
      {"a JAD's values",
       [](std::shared_ptr<const Bytes> text) { return [text] { jar::jad_values(*text, "MIDlet-Jar-URL"); }; }},
      {"the manifest rewrite",
       [](std::shared_ptr<const Bytes> text) {
         auto naming = std::make_shared<const jar::CopyNaming>(naming_of(*text));
         return [text, naming] {
           std::string out;
           jar::write_copy_manifest(*text, naming->midlet_name(2), localised_of(*naming), &*naming->labels, out);
         };
       }},
      {"the JAD rewrite",
       [](std::shared_ptr<const Bytes> text) {
         auto naming = std::make_shared<const jar::CopyNaming>(naming_of(*text));
         return [text, naming] {
           const std::string name = naming->midlet_name(2);
           jar::rewrite_jad(*text, jar::JadEdit{name, "game-2.jar", 1, &*naming->labels, localised_of(*naming)});
         };
       }},
  };
  for (const Pass& pass : passes) {
    SCOPED_TRACE(pass.what);
    // Eight times the lines: about eight times as long when linear (a little
    // more when n log n), sixty-four times when quadratic.
    const double bound = 20.0;
    const double ratio = growth::time_ratio(
        [&pass](std::size_t lines) { return pass.run_over(std::make_shared<const Bytes>(many_attributes(lines))); },
        25'000, 200'000, bound);
    EXPECT_LT(ratio, bound);
    std::printf("[ growth   ] %s: %.1f times as long for eight times the lines\n", pass.what, ratio);
  }
}

}  // namespace
