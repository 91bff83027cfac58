/*
 * Checks how the MIDlet-n lines of a manifest and a JAD get a new label, from the attribute name
 * through a single value to both files together. midlet_labels first reads the sources and gathers
 * the old labels; the rewriting calls then take that result along with the new name. It settles
 * the form of the label: a suite of one MIDlet gets the new name alone, a suite of several gets
 * the new name followed by the old label. The labels therefore have to be made before either file
 * is relabelled, and from both files when there is a JAD.
 */
#include "midlet/midlet_label.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midlet/jad.h"
#include "midlet/manifest.h"

namespace {

// The span points into `text` and copies nothing, so it is valid only while that string lives; a
// temporary lasts until the end of the full expression.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The manifest relabelled as a JAR without a JAD would be.
std::string relabel(const std::string& manifest, const std::string& name) {
  // The empty second argument stands for the absent JAD, so the manifest alone decides whether the
  // suite has one MIDlet or several.
  const jar::MidletLabels labels = jar::midlet_labels(bytes_of(manifest), {});
  std::vector<std::uint8_t> out = jar::relabel_manifest(bytes_of(manifest), name, labels);
  return std::string(out.begin(), out.end());
}

// The result is the length through the colon, blanks before it included: "MIDLET-2", two tabs and
// ":" make 8 + 2 + 1 = 11. Zero means the line is no MIDlet-n attribute: it has no colon, no
// number, a number that starts with 0, a space in front, or something other than blanks between
// number and colon.
TEST(MidletLabel, AttributeNames) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"MIDlet-1: A, i, C", 9},     {"MIDlet-12:x", 10},      {"MIDlet-1", 0},
      {"MIDlet-0: A, i, C", 0},     {"MIDlet-01: A, i, C", 0}, {"MIDlet-1 : A, i, C", 10},
      {"midlet-1: A, i, C", 9},     {" MIDlet-1: A, i, C", 0}, {"MIDlet-Name: A", 0},
      {"MIDlet-1x: A, i, C", 0},    {"MIDlet-: A", 0},         {"MIDLET-2\t\t:x", 11},
      {"MIDlet-1 x: A, i, C", 0},
  };
  for (const auto& [line, length] : cases) {
    EXPECT_EQ(jar::midlet_attribute_length(line), length) << line;
  }
}

// `value` is what follows the colon, leading blanks included, because the blanks have to come out
// unchanged.
struct ValueCase {
  const char* what;
  const char* value;
  bool several;
  // No value means that the text is not a label, an icon and a class, and so is not relabelled.
  std::optional<std::string> expected;
};

// A value needs exactly two commas, a label and a class that are not blank; only the icon may be
// empty. With several MIDlets " Game, /i.png, Game" keeps its first space, and "game-2 " goes in
// before "Game".
TEST(MidletLabel, Values) {
  const ValueCase cases[] = {
      {"spaces kept", " Game, /icon.png, com.x.Game", false, " game-2, /icon.png, com.x.Game"},
      {"no spaces", "OpenTTY,/java/bin/icon.png,OpenTTY", false, "game-2,/java/bin/icon.png,OpenTTY"},
      {"several keep the old label", " Game, /i.png, Game", true, " game-2 Game, /i.png, Game"},
      {"blanks around the label stay", "\t Two Words \t,/i.png,C", true, "\t game-2 Two Words \t,/i.png,C"},
      {"empty icon", " Game, , Game", false, " game-2, , Game"},
      {"label with a colon", " MIDlet-1: OpenTTY,/i.png,OpenTTY", false, " game-2,/i.png,OpenTTY"},
      {"trailing blanks after the class stay", " Game, /i.png, Game  ", false, " game-2, /i.png, Game  "},
      {"no comma", " Game", false, std::nullopt},
      {"two fields", " Game, Game", false, std::nullopt},
      {"four fields", " Game, /i.png, Game, extra", false, std::nullopt},
      {"empty label", " , /i.png, Game", false, std::nullopt},
      {"blank class", " Game, /i.png,  ", false, std::nullopt},
      {"empty value", "", false, std::nullopt},
  };
  // MIDlet-9 is none of the suite's: it keeps its own label.
  const jar::MidletLabels one = jar::midlet_labels(bytes_of("MIDlet-1: A, , a\r\n"), {});
  // Two well-formed lines are what makes this suite count as several. Neither has the number 9, so
  // the old label in the results can only come from the value passed in.
  const jar::MidletLabels several = jar::midlet_labels(bytes_of("MIDlet-1: A, , a\r\nMIDlet-2: B, , b\r\n"), {});
  for (const ValueCase& c : cases) {
    EXPECT_EQ(jar::relabel_value("MIDlet-9:", c.value, "game-2", c.several ? several : one), c.expected)
        << c.what;
  }
}

