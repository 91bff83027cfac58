#include "app/refresh_status.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <string>

namespace app {

std::string status_line_text(std::string_view status) { return "Trạng thái: " + std::string(status); }

void refresh_status(void* data) {
  auto* refresh = static_cast<StatusRefresh*>(data);
  while (refresh->refresh_queue.take()) {
    const std::string label = status_line_text(refresh->status_text->get());
    refresh->status_line->copy_label(label.c_str());
    Fl::redraw();
  }
}

}  // namespace app
