#pragma once

#include <mutex>
#include <string>

namespace batch {

// The current status message, without the window's "Trạng thái: " prefix.
// Holders take the lock only to copy or replace the whole text.
class StatusText {
 public:
  explicit StatusText(std::string initial = "Sẵn sàng") : text_(std::move(initial)) {}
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

}  // namespace batch
