/*
 * Drives the window's launcher through real batches with no display. A press goes through start()
 * to a worker, whose messages replace the shared status text, post to the refresh queue and are
 * then recorded; the button callback closes the batch with its outcome and a further post. Tests
 * call wait() before they read what a batch left behind, since the worker writes it. The batches
 * resolve their names against the process's working folder, so a test that needs files first moves
 * into a scratch folder.
 */
#include "app/window_launcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/busy_flag.h"
#include "app/refresh_queue.h"
#include "app/status_text.h"
#include "app/window_status_channel.h"
#include "support/batch_fixtures.h"
#include "support/no_new_threads.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using batch::BatchOutcome;
using batch_fixtures::ScopedCwd;
using Messages = std::vector<std::string>;

// The window's launcher with the window's own status text and refresh queue,
// and plain callables for the button: it records every message, the button's
// calls and the outcome, as the window sees them, without a display.
class WindowFront {
 public:
  // The callables given to the launcher capture this, so the object has to stay where it was
  // built; its mutex member already rules out copying and moving.
  WindowFront() {
    auto [producer, consumer] = app::RefreshQueue::create();
    consumer_.emplace(std::move(consumer));
    const batch::StatusChannel window = app::window_status_channel(status_text, producer);
    batch::StatusChannel channel{[this, window](const batch::StatusMessage& message) {
                                   // The window's own channel goes first, so the status text is
                                   // replaced and the post made before the hook runs; a hook that
                                   // blocks still leaves the new text visible to the test.
                                   window.show(message);
                                   if (on_message) on_message(message.text);
                                   // Taken after the hook and not around it: a hook that holds the
                                   // worker would otherwise also block messages() on the test's
                                   // thread.
                                   std::lock_guard<std::mutex> lock(mutex_);
                                   messages_.push_back(message.text);
                                 },
                                 {}};
    app::ButtonCalls button{[this] { ++deactivated; },
                            [this, producer](BatchOutcome o) {
                              // Checked inside the callback because the order cannot be seen
                              // afterwards: once the batch is over the flag is clear either way.
                              EXPECT_FALSE(busy_flag->get()) << "the busy flag is cleared before the button";
                              outcome = o;
                              ++ended;
                              // The closing step's own post, the one that posts_taken() finds
                              // beyond those of the messages.
                              producer.post();
                            }};
    launcher_.emplace(channel, busy_flag, button);
  }

  std::optional<batch::StartOutcome> start(const std::string& file_name, const std::string& output_folder,
                                           const std::string& count_text) {
    return launcher_->start(batch::BatchInputs{file_name, output_folder, count_text});
  }
  // Whether a batch started.
  bool press(const std::string& file_name, const std::string& output_folder, const std::string& count_text) {
    const std::optional<batch::StartOutcome> started = start(file_name, output_folder, count_text);
    // An ignored press gives an empty optional and a failed thread start gives a value of another
    // kind; both count as not started here. Tests that must tell them apart call start().
    return started && started->kind == batch::StartOutcome::Kind::Started;
  }
  void wait() { launcher_->wait(); }

  Messages messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  // Takes the refresh posts that wait; how many there were.
  int posts_taken() {
    // Empties the queue as it counts, so a second call sees just the posts made since the first.
    int taken = 0;
    while (consumer_->take()) ++taken;
    return taken;
  }

  std::shared_ptr<app::StatusText> status_text = std::make_shared<app::StatusText>();
  std::shared_ptr<app::BusyFlag> busy_flag = std::make_shared<app::BusyFlag>();
  int deactivated = 0;        // the button's deactivations
  std::atomic<int> ended{0};  // the batches that gave the button back
  std::optional<BatchOutcome> outcome;
  // Runs on the worker with each message, before the message is recorded.
  std::function<void(const std::string&)> on_message;

 private:
  mutable std::mutex mutex_;
  Messages messages_;
  std::optional<app::RefreshQueue::Consumer> consumer_;
  // Declared last and therefore destroyed first, while the mutex and the messages that its
  // callbacks reach are still alive.
  std::optional<app::WindowLauncher> launcher_;
};

struct Ending {
  const char* what;
  bool source;  // game.jar in the working folder
  std::string count_text;
  std::string last_message;
  BatchOutcome outcome;
};

