#include "batch/batch_plan.h"

#include <span>
#include <utility>

#include "batch/batch_texts.h"
#include "batch/parse_count.h"
#include "batch/suite_claims_left_out.h"
#include "midlet/jad.h"
#include "platform/fs.h"

namespace batch {

Result<BatchPlan, BatchOutcome> plan_batch(const StatusChannel& status, const PlanSource& source,
                                           const std::string& count_text, const jar::CopyOptions& options,
                                           const std::function<bool()>& stop) {
  BatchPlan plan;
  std::optional<std::uint64_t> count = parse_count(count_text);
  if (!count) {
    set_failure(status, std::string(texts::kCountInvalid));
    return BatchOutcome::Failed;
  }
  if (*count == 0) {
    set_failure(status, std::string(texts::kCountZero));
    return BatchOutcome::Failed;
  }
  plan.count = *count;
  const std::string file_name = platform::file_name_of(source.file_name);
  // A name template that cannot name every copy is refused, and a source
  // whose copies will carry no name of their own is told. A source that
  // cannot be read here fails its first copy instead, unless the template
  // needs its name.
  const bool templated = !options.name_template.empty();
  jar::Result<std::optional<std::vector<std::uint8_t>>> manifest = source.manifest();
  if (!manifest && templated) {
    set_failure(status, texts::failed(manifest.error().text()));
    return BatchOutcome::Failed;
  }
  std::optional<std::span<const std::uint8_t>> bytes;
  if (manifest && manifest->has_value()) bytes.emplace(**manifest);
  if (templated) {
    jar::Result<jar::CopyNaming> checked = jar::name_copies(file_name, options, bytes, {}, plan.count);
    if (!checked) {
      set_failure(status, texts::failed(checked.error().text()));
      return BatchOutcome::NameRefused;
    }
  }
  if (manifest && !(bytes && jar::manifest_midlet_name(*bytes))) {
    tell(status, BatchNote{BatchNote::Kind::NoMidletName, {}, {}});
  }
  plan.manifest_signed = bytes && jar::has_signature_attribute(*bytes);
  set_status(status, texts::creating(plan.count), CopyProgress{0, plan.count});

  // Closing during a batch must not go on to touch what nothing will refill.
  if (stop && stop()) return BatchOutcome::Stopped;
  // A missing JAD ends the batch before anything is touched.
  if (options.jad) {
    jar::Result<std::vector<std::uint8_t>> jad = source.jad();
    if (!jad) {
      set_failure(status, texts::failed(jad.error().text()));
      return BatchOutcome::Failed;
    }
    plan.jad = std::move(jad).value();
  }
  if (!manifest) {
    plan.unreadable = manifest.error();
  } else {
    // The copies are named once, the JAD's localised names with them.
    jar::Result<jar::CopyNaming> naming = jar::name_copies(file_name, options, bytes, plan.jad, plan.count);
    if (!naming) {
      set_failure(status, texts::failed(naming.error().text()));
      return BatchOutcome::NameRefused;
    }
    plan.naming = std::move(naming).value();
  }
  plan.claims.names = suite_claims_left_out(bytes, plan.jad);
  return plan;
}

}  // namespace batch
