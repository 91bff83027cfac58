#include "app/refresh_status.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <string>

#include "batch/batch_texts.h"

namespace app {
namespace {

// Made when the program starts, so that showing it needs no memory.
const std::string kOutOfMemoryLine = "Trạng thái: " + std::string(batch::texts::kOutOfMemory);

}  // namespace

std::string status_line_text(std::string_view status) { return "Trạng thái: " + std::string(status); }

void show_status(Fl_Box* status_line, std::string_view status) {
  const std::string label = status_line_text(status);
  status_line->copy_label(label.c_str());
  status_line->copy_tooltip(label.c_str());
}

void show_out_of_memory(Fl_Box* status_line) noexcept {
  status_line->label(kOutOfMemoryLine.c_str());
  status_line->tooltip(kOutOfMemoryLine.c_str());
  Fl::redraw();
}

void refresh_status(void* data) {
  auto* refresh = static_cast<StatusRefresh*>(data);
  // The toolkit calls this from C code: nothing may be thrown to it.
  try {
    while (refresh->refresh_queue.take()) {
      show_status(refresh->status_line, refresh->status_text->get());
      Fl::redraw();
    }
  } catch (...) {
    show_out_of_memory(refresh->status_line);
  }
}

}  // namespace app
