#include "app/refresh_status.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <string>

namespace app {

std::string status_line_text(std::string_view status) { return "Trạng thái: " + std::string(status); }

void show_status(Fl_Box* status_line, std::string_view status) {
  const std::string label = status_line_text(status);
  status_line->copy_label(label.c_str());
  status_line->copy_tooltip(label.c_str());
}

void refresh_status(void* data) {
  auto* refresh = static_cast<StatusRefresh*>(data);
  while (refresh->refresh_queue.take()) {
    show_status(refresh->status_line, refresh->status_text->get());
    Fl::redraw();
  }
}

}  // namespace app