// Whatever the ending, the status text keeps the last message, each message
// and the closing step post once, and the button, taken once, is given back
// after the busy flag is cleared.
TEST(WindowLauncher, EveryEndingLeavesTheLastTextAndGivesTheButtonBack) {
  const Ending endings[] = {
      {"missing file", false, "1", "Không tìm thấy file", BatchOutcome::Failed},
      {"zero count", true, "0", "Số lượng phải lớn hơn 0", BatchOutcome::Failed},
      {"three copies", true, "3", "Đã tạo xong 3 file!", BatchOutcome::Done},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    ScratchDir dir;
    if (e.source) write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
    // Declared after the folder, so the old working folder is restored before the scratch folder's
    // destructor runs.
    ScopedCwd cwd(dir.path());

    WindowFront front;
    // A missing file or a count of zero still counts as started: the batch itself finds the fault
    // and reports it as its last message.
    ASSERT_TRUE(front.press("game", "out", e.count_text));
    front.wait();

    const Messages messages = front.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Đang kiểm tra file...");
    EXPECT_EQ(messages.back(), e.last_message);
    EXPECT_EQ(front.status_text->get(), e.last_message);
    // One post for each message and one for the closing step: a batch with four messages must
    // leave five.
    EXPECT_EQ(front.posts_taken(), static_cast<int>(messages.size()) + 1);
    EXPECT_EQ(front.outcome, e.outcome);
    EXPECT_EQ(front.deactivated, 1);
    EXPECT_EQ(front.ended, 1);
    EXPECT_FALSE(front.busy_flag->get());
  }
}

TEST(WindowLauncher, IgnoresAPressWithoutNameOrCountOrWhileBusy) {
  struct Press {
    const char* what;
    std::string file_name, output_folder, count_text;
    bool busy;
  };
  const Press presses[] = {
      {"empty name", "", "out", "3", false},
      {"empty count", "game", "out", "", false},
      {"both empty", "", "", "", false},
      {"busy", "game", "out", "3", true},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.what);
    WindowFront front;
    // A text other than the initial one, so that a launcher that reset the status on an ignored
    // press would be noticed.
    front.status_text->set("Đã tạo xong 1 file!");
    front.busy_flag->set(p.busy);
    EXPECT_FALSE(front.start(p.file_name, p.output_folder, p.count_text));
    // Had a batch started after all, its messages and posts would be in before the checks below.
    front.wait();
    EXPECT_TRUE(front.messages().empty());
    EXPECT_EQ(front.posts_taken(), 0);
    EXPECT_EQ(front.deactivated, 0);
    EXPECT_EQ(front.ended, 0);
    EXPECT_EQ(front.status_text->get(), "Đã tạo xong 1 file!");
    // In the busy row the flag belongs to someone else, so an ignored press must leave it set.
    EXPECT_EQ(front.busy_flag->get(), p.busy);
  }
}

// Holds the first batch at a known message so that the second press surely falls inside it, then
// lets it finish and presses again.
TEST(WindowLauncher, SecondPressDuringABatchIsIgnoredAndLaterOnesStart) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ScopedCwd cwd(dir.path());
  WindowFront front;
  std::atomic<bool> release{false};
  // Set before the press, because the worker reads the hook without a lock.
  front.on_message = [&](const std::string& message) {
    if (message.starts_with("Đã tìm thấy file: ")) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  ASSERT_TRUE(front.press("game", "out", "1"));
  EXPECT_TRUE(front.busy_flag->get());
  EXPECT_FALSE(front.start("game", "out", "1"));
  // Stays true from here on, so the batch started below passes the same hook without being held.
  release = true;
  front.wait();
  EXPECT_EQ(front.ended, 1);
  ASSERT_TRUE(front.press("game", "out", "1"));
  front.wait();
  EXPECT_EQ(front.ended, 2);
  // Two and not three: the ignored press never reached the button.
  EXPECT_EQ(front.deactivated, 2);
}

// A system that gives no thread: the busy flag and the button are given back
// and nothing is shown, so that a later press starts.
TEST(WindowLauncher, AWorkerThatCannotStartGivesTheButtonBack) {
#ifndef __GLIBC__
  GTEST_SKIP() << "needs glibc's default thread attributes";
#else
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ScopedCwd cwd(dir.path());
  WindowFront front;

  std::optional<batch::StartOutcome> started;
  ASSERT_TRUE(with_no_new_threads([&] { started = front.start("game", "out", "1"); }));
  ASSERT_TRUE(started);
  // The optional holds a value here, unlike for an ignored press: the press was accepted and the
  // thread was refused.
  EXPECT_EQ(started->kind, batch::StartOutcome::Kind::CouldNotStart);
  EXPECT_EQ(front.messages(), Messages{});
  // Still the text a new StatusText begins with.
  EXPECT_EQ(front.status_text->get(), "Sẵn sàng");
  EXPECT_FALSE(front.busy_flag->get());
  EXPECT_EQ(front.deactivated, 1);
  EXPECT_EQ(front.ended, 1);
  EXPECT_EQ(front.outcome, BatchOutcome::Failed);

  // Pressed outside the thread restriction; it can start because the failed attempt cleared the
  // busy flag.
  ASSERT_TRUE(front.press("game", "out", "1"));
  front.wait();
  EXPECT_EQ(front.outcome, BatchOutcome::Done);
  EXPECT_TRUE(fs::exists(dir.path() / "out/game-1.jar"));
#endif
}

}  // namespace
