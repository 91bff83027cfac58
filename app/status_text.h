#pragma once

#include <mutex>
#include <string>
#include <utility>

#include "batch/batch_texts.h"

namespace app {

// The current status message, without the prefix that the window's status
// line puts before it.
// Holders take the lock only to copy or replace the whole text.
class StatusText {
 public:
  explicit StatusText(std::string initial = std::string(batch::texts::kReady)) : text_(std::move(initial)) {}
  std::string get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }
  void set(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = std::move(text);
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace app
