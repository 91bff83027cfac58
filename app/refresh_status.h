#pragma once

#include <memory>

#include "batch/refresh_queue.h"
#include "batch/status_text.h"

class Fl_Box;

namespace app {

// What the status refresh holds for the whole run.
struct StatusRefresh {
  batch::RefreshQueue::Consumer refresh_queue;
  Fl_Box* status_line;
  std::shared_ptr<batch::StatusText> status_text;
};

// Takes every waiting notification; for each, reads the status text afresh and
// shows "Trạng thái: " followed by it. Runs on the UI thread as a check
// callback of the event loop (data: the StatusRefresh), so it runs on every
// pass of the loop while the loop itself may sleep; a post wakes the loop.
void refresh_status(void* data);

}  // namespace app
