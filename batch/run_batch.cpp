#include "batch/run_batch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/batch_texts.h"
#include "batch/find_source_jar.h"
#include "batch/prepare_output_folder.h"
#include "copies/caught_error.h"
#include "copies/jad_file.h"
#include "copies/source_jar.h"
#include "copies/write_copies.h"
#include "midlet/jad.h"
#include "platform/fs.h"
#include "zip/utf8.h"

namespace batch {
namespace {

void show_folder_failure(const StatusChannel& status, const FolderError& error) {
  const std::string text = error.error.text();
  set_failure(status, error.kind == FolderError::Kind::Folder ? texts::folder_failed(text) : texts::failed(text));
}

// The main sequence; every return is an ending whose message is already shown.
BatchOutcome write_batch(const BatchRequest& request) {
  const StatusChannel& status = request.status;
  Result<std::string, SourceMissing> source = find_source_jar(request.inputs.file_name);
  if (!source) {
    // Without a working folder no candidate could be tried: not found either.
    set_failure(status, std::string(texts::kSourceMissing));
    BatchNote looked{BatchNote::Kind::SourceNotFound, {}, source_candidates(request.inputs.file_name)};
    if (source.error() == SourceMissing::NoCandidate) {
      if (auto folder = platform::current_dir()) looked.folder = jar::to_valid_utf8(*folder);
    }
    tell(status, looked);
    return BatchOutcome::Failed;
  }
  set_status(status, texts::source_found(jar::to_valid_utf8(*source)));
  // The batch copies the file found now, and no other that may take its name.
  jar::Result<jar::SourceJar> found = jar::SourceJar::note(*source);

  auto stop_requested = [&request] { return request.stop.stop_requested(); };
  const PlanSource plan_source{
      *source,
      [&found]() -> jar::Result<std::optional<std::vector<std::uint8_t>>> {
        if (!found) return found.error();
        return found->manifest();
      },
      [&source] { return jar::read_jad(jar::jad_path_of(*source)); },
  };
  Result<BatchPlan, BatchOutcome> plan =
      plan_batch(status, plan_source, request.inputs.count_text, request.inputs.options, stop_requested);
  if (!plan) return plan.error();
  const std::uint64_t count = plan->count;
  if (!found) {
    set_failure(status, texts::failed(found.error().text()));
    return BatchOutcome::Failed;
  }
  // The folder stays open and locked against other batches until the last
  // copy is in; every copy goes into it, whatever becomes of its path.
  auto folder = prepare_output_folder(request.inputs.output_folder, *found, count, request.inputs.options.jad,
                                      request.inputs.options.force);
  if (!folder) {
    show_folder_failure(status, folder.error());
    return BatchOutcome::Failed;
  }
  // A source whose manifest could not be read fails its first copy, with the
  // reason its reading gave.
  if (plan->unreadable) {
    set_failure(status, texts::failed(plan->unreadable->text()));
    return BatchOutcome::Failed;
  }

  jar::CopyHooks hooks;
  hooks.copy_written = [&](std::uint64_t k, std::uint64_t n) {
    if (plan->manifest_signed) tell(status, BatchNote{BatchNote::Kind::SignatureLeftOut, {}, {}});
    if (!plan->claims.names.empty()) tell(status, plan->claims);
    set_status(status, texts::copies_written(k, n), CopyProgress{k, n});
  };
  hooks.stop_requested = stop_requested;
  hooks.signature_left_out = [&status] { tell(status, BatchNote{BatchNote::Kind::SignatureLeftOut, {}, {}}); };
  // Nothing is deleted before the source has made a whole copy: a source
  // that cannot be copied leaves the folder as it was.
  std::optional<FolderError> clearing_failed;
  hooks.first_copy_built = [&]() -> jar::Result<Ok> {
    auto cleared = clear_earlier_output(*folder, stop_requested);
    if (cleared) return Ok{};
    clearing_failed = cleared.error();
    return cleared.error().error;
  };
  auto written =
      jar::write_copies(*found, folder->folder, count, hooks, request.inputs.options, plan->jad, std::move(plan->naming));
  if (written && *written == jar::CopiesEnd::Stopped) return BatchOutcome::Stopped;
  if (!written && clearing_failed) {
    show_folder_failure(status, *clearing_failed);
    return BatchOutcome::Failed;
  }
  if (!written) {
    set_failure(status, texts::failed(written.error().text()));
    return BatchOutcome::Failed;
  }
  set_status(status, texts::all_written(count));
  return BatchOutcome::Done;
}

// Shows the failure that an exception brought to the worker's edge; where
// its words cannot be had, the words of running out of memory.
void show_caught(const StatusChannel& status, const jar::Error& error) noexcept {
  try {
    set_failure(status, texts::failed(error.text()));
  } catch (...) {
    try {
      set_failure(status, std::string(texts::kOutOfMemory));
    } catch (...) {
      // Nothing can be shown: the last message stays, the batch still ends.
    }
  }
}

}  // namespace

void run_batch(BatchRequest request) {
  BatchOutcome outcome = BatchOutcome::Failed;
  // Memory that cannot be had anywhere in the batch (the source's manifest,
  // the folder's listing, a message), or any other exception, ends the batch
  // with its error: the worker never takes the process with it.
  try {
    outcome = write_batch(request);
  } catch (...) {
    show_caught(request.status, jar::caught_error());
  }
  try {
    if (request.batch_ended) request.batch_ended(outcome);
  } catch (...) {
    // The front end's own closing step failed; the batch has ended all the same.
  }
}

}  // namespace batch
