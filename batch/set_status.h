#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/copy_progress.h"

namespace batch {

// One status message of a batch.
struct StatusMessage {
  std::string text;
  // The copies' numbers when the message tells how far they are.
  std::optional<CopyProgress> progress;
  // The message ends the batch with an error or a refusal.
  bool failure = false;
};

// What a batch noticed beside its messages, for a front end that has room to
// say it. The window shows none of them.
struct BatchNote {
  enum class Kind {
    SignatureLeftOut,  // a copy left the source's signature out: it is unsigned
    NoMidletName,      // the source has no manifest, or no MIDlet-Name in it
    SourceNotFound,    // after the failure message: where the source was looked for
    ClaimsLeftOut,     // the copies leave out what only one installed suite can hold
  };
  Kind kind;
  // SourceNotFound: the folder searched, empty when the working folder could
  // not be read, and the names tried in it, in order. ClaimsLeftOut: the
  // attributes left out, in `names`.
  std::string folder;
  std::vector<std::string> names;
};

// The one way a batch reports to its front end. Each front end fills it its
// own way: the window keeps its status text and posts on its refresh queue
// (app/window_status_channel.h); the command line prints the messages.
// `show` runs on the thread that sets the message, one message at a time in
// order. `note` may come more than once for the same kind, and from any
// thread that works on the copies.
struct StatusChannel {
  std::function<void(const StatusMessage&)> show;
  std::function<void(const BatchNote&)> note;
};

// A message of a batch that goes on.
void set_status(const StatusChannel& channel, std::string text, std::optional<CopyProgress> progress = std::nullopt);
// The message that ends a batch with an error or a refusal.
void set_failure(const StatusChannel& channel, std::string text);
// Tells the front end a note, when it listens for them.
void tell(const StatusChannel& channel, const BatchNote& note);

}  // namespace batch
