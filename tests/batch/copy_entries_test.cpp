/*
 * Checks how batch::copy_entries picks a stem's numbered JAR and JAD copies out of a list of file
 * names. A fake folder, built from that same list, answers the lookup callback and records each
 * name it is asked for. The first test compares the resulting entries with a table of cases, and
 * the second uses the record to bound the number of lookups.
 */
#include "batch/copy_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// A folder's lookup as its file system does it: names compared byte for
// byte, or with letters folded, including the non-ASCII ones of the stems
// below, as FAT, NTFS and APFS fold them.
std::string folded(const std::string& name) {
  std::string out;
  // Near the end of the name, compare sees fewer than three bytes and so cannot match the
  // three-byte letter.
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (name.compare(i, 3, "\xE1\xBA\xAE") == 0) {  // "Ắ" folds to "ắ"
      out += "\xE1\xBA\xAF";
      // The letter takes three bytes: two are skipped here and the loop's own ++i passes the
      // third.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

struct FakeFolder {
  std::vector<std::string> names;
  bool ignores_case;
  // Mutable so that the const lookup can record every query, misses and repeats included.
  mutable std::vector<std::string> looked_up;

  bool found(const std::string& name) const {
    looked_up.push_back(name);
    for (const std::string& entry : names) {
      // Both sides are folded, so "SNAKE-2.JAR" answers for "Snake-2.jar": each becomes
      // "snake-2.jar".
      if (ignores_case ? folded(entry) == folded(name) : entry == name) return true;
    }
    return false;
  }
};

struct Case {
  const char* what;
  std::vector<std::string> names;
  bool ignores_case;
  std::string stem;
  // Each expected entry holds k, whether it is the JAD, the name built from the stem, and the name
  // to report for the file. The last is the listed spelling, except where two listed non-ASCII
  // names share one k: there the built name is expected in both places.
  std::vector<batch::CopyEntry> entries;
};

TEST(CopyEntries, CopyNamesAreFoundAsTheFolderFindsThem) {
  // The numbers meet the 64-bit limit from both sides: 18446744073709551615 is accepted as k,
  // while 18446744073709551616 is expected to yield no entry.
  const Case cases[] = {
      {"names as written, in the order of k, each JAR before its JAD",
       {"game-10.jar", "game-2.jad", "game-2.jar", "notes.txt", "game.jar"},
       false,
       "game",
       {{2, false, "game-2.jar", "game-2.jar"}, {2, true, "game-2.jad", "game-2.jad"},
        {10, false, "game-10.jar", "game-10.jar"}}},
      {"another letter case where the folder keeps case apart",
       {"Game-1.jar", "game-2.JAR", "GAME-3.JAD"},
       false,
       "game",
       {}},
      {"another letter case where the folder ignores it",
       {"snake-1.jar", "SNAKE-2.JAR", "Snake-2.JAD", "snake-3.Jar"},
       true,
       "Snake",
       {{1, false, "Snake-1.jar", "snake-1.jar"}, {2, false, "Snake-2.jar", "SNAKE-2.JAR"},
        {2, true, "Snake-2.jad", "Snake-2.JAD"}, {3, false, "Snake-3.jar", "snake-3.Jar"}}},
      {"a non-ASCII stem in another case, beside another game's copy of the same k",
       {"other-1.jar", "r\xE1\xBA\xAEn-1.jar"},
       true,
       "r\xE1\xBA\xAFn",
       {{1, false, "r\xE1\xBA\xAFn-1.jar", "r\xE1\xBA\xAFn-1.jar"}}},
      {"a non-ASCII stem in another case, alone",
       {"r\xE1\xBA\xAEn-1.jar"},
       true,
       "r\xE1\xBA\xAFn",
       {{1, false, "r\xE1\xBA\xAFn-1.jar", "r\xE1\xBA\xAEn-1.jar"}}},
      {"names that are no copy's, whatever the folder",
       {"game-01.jar", "game-0.jar", "game-x.jar", "game-1.jar.bak", "game-1", "game-1.zip", "gamex-1.jar",
        "game-18446744073709551616.jar", "-1.jar", ".jar", "game-+1.jar"},
       true,
       "game",
       {}},
      {"the largest k",
       {"GAME-18446744073709551615.jar"},
       true,
       "game",
       {{18446744073709551615u, false, "game-18446744073709551615.jar", "GAME-18446744073709551615.jar"}}},
      {"another game's copies share only the digits",
       {"other-1.jar", "game-1-1.jar"},
       true,
       "game",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FakeFolder folder{c.names, c.ignores_case, {}};
    EXPECT_EQ(batch::copy_entries(c.names, c.stem, [&](const std::string& name) { return folder.found(name); }),
              c.entries);
  }
}

// A name that is listed as it is spelled needs no lookup, and a copy name
// that several listed names may reach is looked up once: never once per
// copy for each name.
TEST(CopyEntries, EachCopyNameIsLookedUpAtMostOnce) {
  // Three stems share each k, giving 1500 names but 500 different numbers.
  std::vector<std::string> names;
  for (int k = 1; k <= 500; ++k) {
    names.push_back("game-" + std::to_string(k) + ".jar");
    names.push_back("other-" + std::to_string(k) + ".jar");
    names.push_back("third-" + std::to_string(k) + ".jar");
  }
  const FakeFolder folder{names, true, {}};
  const std::vector<batch::CopyEntry> entries =
      batch::copy_entries(names, "game", [&](const std::string& name) { return folder.found(name); });
  EXPECT_EQ(entries.size(), 500u);
  EXPECT_TRUE(folder.looked_up.empty());

  // No listed name is spelled with this stem, so exact matches cannot settle anything and the
  // folder must be asked.
  const std::vector<batch::CopyEntry> none =
      batch::copy_entries(names, "fourth", [&](const std::string& name) { return folder.found(name); });
  EXPECT_TRUE(none.empty());
  // The record was empty before this call, so all 500 lookups are its own: one per k, not one per
  // listed name.
  EXPECT_EQ(folder.looked_up.size(), 500u);
  // As many distinct names as lookups means that none was asked for twice.
  EXPECT_EQ(std::set<std::string>(folder.looked_up.begin(), folder.looked_up.end()).size(), 500u);
}

}  // namespace
