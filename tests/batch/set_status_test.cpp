/*
 * Checks what a front end receives beside the message texts: copy numbers, the failure mark and
 * the notes. The first test sends straight through a StatusChannel with recording callbacks. The
 * second builds jars in memory, runs a whole batch for each table row through a FakeFrontEnd, and
 * after wait() compares the kinds of notes and the failure marks with the row.
 */
#include "batch/set_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/batch_fixtures.h"
#include "support/fake_front_end.h"
#include "support/scratch_dir.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
namespace zb = zip_builder;
using batch::BatchNote;
using batch_fixtures::ScopedCwd;

TEST(SetStatus, EachMessageReachesTheFrontEndWithWhatGoesBesideIt) {
  std::vector<batch::StatusMessage> shown;
  std::vector<batch::BatchNote::Kind> noted;
  const batch::StatusChannel channel{[&](const batch::StatusMessage& m) { shown.push_back(m); },
                                     [&](const batch::BatchNote& n) { noted.push_back(n.kind); }};
  batch::set_status(channel, "Đang tạo 1/2", batch::CopyProgress{1, 2});
  batch::set_status(channel, "Đã tìm thấy file: x");
  batch::set_failure(channel, "Lỗi: x");
  batch::tell(channel, batch::BatchNote{batch::BatchNote::Kind::NoMidletName, {}, {}});
  // The fatal assertions come before the reads that rely on them: indexing past the end or reading
  // an empty optional would be undefined behaviour.
  ASSERT_EQ(shown.size(), 3u);
  ASSERT_TRUE(shown[0].progress.has_value());
  EXPECT_EQ(shown[0].progress->written, 1u);
  EXPECT_EQ(shown[0].progress->total, 2u);
  EXPECT_FALSE(shown[0].failure);
  EXPECT_FALSE(shown[1].progress.has_value());
  EXPECT_FALSE(shown[1].failure);
  EXPECT_EQ(shown[2].text, "Lỗi: x");
  EXPECT_TRUE(shown[2].failure);
  EXPECT_EQ(noted, std::vector<batch::BatchNote::Kind>{batch::BatchNote::Kind::NoMidletName});
}

// A suite signed as jarsigner signs it: its copies leave the signature out.
std::vector<std::uint8_t> signed_jar() {
  zb::Archive archive;
  archive.add("META-INF/MANIFEST.MF", zb::bytes_of("Manifest-Version: 1.0\nMIDlet-Name: Game\n"), zb::kDeflate);
  archive.add("META-INF/GAME.SF", zb::bytes_of("Signature-Version: 1.0\n"), zb::kDeflate);
  // These bytes are no valid signature, so the note expected for this jar cannot depend on
  // verifying one.
  archive.add("META-INF/GAME.RSA", zb::bytes_of("not a real signature block"), zb::kStored);
  archive.add("Game.class", zb::bytes_of(std::string(5000, 'g')), zb::kDeflate);
  archive.layout();
  return archive.bytes();
}

// A suite whose manifests, by entry name, hold these lines.
std::vector<std::uint8_t> suite_jar(const std::vector<std::pair<std::string, std::string>>& manifests) {
  zb::Archive archive;
  // Names are written exactly as given, so a row can place a manifest in the root or spell its
  // folder in lower case.
  for (const auto& [name, lines] : manifests) archive.add(name, zb::bytes_of(lines), zb::kDeflate);
  archive.add("Game.class", zb::bytes_of(std::string(500, 'g')), zb::kDeflate);
  archive.layout();
  return archive.bytes();
}

// One source and press with what must come beside the messages. The order of notes matters,
// because the lists are compared as they stand.
struct NoteCase {
  const char* what;
  std::vector<std::uint8_t> source;
  std::string file_name;
  std::string count;
  bool stop_after_first_copy;
  std::vector<BatchNote::Kind> notes;  // each kind at least once, no other
  bool ends_in_failure;
};

// What a front end learns beside the messages: the notes of each kind that
// the batch has cause for, also when it was stopped, and which message ended
// the batch as a failure.
TEST(BatchNotes, EachNoteWhereItsCauseIsAndTheFailureMarked) {
  const NoteCase cases[] = {
      {"unsigned source", batch_fixtures::small_jar(), "game", "2", false, {}, false},
      {"signed source", signed_jar(), "game", "2", false, {BatchNote::Kind::SignatureLeftOut}, false},
      {"signed source, stopped after the first copy", signed_jar(), "game", "1000", true,
       {BatchNote::Kind::SignatureLeftOut}, false},
      {"source not found", batch_fixtures::small_jar(), "other.jar.jar", "2", false,
       {BatchNote::Kind::SourceNotFound}, true},
      {"bad count", batch_fixtures::small_jar(), "game", "x", false, {}, true},
      {"a push connection claimed",
       suite_jar({{"META-INF/MANIFEST.MF", "MIDlet-Name: Game\nMIDlet-Push-1: socket://:79, a.B, *\n"}}), "game",
       "2", false, {BatchNote::Kind::ClaimsLeftOut}, false},
      // Only META-INF/MANIFEST.MF decides: a root manifest's claim and name are read by nobody.
      {"a root manifest's claim",
       suite_jar({{"MANIFEST.MF", "MIDlet-Name: Game\nNokia-MIDlet-UID-1: 0xA0000001\n"},
                  {"meta-inf/manifest.mf", "MIDlet-Vendor: V\n"}}),
       "game", "2", false, {BatchNote::Kind::NoMidletName}, false},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", c.source);
    ScopedCwd cwd(dir.path());
    FakeFrontEnd harness;
    if (c.stop_after_first_copy) {
      // The stop is asked for from inside the callback that reports the first copy. A count of
      // 1000 leaves plenty of copies to go, so the batch ends as Stopped and not as Done.
      harness.on_message = [&harness, count = c.count](const std::string& message) {
        if (message == "Đang tạo 1/" + count) harness.stop();
      };
    }
    ASSERT_TRUE(harness.press(c.file_name, "out", c.count));
    harness.wait();
    if (c.stop_after_first_copy) {
      EXPECT_EQ(harness.outcome, batch::BatchOutcome::Stopped);
    }

    std::vector<BatchNote::Kind> kinds;
    for (const BatchNote& note : harness.notes()) {
      // Repeats in a row are folded together, so a kind may be told several times: A, A, B becomes
      // A, B. A kind that returns after another is kept and fails the comparison.
      if (kinds.empty() || kinds.back() != note.kind) kinds.push_back(note.kind);
      if (note.kind == BatchNote::Kind::ClaimsLeftOut) {
        EXPECT_EQ(note.names, std::vector<std::string>{"MIDlet-Push-1"});
      }
      if (note.kind == BatchNote::Kind::SourceNotFound) {
        // A bare file name is looked for in the working folder, so that is the folder the note
        // must name.
        EXPECT_EQ(note.folder, fs::current_path().string());
        // The note lists the name as typed and then the name with both ".jar" endings taken off.
        EXPECT_EQ(note.names, (std::vector<std::string>{"other.jar.jar", "other"}));
      }
    }
    EXPECT_EQ(kinds, c.notes);
    // Only the last message, and only when the batch failed, is marked.
    const std::vector<bool> failures = harness.failures();
    ASSERT_FALSE(failures.empty());
    std::vector<bool> expected(failures.size(), false);
    // A bad count sends three messages, checking, found and invalid count, so the marks must be
    // false, false, true. In a row that does not fail, this leaves every mark false.
    expected.back() = c.ends_in_failure;
    EXPECT_EQ(failures, expected);
  }
}

}  // namespace
