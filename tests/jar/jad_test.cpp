/*
 * Checks the JAD as text: rewriting its name, URL, size and labels for a copy, finding signature
 * attributes, reading values, and putting a new file name into a JAR URL. Most tests are tables of
 * whole inputs and outputs, so a byte changed outside the intended lines fails too. The line rules
 * are shared: CR LF, LF or CR ends a line, a leading space continues the one before, a UTF-8 mark
 * is skipped, and attribute names match in any letter case.
 */
#include "midlet/jad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midlet/jar_url.h"

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// With `label`, the labels are decided from the JAD alone, as for a JAR
// without a manifest.
std::string rewrite(const std::string& jad, bool label = false) {
  // The labels are worked out on every call but passed on only when asked for; a null pointer in
  // the JadEdit leaves the MIDlet-n lines alone. `labels` is a local because the edit merely
  // points to it.
  const jar::MidletLabels labels = jar::midlet_labels({}, bytes_of(jad));
  const std::vector<std::uint8_t> out =
      jar::rewrite_jad(bytes_of(jad), jar::JadEdit{"game-2", "game-2.jar", 12345, label ? &labels : nullptr, {}});
  return std::string(out.begin(), out.end());
}

struct JadCase {
  const char* what;
  std::string input;
  std::string expected;
  // Defaults to false, so rows that leave it out expect their labels unchanged.
  bool label = false;
};

