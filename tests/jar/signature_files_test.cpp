/*
 * Checks which archive entries and which attribute lines count as a suite's signature. Entries are
 * judged as a whole list, because a block file counts only beside its .SF file; attribute lines
 * are judged one at a time.
 */
#include "midlet/signature_files.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

TEST(SignatureFiles, TheSignatureFilesAndTheirBlocks) {
  // Stems pair in any letter case: OTHER.dsa and OTHER.EC are left out because of
  // meta-inf/Other.sf.
  const struct {
    std::string_view name;
    bool left_out;
  } entries[] = {
      {"META-INF/MANIFEST.MF", false},
      {"META-INF/GAME.SF", true},
      {"META-INF/GAME.RSA", true},
      {"meta-inf/Other.sf", true},  // letter case does not matter
      {"META-INF/OTHER.dsa", true},
      {"META-INF/OTHER.EC", true},
      {"META-INF/LONE.RSA", false},  // a block without its signature file signs nothing
      {"META-INF/GAME.TXT", false},
      {"META-INF/sub/GAME.SF", false},  // only files right in META-INF sign
      {"GAME.SF", false},
      {"res/META-INF/GAME.SF", false},
      {"META-INF/", false},
      {"Game.class", false},
  };
  std::vector<std::string_view> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  const std::vector<bool> left_out = jar::signature_files(names);
  // The answer has one flag for each name, in the same order; the loop indexes both, so a
  // differing size must stop the test first.
  ASSERT_EQ(left_out.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(left_out[i], entries[i].left_out) << names[i];
  }
}

TEST(SignatureFiles, TheSignatureAttributes) {
  // The colon is required, the value is not. Blanks may stand before the colon, but not at the
  // line's start or inside the name.
  const struct {
    std::string_view line;
    bool signature;
  } lines[] = {
      {"MIDlet-Jar-RSA-SHA1: c2ln", true},
      {"MIDlet-Jar-RSA-SHA1:", true},
      {"MIDlet-Certificate-1-1: Y2Vy", true},
      {"MIDlet-Certificate-2-10:Y2Vy", true},
      {"MIDlet-Certificate-: x", false},
      {"MIDlet-Certificate-1 -1: x", false},
      {"MIDlet-Certificate-1-1", false},
      {"midlet-jar-rsa-sha1: x", true},
      {"MIDlet-Jar-RSA-SHA1\t: x", true},
      {"midlet-certificate-1-1 : x", true},
      {" MIDlet-Jar-RSA-SHA1: x", false},
      {"MIDlet-Jar-RSA-SHA1-X: x", false},
      {"MIDlet-Permissions: javax.microedition.io.Connector.http", false},
  };
  for (const auto& c : lines) EXPECT_EQ(jar::is_signature_attribute(c.line), c.signature) << c.line;
}

}  // namespace
