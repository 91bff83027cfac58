// The page's module: PageBatch and the texts the page shows before a batch,
// bound for the page's script. Bytes go out as views of the module's memory,
// valid until the next call, which the script copies at once.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

#include "batch/batch_texts.h"
#include "copies/jad_file.h"
#include "web/page_batch.h"

namespace {

using emscripten::val;

template <class Bytes>
val bytes_view(const Bytes& bytes) {
  return val(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

val status_value(const web::PageStatus& status) {
  val out = val::object();
  val messages = val::array();
  for (const std::string& message : status.messages) messages.call<void>("push", message);
  val notes = val::array();
  for (const std::string& note : status.notes) notes.call<void>("push", note);
  out.set("messages", messages);
  out.set("failed", status.failed);
  out.set("notes", notes);
  return out;
}

// The batch the page runs, one at a time, with what its last copy made.
class ModuleBatch {
 public:
  // `source` arrives as the bytes of a Uint8Array.
  val start(std::string file_name, std::string source, bool jad, std::string count_text,
            std::string name_template, bool label) {
    web::PageInputs inputs{std::move(file_name), {source.begin(), source.end()}, jad, std::move(count_text),
                           std::move(name_template), label};
    source.clear();
    source.shrink_to_fit();
    val status = status_value(batch_.start(std::move(inputs)));
    status.set("running", batch_.running());
    status.set("count", static_cast<double>(batch_.count()));
    status.set("bundleName", batch_.bundle_name());
    return status;
  }

  val next_copy() {
    val status = status_value(batch_.next_copy(copy_));
    if (!status["failed"].as<bool>()) {
      status.set("jarName", copy_.jar_name);
      status.set("jar", bytes_view(copy_.jar));
      status.set("jarHeader", bytes_view(copy_.jar_header));
      status.set("jadName", copy_.jad_name);
      status.set("jad", bytes_view(copy_.jad));
      status.set("jadHeader", bytes_view(copy_.jad_header));
    }
    return status;
  }

  val finish() {
    val status = status_value(batch_.finish(directory_));
    status.set("directory", bytes_view(directory_));
    return status;
  }

 private:
  web::PageBatch batch_;
  web::PageCopy copy_;
  jar::ByteBuffer directory_;
};

std::string ready_text() { return std::string(batch::texts::kReady); }
std::string checking_text() { return std::string(batch::texts::kChecking); }
std::string failed_text(std::string why) { return batch::texts::failed(why); }
std::string jad_path_of(std::string jar_name) { return jar::jad_path_of(jar_name); }

}  // namespace

EMSCRIPTEN_BINDINGS(jarclone) {
  emscripten::function("readyText", &ready_text);
  emscripten::function("checkingText", &checking_text);
  emscripten::function("failedText", &failed_text);
  emscripten::function("jadPathOf", &jad_path_of);
  emscripten::class_<ModuleBatch>("Batch")
      .constructor<>()
      .function("start", &ModuleBatch::start)
      .function("nextCopy", &ModuleBatch::next_copy)
      .function("finish", &ModuleBatch::finish);
}
