#include "batch/set_status.h"

namespace batch {

void set_status(const StatusChannel& channel, const std::string& message) {
  channel.status_text->set(message);
  channel.refresh_queue.post();
  if (channel.echo) channel.echo(message);
}

}  // namespace batch
