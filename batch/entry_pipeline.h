#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jar/deflater.h"
#include "jar/entry_precompressor.h"
#include "jar/error.h"
#include "jar/zip_reader.h"

namespace batch {

// Two threads share the work on the entries of a copy: the builder, which
// appends them to the archive in order, and a helper thread that reads,
// rewrites and compresses entries further on in the meantime. The builder
// takes entry i: when nobody has started it, it makes it itself, straight into
// the archive buffer; when the helper has, it gets the helper's compressed
// bytes, and while it waits for them it makes the next free entry aside
// itself. Entries made aside stay within a byte budget, so the memory they
// hold stays small whatever the archive holds; a larger entry is always left
// to the builder.
//
// The helper thread lives as long as the pipeline, across all copies of a
// batch; std::mutex and std::condition_variable guard what the two threads
// share.
class EntryPipeline : public jar::EntryPrecompressor {
 public:
  // Without a helper no thread starts and every entry is left to the builder.
  explicit EntryPipeline(bool helper);
  ~EntryPipeline() override;
  EntryPipeline(const EntryPipeline&) = delete;
  EntryPipeline& operator=(const EntryPipeline&) = delete;

  void begin_copy(const jar::ZipReader& reader, const jar::ManifestEdit& edit,
                  const std::vector<bool>& left_out) override;
  // While it waits for an entry the helper has started, the builder makes the
  // next free entry aside with its `deflater`.
  std::optional<jar::Result<jar::CompressedEntry>> take(std::size_t index,
                                                        jar::Deflater& deflater) override;
  // Waits until the helper has let go of the reader.
  void end_copy() override;

 private:
  // Memory an entry made aside may hold at most: its decoded contents plus
  // room for their Deflate data.
  std::size_t cost_of(std::size_t index) const;
  // Moves next_ past the entries the copy leaves out; needs the lock.
  void skip_left_out();
  // Whether the next free entry may be made aside now; needs the lock.
  bool may_start_aside() const;
  // Makes the next free entry aside with `deflater`; called and returns with
  // the lock held, and lets it go while it works.
  void make_next_aside(std::unique_lock<std::mutex>& lock, jar::Deflater& deflater);
  void helper_loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  // The copy in work; reader_ is null between copies.
  const jar::ZipReader* reader_ = nullptr;
  jar::ManifestEdit edit_;
  std::vector<bool> left_out_;
  std::size_t next_ = 0;  // the first entry of the copy nobody has started
  // Entries made or being made aside; empty until made.
  std::map<std::size_t, std::optional<jar::Result<jar::CompressedEntry>>> ready_;
  std::size_t held_ = 0;     // cost of the entries made or being made aside
  std::size_t working_ = 0;  // threads now making an entry aside
  bool failed_ = false;      // an entry made aside failed: no use going on
  bool quit_ = false;
  std::thread helper_;
};

}  // namespace batch