TEST(Jad, Rewrite) {
  // MIDlet-Name is written anew as "MIDlet-Name: game-2", whatever its old spelling and blanks,
  // while the URL and size lines keep theirs: "MIDlet-Jar-Size:99" becomes
  // "MIDlet-Jar-Size:12345". With labels on, a lone MIDlet's label is replaced, and with several
  // each gets the name in front, as in "game-2 Help". A line of another form, such as "MIDlet-3:
  // odd", is neither counted nor changed.
  const JadCase cases[] = {
      {"CR LF kept, every other line byte for byte",
       "MIDlet-Name: Game\r\nMIDlet-Vendor: Me\r\nMIDlet-Version: 1.0\r\n"
       "MIDlet-Jar-URL: game.jar\r\nMIDlet-Jar-Size: 99\r\nMIDlet-1: Game, /i.png, Game\r\n",
       "MIDlet-Name: game-2\r\nMIDlet-Vendor: Me\r\nMIDlet-Version: 1.0\r\n"
       "MIDlet-Jar-URL: game-2.jar\r\nMIDlet-Jar-Size: 12345\r\nMIDlet-1: Game, /i.png, Game\r\n"},
      {"LF kept, a last line without a line end gets the file's",
       "MIDlet-Jar-Size: 99\nMIDlet-Name: Game", "MIDlet-Jar-Size: 12345\nMIDlet-Name: game-2\n"},
      {"a last line kept as it is gets the file's line end too",
       "MIDlet-Name: G\rMIDlet-Vendor: V", "MIDlet-Name: game-2\rMIDlet-Vendor: V\r"},
      {"mixed line ends kept line by line", "A: 1\r\nMIDlet-Name: G\nB: 2\r\n",
       "A: 1\r\nMIDlet-Name: game-2\nB: 2\r\n"},
      {"blanks around a value kept, the name written as in the manifest",
       "MIDlet-Name:\tGame  \r\nMIDlet-Jar-Size:99\n",
       "MIDlet-Name: game-2\r\nMIDlet-Jar-Size:12345\n"},
      {"CR alone ends lines, and stays",
       "MIDlet-Name: Game\rMIDlet-Vendor: Me\rMIDlet-Jar-Size: 99\rMIDlet-1: G, , G\r",
       "MIDlet-Name: game-2\rMIDlet-Vendor: Me\rMIDlet-Jar-Size: 12345\rMIDlet-1: game-2, , G\r",
       true},
      {"signature attributes dropped, permissions kept",
       "MIDlet-Name: G\nMIDlet-Jar-RSA-SHA1: c2ln\n bmVk\nMIDlet-Certificate-1-1: Y2Vy\n"
       "MIDlet-Certificate-1-2: dA==\nMIDlet-Permissions: javax.microedition.io.Connector.http\n"
       "MIDlet-Permissions-Opt: javax.microedition.io.Connector.sms\n",
       "MIDlet-Name: game-2\nMIDlet-Permissions: javax.microedition.io.Connector.http\n"
       "MIDlet-Permissions-Opt: javax.microedition.io.Connector.sms\n"},
      {"every line of a name", "MIDlet-Name: A\nMIDlet-Name: B\n",
       "MIDlet-Name: game-2\nMIDlet-Name: game-2\n"},
      {"names in any letter case and with blanks before the colon, their own spelling kept but MIDlet-Name's",
       "midlet-name: A\nMIDlet-Name : A\nmidlet-jar-size\t: 1\nMIDLET-JAR-URL :x.jar\nMIDlet-Jar-Size-X: 1\n",
       "MIDlet-Name: game-2\nMIDlet-Name: game-2\nmidlet-jar-size\t: 12345\nMIDLET-JAR-URL :game-2.jar\n"
       "MIDlet-Jar-Size-X: 1\n"},
      {"a UTF-8 mark stays and the first line is still read",
       "\xEF\xBB\xBFMIDlet-Name: Game\r\n", "\xEF\xBB\xBFMIDlet-Name: game-2\r\n"},
      {"bytes of another encoding stay", "MIDlet-Description: Jeu d'\xE9t\xE9\r\nMIDlet-Name: G\r\n",
       "MIDlet-Description: Jeu d'\xE9t\xE9\r\nMIDlet-Name: game-2\r\n"},
      {"a replaced value takes its continuation lines", "MIDlet-Name: A Very\r\n  Long Name\r\nB: 1\r\n",
       "MIDlet-Name: game-2\r\nB: 1\r\n"},
      {"labels stay without --label", "MIDlet-1: Game, /i.png, Game\n",
       "MIDlet-1: Game, /i.png, Game\n"},
      {"labels with --label", "MIDlet-1: Game, /i.png, Game\n", "MIDlet-1: game-2, /i.png, Game\n",
       true},
      {"several MIDlets with --label",
       "MIDlet-1: Game,/i.png,Game\r\nMIDlet-2: Help, , Help\r\nMIDlet-3: odd\r\n",
       "MIDlet-1: game-2 Game,/i.png,Game\r\nMIDlet-2: game-2 Help, , Help\r\nMIDlet-3: odd\r\n", true},
      {"a line of another form does not make several MIDlets",
       "MIDlet-1: Game,/i.png,Game\r\nMIDlet-2: broken\r\n",
       "MIDlet-1: game-2,/i.png,Game\r\nMIDlet-2: broken\r\n", true},
      {"a continued label line is joined", "MIDlet-1: Game, /i.p\r\n ng, Game\r\n",
       "MIDlet-1: game-2, /i.png, Game\r\n", true},
      {"empty", "", ""},
  };
  for (const JadCase& c : cases) EXPECT_EQ(rewrite(c.input, c.label), c.expected) << c.what;
}

// A JAD is read line by line: a name of any length stays on its line, and a
// source name folded over several lines is replaced whole.
TEST(Jad, LongNamesStayOnOneLine) {
  // At 100 bytes the name alone is longer than a 72-byte manifest line, so folding it as in a
  // manifest would show.
  const std::string name(100, 'n');
  const auto rewrite_named = [&name](const std::string& jad) {
    const std::vector<std::uint8_t> out = jar::rewrite_jad(bytes_of(jad), jar::JadEdit{name, "x.jar", 1, nullptr, {}});
    return std::string(out.begin(), out.end());
  };
  // The old name goes on in a " tail" line, which must vanish with it; left behind, it would be
  // read as the end of the new name.
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    EXPECT_EQ(rewrite_named("A: 1" + end + "MIDlet-Name: G" + end + " tail" + end + "B: 2" + end),
              "A: 1" + end + "MIDlet-Name: " + name + end + "B: 2" + end);
  }
  // The last line has no line end of its own and gets the LF that the file uses.
  EXPECT_EQ(rewrite_named("A: 1\nMIDlet-Name: G"), "A: 1\nMIDlet-Name: " + name + "\n");
}

