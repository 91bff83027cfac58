/*
 * Turns one source into numbered copies, one call at a time, and gathers them into one archive.
 * start() checks the inputs and plans the batch, each next_copy() builds a copy with its archive
 * headers, and finish() yields the closing directory. Bundle offsets count the pieces handed out,
 * so the caller must join them in order: JAR header, JAR, JAD header, JAD, then the directory.
 * Failing or finishing clears running_, and later calls return an empty status until start() runs
 * again.
 */
#include "web/page_batch.h"

#include <memory>
#include <new>
#include <span>
#include <utility>

#include "batch/batch_plan.h"
#include "batch/batch_texts.h"
#include "copies/build_copy.h"
#include "copies/copy_run.h"
#include "copies/jad_file.h"
#include "midlet/copy_name.h"
#include "midlet/jad.h"
#include "midlet/name_template.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "zip/byte_source.h"
#include "zip/utf8.h"
#include "zip/zip_reader.h"

namespace web {

namespace texts = batch::texts;

PageStatus PageBatch::fail(PageStatus status, const std::string& message) {
  status.messages.push_back(message);
  status.failed = true;
  running_ = false;
  return status;
}

PageStatus PageBatch::start(PageInputs inputs) {
  *this = PageBatch();
  inputs_ = std::move(inputs);
  PageStatus status;
  // The command line refuses a template that cannot serve before it looks
  // at anything else.
  const bool templated = !inputs_.name_template.empty();
  if (templated) {
    if (auto why = jar::name_template_error(inputs_.name_template)) return fail(status, texts::failed(*why));
  }
  // Only the shown text is made valid UTF-8; inputs_.file_name keeps its bytes for finding the
  // JAD.
  status.messages.push_back(texts::source_found(jar::to_valid_utf8(inputs_.file_name)));
  options_ = jar::CopyOptions{inputs_.jad, inputs_.label, inputs_.name_template};

  // The batch's own checks, in its order and with its messages; the notes in
  // the command line's words.
  const batch::StatusChannel channel{
      [&status](const batch::StatusMessage& message) {
        status.messages.push_back(message.text);
        status.failed = message.failure;
      },
      [&status](const batch::BatchNote& note) {
        // Other kinds are dropped here: next_copy() gives its own notes on signatures and claims
        // once a copy exists.
        if (note.kind == batch::BatchNote::Kind::NoMidletName) status.notes.emplace_back(texts::kNoMidletNameNote);
      },
  };
  const batch::PlanSource source{
      inputs_.file_name,
      // Stays "out of memory" when reading the manifest takes more than there is.
      [this]() -> jar::Result<std::optional<std::vector<std::uint8_t>>> {
        try {
          jar::Result<jar::ZipReader> reader =
              jar::ZipReader::open(std::make_unique<jar::MemorySource>(inputs_.source));
          if (!reader) return reader.error();
          return jar::manifest_of(*reader);
        } catch (const std::bad_alloc&) {
          return jar::Error(jar::OutOfMemory{});
        }
      },
      [this] { return jar::read_jad(jar::jad_path_of(inputs_.file_name)); },
  };
  Result<batch::BatchPlan, batch::BatchOutcome> plan =
      batch::plan_batch(channel, source, inputs_.count_text, options_);
  // The reason has already reached status through the channel.
  if (!plan) {
    running_ = false;
    return status;
  }
  count_ = plan->count;
  jad_ = std::move(plan->jad);
  manifest_signed_ = plan->manifest_signed;
  claims_ = std::move(plan->claims.names);
  // An unreadable source does not fail start(): its text waits for the first next_copy(), which
  // must test naming_error_ before touching run_, left unset here.
  if (plan->unreadable) {
    naming_error_ = plan->unreadable->text();
  } else {
    // The callback keeps `this`, so the batch must not move, nor inputs_.source change, while run_
    // is in use.
    run_ = std::make_unique<jar::CopyRun>(
        [this] { return jar::ZipReader::open(std::make_unique<jar::MemorySource>(inputs_.source)); },
        std::move(*plan->naming), options_, jad_);
  }
  running_ = true;
  return status;
}

PageStatus PageBatch::next_copy(PageCopy& copy) {
  PageStatus status;
  if (!running_) return status;
  if (naming_error_) return fail(status, texts::failed(*naming_error_));
  const std::uint64_t k = next_;
  // One moment serves the whole copy, so the JAR's build and both bundle headers get the same
  // time.
  const jar::UtcTime now = jar::utc_time_of(platform::utc_now());
  const jar::ArchiveSteps steps{[&now] { return now; }, {}};
  try {
    jar::Result<bool> built = run_->make(k, steps, made_);
    if (!built) return fail(status, texts::failed(built.error().text()));
    const std::string name = run_->naming().file_name(k);
    copy.jar_name = name + ".jar";
    // The page hands each file over whole: the pieces are joined here.
    copy.jar.clear();
    copy.jar.reserve(made_.jar.size);
    for (std::span<const std::uint8_t> piece : made_.jar.pieces) copy.jar.insert(copy.jar.end(), piece.begin(), piece.end());
    // Needs the joined bytes for CRC and size. With "game-1.jar" of 1000 bytes first, the header
    // takes 30 + 10, so the JAD's header starts at 1040.
    copy.jar_header = bundle_.add(copy.jar_name, copy.jar, now);
    // The caller may reuse `copy`; a batch without JADs must not show an old one.
    copy.jad_name.clear();
    copy.jad.clear();
    copy.jad_header.clear();
    if (made_.jad) {
      copy.jad_name = name + ".jad";
      copy.jad = std::move(*made_.jad);
      copy.jad_header = bundle_.add(copy.jad_name, copy.jad, now);
    }
  } catch (const std::bad_alloc&) {
    return fail(status, texts::failed(jar::Error(jar::OutOfMemory{}).text()));
  }
  // Told once per batch, and only after a copy succeeds.
  if ((made_.signature_left_out || manifest_signed_) && !told_unsigned_) {
    told_unsigned_ = true;
    status.notes.emplace_back(texts::kUnsignedNote);
  }
  if (!claims_.empty()) {
    status.notes.push_back(texts::claims_left_out(claims_));
    claims_.clear();
  }
  status.messages.push_back(texts::copies_written(k, count_));
  ++next_;
  return status;
}

PageStatus PageBatch::finish(jar::ByteBuffer& directory) {
  PageStatus status;
  // With a count of 2, next_ reaches 3 after the second copy; before that, directory stays
  // untouched.
  if (!running_ || next_ <= count_) return status;
  directory = bundle_.finish();
  running_ = false;
  status.messages.push_back(texts::all_written(count_));
  return status;
}

std::string PageBatch::bundle_name() const {
  return jar::source_stem(platform::file_name_of(inputs_.file_name)) + ".zip";
}

}  // namespace web
