#include "batch/run_batch.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "batch/entry_pipeline.h"
#include "batch/find_source_jar.h"
#include "batch/parse_count.h"
#include "batch/prepare_output_folder.h"
#include "jar/jad.h"
#include "jar/source_jar.h"
#include "jar/utf8.h"
#include "jar/write_copies.h"
#include "platform/thread.h"

namespace batch {
namespace {

// The command line's line before the last when a copy left the source's
// signature out; the window's messages stay as they are.
constexpr const char* kUnsignedNote =
    "Các bản sao không có chữ ký: đổi tên làm chữ ký của file gốc không còn đúng";

// The main sequence; every return is an ending whose message is already shown.
BatchOutcome write_batch(const BatchRequest& request) {
  const StatusChannel& status = request.status;
  Result<std::string, SourceMissing> source = find_source_jar(request.file_name);
  if (!source) {
    // Without a working folder no candidate could be tried: not found either.
    set_status(status, "Không tìm thấy file");
    return BatchOutcome::Failed;
  }
  set_status(status, "Đã tìm thấy file: " + jar::to_valid_utf8(*source));
  // The batch copies the file found now, and no other that may take its name.
  jar::Result<jar::SourceJar> found = jar::SourceJar::note(*source);

  std::optional<std::uint64_t> count = parse_count(request.count_text);
  if (!count) {
    set_status(status, "Số lượng không hợp lệ");
    return BatchOutcome::Failed;
  }
  if (*count == 0) {
    set_status(status, "Số lượng phải lớn hơn 0");
    return BatchOutcome::Failed;
  }
  const std::string total = std::to_string(*count);
  set_status(status, "Đang tạo " + total + " file...");

  // Closing during a batch must not clear a folder that nothing will refill.
  if (request.stop.stop_requested()) return BatchOutcome::Stopped;
  // A missing JAD must end the batch before the folder is touched.
  std::vector<std::uint8_t> jad;
  if (request.options.jad) {
    auto read = jar::read_jad(jar::jad_path_of(*source));
    if (!read) {
      set_status(status, "Lỗi: " + read.error().text());
      return BatchOutcome::Failed;
    }
    jad = std::move(read).value();
  }
  if (!found) {
    set_status(status, "Lỗi: " + found.error().text());
    return BatchOutcome::Failed;
  }
  auto stop_requested = [&request] { return request.stop.stop_requested(); };
  // The folder stays open and locked against other batches until the last
  // copy is in; every copy goes into it, whatever becomes of its path.
  auto folder = prepare_output_folder(request.output_folder, *source, *count, request.options.jad, stop_requested);
  if (!folder) {
    const FolderError& error = folder.error();
    const char* prefix = error.kind == FolderError::Kind::Folder ? "Lỗi thư mục: " : "Lỗi: ";
    set_status(status, prefix + error.error.text());
    return BatchOutcome::Failed;
  }
  if (!*folder) return BatchOutcome::Stopped;

  jar::CopyHooks hooks;
  hooks.copy_written = [&](std::uint64_t k, std::uint64_t) {
    set_status(status, "Đang tạo " + std::to_string(k) + "/" + total);
  };
  hooks.stop_requested = stop_requested;
  bool signature_left_out = false;
  hooks.signature_left_out = [&signature_left_out] { signature_left_out = true; };
  // A helper thread compresses entries ahead when a second core is there for it.
  EntryPipeline pipeline(platform::usable_cores() > 1);
  auto written = jar::write_copies(*found, **folder, *count, hooks, &pipeline,
                                   request.options, jad);
  if (written && *written == jar::CopiesEnd::Stopped) return BatchOutcome::Stopped;
  if (signature_left_out && status.echo) status.echo(kUnsignedNote);
  if (!written) {
    set_status(status, "Lỗi: " + written.error().text());
    return BatchOutcome::Failed;
  }
  set_status(status, "Đã tạo xong " + total + " file!");
  return BatchOutcome::Done;
}

}  // namespace

void run_batch(BatchRequest request) {
  BatchOutcome outcome = write_batch(request);
  request.busy_flag->set(false);
  if (request.batch_ended) request.batch_ended(outcome);
  request.status.refresh_queue.post();
}

}  // namespace batch
