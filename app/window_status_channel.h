#pragma once

#include <memory>

#include "app/refresh_queue.h"
#include "app/status_text.h"
#include "batch/set_status.h"

namespace app {

// The window's side of a batch's status channel: each message replaces the
// status text under its lock, and then exactly one notification is posted on
// the refresh queue. The window has no room for the notes.
batch::StatusChannel window_status_channel(std::shared_ptr<StatusText> status_text,
                                           RefreshQueue::Producer refresh_queue);

}  // namespace app
