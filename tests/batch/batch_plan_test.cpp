// The checks every batch makes before it touches anything, run on a source
// the test holds in memory, as the page holds its source.

#include "batch/batch_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_texts.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// What the channel was told, in order within each list; the order between a message and a note is
// not kept.
struct Seen {
  std::vector<std::string> messages;
  std::vector<batch::BatchNote::Kind> notes;
};

// One source, request and expected result. The rows fill it by position, so a new field must go in
// at the same place in each row.
struct PlanCase {
  const char* what;
  std::optional<std::string> manifest;  // nothing: the source has none
  bool unreadable;                      // the manifest cannot be read
  std::optional<std::string> jad;       // nothing: no JAD beside the source
  std::string count_text;
  // The rows set the first member to have the JAD read and the third to give a name template; an
  // empty template leaves the default names.
  jar::CopyOptions options;
  // The answer to the stop question whenever it is asked.
  bool stop;
  std::optional<batch::BatchOutcome> ending;  // nothing: the batch goes on
  std::vector<std::string> messages;
  std::vector<batch::BatchNote::Kind> notes;
};

// Rows are compared against this text below to decide whether a push claim is expected.
const std::string kNamed = "MIDlet-Name: Game\r\nMIDlet-Push-1: socket://:5000, G, *\r\n";

// The expected messages fix the order of the steps. A bad count or an unusable template ends the
// batch before the creating message, while a stop or a missing JAD ends it after. The stop row
// also lacks its JAD, yet ends as Stopped without the JAD's failure text, so the stop is asked
// about first.
TEST(PlanBatch, TakesEveryFrontEndsStepsInOrder) {
  namespace texts = batch::texts;
  using Kind = batch::BatchNote::Kind;
  const std::string creating = texts::creating(3);
  const PlanCase cases[] = {
      {"a named source", kNamed, false, std::nullopt, "3", {}, false, std::nullopt, {creating}, {}},
      {"a count that is no count", kNamed, false, std::nullopt, "3x", {}, false, batch::BatchOutcome::Failed,
       {std::string(texts::kCountInvalid)}, {}},
      {"no copies", kNamed, false, std::nullopt, "0", {}, false, batch::BatchOutcome::Failed,
       {std::string(texts::kCountZero)}, {}},
      {"no MIDlet-Name", std::string("MIDlet-Vendor: V\r\n"), false, std::nullopt, "3", {}, false, std::nullopt,
       {creating}, {Kind::NoMidletName}},
      {"{name} without a MIDlet-Name", std::nullopt, false, std::nullopt, "3", {false, false, "{name} {k}"}, false,
       batch::BatchOutcome::NameRefused,
       {texts::failed("the name template uses {name}, but the source's manifest has no MIDlet-Name")}, {}},
      {"an unreadable manifest, no template", kNamed, true, std::nullopt, "3", {}, false, std::nullopt, {creating},
       {}},
      {"an unreadable manifest and a template", kNamed, true, std::nullopt, "3", {false, false, "{stem} {k}"}, false,
       batch::BatchOutcome::Failed, {texts::failed("invalid Zip archive: Invalid checksum")}, {}},
      {"a stop before the JAD", kNamed, false, std::nullopt, "3", {true, false, ""}, true,
       batch::BatchOutcome::Stopped, {creating}, {}},
      {"a missing JAD", kNamed, false, std::nullopt, "3", {true, false, ""}, false, batch::BatchOutcome::Failed,
       {creating, texts::failed("no JAD")}, {}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    Seen seen;
    const batch::StatusChannel channel{
        [&seen](const batch::StatusMessage& message) { seen.messages.push_back(message.text); },
        [&seen](const batch::BatchNote& note) { seen.notes.push_back(note.kind); }};
    const batch::PlanSource source{
        "dir/game.jar",
        [&c]() -> jar::Result<std::optional<Bytes>> {
          // Tested before the manifest, since the unreadable rows carry one too.
          if (c.unreadable) return jar::Error(jar::InvalidArchive{"Invalid checksum"});
          // A source without a manifest is a success holding nothing, not an error; it fails a
          // batch here just when the template needs {name}.
          if (!c.manifest) return std::optional<Bytes>();
          return std::optional<Bytes>(bytes_of(*c.manifest));
        },
        [&c]() -> jar::Result<Bytes> {
          // The refusal's text comes back inside the failure message that the last row expects.
          if (!c.jad) return jar::Error(jar::Refusal{"no JAD"});
          return bytes_of(*c.jad);
        }};
    Result<batch::BatchPlan, batch::BatchOutcome> plan =
        batch::plan_batch(channel, source, c.count_text, c.options, [&c] { return c.stop; });
    // Whole lists are compared, so an extra, missing or reordered message fails the row.
    EXPECT_EQ(seen.messages, c.messages);
    EXPECT_EQ(seen.notes, c.notes);
    if (c.ending) {
      ASSERT_FALSE(plan.ok());
      EXPECT_EQ(plan.error(), *c.ending);
      // A refused batch has no plan to look into.
      continue;
    }
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan->count, 3u);
    // Without a template an unreadable manifest does not end the batch: the plan then carries the
    // error in place of the naming.
    EXPECT_EQ(plan->naming.has_value(), !c.unreadable);
    EXPECT_EQ(plan->unreadable.has_value(), c.unreadable);
    if (plan->naming) {
      // The stem of "dir/game.jar" without its folder, then the copy's number; the extension is
      // not part of this name.
      EXPECT_EQ(plan->naming->file_name(2), "game-2");
    }
    // The push connection only one installed suite can hold is left out.
    if (!c.unreadable && c.manifest == kNamed) {
      // The row without a MIDlet-Name has no push line either, so the condition passes it over.
      EXPECT_EQ(plan->claims.names, std::vector<std::string>{"MIDlet-Push-1"});
    }
  }
}

}  // namespace