struct ManifestCase {
  const char* what;
  std::string input;  // as rewrite_manifest gives it
  std::string expected;
};

TEST(MidletLabel, Manifests) {
  // 52 bytes long, so that with the 24 bytes before it the line passes 72 and has to fold.
  const std::string long_class = "com.example.games.arcade.SomeVeryLongMidletClassName";
  // In the folding case the new label is two bytes longer than "Game", so the text before the
  // class grows from 24 to 26 bytes and 46 bytes of the class fit instead of 48. In the case of
  // the split character, 26 + 45 makes 71 bytes; the two-byte character would end at 73 and moves
  // to the next line whole.
  const ManifestCase cases[] = {
      {"one MIDlet", "MIDlet-Name: game-2\r\nMIDlet-1: Game, /i.png, Game\r\n\r\n",
       "MIDlet-Name: game-2\r\nMIDlet-1: game-2, /i.png, Game\r\n\r\n"},
      {"two MIDlets keep their old labels",
       "MIDlet-1: Game, /i.png, Game\r\nX: 1\r\nMIDlet-2: Setup, , Setup\r\n",
       "MIDlet-1: game-2 Game, /i.png, Game\r\nX: 1\r\nMIDlet-2: game-2 Setup, , Setup\r\n"},
      {"a line of another form stays, and is no MIDlet of the suite",
       "MIDlet-1: Game, /i.png, Game\r\nMIDlet-2: odd\r\n",
       "MIDlet-1: game-2, /i.png, Game\r\nMIDlet-2: odd\r\n"},
      {"lines of a per-entry section stay and do not count",
       "MIDlet-1: Game, /i.png, Game\r\n\r\nName: a.class\r\nMIDlet-2: X, , X\r\n",
       "MIDlet-1: game-2, /i.png, Game\r\n\r\nName: a.class\r\nMIDlet-2: X, , X\r\n"},
      {"a byte order mark stays, and the line behind it is read",
       "\xEF\xBB\xBFMIDlet-1: Game, /i.png, Game\r\nMIDlet-2: Help, , Help\r\n",
       "\xEF\xBB\xBFMIDlet-1: game-2 Game, /i.png, Game\r\nMIDlet-2: game-2 Help, , Help\r\n"},
      // 72 bytes: "MIDlet-1: Game, /i.png, " is 24, the class 52.
      {"continuation lines are joined, and a long result folds at 72 bytes",
       "MIDlet-1: Game, /i.png, " + long_class.substr(0, 48) + "\r\n " + long_class.substr(48) +
           "\r\nB: 2\r\n",
       "MIDlet-1: game-2, /i.png, " + long_class.substr(0, 46) + "\r\n " + long_class.substr(46) +
           "\r\nB: 2\r\n"},
      {"a folded value that now fits comes out on one line",
       "MIDlet-1: A Long Game Name, /i.png, Ga\r\n me\r\n", "MIDlet-1: game-2, /i.png, Game\r\n"},
      {"a character is not split at the fold",
       "MIDlet-1: Game, /i.png, " + std::string(45, 'x') + "\xC3\xA9" + "y\r\n",
       "MIDlet-1: game-2, /i.png, " + std::string(45, 'x') + "\r\n \xC3\xA9y\r\n"},
      {"a continuation of a line of another form stays", "MIDlet-1: odd\r\n more\r\n",
       "MIDlet-1: odd\r\n more\r\n"},
      {"a carriage return alone ends a line", "A\rMIDlet-1: G, i, C\r\n",
       "A\r\nMIDlet-1: game-2, i, C\r\n"},
      {"empty", "", ""},
  };
  for (const ManifestCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = relabel(c.input, "game-2");
    EXPECT_EQ(out, c.expected);
    // Walks the output line by line. The limit counts the space that opens a continuation but not
    // the CR LF, which the step of two skips.
    for (std::size_t start = 0; start < out.size();) {
      const std::size_t end = out.find("\r\n", start);
      EXPECT_LE(end - start, 72u) << out.substr(start, end - start);
      start = end + 2;
    }
  }
}

