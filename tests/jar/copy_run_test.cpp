// A batch's copies after the first are assembled from copy 1: each must be
// the very copy built alone from the source, byte for byte, its JAD too.

#include "copies/copy_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "copies/build_copy.h"
#include "midlet/copy_naming.h"
#include "support/midlet_suite.h"
#include "support/pseudo_random.h"
#include "support/scratch_dir.h"
#include "support/zip_builder.h"
#include "zip/byte_source.h"
#include "zip/zip_reader.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using zip_builder::bytes_of;

// Both ways of building a copy get this one time. With a real clock they could get different
// times, and the byte for byte comparison would fail for no fault of the run.
constexpr jar::UtcTime kNoon{2024, 5, 17, 12, 0, 0};

// Two MIDlet lines make the labelled options put the copy's name before each label instead of
// replacing it. The localized name and the push line are there so that both ways must treat them
// alike.
const std::string kNamedManifest =
    "Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-Vendor: V\r\nMIDlet-Version: 1.0\r\n"
    "MIDlet-1: Game, /icon.png, G\r\nMIDlet-2: Scores, /s.png, S\r\nNokia-MIDlet-Name-de: Spiel\r\n"
    "MIDlet-Push-1: socket://:5000, G, *\r\n\r\n";

// The archive is a function, so its bytes are built when a test asks for them and not while
// kSources is initialised. The strings that the lambdas use are then ready whatever the order of
// initialisation.
struct SourceCase {
  const char* what;
  std::function<Bytes()> source;
};

// Keeps the order that the builder is used in: entries first, then layout(), then bytes().
Bytes archive_of(const std::function<void(zip_builder::Archive&)>& fill) {
  zip_builder::Archive archive;
  fill(archive);
  archive.layout();
  return archive.bytes();
}

const SourceCase kSources[] = {
    {"a signed suite of every method",
     [] {
       return archive_of([](zip_builder::Archive& a) {
         a.add("META-INF/MANIFEST.MF", bytes_of(kNamedManifest), zip_builder::kDeflate);
         // By the JAR convention an .SF and an .RSA file under META-INF make a signed JAR. The run
         // must report signature_left_out just as the copy built alone does.
         a.add("META-INF/GAME.SF", bytes_of("Signature-Version: 1.0\r\n"));
         a.add("META-INF/GAME.RSA", noise(300, 1));
         a.add("Game.class", sample_text(5000, 2), zip_builder::kDeflate);
         a.add("res/map.bin", noise(4000, 3), zip_builder::kBzip2);
         a.add("res/text.txt", sample_text(7000, 4), zip_builder::kZstd);
         a.add("icon.png", noise(100, 5));
       });
     }},
    {"the manifest last, entries named like it, and duplicate names",
     [] {
       return archive_of([](zip_builder::Archive& a) {
         a.add("res/a", sample_text(3000, 6), zip_builder::kDeflate);
         // This entry, the lower-case one and the second META-INF/MANIFEST.MF resemble the
         // manifest. The test does not say which of them is rewritten, only that both ways must
         // choose the same.
         a.add("MANIFEST.MF", bytes_of("MIDlet-Name: Root\n"));
         a.add("res/a", noise(2000, 7));
         a.add("meta-inf/manifest.mf", bytes_of("MIDlet-Name: Lower\n"), zip_builder::kDeflate);
         a.add("dir/", {});
         a.add("META-INF/MANIFEST.MF", bytes_of(kNamedManifest), zip_builder::kDeflate);
         a.add("META-INF/MANIFEST.MF", bytes_of("MIDlet-Name: Second\n"));
       });
     }},
    {"ZIP64 records and bytes before the archive",
     [] {
       zip_builder::Archive a;
       a.stub = bytes_of("#!/bin/sh\nexit 0\n");
       // ZIP64 is asked for on the archive and on each member, because sizes this small would not
       // call for its records by themselves.
       a.zip64 = true;
       a.add("META-INF/MANIFEST.MF", bytes_of(midlet_suite::kManifest), zip_builder::kDeflate).zip64 = true;
       a.add("Game.class", sample_text(20000, 8), zip_builder::kDeflate).zip64 = true;
       a.layout();
       return a.bytes();
     }},
    {"no manifest", [] { return archive_of([](zip_builder::Archive& a) { a.add("a.txt", sample_text(900, 9)); }); }},
    {"no entries", [] { return archive_of([](zip_builder::Archive&) {}); }},
};

