/*
 * Checks how a batch's copies get their names, first where the names are decided and then in the
 * files written. The first table gives name_copies a template, an optional manifest and a count,
 * and expects either the names of the first and last copy or a piece of the refusal. The second
 * builds a one-entry JAR in a scratch folder, writes one copy with its JAD, and reads both files
 * back to compare names and labels. A template changes the MIDlet-Name but not the file name.
 */
#include "midlet/copy_naming.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jar/archive_entries.h"
#include "midlet/jad.h"
#include "support/copies_into.h"
#include "support/midlet_suite.h"
#include "support/scratch_dir.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using zip_builder::bytes_of;

// A row fills either `names` or `refusal`, not both: an empty refusal means that the template must
// be accepted.
struct TemplateCase {
  const char* name_template;
  std::optional<std::string> manifest;  // nothing: the source has none
  std::uint64_t count;
  // The names of copies 1 and `count`, or the reason the template is refused.
  std::vector<std::string> names;
  // A piece of the message is enough, since the loop searches the error's text for it. A refused
  // row leaves `names` empty.
  std::string refusal;
};

TEST(NameCopies, Templates) {
  const std::string named = "MIDlet-Name: R\xE1\xBA\xAFn S\xC4\x83n M\xE1\xBB\x93i\r\n\r\n";
  // A 57-byte name leaves room for two digits. "MIDlet-Name: " takes 13 bytes and a manifest line
  // holds 72, so a name may take 59: copy 99 fits exactly, copy 100 gives 60 and is refused.
  const std::string name57 = "MIDlet-Name: " + std::string(57, 'n') + "\r\n";
  // With a byte order mark on the name's own line the limit falls to 72 - 3 - 13 = 56 bytes, so 55
  // bytes and one digit pass while copy 10 is refused; a mark on an earlier line costs the name
  // nothing. The literal "A\x01" "B" is in two parts because B is a hex digit and would otherwise
  // be read into the escape.
  const TemplateCase cases[] = {
      {"", named, 2, {"game-1", "game-2"}, ""},
      {"{name} {k}", named, 2, {"R\xE1\xBA\xAFn S\xC4\x83n M\xE1\xBB\x93i 1", "R\xE1\xBA\xAFn S\xC4\x83n M\xE1\xBB\x93i 2"}, ""},
      {"{stem} v{k}", named, 10, {"game v1", "game v10"}, ""},
      {"{k}{k}", std::nullopt, 3, {"11", "33"}, ""},
      {"{name} {k}", "\xEF\xBB\xBFMIDlet-Name:\tTwo  \r\n\r\nName: a\r\nMIDlet-Name: Entry\r\n", 1, {"Two 1"}, ""},
      {"{name} {k}", "MIDlet-Name: A Long\r\n  Name\r\n", 1, {"A Long Name 1"}, ""},
      {"{name}{k}", name57, 99, {std::string(57, 'n') + "1", std::string(57, 'n') + "99"}, ""},
      {"{name}{k}", name57, 100, {}, "the name template gives a MIDlet-Name of 60 bytes"},
      {"{name}", named, 2, {}, "the name template has no {k}: every copy would carry the same name"},
      {"{stem}", named, 2, {}, "the name template has no {k}: every copy would carry the same name"},
      {"{nam} {k}", named, 2, {}, "unknown field \"{nam}\" in the name template"},
      {"{k} {", named, 2, {}, "unknown field \"{\" in the name template"},
      {"{K}", named, 2, {}, "unknown field \"{K}\" in the name template"},
      {"{name} {k}", "MIDlet-Vendor: V\r\n", 2, {}, "the name template uses {name}, but the source's manifest has no MIDlet-Name"},
      {"{name} {k}", std::nullopt, 2, {}, "the name template uses {name}, but the source's manifest has no MIDlet-Name"},
      {"{name} {k}", "Name: x\r\n\r\nMIDlet-Name: G\r\n", 2, {}, "the name template uses {name}, but"},
      {"{name} {k}", "MIDlet-Name: A\x01" "B\r\n", 2, {}, "a line break or another control character"},
      {"a\tb {k}", named, 2, {}, "a line break or another control character"},
      {"{k}\xC2\x85", named, 2, {}, "a line break or another control character"},
      {"\xFF{k}", named, 2, {}, "the name template is not UTF-8"},
      {"{k} \xC3", named, 2, {}, "the name template is not UTF-8"},
      // A byte order mark takes 3 bytes of the first line, where the name stands.
      {"{name}{k}", "\xEF\xBB\xBFMIDlet-Name: " + std::string(55, 'n') + "\r\n", 9, {std::string(55, 'n') + "1", std::string(55, 'n') + "9"}, ""},
      {"{name}{k}", "\xEF\xBB\xBFMIDlet-Name: " + std::string(55, 'n') + "\r\n", 10, {}, "of 57 bytes, \"" + std::string(55, 'n') + "10\"; a handset takes at most 56"},
      {"{name}{k}", "\xEF\xBB\xBFX: 1\r\nMIDlet-Name: " + std::string(57, 'n') + "\r\n", 10, {std::string(57, 'n') + "1", std::string(57, 'n') + "10"}, ""},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(std::string(c.name_template) + " / " + c.manifest.value_or("(no manifest)"));
    jar::CopyOptions options;
    options.name_template = c.name_template;
    std::optional<Bytes> manifest;
    if (c.manifest) manifest = bytes_of(*c.manifest);
    // The view only borrows the bytes, so `manifest` has to stay alive beside it. An empty view
    // means no manifest at all, which is a different input from a manifest without a MIDlet-Name.
    std::optional<std::span<const std::uint8_t>> view;
    if (manifest) view.emplace(*manifest);
    jar::Result<jar::CopyNaming> naming = jar::name_copies("game.jar", options, view, {}, c.count);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(naming.ok());
      EXPECT_NE(naming.error().text().find(c.refusal), std::string::npos) << naming.error().text();
      // The checks below need a naming and a filled `names`; a refused row has neither, and
      // front() of an empty vector is undefined.
      continue;
    }
    ASSERT_TRUE(naming.ok()) << naming.error().text();
    EXPECT_EQ(naming->midlet_name(1), c.names.front());
    EXPECT_EQ(naming->midlet_name(c.count), c.names.back());
    // The file name ignores the template: copy 10 of "{stem} v{k}" is named "game v10" inside, but
    // its file is game-10.
    EXPECT_EQ(naming->file_name(c.count), "game-" + std::to_string(c.count));
  }
}

