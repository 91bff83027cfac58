// The page's batch run to its end as the page's script runs it: the status
// messages and notes it shows, the copies it makes, and the one bundle of
// them read back with the tests' own ZIP records.

#include "web/page_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/batch_texts.h"
#include "copies/build_copy.h"
#include "copies/jad_file.h"
#include "midlet/copy_naming.h"
#include "support/midlet_suite.h"
#include "support/scratch_dir.h"
#include "support/zip_builder.h"
#include "support/zip_walk.h"
#include "zip/byte_source.h"
#include "zip/zip_reader.h"

namespace {

namespace texts = batch::texts;
using Bytes = std::vector<std::uint8_t>;
using zip_builder::bytes_of;

constexpr jar::UtcTime kNoon{2024, 5, 17, 12, 0, 0};

// A suite whose copies get every note: signed, and with a push connection,
// which only one installed suite can hold.
Bytes signed_suite_with_push() {
  zip_builder::Archive archive;
  archive.add("META-INF/MANIFEST.MF",
              bytes_of("Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-Vendor: V\r\nMIDlet-Version: 1.0\r\n"
                       "MIDlet-1: Game, /icon.png, G\r\nMIDlet-Push-1: socket://:5000, Game, *\r\n\r\n"),
              zip_builder::kDeflate);
  archive.add("META-INF/GAME.SF", bytes_of("Signature-Version: 1.0\r\n"));
  archive.add("META-INF/GAME.RSA", bytes_of("made up"));
  archive.add("Game.class", bytes_of("not really a class"), zip_builder::kDeflate);
  archive.layout();
  return archive.bytes();
}

Bytes nameless_suite() {
  zip_builder::Archive archive;
  archive.add("META-INF/MANIFEST.MF", bytes_of("Manifest-Version: 1.0\r\nMIDlet-Vendor: V\r\n\r\n"));
  archive.add("Game.class", bytes_of("not really a class"));
  archive.layout();
  return archive.bytes();
}

const Bytes kNotZip = bytes_of("These are notes, not an archive.\n");

// The reader's own words for a source it cannot open.
std::string unreadable(const Bytes& source) {
  jar::Result<jar::ZipReader> reader = jar::ZipReader::open(std::make_unique<jar::MemorySource>(source));
  return reader ? "the reader opened it" : reader.error().text();
}

// Everything one batch showed and made, in order.
struct Shown {
  std::vector<std::string> messages;
  std::vector<std::string> notes;
  bool failed = false;
  std::vector<web::PageCopy> copies;
  Bytes bundle;  // the local headers, the files and the directory, as the script joins them
};

void take(Shown& run, const web::PageStatus& status) {
  run.messages.insert(run.messages.end(), status.messages.begin(), status.messages.end());
  run.notes.insert(run.notes.end(), status.notes.begin(), status.notes.end());
  run.failed = run.failed || status.failed;
}

Shown run_page_batch(web::PageBatch& batch, web::PageInputs inputs) {
  Shown run;
  take(run, batch.start(std::move(inputs)));
  for (std::uint64_t k = 1; batch.running() && k <= batch.count(); ++k) {
    web::PageCopy copy;
    take(run, batch.next_copy(copy));
    if (run.failed) break;
    run.bundle.insert(run.bundle.end(), copy.jar_header.begin(), copy.jar_header.end());
    run.bundle.insert(run.bundle.end(), copy.jar.begin(), copy.jar.end());
    run.bundle.insert(run.bundle.end(), copy.jad_header.begin(), copy.jad_header.end());
    run.bundle.insert(run.bundle.end(), copy.jad.begin(), copy.jad.end());
    run.copies.push_back(std::move(copy));
  }
  jar::ByteBuffer directory;
  take(run, batch.finish(directory));
  run.bundle.insert(run.bundle.end(), directory.begin(), directory.end());
  return run;
}

struct Member {
  std::string name;
  Bytes data;
};

// The bundle's entries, read record by record: each stored with its CRC and
// sizes in both headers, the directory right after the last file and
// pointing at each header, the end record counting them all.
std::vector<Member> stored_members(std::span<const std::uint8_t> bundle) {
  using namespace zip_records;
  Cursor in{bundle};
  std::vector<Member> members;
  std::vector<std::uint32_t> offsets;
  while (in.has(4) && in.peek32() == 0x04034B50) {
    offsets.push_back(static_cast<std::uint32_t>(in.pos));
    const LocalHeader local = read_local(in);
    Member member{std::string(local.name.begin(), local.name.end()), in.take(local.compressed_size)};
    EXPECT_FALSE(in.overrun) << member.name << " runs past the end";
    EXPECT_EQ(local.method, kStored) << member.name;
    EXPECT_EQ(local.uncompressed_size, member.data.size()) << member.name;
    EXPECT_EQ(local.crc32, zip_walk::crc_of(member.data)) << member.name;
    members.push_back(std::move(member));
  }
  const std::size_t directory_offset = in.pos;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const CentralHeader central = read_central(in);
    EXPECT_EQ(central.signature, 0x02014B50u) << "central header " << i;
    EXPECT_EQ(std::string(central.name.begin(), central.name.end()), members[i].name);
    EXPECT_EQ(central.method, kStored) << members[i].name;
    EXPECT_EQ(central.crc32, zip_walk::crc_of(members[i].data)) << members[i].name;
    EXPECT_EQ(central.compressed_size, members[i].data.size()) << members[i].name;
    EXPECT_EQ(central.header_offset, offsets[i]) << members[i].name;
  }
  const EndRecord end = read_end(in);
  EXPECT_EQ(end.signature, 0x06054B50u);
  EXPECT_EQ(end.entries_total, members.size());
  EXPECT_EQ(end.directory_offset, directory_offset);
  EXPECT_EQ(end.directory_size, in.pos - 22 - directory_offset);
  EXPECT_FALSE(in.overrun);
  EXPECT_EQ(in.pos, bundle.size()) << "bytes after the end record";
  return members;
}

