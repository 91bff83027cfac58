#include "batch/set_status.h"

namespace batch {

void set_status(const StatusChannel& channel, const std::string& message, std::optional<CopyProgress> progress) {
  channel.status_text->set(message);
  channel.refresh_queue.post();
  if (channel.echo) channel.echo(message, progress);
}

}  // namespace batch
