#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/refresh_queue.h"
#include "app/status_text.h"

class Fl_Box;

namespace app {

// What the status refresh holds for the whole run.
struct StatusRefresh {
  RefreshQueue::Consumer refresh_queue;
  Fl_Box* status_line;
  std::shared_ptr<StatusText> status_text;
};

// What the status line shows for a status text: "Trạng thái: " before it.
std::string status_line_text(std::string_view status);

// Puts status_line_text on the status line, and the same text in its
// tooltip, so that hovering shows what the line's width cuts off.
void show_status(Fl_Box* status_line, std::string_view status);

// Puts "Lỗi: out of memory" on the status line without asking for memory:
// what the window shows when its own work cannot have any.
void show_out_of_memory(Fl_Box* status_line) noexcept;

// Takes every waiting notification; for each, reads the status text afresh and
// shows it (show_status). Runs on the UI thread as a check
// callback of the event loop (data: the StatusRefresh), so it runs on every
// pass of the loop while the loop itself may sleep; a post wakes the loop.
void refresh_status(void* data);

}  // namespace app