TEST(MidletLabel, AfterTheNameRewrite) {
  const std::string source = "Manifest-Version: 1.0\nMIDlet-Name: Game\nMIDlet-1: Game,/i.png,Game\n";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
  const std::vector<std::uint8_t> named = jar::rewrite_manifest({bytes, source.size()}, "game-7");
  // The labels are read from the source, not from the rewritten text. The name rewrite changes the
  // line ends and the MIDlet-Name line but not the MIDlet-1 line, so the labels still fit its
  // output.
  const std::vector<std::uint8_t> labelled =
      jar::relabel_manifest(named, "game-7", jar::midlet_labels(bytes_of(source), {}));
  EXPECT_EQ(std::string(labelled.begin(), labelled.end()),
            "Manifest-Version: 1.0\r\nMIDlet-Name: game-7\r\nMIDlet-1: game-7,/i.png,Game\r\n");
}

// The JAD and the manifest label each MIDlet alike: the suite is one MIDlet
// or several by the well-formed lines of both, and a MIDlet both name keeps
// the JAD's old label in both.
TEST(MidletLabel, OneDecisionForBothFiles) {
  struct Case {
    const char* what;
    std::string manifest;
    std::string jad;
    std::map<std::string, std::string, std::less<>> labels;
  };
  // In the first case the manifest alone would be a suite of one and lose "Game"; the second
  // MIDlet of the JAD makes it "g-1 Game" in both files.
  const Case cases[] = {
      {"the JAD names a second MIDlet", "MIDlet-1: Game, /i.png, G\r\n",
       "MIDlet-1: Game, /i.png, G\r\nMIDlet-2: Help, , H\r\n", {{"1", "Game"}, {"2", "Help"}}},
      {"a broken line in the manifest is no MIDlet",
       "MIDlet-1: Game, /i.png, G\r\nMIDlet-2: broken\r\n", "MIDlet-1: Game, /i.png, G\r\n",
       {{"1", "Game"}}},
      {"the JAD's old label wins", "MIDlet-1: Old, , G\r\nMIDlet-2: Two, , T\r\n",
       "MIDlet-1: New, , G\r\n", {{"1", "New"}, {"2", "Two"}}},
      {"per-entry sections and byte order marks", "\xEF\xBB\xBFMIDlet-1: A, , G\r\n\r\nMIDlet-2: B, , H\r\n",
       "\xEF\xBB\xBFMIDlet-1: A, , G\n", {{"1", "A"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const jar::MidletLabels labels = jar::midlet_labels(bytes_of(c.manifest), bytes_of(c.jad));
    std::map<std::string, std::string, std::less<>> old_labels;
    for (const jar::MidletLabels::OldLabel& old : labels.old_labels) {
      old_labels.emplace(labels.number(old), labels.old_label(old));
    }
    // Comparing whole maps also catches a MIDlet that should not have been counted, such as one
    // from a per-entry section.
    EXPECT_EQ(old_labels, c.labels);
    // Both files carry the same label for every MIDlet they name.
    const std::vector<std::uint8_t> manifest = jar::relabel_manifest(bytes_of(c.manifest), "g-1", labels);
    // The edit holds a pointer to the same labels the manifest was given, which is what lets the
    // two files agree.
    const std::vector<std::uint8_t> jad =
        jar::rewrite_jad(bytes_of(c.jad), jar::JadEdit{"g-1", "g-1.jar", 1, &labels, {}});
    for (const auto& [number, old_label] : old_labels) {
      const std::string name = "MIDlet-" + number;
      const std::vector<std::string> in_jad = jar::jad_values(jad, name);
      const std::vector<std::string> in_manifest = jar::jad_values(manifest, name);
      // A MIDlet that only one file names has no counterpart, like MIDlet-2 of the first case.
      if (in_jad.empty() || in_manifest.empty()) continue;
      // The label is the text before the first comma. For "the JAD's old label wins" it is "g-1
      // New" on both sides, although the manifest said "Old".
      EXPECT_EQ(in_jad.front().substr(0, in_jad.front().find(',')),
                in_manifest.front().substr(0, in_manifest.front().find(',')))
          << name;
    }
  }
}

}  // namespace
