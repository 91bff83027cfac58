#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_launcher.h"

// A batch launcher wired to the window's status text and refresh queue, with
// plain callables for the button: it records every message with what goes
// beside it, the notes, the button's calls and the outcome, as a front end
// sees them.
class FakeFrontEnd {
 public:
  FakeFrontEnd() {
    auto [producer, consumer] = batch::RefreshQueue::create();
    consumer_.emplace(std::move(consumer));
    // The window's own side, with every message and note recorded beside it.
    const batch::StatusChannel window = batch::window_status_channel(status_text, producer);
    batch::StatusChannel channel{[this, window](const batch::StatusMessage& message) {
                                   window.show(message);
                                   if (on_message) on_message(message.text);
                                   std::lock_guard<std::mutex> lock(mutex_);
                                   messages_.push_back(message.text);
                                   progress_.push_back(message.progress);
                                   failures_.push_back(message.failure);
                                 },
                                 [this](const batch::BatchNote& note) {
                                   std::lock_guard<std::mutex> lock(mutex_);
                                   notes_.push_back(note);
                                 }};
    batch::ButtonCalls button{[this] { ++deactivated; },
                              [this, producer](batch::BatchOutcome o) {
                                EXPECT_FALSE(busy_flag->get()) << "the busy flag is cleared before the button";
                                outcome = o;
                                ++ended;
                                producer.post();
                              }};
    launcher_.emplace(channel, busy_flag, button);
  }

  batch::StartOutcome start(const std::string& file_name, const std::string& output_folder,
                            const std::string& count_text, const jar::CopyOptions& options = {}) {
    return launcher_->start(batch::BatchInputs{file_name, output_folder, count_text, options});
  }
  // Whether a batch started; `options` as the command line sets them.
  bool press(const std::string& file_name, const std::string& output_folder, const std::string& count_text,
             const jar::CopyOptions& options = {}) {
    return start(file_name, output_folder, count_text, options).kind == batch::StartOutcome::Kind::Started;
  }
  void wait() { launcher_->wait(); }
  // As closing the window does.
  void stop() { launcher_->request_stop(); }

  std::vector<std::string> messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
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
  // Takes the refresh posts that wait; how many there were.
  int posts_taken() {
    int taken = 0;
    while (consumer_->take()) ++taken;
    return taken;
  }

  std::shared_ptr<batch::StatusText> status_text = std::make_shared<batch::StatusText>();
  std::shared_ptr<batch::BusyFlag> busy_flag = std::make_shared<batch::BusyFlag>();
  int deactivated = 0;      // the button's deactivations
  std::atomic<int> ended{0};  // the batches that gave the button back
  std::optional<batch::BatchOutcome> outcome;
  // Runs on the worker with each message, before the message is recorded.
  std::function<void(const std::string&)> on_message;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
  std::vector<std::optional<batch::CopyProgress>> progress_;
  std::vector<bool> failures_;
  std::vector<batch::BatchNote> notes_;
  std::optional<batch::RefreshQueue::Consumer> consumer_;
  std::optional<batch::BatchLauncher> launcher_;
};
