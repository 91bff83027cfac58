#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "copies/copy_run.h"
#include "midlet/copy_naming.h"
#include "web/bundle_zip.h"
#include "zip/byte_buffer.h"

namespace web {

// What the page was given: the JAR chosen, whether its JAD was chosen too, and
// the inputs as typed.
struct PageInputs {
  std::string file_name;  // the JAR's name, as the browser gives it
  std::vector<std::uint8_t> source;
  // The JAD lies in the module's own file system under jad_path_of(file_name)
  // (the name the command line reads it under), put there by the page.
  bool jad = false;
  std::string count_text;
  std::string name_template;  // empty: each copy is named after its file
  bool label = false;
};

// What the page shows after a step: the status messages in the order a batch
// sets them (the last one stays on the line), whether the last ends the batch
// as a failure, and the command line's notes, each once.
struct PageStatus {
  std::vector<std::string> messages;
  bool failed = false;
  std::vector<std::string> notes;
};

// One copy made: its files, and their local headers in the bundle.
struct PageCopy {
  std::string jar_name;  // "<stem>-k.jar"
  jar::ByteBuffer jar;
  jar::ByteBuffer jar_header;
  std::string jad_name;  // "<stem>-k.jad", with a JAD
  std::vector<std::uint8_t> jad;
  jar::ByteBuffer jad_header;
};

// One batch of the page: the command line's batch with the files in memory
// and no folder, one copy per call so that the page can draw between copies.
// start() checks what the command line checks, in its order and with its
// texts; then next_copy() makes copies 1 to N in turn, and finish() closes the
// bundle. A batch that failed makes nothing more.
class PageBatch {
 public:
  PageStatus start(PageInputs inputs);
  // Whether start() left copies to make.
  bool running() const { return running_; }
  std::uint64_t count() const { return count_; }
  PageStatus next_copy(PageCopy& copy);
  // The bundle's central directory and end records; "<stem>.zip" names it.
  PageStatus finish(jar::ByteBuffer& directory);
  std::string bundle_name() const;

 private:
  PageStatus fail(PageStatus status, const std::string& message);

  PageInputs inputs_;
  jar::CopyOptions options_;
  std::vector<std::uint8_t> jad_;
  // Copy 1 built from the source, the copies after it assembled from copy 1.
  std::unique_ptr<jar::CopyRun> run_;
  jar::MadeCopy made_;
  std::optional<std::string> naming_error_;
  bool manifest_signed_ = false;
  bool told_unsigned_ = false;
  // What the copies leave out, told with the first copy.
  std::vector<std::string> claims_;
  std::uint64_t count_ = 0;
  std::uint64_t next_ = 1;
  bool running_ = false;
  BundleZip bundle_;
};

}  // namespace web
