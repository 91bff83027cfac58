// The rules that let a copy install beside its source and the other copies on
// a handset: claims only one installed suite can hold are left out, and
// localised names and labels follow the copy's name, in the manifest and the
// JAD alike.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "midlet/copy_naming.h"
#include "midlet/jad.h"
#include "midlet/manifest.h"
#include "midlet/midlet_label.h"
#include "midlet/suite_claims.h"
#include "support/zip_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using zip_builder::bytes_of;

// Copies the whole byte range, so a zero byte would not cut the text short. Comparing strings lets
// a failed check print readable lines.
std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Both files of one copy as text. They are made from one naming, so a case can check that the
// manifest and the JAD agree.
struct CopyFiles {
  std::string manifest;
  std::string jad;
};

// Copy 2 of 3 of game.jar, its manifest and its JAD made as a batch makes them.
jar::Result<CopyFiles> copy_two(const std::string& manifest, const std::string& jad, bool label,
                                const std::string& name_template) {
  // The options stay the same for the whole call: label switches the relabelling on, and the
  // template, where a case gives one, replaces the default names such as game-2.
  jar::CopyOptions options;
  options.label = label;
  options.name_template = name_template;
  const Bytes manifest_bytes = bytes_of(manifest);
  const Bytes jad_bytes = bytes_of(jad);
  // The naming is worked out once, from both source files and the number of copies, before
  // anything is rewritten. It needs the JAD too, since a localised name may stand there alone and
  // still make the template fail.
  jar::Result<jar::CopyNaming> naming =
      jar::name_copies("game.jar", options, std::span<const std::uint8_t>(manifest_bytes), jad_bytes, 3);
  // A refused template ends here with its reason; TemplatesRefusedForLocalisedNames reads that
  // text.
  if (!naming) return naming.error();
  const std::string name = naming->midlet_name(2);
  // Called with an attribute's name and its own value, and answers with the value copy 2 gets. It
  // holds naming by reference, so it must not be used after this function returns; both rewriters
  // below finish before that.
  const jar::LocalisedName localised = [&naming](std::string_view attribute, std::string_view own) {
    return naming->localised_name(2, attribute, own);
  };
  // Points into naming, or is null when there are no labels to change. It is valid only as long as
  // naming is.
  const jar::MidletLabels* labels = naming->labels ? &*naming->labels : nullptr;
  // Names come first and labels second: relabel_manifest works on the bytes that rewrite_manifest
  // returned, so its result carries both changes. Giving it the source's manifest instead would
  // lose the new name and bring the left-out claims back.
  Bytes copy_manifest = jar::rewrite_manifest(manifest_bytes, name, localised);
  if (labels) copy_manifest = jar::relabel_manifest(copy_manifest, name, *labels);
  // The JAD takes names and labels in a single pass and gets the labels pointer even when it is
  // null. No case has a line for the JAR's file name or size, so "game-2.jar" and 7 show up in no
  // expected JAD.
  const Bytes copy_jad = jar::rewrite_jad(jad_bytes, jar::JadEdit{name, "game-2.jar", 7, labels, localised});
  return CopyFiles{text_of(copy_manifest), text_of(copy_jad)};
}

struct RuleCase {
  const char* what;
  std::string manifest;
  std::string jad;
  bool label;
  std::string name_template;
  std::string copy_manifest;
  std::string copy_jad;
};