struct OptionsCase {
  const char* what;
  jar::CopyOptions options;
};

// The plain row makes no JAD; the other switches everything on. Its template uses {stem} and not
// {name}, because {name} is refused for a source without a MIDlet-Name, and two of the sources
// have no manifest.
const OptionsCase kOptions[] = {
    {"the window's copies", {false, false, ""}},
    {"JAD, labels and a name template", {true, true, "{stem} {k}"}},
};

// A made copy is a list of spans, not one buffer. Laid end to end in their order they are the
// file's bytes.
Bytes joined(const jar::ArchivePieces& pieces) {
  Bytes out;
  for (std::span<const std::uint8_t> piece : pieces.pieces) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

// Copies 1..count made by one run, each against the copy built alone with
// the same time.
void expect_copies_built_alone(const Bytes& source, const jar::CopyOptions& options, const Bytes& jad,
                               std::uint64_t count) {
  jar::Result<jar::CopyNaming> naming = jar::name_copies_of("game.jar", source, options, jad, count);
  ASSERT_TRUE(naming.ok()) << naming.error().text();
  // The run is given a way to open the source, not an open reader. The lambda refers to `source`,
  // so those bytes must outlive the run.
  jar::CopyRun run([&source] { return jar::ZipReader::open(std::make_unique<jar::MemorySource>(source)); }, *naming,
                   options, jad);
  // The steps are a clock and a question whether to stop; the empty second one means that nobody
  // asks for a stop.
  const jar::ArchiveSteps steps{[] { return kNoon; }, {}};
  // One MadeCopy serves all the copies, so anything left in it from copy k would show up as a
  // difference in copy k + 1.
  jar::MadeCopy made;
  for (std::uint64_t k = 1; k <= count; ++k) {
    SCOPED_TRACE("copy " + std::to_string(k));
    jar::Result<bool> whole = run.make(k, steps, made);
    ASSERT_TRUE(whole.ok()) << whole.error().text();
    // make has three outcomes: an error, false for a copy that was stopped, and true for a whole
    // one. Only the last may be compared.
    ASSERT_TRUE(*whole);
    jar::Result<jar::CopyFiles> alone = jar::build_copy(source, k, *naming, options, jad, kNoon);
    ASSERT_TRUE(alone.ok()) << alone.error().text();
    const Bytes assembled = joined(made.jar);
    // The size is stated apart from the pieces, so it is checked against their sum.
    EXPECT_EQ(assembled.size(), made.jar.size);
    // EXPECT_TRUE on a comparison keeps a failure from printing both archives in full.
    EXPECT_TRUE(assembled == Bytes(alone->jar.begin(), alone->jar.end())) << "the JARs differ";
    EXPECT_EQ(made.signature_left_out, alone->signature_left_out);
    // Must stop the test on a mismatch, because alone->jad is dereferenced below whenever the run
    // made a JAD.
    ASSERT_EQ(made.jad.has_value(), alone->jad.has_value());
    if (made.jad) {
      EXPECT_TRUE(*made.jad == *alone->jad) << "the JADs differ";
    }
  }
}

// A run of the window's copies of `source`, or nothing when it cannot be read.
std::unique_ptr<jar::CopyRun> run_of(const Bytes& source, const jar::CopyOptions& options) {
  jar::Result<jar::CopyNaming> naming = jar::name_copies_of("game.jar", source, options, {}, 2);
  // ASSERT macros need a function that returns void, so a failure is handed back as null for the
  // caller to assert on.
  if (!naming) return nullptr;
  // The lambda keeps a reference to the caller's bytes, so `source` must be a variable that
  // outlives the run and not a temporary.
  return std::make_unique<jar::CopyRun>(
      [&source] { return jar::ZipReader::open(std::make_unique<jar::MemorySource>(source)); }, *naming, options,
      std::span<const std::uint8_t>());
}

TEST(CopyRun, EveryCopyIsTheCopyBuiltAlone) {
  // The added lines give the JAD a localized name and a signature attribute, which a rewrite
  // drops.
  const Bytes jad = bytes_of(midlet_suite::kJad + "Nokia-MIDlet-Name-de: Spiel\r\nMIDlet-Jar-RSA-SHA1: abc\r\n");
  for (const SourceCase& source : kSources) {
    for (const OptionsCase& options : kOptions) {
      SCOPED_TRACE(std::string(source.what) + ", " + options.what);
      // With four copies, 2 to 4 are all assembled from copy 1, so a fault that only builds up
      // from copy to copy would show as well.
      expect_copies_built_alone(source.source(), options.options, jad, 4);
    }
  }
}

// The real games, where ../shared/corpus is beside the clone.
TEST(CopyRun, EveryCopyOfTheCorpusIsTheCopyBuiltAlone) {
  const fs::path corpus = fs::path(JARCLONE_CORPUS_DIR) / "midlets";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int games = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(corpus)) {
    if (file.path().extension() != ".jar") continue;
    SCOPED_TRACE(file.path().filename().string());
    ++games;
    for (const OptionsCase& options : kOptions) {
      SCOPED_TRACE(options.what);
      expect_copies_built_alone(read_file(file.path()), options.options, bytes_of(midlet_suite::kJad), 3);
    }
  }
  // A corpus folder without a single .jar would otherwise pass with nothing compared.
  EXPECT_GT(games, 0);
}

