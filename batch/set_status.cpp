#include "batch/set_status.h"

#include <utility>

namespace batch {

StatusChannel window_status_channel(std::shared_ptr<StatusText> status_text, RefreshQueue::Producer refresh_queue) {
  return StatusChannel{[status_text = std::move(status_text), refresh_queue](const StatusMessage& message) {
                         status_text->set(message.text);
                         refresh_queue.post();
                       },
                       {}};
}

void set_status(const StatusChannel& channel, std::string text, std::optional<CopyProgress> progress) {
  channel.show(StatusMessage{std::move(text), progress, false});
}

void set_failure(const StatusChannel& channel, std::string text) {
  channel.show(StatusMessage{std::move(text), std::nullopt, true});
}

void tell(const StatusChannel& channel, const BatchNote& note) {
  if (channel.note) channel.note(note);
}

}  // namespace batch
