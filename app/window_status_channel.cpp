/*
 * Carries batch messages from the posting thread to the window's status text.
 */
#include "app/window_status_channel.h"

#include <utility>

namespace app {

batch::StatusChannel window_status_channel(std::shared_ptr<StatusText> status_text,
                                           RefreshQueue::Producer refresh_queue) {
  auto show = [status_text = std::move(status_text), refresh_queue](const batch::StatusMessage& message) {
    status_text->set(message.text);
    // Text first: the refresh this post causes then reads this message or a newer one.
    refresh_queue.post();
  };
  return batch::StatusChannel{std::move(show), {}};
}

}  // namespace app
