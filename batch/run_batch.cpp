#include "batch/run_batch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_texts.h"
#include "batch/find_source_jar.h"
#include "batch/parse_count.h"
#include "batch/prepare_output_folder.h"
#include "batch/suite_claims_left_out.h"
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

  std::optional<std::uint64_t> count = parse_count(request.inputs.count_text);
  if (!count) {
    set_failure(status, std::string(texts::kCountInvalid));
    return BatchOutcome::Failed;
  }
  if (*count == 0) {
    set_failure(status, std::string(texts::kCountZero));
    return BatchOutcome::Failed;
  }
  // Before anything is touched: a name template that cannot name every copy
  // is refused, and a source whose copies will carry no name of their own is
  // told. A source that cannot be read here fails its first copy instead,
  // unless the template needs its name.
  bool manifest_signed = false;
  const bool templated = !request.inputs.options.name_template.empty();
  std::optional<std::vector<std::uint8_t>> manifest_read;
  std::optional<std::span<const std::uint8_t>> bytes;
  if (found) {
    jar::Result<std::optional<std::vector<std::uint8_t>>> manifest = found->manifest();
    if (!manifest && templated) {
      set_failure(status, texts::failed(manifest.error().text()));
      return BatchOutcome::Failed;
    }
    if (manifest && manifest->has_value()) bytes.emplace(manifest_read.emplace(std::move(**manifest)));
    jar::Result<jar::CopyNaming> naming =
        templated ? jar::name_copies(platform::file_name_of(*source), request.inputs.options, bytes, {}, *count)
                  : jar::CopyNaming{};
    if (!naming) {
      set_failure(status, texts::failed(naming.error().text()));
      return BatchOutcome::NameRefused;
    }
    if (manifest && !(bytes && jar::manifest_midlet_name(*bytes))) {
      tell(status, BatchNote{BatchNote::Kind::NoMidletName, {}, {}});
    }
    // Every copy's manifest drops the signature attributes.
    manifest_signed = bytes && jar::has_signature_attribute(*bytes);
  }
  set_status(status, texts::creating(*count), CopyProgress{0, *count});

  // Closing during a batch must not clear a folder that nothing will refill.
  if (request.stop.stop_requested()) return BatchOutcome::Stopped;
  // A missing JAD must end the batch before the folder is touched.
  std::vector<std::uint8_t> jad;
  if (request.inputs.options.jad) {
    auto read = jar::read_jad(jar::jad_path_of(*source));
    if (!read) {
      set_failure(status, texts::failed(read.error().text()));
      return BatchOutcome::Failed;
    }
    jad = std::move(read).value();
    // The JAD's localised names come from the template too.
    jar::Result<jar::CopyNaming> naming =
        templated ? jar::name_copies(platform::file_name_of(*source), request.inputs.options, bytes, jad, *count)
                  : jar::CopyNaming{};
    if (!naming) {
      set_failure(status, texts::failed(naming.error().text()));
      return BatchOutcome::NameRefused;
    }
  }
  // What only one installed suite can hold, every copy leaves out.
  BatchNote claims{BatchNote::Kind::ClaimsLeftOut, {}, suite_claims_left_out(bytes, jad)};
  // Every copy reads the manifest afresh: a large one is not held twice.
  bytes.reset();
  manifest_read.reset();
  if (!found) {
    set_failure(status, texts::failed(found.error().text()));
    return BatchOutcome::Failed;
  }
  auto stop_requested = [&request] { return request.stop.stop_requested(); };
  // The folder stays open and locked against other batches until the last
  // copy is in; every copy goes into it, whatever becomes of its path.
  auto folder = prepare_output_folder(request.inputs.output_folder, *found, *count, request.inputs.options.jad,
                                      request.inputs.options.force);
  if (!folder) {
    show_folder_failure(status, folder.error());
    return BatchOutcome::Failed;
  }

  jar::CopyHooks hooks;
  hooks.copy_written = [&](std::uint64_t k, std::uint64_t n) {
    if (manifest_signed) tell(status, BatchNote{BatchNote::Kind::SignatureLeftOut, {}, {}});
    if (!claims.names.empty()) tell(status, claims);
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
  auto written = jar::write_copies(*found, folder->folder, *count, hooks, request.inputs.options, jad);
  if (written && *written == jar::CopiesEnd::Stopped) return BatchOutcome::Stopped;
  if (!written && clearing_failed) {
    show_folder_failure(status, *clearing_failed);
    return BatchOutcome::Failed;
  }
  if (!written) {
    set_failure(status, texts::failed(written.error().text()));
    return BatchOutcome::Failed;
  }
  set_status(status, texts::all_written(*count));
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
