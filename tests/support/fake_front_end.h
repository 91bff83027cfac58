#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_launcher.h"

// A batch launcher with a front end that records every message with what goes
// beside it, the notes, the closing steps and the outcome, as a front end sees
// them.
class FakeFrontEnd {
 public:
  FakeFrontEnd()
      : launcher_(batch::StatusChannel{[this](const batch::StatusMessage& message) {
                                         if (on_message) on_message(message.text);
                                         std::lock_guard<std::mutex> lock(mutex_);
                                         messages_.push_back(message.text);
                                         progress_.push_back(message.progress);
                                         failures_.push_back(message.failure);
                                       },
                                       [this](const batch::BatchNote& note) {
                                         std::lock_guard<std::mutex> lock(mutex_);
                                         notes_.push_back(note);
                                       }},
                  [this](batch::BatchOutcome o) {
                    outcome = o;
                    ++ended;
                  }) {}

  batch::StartOutcome start(const std::string& file_name, const std::string& output_folder,
                            const std::string& count_text, const jar::CopyOptions& options = {}) {
    return launcher_.start(batch::BatchInputs{file_name, output_folder, count_text, options});
  }
  // Whether a batch started; `options` as the command line sets them.
  bool press(const std::string& file_name, const std::string& output_folder, const std::string& count_text,
             const jar::CopyOptions& options = {}) {
    return start(file_name, output_folder, count_text, options).kind == batch::StartOutcome::Kind::Started;
  }
  void wait() { launcher_.wait(); }
  // As closing the window does.
  void stop() { launcher_.request_stop(); }

  std::vector<std::string> messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  // The last message, or nothing before the first.
  std::string last_message() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.empty() ? std::string() : messages_.back();
  }
  // Beside each message, in the same order: the progress it carried.
  std::vector<std::optional<batch::CopyProgress>> progress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
  }
  // Beside each message, in the same order: whether it ended the batch as a
  // failure.
  std::vector<bool> failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }
  std::vector<batch::BatchNote> notes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notes_;
  }

  std::atomic<int> ended{0};  // the closing steps run
  std::optional<batch::BatchOutcome> outcome;
  // Runs on the worker with each message, before the message is recorded.
  std::function<void(const std::string&)> on_message;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
  std::vector<std::optional<batch::CopyProgress>> progress_;
  std::vector<bool> failures_;
  std::vector<batch::BatchNote> notes_;
  // Last: its workers, which record through the members above, end first.
  batch::BatchLauncher launcher_;
};
