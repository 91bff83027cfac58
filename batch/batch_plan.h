#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_request.h"
#include "batch/set_status.h"
#include "midlet/copy_naming.h"
#include "result/result.h"
#include "zip/error.h"

namespace batch {

// What a batch reads of its found source before anything is touched, as its
// front end has it: from the file (the desktop) or from bytes in memory (the
// page).
struct PlanSource {
  // The source's path or name; its file name's stem names the copies.
  std::string file_name;
  // Its manifest, decoded (jar::manifest_of); nothing when it has none.
  std::function<jar::Result<std::optional<std::vector<std::uint8_t>>>()> manifest;
  // Its JAD, asked for with options.jad only.
  std::function<jar::Result<std::vector<std::uint8_t>>()> jad;
};

// What a batch settles before it touches anything, once for all its copies.
struct BatchPlan {
  std::uint64_t count = 0;
  // The copies' names; when the manifest could not be read, why: the copies
  // then fail with it.
  std::optional<jar::CopyNaming> naming;
  std::optional<jar::Error> unreadable;
  std::vector<std::uint8_t> jad;  // with options.jad
  // The manifest carries signature attributes: every copy drops them.
  bool manifest_signed = false;
  // What only one installed suite can hold, which every copy leaves out.
  BatchNote claims{BatchNote::Kind::ClaimsLeftOut, {}, {}};
};

// The steps of every batch between the source found and the first thing
// touched, in this order and with these messages, whichever front end drives
// it: the count ("Số lượng không hợp lệ", "Số lượng phải lớn hơn 0"); a name
// template that cannot name every copy (NameRefused) or needs a manifest that
// cannot be read; the note of a source whose copies carry no name of their
// own; "Đang tạo N file..."; then, unless `stop` says so (Stopped), the JAD
// (a missing one ends the batch), the copies' names with the JAD's localised
// names, and the claims the copies leave out. The manifest is let go before
// it returns. Every ending's message is shown already.
Result<BatchPlan, BatchOutcome> plan_batch(const StatusChannel& status, const PlanSource& source,
                                           const std::string& count_text, const jar::CopyOptions& options,
                                           const std::function<bool()>& stop = {});

}  // namespace batch
