/*
 * Wraps each text in a StatusMessage for `show`, which must be set; `note` may be empty, and a
 * note is then dropped.
 */
#include "batch/set_status.h"

#include <utility>

namespace batch {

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
