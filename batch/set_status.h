#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "batch/copy_progress.h"
#include "batch/refresh_queue.h"
#include "batch/status_text.h"

namespace batch {

// Where a batch's messages go: the shared status text, a producer handle on
// the refresh queue, and an optional echo that sees every message in order,
// with its progress when it carries one (the command line prints them; the
// window reads the status text instead).
struct StatusChannel {
  std::shared_ptr<StatusText> status_text;
  RefreshQueue::Producer refresh_queue;
  std::function<void(const std::string& message, std::optional<CopyProgress> progress)> echo;
};

// The one way a message leaves a batch: replace the status text, release its
// lock, post exactly one notification, then hand the message and its progress
// to the echo.
void set_status(const StatusChannel& channel, const std::string& message,
                std::optional<CopyProgress> progress = std::nullopt);

}  // namespace batch
