#include "app/refresh_status.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <string>

namespace app {

void refresh_status(void* data) {
  auto* refresh = static_cast<StatusRefresh*>(data);
  while (refresh->refresh_queue.take()) {
    std::string label = "Trạng thái: " + refresh->status_text->get();
    refresh->status_line->copy_label(label.c_str());
    Fl::redraw();
  }
}

}  // namespace app