// Copy 2 refers to copy 1's compressed entries instead of holding them: its
// own bytes are its headers, its manifest and its directory.
TEST(CopyRun, LaterCopiesHoldOnlyTheirOwnBytes) {
  const Bytes source = archive_of([](zip_builder::Archive& a) {
    a.add("META-INF/MANIFEST.MF", bytes_of(midlet_suite::kManifest), zip_builder::kDeflate);
    // Noise hardly compresses, so this entry keeps the copy above 200000 bytes, far more than the
    // 1000 that copy 2 may hold itself.
    a.add("big.bin", noise(200000, 10));
  });
  const jar::CopyOptions options;
  std::unique_ptr<jar::CopyRun> run = run_of(source, options);
  ASSERT_TRUE(run);
  const jar::ArchiveSteps steps{[] { return kNoon; }, {}};
  jar::MadeCopy made;
  ASSERT_TRUE(run->make(1, steps, made).ok());
  ASSERT_TRUE(run->make(2, steps, made).ok());
  EXPECT_GT(made.jar.size, 200000u);
  EXPECT_LT(made.jar.own.size(), 1000u);
}

// A stop asked before copy 1's end leaves the copy unmade.
TEST(CopyRun, AStopEndsTheCopyUnmade) {
  const Bytes source = kSources[0].source();
  const jar::CopyOptions options;
  std::unique_ptr<jar::CopyRun> run = run_of(source, options);
  ASSERT_TRUE(run);
  int asked = 0;
  // The third question is answered with yes, so the stop falls after work has begun and not before
  // the first step.
  const jar::ArchiveSteps steps{[] { return kNoon; }, [&asked] { return ++asked == 3; }};
  jar::MadeCopy made;
  jar::Result<bool> whole = run->make(1, steps, made);
  // A stop is not an error: the result is ok and holds false.
  ASSERT_TRUE(whole.ok());
  EXPECT_FALSE(*whole);
}

}  // namespace