struct Case {
  const char* what;
  Bytes source;
  std::optional<std::string> jad;  // put beside the source, where the page puts it
  const char* count;
  bool label;
  // What the batch shows after "Đã tìm thấy file: <path>"; its notes.
  std::vector<std::string> messages;
  std::vector<std::string> notes;
  bool failed;
  std::vector<std::string> files;  // the copies and JADs made, in the bundle's order
};

TEST(PageBatch, ShowsTheBatchsMessagesAndNotesAndBundlesItsCopies) {
  const Bytes signed_source = signed_suite_with_push();
  const std::vector<Case> cases = {
      {"a count that is not a number", signed_source, std::nullopt, "abc", false,
       {std::string(texts::kCountInvalid)}, {}, true, {}},
      {"a count of 0", signed_source, std::nullopt, "0", false,
       {std::string(texts::kCountZero)}, {}, true, {}},
      {"a file that is not a ZIP archive: its first copy fails", kNotZip, std::nullopt, "2", false,
       {texts::creating(2), texts::failed(unreadable(kNotZip))}, {}, true, {}},
      {"a signed suite with its JAD and labels", signed_source,
       midlet_suite::kJad + "MicroEdition-Handler-1-ID: com.example.game\r\n", "+2", true,
       {texts::creating(2), texts::copies_written(1, 2), texts::copies_written(2, 2), texts::all_written(2)},
       {std::string(texts::kUnsignedNote), texts::claims_left_out({"MIDlet-Push-1", "MicroEdition-Handler-1-ID"})},
       false, {"game-1.jar", "game-1.jad", "game-2.jar", "game-2.jad"}},
      {"a suite without MIDlet-Name", nameless_suite(), std::nullopt, "1", false,
       {texts::creating(1), texts::copies_written(1, 1), texts::all_written(1)},
       {std::string(texts::kNoMidletNameNote)}, false, {"game-1.jar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "game.jar";
    if (c.jad) write_file(jar::jad_path_of(path), *c.jad);
    web::PageBatch batch;
    const Shown run = run_page_batch(batch, {path, c.source, c.jad.has_value(), c.count, "", c.label});

    std::vector<std::string> messages{texts::source_found(path)};
    messages.insert(messages.end(), c.messages.begin(), c.messages.end());
    EXPECT_EQ(run.messages, messages);
    EXPECT_EQ(run.notes, c.notes);
    EXPECT_EQ(run.failed, c.failed);
    EXPECT_FALSE(batch.running());
    EXPECT_EQ(batch.bundle_name(), "game.zip");
    if (c.files.empty()) {
      EXPECT_TRUE(run.copies.empty());
      continue;
    }
    const std::vector<Member> members = stored_members(run.bundle);
    std::vector<std::string> names;
    for (const Member& member : members) names.push_back(member.name);
    EXPECT_EQ(names, c.files);

    // Each copy is the one the command line builds from the same bytes, and
    // the bundle holds it as it is.
    const jar::CopyOptions options{c.jad.has_value(), c.label, ""};
    const Bytes jad = c.jad ? bytes_of(*c.jad) : Bytes{};
    jar::Result<jar::CopyNaming> naming = jar::name_copies_of(path, c.source, options, jad, run.copies.size());
    ASSERT_TRUE(naming.ok()) << naming.error().text();
    std::size_t member = 0;
    for (std::uint64_t k = 1; k <= run.copies.size(); ++k) {
      const web::PageCopy& copy = run.copies[k - 1];
      SCOPED_TRACE(copy.jar_name);
      jar::Result<jar::CopyFiles> built = jar::build_copy(c.source, k, *naming, options, jad, kNoon);
      ASSERT_TRUE(built.ok()) << built.error().text();
      Bytes ours(copy.jar.begin(), copy.jar.end());
      Bytes theirs(built->jar.begin(), built->jar.end());
      ASSERT_LT(member, members.size());
      EXPECT_EQ(members[member++].data, ours);
      zip_walk::blank_times(ours);
      zip_walk::blank_times(theirs);
      EXPECT_TRUE(ours == theirs) << "the copy is not the command line's";
      if (!c.jad) continue;
      ASSERT_LT(member, members.size());
      EXPECT_EQ(members[member++].data, copy.jad);
      const std::string text(copy.jad.begin(), copy.jad.end());
      const std::string name = "game-" + std::to_string(k);
      EXPECT_NE(text.find("MIDlet-Name: " + name + "\r\n"), std::string::npos) << text;
      EXPECT_NE(text.find("MIDlet-1: " + name + ", /icon.png, G\r\n"), std::string::npos) << text;
      EXPECT_NE(text.find("MIDlet-Jar-Size: " + std::to_string(copy.jar.size()) + "\r\n"), std::string::npos) << text;
    }
  }
}

}  // namespace