TEST(Jad, SignatureAttributes) {
  EXPECT_TRUE(jar::has_signature_attribute(bytes_of("A: 1\rMIDlet-Jar-RSA-SHA1: x\r")));
  EXPECT_TRUE(jar::has_signature_attribute(bytes_of("\xEF\xBB\xBFMIDlet-Certificate-1-1: x\n")));
  // The signature's name stands on a line that begins with a space, so it is part of the value of
  // MIDlet-Permissions and not an attribute.
  EXPECT_FALSE(jar::has_signature_attribute(bytes_of("MIDlet-Permissions: a\n MIDlet-Jar-RSA-SHA1: x\n")));
  // Near misses: the certificate name lacks its numbers, and the other has a suffix too many.
  EXPECT_FALSE(jar::has_signature_attribute(bytes_of("MIDlet-Certificate-: x\nMIDlet-Jar-RSA-SHA1-2: x\n")));
  EXPECT_TRUE(jar::has_signature_attribute(bytes_of("midlet-jar-rsa-sha1 : x\n")));
}

TEST(Jad, Values) {
  const std::string jad =
      "\xEF\xBB\xBFMIDlet-Jar-Size:  61 \r\nX: 1\nMIDlet-Jar-Size: 6\r\n 2\nMIDlet-Jar-Sizes: 7\n"
      "MIDlet-Jar-Size: 8\r 3\rmidlet-jar-size\t: 9\n";
  // Blanks around a value are cut, so "  61 " reads as 61. A continuation is joined without its
  // leading space: "6" and " 2" give 62, "8" and " 3" give 83. MIDlet-Jar-Sizes is another
  // attribute, and its 7 stays out.
  EXPECT_EQ(jar::jad_values(bytes_of(jad), "MIDlet-Jar-Size"),
            (std::vector<std::string>{"61", "62", "83", "9"}));
  EXPECT_TRUE(jar::jad_values(bytes_of(jad), "MIDlet-Name").empty());
}

TEST(JarUrl, LastSegment) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://example.com/games/game.jar", "http://example.com/games/game-2.jar"},
      {"https://example.com:8080/a/b/game.jar?id=7&x=/y#top",
       "https://example.com:8080/a/b/game-2.jar?id=7&x=/y#top"},
      {"http://example.com", "http://example.com/game-2.jar"},
      {"http://example.com/", "http://example.com/game-2.jar"},
      {"http://example.com?x=1", "http://example.com/game-2.jar?x=1"},
      {"//cdn.example.com/game.jar", "//cdn.example.com/game-2.jar"},
      {"game.jar", "game-2.jar"},
      {"dl/v1/game.jar", "dl/v1/game-2.jar"},
      {"/dl/game.jar", "/dl/game-2.jar"},
      {"dl/", "dl/game-2.jar"},
      {"file:game.jar", "file:game-2.jar"},
      {"", "game-2.jar"},
  };
  for (const auto& [url, expected] : cases) {
    EXPECT_EQ(jar::with_jar_file_name(url, "game-2.jar"), expected) << url;
  }
  // The file name is percent-encoded. A bare "#" would begin a fragment and a bare "%" an escape,
  // so they become %23 and %25, and a space becomes %20.
  EXPECT_EQ(jar::with_jar_file_name("http://h/d/g.jar", "my game #1 100%.jar"),
            "http://h/d/my%20game%20%231%20100%25.jar");
  // Letters outside ASCII are encoded byte by byte from their UTF-8 form, here C3 B2 as %C3%B2.
  EXPECT_EQ(jar::with_jar_file_name("g.jar", "tr\xC3\xB2-1.jar"), "tr%C3%B2-1.jar");
}

}  // namespace