// A claim goes with all its lines: the folded handler ID "com.exa", " mple" disappears whole,
// while the MicroEdition-Handler-1 line beside it stays. Numbers of several digits count, as in
// MIDlet-Push-12, but 0 and 01 do not. A line that starts with a blank continues the value above
// it, so " X-MIDlet-Push-1: h" is no attribute and stays.
TEST(SideBySide, Rules) {
  // Five bytes: R, three for the accented letter, n. The folded cases put R at the end of one line
  // and vi.substr(1) after the blank that starts the next, so unfolding must drop the line break
  // and that one blank to give the name back.
  const std::string vi = "R\xE1\xBA\xAFn";  // "Rắn"
  // With "{name} {k}", G becomes "G 2" and a locale's Snake becomes "Snake 2". Where the manifest
  // has "Con Rắn" and later "Other" for vi, its first value wins: each vi line, in the entry's
  // section and in the JAD too, becomes "Con Rắn 2", while fr, found in the JAD alone, becomes
  // "Serpent 2". A lone MIDlet's label is the name itself; with two MIDlets it is the name and the
  // old label, "game-2 A". Commas separate the fields of MIDlet-1, so "Snake, slot 2" goes in
  // there as "Snake slot 2", but whole into Nokia-MIDlet-1-vi.
  const RuleCase cases[] = {
      {"a UID in the manifest only", "MIDlet-Name: G\nNokia-MIDlet-UID-1: 0x20001234\nMIDlet-Vendor: V\n",
       "MIDlet-Name: G\n", false, "", "MIDlet-Name: game-2\r\nMIDlet-Vendor: V\r\n", "MIDlet-Name: game-2\n"},
      {"a push connection in the JAD only", "MIDlet-Name: G\r\n",
       "MIDlet-Push-1: socket://:79, a.B, *\r\nMIDlet-Name: G\r\n", false, "", "MIDlet-Name: game-2\r\n",
       "MIDlet-Name: game-2\r\n"},
      {"a handler ID in both, folded, its handler kept",
       "MicroEdition-Handler-1-ID: com.exa\n mple\nMicroEdition-Handler-1: a.B, text/x\n",
       "MicroEdition-Handler-1-ID: com.exa\n mple\nMicroEdition-Handler-1: a.B, text/x\n", false, "",
       "MicroEdition-Handler-1: a.B, text/x\r\n", "MicroEdition-Handler-1: a.B, text/x\n"},
      {"behind a byte order mark", "\xEF\xBB\xBFNokia-MIDlet-UID-1: 0xA0000001\nMIDlet-Name: G\n",
       "\xEF\xBB\xBFMIDlet-Push-1: sms://:5, a.B, *\nX: 1\n", false, "", "\xEF\xBB\xBFMIDlet-Name: game-2\r\n",
       "\xEF\xBB\xBFX: 1\n"},
      {"lines ended by CR alone", "MIDlet-Push-1: sms://:1, a.B, *\rMIDlet-Name: G\r",
       "MIDlet-Push-1: sms://:1, a.B, *\rMIDlet-Name: G\r", false, "", "MIDlet-Name: game-2\r\n",
       "MIDlet-Name: game-2\r"},
      {"several MIDlets, in a per-entry section too",
       "Nokia-MIDlet-UID-1: 0xA1\nNokia-MIDlet-UID-2: 0xA2\nMIDlet-Push-1: a\nMIDlet-Push-12: b\n\nName: x\n"
       "MIDlet-Push-3: c\nY: 2\n",
       "MIDlet-Push-2: b\nMicroEdition-Handler-2-ID: h\nNokia-MIDlet-UID-10: 0xA3\n", false, "",
       "\r\nName: x\r\nY: 2\r\n", ""},
      {"names near the claims stay",
       "MIDlet-Push-0: a\nMIDlet-Push-01: b\nMIDlet-Push: c\nMIDlet-Push-1 x: d\n"
       "Nokia-MIDlet-UID: f\nMicroEdition-Handler-1-IDs: g\n X-MIDlet-Push-1: h\n",
       "Nokia-MIDlet-UID-x: a\nMicroEdition-Handler-ID: b\n", false, "",
       "MIDlet-Push-0: a\r\nMIDlet-Push-01: b\r\nMIDlet-Push: c\r\nMIDlet-Push-1 x: d\r\n"
       "Nokia-MIDlet-UID: f\r\nMicroEdition-Handler-1-IDs: g\r\n X-MIDlet-Push-1: h\r\n",
       "Nokia-MIDlet-UID-x: a\nMicroEdition-Handler-ID: b\n"},
      // Java's manifest reader takes a name in any letter case for the
      // attribute; Symbian's and J2ME Loader's skip blanks before the colon.
      {"claims in another letter case or with blanks before the colon",
       "midlet-push-1: d\nMIDlet-Push-2 : e\nNOKIA-MIDLET-UID-1: f\nmicroedition-handler-1-id\t: g\nX: 1\n",
       "MIDLET-PUSH-3: a\r\nnokia-midlet-uid-2 : b\r\nY: 2\r\n", false, "", "X: 1\r\n", "Y: 2\r\n"},
      {"several locales take the copy's name", "Nokia-MIDlet-Name-vi: " + vi + "\nNokia-MIDlet-Name-en-US:  Snake \n",
       "Nokia-MIDlet-Name-en-US: Snake\r\n", false, "",
       "Nokia-MIDlet-Name-vi: game-2\r\nNokia-MIDlet-Name-en-US: game-2\r\n", "Nokia-MIDlet-Name-en-US: game-2\r\n"},
      {"each locale's own name in the template, folded and behind a mark",
       "\xEF\xBB\xBFMIDlet-Name: G\nNokia-MIDlet-Name-vi: R\n " + vi.substr(1) + "\nNokia-MIDlet-Name-en_GB: Snake\n",
       "\xEF\xBB\xBFNokia-MIDlet-Name-en_GB:\tSnake\rNokia-MIDlet-Name-fr: Serpent\r", false, "{name} {k}",
       "\xEF\xBB\xBFMIDlet-Name: G 2\r\nNokia-MIDlet-Name-vi: " + vi + " 2\r\nNokia-MIDlet-Name-en_GB: Snake 2\r\n",
       "\xEF\xBB\xBFNokia-MIDlet-Name-en_GB: Snake 2\rNokia-MIDlet-Name-fr: Serpent 2\r"},
      {"localised labels of several MIDlets keep their own after the name",
       "MIDlet-1: A, , a.A\nMIDlet-2: B, , a.B\nNokia-MIDlet-1-vi: M\xE1\xBB\x99t\nNokia-MIDlet-2-en:\n Two\n",
       "Nokia-MIDlet-2-en: Two\n", true, "",
       "MIDlet-1: game-2 A, , a.A\r\nMIDlet-2: game-2 B, , a.B\r\nNokia-MIDlet-1-vi: game-2 M\xE1\xBB\x99t\r\n"
       "Nokia-MIDlet-2-en: game-2 Two\r\n",
       "Nokia-MIDlet-2-en: game-2 Two\n"},
      {"one MIDlet's localised label is the name", "MIDlet-1: A, , a.A\nNokia-MIDlet-1-vi: M\xE1\xBB\x99t\n",
       "Nokia-MIDlet-1-vi: M\xE1\xBB\x99t\r\n", true, "",
       "MIDlet-1: game-2, , a.A\r\nNokia-MIDlet-1-vi: game-2\r\n", "Nokia-MIDlet-1-vi: game-2\r\n"},
      {"localised labels stay without --label", "MIDlet-1: A, , a.A\nNokia-MIDlet-1-vi: M\n",
       "Nokia-MIDlet-1-vi: M\n", false, "", "MIDlet-1: A, , a.A\r\nNokia-MIDlet-1-vi: M\r\n",
       "Nokia-MIDlet-1-vi: M\n"},
      {"names near the localised ones stay",
       "Nokia-MIDlet-Name-: a\nNokia-MIDlet-Name-vi x: b\nNokia-MIDlet-Name--x: c\n"
       "Nokia-MIDlet-01-vi: e\nNokia-MIDlet-1-: f\nMIDlet-1: A, , a.A\n",
       "", true, "",
       "Nokia-MIDlet-Name-: a\r\nNokia-MIDlet-Name-vi x: b\r\nNokia-MIDlet-Name--x: c\r\n"
       "Nokia-MIDlet-01-vi: e\r\nNokia-MIDlet-1-: f\r\nMIDlet-1: game-2, , a.A\r\n",
       ""},
      {"localised names and labels in another letter case or with blanks before the colon, their spelling kept",
       "MIDLET-NAME: G\nnokia-midlet-name-vi : b\nmidlet-1 : A, , a.A\nNOKIA-MIDLET-1-VI\t: M\n",
       "nokia-midlet-name-VI: d\nMIDlet-1: A, , a.A\n", true, "{name} {k}",
       "MIDlet-Name: G 2\r\nnokia-midlet-name-vi : b 2\r\nmidlet-1 : G 2, , a.A\r\nNOKIA-MIDLET-1-VI\t: G 2\r\n",
       "nokia-midlet-name-VI: b 2\nMIDlet-1: G 2, , a.A\n"},
      // As for MIDlet-Name, the manifest's value decides: a JAD that differs
      // would give its copies another title than their JARs.
      {"the manifest's localised name stands for {name} in both files",
       "MIDlet-Name: G\nNokia-MIDlet-Name-vi: Con R\n " + vi.substr(1) + "\nNokia-MIDlet-Name-vi: Other\n"
       "\nName: a.class\nNokia-MIDlet-Name-vi: Entry\n",
       "Nokia-MIDlet-Name-vi: " + vi + "\nNokia-MIDlet-Name-fr: Serpent\nnokia-midlet-name-VI: X\n", false,
       "{name} {k}",
       "MIDlet-Name: G 2\r\nNokia-MIDlet-Name-vi: Con " + vi + " 2\r\nNokia-MIDlet-Name-vi: Con " + vi +
           " 2\r\n\r\nName: a.class\r\nNokia-MIDlet-Name-vi: Con " + vi + " 2\r\n",
       "Nokia-MIDlet-Name-vi: Con " + vi + " 2\nNokia-MIDlet-Name-fr: Serpent 2\nnokia-midlet-name-VI: Con " + vi +
           " 2\n"},
      {"a comma of the name stays out of the labels", "MIDlet-Name: G\nMIDlet-1: A, /i.png, a.A\nNokia-MIDlet-1-vi: M\n",
       "MIDlet-1: A, /i.png, a.A\n", true, "Snake, slot {k}",
       "MIDlet-Name: Snake, slot 2\r\nMIDlet-1: Snake slot 2, /i.png, a.A\r\nNokia-MIDlet-1-vi: Snake, slot 2\r\n",
       "MIDlet-1: Snake slot 2, /i.png, a.A\n"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    jar::Result<CopyFiles> copy = copy_two(c.manifest, c.jad, c.label, c.name_template);
    // Fatal, because the next lines read through copy; a refused case therefore ends the whole
    // test, and the cases after it do not run.
    ASSERT_TRUE(copy.ok()) << copy.error().text();
    // Not fatal, so a wrong manifest does not hide what happened to the JAD.
    EXPECT_EQ(copy->manifest, c.copy_manifest);
    EXPECT_EQ(copy->jad, c.copy_jad);
  }
}

// A source and a template, with a part of the error text expected, not all of it.
struct RefusalCase {
  const char* what;
  std::string manifest;
  std::string jad;
  std::string name_template;
  std::string refusal;  // empty: the template serves
};

// A template is refused for a localised name as it is for MIDlet-Name.
TEST(SideBySide, TemplatesRefusedForLocalisedNames) {
  // Chosen to sit at the limit: "{name} {k}" gives 58 + 1 + 1 = 60 bytes, which is refused, and
  // "{name}{k}" gives 59, which is accepted. With three copies k has one digit throughout.
  const std::string long_name(58, 'n');
  // The length is checked on the value a copy would really get. When the manifest has V for vi,
  // the JAD's 58 bytes are never used and the template serves; the other way round, the manifest's
  // 58 bytes replace the JAD's V and the template is refused. Locales match in any letter case
  // here too. The literal with the control character is split before b, since "\x01b" would be
  // read as one hex escape.
  const RefusalCase cases[] = {
      {"a long localised name in the manifest", "MIDlet-Name: G\nNokia-MIDlet-Name-vi: " + long_name + "\n", "",
       "{name} {k}", "the name template gives a MIDlet-Name of 60 bytes"},
      {"a long localised name in the JAD", "MIDlet-Name: G\n", "Nokia-MIDlet-Name-vi: " + long_name + "\n",
       "{name} {k}", "the name template gives a MIDlet-Name of 60 bytes"},
      {"the default names take no check", "MIDlet-Name: G\n", "Nokia-MIDlet-Name-vi: " + long_name + "x\n", "", ""},
      {"a control character in a localised name", "MIDlet-Name: G\nNokia-MIDlet-Name-vi: a\x01" "b\n", "",
       "{name} {k}", "a line break or another control character"},
      {"a localised name that fits", "MIDlet-Name: G\n", "Nokia-MIDlet-Name-vi: " + long_name + "\n", "{name}{k}", ""},
      {"a long JAD value that the manifest's stands for", "MIDlet-Name: G\nNokia-MIDlet-Name-vi: V\n",
       "NOKIA-MIDLET-NAME-VI: " + long_name + "\n", "{name} {k}", ""},
      {"a long manifest value that stands for a short JAD value", "MIDlet-Name: G\nNokia-MIDlet-Name-vi: " +
       long_name + "\n", "Nokia-MIDlet-Name-vi: V\n", "{name} {k}", "the name template gives a MIDlet-Name of 60 bytes"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Labels are off, so a refusal can come only from the names.
    jar::Result<CopyFiles> copy = copy_two(c.manifest, c.jad, false, c.name_template);
    if (c.refusal.empty()) {
      EXPECT_TRUE(copy.ok()) << copy.error().text();
    } else {
      // Fatal, as the next line reads the error, which a successful result does not have.
      ASSERT_FALSE(copy.ok());
      EXPECT_NE(copy.error().text().find(c.refusal), std::string::npos) << copy.error().text();
    }
  }
}

// suite_claims lists names without their values, in the order they first appear and each once:
// MIDlet-Push-2 stands twice in the first input but is listed only at its first place. The byte
// order mark must not become part of the first name.
TEST(SideBySide, ClaimsByName) {
  EXPECT_EQ(jar::suite_claims(bytes_of("\xEF\xBB\xBFMIDlet-Push-2: a\nX: 1\nNokia-MIDlet-UID-1: b\nMIDlet-Push-2: c\n"
                                       "MicroEdition-Handler-1-ID: d\n")),
            (std::vector<std::string>{"MIDlet-Push-2", "Nokia-MIDlet-UID-1", "MicroEdition-Handler-1-ID"}));
  // Without a number MIDlet-Push is no claim, and MIDlet-1 describes a MIDlet, which each copy
  // keeps.
  EXPECT_TRUE(jar::suite_claims(bytes_of("MIDlet-Push: a\nMIDlet-1: b\n")).empty());
  // One attribute however it is spelled: its first spelling names it.
  EXPECT_EQ(jar::suite_claims(bytes_of("midlet-push-2 : a\nMIDlet-Push-2: b\nMIDLET-PUSH-2\t: c\n")),
            std::vector<std::string>{"midlet-push-2"});
}

}  // namespace
