/*
 * Checks the small pieces that carry a batch's status to a front end: a queue of refresh posts,
 * the calls that send messages and notes through a StatusChannel, and a boolean flag. The queue
 * tests post first and drain afterwards with take(), which returns false on an empty queue, so the
 * counts are exact. The window test joins the pieces: a status call replaces a shared text and
 * then posts, and the wake callback reads that text back.
 */
#include "batch/refresh_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "batch/busy_flag.h"
#include "batch/set_status.h"
#include "batch/status_text.h"

namespace {

using batch::RefreshQueue;

TEST(RefreshQueue, EveryPostIsTakenOnceAndTakeNeverWaits) {
  auto [producer, consumer] = RefreshQueue::create();
  EXPECT_FALSE(consumer.take());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(producer.post());
  RefreshQueue::Producer second = producer;
  EXPECT_TRUE(second.post());
  // Three posts from the first producer and one from its copy must give 4, since a copied producer
  // feeds the same queue.
  int taken = 0;
  while (consumer.take()) ++taken;
  EXPECT_EQ(taken, 4);
  EXPECT_FALSE(consumer.take());
}

TEST(RefreshQueue, WakeRunsOncePerDeliveredPost) {
  int wakes = 0;
  auto [producer, consumer] = RefreshQueue::create([&wakes] { ++wakes; });
  producer.post();
  producer.post();
  EXPECT_EQ(wakes, 2);
}

TEST(RefreshQueue, PostAfterTheConsumerIsGoneIsDroppedAndWakesNobody) {
  int wakes = 0;
  auto [producer, consumer] = RefreshQueue::create([&wakes] { ++wakes; });
  {
    // The move leaves `gone` as the queue's consumer, and it is destroyed at the closing brace,
    // before the post below.
    RefreshQueue::Consumer gone = std::move(consumer);
  }
  EXPECT_FALSE(producer.post());
  EXPECT_EQ(wakes, 0);
}

TEST(RefreshQueue, ManyProducerThreadsLoseNothing) {
  auto [producer, consumer] = RefreshQueue::create();
  constexpr int kThreads = 4;
  constexpr int kPosts = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread posts through its own copy of the producer.
    threads.emplace_back([p = producer] {
      for (int i = 0; i < kPosts; ++i) p.post();
    });
  }
  int taken = 0;
  // Joining comes before draining: take() does not wait, so a drain beside running threads could
  // find the queue empty for a moment and stop short of 4 * 5000 = 20000.
  for (std::thread& thread : threads) thread.join();
  while (consumer.take()) ++taken;
  EXPECT_EQ(taken, kThreads * kPosts);
}

TEST(SetStatus, TheWindowsChannelReplacesTheTextThenPostsOnce) {
  auto status_text = std::make_shared<batch::StatusText>();
  EXPECT_EQ(status_text->get(), "Sẵn sàng");
  std::optional<batch::RefreshQueue::Consumer> consumer;
  std::vector<std::string> seen_at_wake;
  auto queue = RefreshQueue::create([&] { seen_at_wake.push_back(status_text->get()); });
  // The consumer has to stay alive through the calls below, because a post without a consumer is
  // dropped and wakes nobody.
  consumer.emplace(std::move(queue.second));
  const batch::StatusChannel channel = batch::window_status_channel(status_text, queue.first);

  batch::set_status(channel, "Đang tạo 1/2", batch::CopyProgress{1, 2});
  batch::set_failure(channel, "");
  // Notes have no place in the window: told to it, they change nothing.
  batch::tell(channel, batch::BatchNote{batch::BatchNote::Kind::SignatureLeftOut, {}, {}});
  EXPECT_EQ(status_text->get(), "");
  // The text was already replaced when each post woke the consumer.
  EXPECT_EQ(seen_at_wake, (std::vector<std::string>{"Đang tạo 1/2", ""}));
  EXPECT_TRUE(consumer->take());
  EXPECT_TRUE(consumer->take());
  // Two successful takes match set_status and set_failure; a third would mean that the note had
  // posted as well.
  EXPECT_FALSE(consumer->take());
}

TEST(SetStatus, EachMessageReachesTheFrontEndWithWhatGoesBesideIt) {
  std::vector<batch::StatusMessage> shown;
  std::vector<batch::BatchNote::Kind> noted;
  const batch::StatusChannel channel{[&](const batch::StatusMessage& m) { shown.push_back(m); },
                                     [&](const batch::BatchNote& n) { noted.push_back(n.kind); }};
  batch::set_status(channel, "Đang tạo 1/2", batch::CopyProgress{1, 2});
  batch::set_status(channel, "Đã tìm thấy file: x");
  batch::set_failure(channel, "Lỗi: x");
  batch::tell(channel, batch::BatchNote{batch::BatchNote::Kind::NoMidletName, {}, {}});
  // Four calls give three messages, because the note goes to the channel's second callback.
  ASSERT_EQ(shown.size(), 3u);
  ASSERT_TRUE(shown[0].progress.has_value());
  EXPECT_EQ(shown[0].progress->written, 1u);
  EXPECT_EQ(shown[0].progress->total, 2u);
  EXPECT_FALSE(shown[0].failure);
  EXPECT_FALSE(shown[1].progress.has_value());
  EXPECT_FALSE(shown[1].failure);
  EXPECT_EQ(shown[2].text, "Lỗi: x");
  EXPECT_TRUE(shown[2].failure);
  EXPECT_EQ(noted, std::vector<batch::BatchNote::Kind>{batch::BatchNote::Kind::NoMidletName});
}

TEST(BusyFlag, StartsFalseAndHoldsWhatWasSet) {
  batch::BusyFlag busy;
  EXPECT_FALSE(busy.get());
  busy.set(true);
  EXPECT_TRUE(busy.get());
  busy.set(false);
  EXPECT_FALSE(busy.get());
}

}  // namespace