using midlet_suite::kJad;
using midlet_suite::kManifest;

// The file name and the MIDlet-Name are expected separately because a template parts them: the
// titled row expects "game-1" for one and "Game 1" for the other.
struct AgreeCase {
  const char* what;
  std::string source;  // file name
  std::string manifest;
  std::string jad;
  jar::CopyOptions options;
  std::string file;  // copy 1's file name without ".jar"
  std::string name;  // its MIDlet-Name
  std::string label;  // MIDlet-1's label in both files
};

// The labels of a JAD or manifest, by attribute, without their icon and class.
std::vector<std::string> labels_of(const Bytes& file, const std::string& attribute) {
  std::vector<std::string> labels;
  // "Game, /icon.png, G" gives "Game". A value without a comma is kept whole, because find returns
  // npos and substr then takes everything.
  for (const std::string& value : jar::jad_values(file, attribute)) labels.push_back(value.substr(0, value.find(',')));
  return labels;
}

// Each class of name through write_copies: copy 1's manifest and JAD carry
// one MIDlet-Name, on one JAD line, and one label for each MIDlet.
TEST(NameCopies, ManifestAndJadAgree) {
  jar::CopyOptions label;
  label.jad = label.label = true;
  jar::CopyOptions jad_only;
  jad_only.jad = true;
  // Starts from `label`, so the JAD and the labels stay switched on and the template is the only
  // difference.
  jar::CopyOptions titled = label;
  titled.name_template = "{name} {k}";
  // Copy 1's name has 72 bytes, which with "MIDlet-Name: " makes 85, too long for one manifest
  // line. The manifest has to fold it while the JAD keeps it on one line, and both must read back
  // the same. Without a template such a length is accepted.
  const std::string long_stem(70, 's');
  // Whether a label is replaced or prefixed is decided for both files together. A second MIDlet
  // that only the JAD names turns the manifest's label into "game-1 Game" as well; a second line
  // of another form, such as "MIDlet-2: broken", does not count, so the label is just "game-1".
  const AgreeCase cases[] = {
      {"byte order marks", "game.jar", "\xEF\xBB\xBF" + kManifest, "\xEF\xBB\xBF" + kJad, label, "game-1",
       "game-1", "game-1"},
      {"the JAD names a second MIDlet", "game.jar", kManifest, kJad + "MIDlet-2: Help, , H\r\n", label,
       "game-1", "game-1", "game-1 Game"},
      {"a broken second line", "game.jar",
       "MIDlet-Name: Game\r\nMIDlet-1: Old, /icon.png, G\r\nMIDlet-2: broken\r\n\r\n", kJad, label, "game-1",
       "game-1", "game-1"},
      {"a long name", long_stem + ".jar", kManifest, kJad, jad_only, long_stem + "-1", long_stem + "-1", "Game"},
      {"a template", "game.jar", kManifest, kJad + "MIDlet-2: Help, , H\r\n", titled, "game-1", "Game 1",
       "Game 1 Game"},
#ifndef _WIN32
      {"a stem that is not UTF-8", "Tr\xF2.jar", kManifest, kJad, label, "Tr%F2-1", "Tr%F2-1", "Tr%F2-1"},
#endif
  };
  for (const AgreeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    fs::create_directory(dir.path() / "out");
    zip_builder::Archive archive;
    archive.add("META-INF/MANIFEST.MF", bytes_of(c.manifest));
    archive.layout();
    write_file(dir.path() / fs::path(c.source), archive.bytes());
    const Bytes jad = bytes_of(c.jad);
    jar::Result<jar::CopiesEnd> written =
        write_copies_into(dir / c.source, dir / "out", 1, {}, c.options, jad);
    ASSERT_TRUE(written.ok()) << written.error().text();
    const std::vector<archive_entries::NamedEntry> entries =
        archive_entries::entries_of(dir / ("out/" + c.file + ".jar"));
    // The source holds only its manifest, so the copy must too. This has to be an ASSERT, since
    // front() below needs an entry.
    ASSERT_EQ(entries.size(), 1u);
    const Bytes& manifest = entries.front().contents;
    const Bytes copy_jad = read_file(dir.path() / "out" / fs::path(c.file + ".jad"));
    // Comparing the whole list also proves that the attribute stands there once, not merely that
    // one of its values is right.
    EXPECT_EQ(jar::jad_values(manifest, "MIDlet-Name"), std::vector<std::string>{c.name});
    EXPECT_EQ(jar::jad_values(copy_jad, "MIDlet-Name"), std::vector<std::string>{c.name});
    // On one line: no line of the JAD begins with a space.
    const std::string jad_text(copy_jad.begin(), copy_jad.end());
    // A line that begins with a space continues the one before it, so finding none shows that the
    // long name was not folded.
    EXPECT_EQ(jad_text.find("\n "), std::string::npos) << jad_text;
    EXPECT_EQ(labels_of(copy_jad, "MIDlet-1"), std::vector<std::string>{c.label});
    EXPECT_EQ(labels_of(manifest, "MIDlet-1"), std::vector<std::string>{c.label});
    // Second labels can only be compared where both files have one; some rows name MIDlet-2 in a
    // single file.
    if (!labels_of(manifest, "MIDlet-2").empty() && !labels_of(copy_jad, "MIDlet-2").empty()) {
      EXPECT_EQ(labels_of(manifest, "MIDlet-2"), labels_of(copy_jad, "MIDlet-2"));
    }
  }
}

}  // namespace
