/*
 * Checks manifest rewriting and the recognition of manifest entry names by exact bytes. The
 * rewrite tests send a source text and a new name through one local helper and compare the whole
 * output, so line ends, folding, dropped attributes and kept bytes are checked together. The
 * entry-name tests cover letter case and the non-ASCII letters whose upper case is ASCII. The last
 * test lists that upper-casing for the whole Unicode range and compares the listing with one made
 * by Python.
 */
#include "midlet/manifest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "midlet/ascii_upper_case.h"
#include "support/tool_run.h"

namespace {

// The input goes in as a span with its size and the result comes back as a string, so the cases
// can be written as literals and a mismatch is printed as text.
std::string rewrite(const std::string& input, const std::string& name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
  std::vector<std::uint8_t> out = jar::rewrite_manifest({bytes, input.size()}, name);
  return std::string(out.begin(), out.end());
}

// `input` and `expected` are built from literals, which end at the first NUL; a case with a NUL
// byte would need an explicit length.
struct RewriteCase {
  const char* what;
  std::string input;
  std::string expected;
};

TEST(RewriteManifest, Cases) {
  // The CR LF case and the LF case share one expected text, since the output has CR LF whatever
  // the source uses.
  const std::string crlf_manifest =
      "Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-Version: 1.0\r\n\r\n";
  const std::string expected_manifest =
      "Manifest-Version: 1.0\r\nMIDlet-Name: Game-2\r\nMIDlet-Version: 1.0\r\n\r\n";
  // A line that starts with a space belongs to the attribute above it and shares its fate:
  // "MIDlet-Name: Long", " name" and "  more" become the single line "MIDlet-Name: Game-2". The
  // colon is part of the match, so the eleven bytes "MIDlet-Name" alone pass through. In "A\r\r\n"
  // the first CR ends "A" and the CR LF after it ends an empty line.
  const RewriteCase cases[] = {
      {"CR LF manifest", crlf_manifest, expected_manifest},
      {"LF manifest", "Manifest-Version: 1.0\nMIDlet-Name: Game\nMIDlet-Version: 1.0\n\n",
       expected_manifest},
      {"no space after the colon", "MIDlet-Name:Game\r\n", "MIDlet-Name: Game-2\r\n"},
      {"colon in the old value", "MIDlet-Name: A: B\n", "MIDlet-Name: Game-2\r\n"},
      {"any letter case, written as MIDlet-Name", "midlet-name: Game\n", "MIDlet-Name: Game-2\r\n"},
      {"blanks before the colon", "MIDLET-NAME \t: Game\n", "MIDlet-Name: Game-2\r\n"},
      {"another name that begins alike", "MIDlet-Names: Game\nMIDlet-Name x: G\n",
       "MIDlet-Names: Game\r\nMIDlet-Name x: G\r\n"},
      {"leading space", " MIDlet-Name: Game\n", " MIDlet-Name: Game\r\n"},
      {"prefix alone", "MIDlet-Name:", "MIDlet-Name: Game-2\r\n"},
      {"eleven bytes do not match", "MIDlet-Name", "MIDlet-Name\r\n"},
      {"every matching line", "MIDlet-Name: A\nX: 1\nMIDlet-Name: B\n",
       "MIDlet-Name: Game-2\r\nX: 1\r\nMIDlet-Name: Game-2\r\n"},
      {"none added, last line end added", "A: 1\nB: 2", "A: 1\r\nB: 2\r\n"},
      {"continuation lines go with the old name", "MIDlet-Name: Long\n name\n  more\nB: 2\n",
       "MIDlet-Name: Game-2\r\nB: 2\r\n"},
      {"other continuations stay", "A: Long\n name\nMIDlet-Name: X\n", "A: Long\r\n name\r\nMIDlet-Name: Game-2\r\n"},
      {"CR alone ends a line", "A: 1\rB: 2\r", "A: 1\r\nB: 2\r\n"},
      {"CR alone, name among others", "Manifest-Version: 1.0\rMIDlet-Name: X\r continued\rB: 2",
       "Manifest-Version: 1.0\r\nMIDlet-Name: Game-2\r\nB: 2\r\n"},
      {"CR then CR LF are two line ends", "A\r\r\n", "A\r\n\r\n"},
      {"line ends mixed", "A\nB\r\nC\rD", "A\r\nB\r\nC\r\nD\r\n"},
      {"blank lines pass", "A\r\n\r\n", "A\r\n\r\n"},
      {"lone LF", "\n", "\r\n"},
      {"empty stays empty", "", ""},
      {"Latin-1 byte kept", "MIDlet-Vendor: caf\xE9\n", "MIDlet-Vendor: caf\xE9\r\n"},
      {"Windows-1251 bytes kept", "MIDlet-Description: \xC8\xE3\xF0\xE0\nMIDlet-Name: \xC8\n",
       "MIDlet-Description: \xC8\xE3\xF0\xE0\r\nMIDlet-Name: Game-2\r\n"},
      {"ill-formed UTF-8 kept", "\xE2\x82\n\xF0\x9F\x98\n\xC0\xAF\n\xED\xA0\x80\n",
       "\xE2\x82\r\n\xF0\x9F\x98\r\n\xC0\xAF\r\n\xED\xA0\x80\r\n"},
      {"signature attributes dropped, permissions kept",
       "MIDlet-Jar-RSA-SHA1: c2ln\n bmVk\nMIDlet-Certificate-1-1: Y2VydA==\n"
       "MIDlet-Permissions: javax.microedition.io.Connector.http\nMIDlet-Certificate-2-10: eA==\n",
       "MIDlet-Permissions: javax.microedition.io.Connector.http\r\n"},
      {"names near the signature attributes stay, their other spellings go",
       "MIDlet-Certificate: x\nMIDlet-Jar-RSA-SHA1-X: y\nmidlet-jar-rsa-sha1: z\nMIDLET-CERTIFICATE-1-1 : w\n",
       "MIDlet-Certificate: x\r\nMIDlet-Jar-RSA-SHA1-X: y\r\n"},
      {"well-formed non-ASCII passes", "Vendor: Tr\xE1\xBA\xA7n\n", "Vendor: Tr\xE1\xBA\xA7n\r\n"},
      {"a byte order mark stays, and the attribute behind it is renamed", "\xEF\xBB\xBFMIDlet-Name: A\n",
       "\xEF\xBB\xBFMIDlet-Name: Game-2\r\n"},
  };
  for (const RewriteCase& c : cases) EXPECT_EQ(rewrite(c.input, "Game-2"), c.expected) << c.what;
}

TEST(RewriteManifest, LongNamesAreFoldedAt72Bytes) {
  // "MIDlet-Name: " takes 13 of the 72 bytes and the space that opens a continuation takes one. So
  // 200 bytes split as 59 + 71 + 70, and behind the three-byte mark as 56 + 71 + 71 + 2.
  const std::string name(200, 'n');
  // 59 bytes of the name fill the first line, 71 each further one.
  EXPECT_EQ(rewrite("MIDlet-Name: x\n", name),
            "MIDlet-Name: " + name.substr(0, 59) + "\r\n " + name.substr(59, 71) + "\r\n " +
                name.substr(130) + "\r\n");
  // A byte order mark counts in the first line.
  EXPECT_EQ(rewrite("\xEF\xBB\xBFMIDlet-Name: x\n", name),
            "\xEF\xBB\xBFMIDlet-Name: " + name.substr(0, 56) + "\r\n " + name.substr(56, 71) + "\r\n " +
                name.substr(127, 71) + "\r\n " + name.substr(198) + "\r\n");
  // A character is never cut: the first "ả" would stand across the 72nd byte.
  const std::string wide = std::string(57, 'a') + "\xE1\xBA\xA3\xE1\xBA\xA3";
  // The prefix and 57 letters make 70 bytes. The three-byte character would end at byte 73, so the
  // first line stops short at 70 and both characters move down.
  EXPECT_EQ(rewrite("MIDlet-Name: x\n", wide),
            "MIDlet-Name: " + std::string(57, 'a') + "\r\n \xE1\xBA\xA3\xE1\xBA\xA3\r\n");
}

TEST(IsManifestEntry, Names) {
  // The whole name has to match, with META-INF/ or with no folder. Some literals are split in two
  // because a hex escape swallows every hex digit after it: the "f" of "fest" would otherwise join
  // \xB1.
  const struct {
    const char* name;
    bool manifest;
  } cases[] = {
      {"META-INF/MANIFEST.MF", true},
      {"meta-inf/manifest.mf", true},
      {"meta-inf/Manifest.mf", true},
      {"MANIFEST.MF", true},
      {"manifest.mf", true},
      {"man\xC4\xB1" "fest.mf", true},             // dotless i upper-cases to I
      {"META-INF/MANIFE\xC5\xBF" "T.MF", true},    // long s upper-cases to S
      {"META-INF/MANI\xEF\xAC\x85.MF", false},     // the ligature gives "ST", not "F"
      {"META-INF/MANI\xEF\xAC\x85" "EST.MF", false},
      {"\xEF\xAC\x86", false},
      {"META-INF/manifest.mf.orig", false},
      {"META-INF/MANIFEST.MF.bak", false},
      {"x/MANIFEST.MF", false},
      {"lib/MANIFEST.MF", false},
      {"META-INF/MANIFEST.MF/", false},
      {"META-INF\\MANIFEST.MF", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(jar::is_manifest_entry(c.name), c.manifest) << c.name;
}

TEST(IsManifestEntry, LigaturesExpandToTwoLetters) {
  // U+FB05 and U+FB06 both map to "ST": "MANIFEﬆ.MF" without its T is a manifest.
  EXPECT_TRUE(jar::is_manifest_entry("META-INF/MANIFE\xEF\xAC\x85.MF"));
  // Here the lower-case letters and the ligature are mapped in one name, which also has no folder.
  EXPECT_TRUE(jar::is_manifest_entry("manife\xEF\xAC\x86.mf"));
}

TEST(AsciiUpperCase, EveryCodePointAgreesWithPython) {
  if (!have_program("python3")) GTEST_SKIP() << "python3 not found";
  // Python's str.upper is the full Unicode case mapping, SpecialCasing included.
  ToolRun python = run_tool(
      "python3 -c " + shell_quoted("import sys\n"
                                   "for c in range(0x110000):\n"
                                   "    if 0xD800 <= c < 0xE000: continue\n"
                                   "    upper = chr(c).upper()\n"
                                   "    if upper.isascii(): sys.stdout.write('%X %s\\n' % (c, upper))\n"));
  // A failed run would leave an error text or half a listing to compare with, so the test stops
  // here.
  ASSERT_EQ(python.status, 0) << python.output;
  std::string ours;
  for (char32_t c = 0; c < 0x110000; ++c) {
    // Surrogates are left out on both sides, so the two listings walk the same code points in the
    // same order.
    if (c >= 0xD800 && c < 0xE000) continue;
    // No value corresponds to Python's isascii() being false. U+0061 gives the line "61 A" and
    // U+FB05 gives "FB05 ST".
    std::optional<std::string_view> upper = jar::ascii_upper_case(c);
    if (!upper) continue;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X ", static_cast<unsigned>(c));
    ours += hex;
    // Appended by length, so the NUL that is the upper case of code point 0 stays in the listing.
    ours += *upper;
    ours += '\n';
  }
  EXPECT_EQ(ours, python.output);
}

}  // namespace
