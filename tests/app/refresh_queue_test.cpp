/*
 * Tests the queue without a display: posts are counted, not merged, take() answers at once when
 * nothing waits, and the wake function runs inside post().
 */
#include "app/refresh_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using app::RefreshQueue;

TEST(RefreshQueue, EveryPostIsTakenOnceAndTakeNeverWaits) {
  auto [producer, consumer] = RefreshQueue::create();
  EXPECT_FALSE(consumer.take());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(producer.post());
  // A copied producer feeds the same queue, so three posts and one make four.
  RefreshQueue::Producer second = producer;
  EXPECT_TRUE(second.post());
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
    // Moving the consumer into this block destroys it at the closing brace, while the producer
    // lives on.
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
  // All threads are joined before counting, so the first failed take() means the queue is drained,
  // not that a post is still coming: 4 * 5000 = 20000.
  for (std::thread& thread : threads) thread.join();
  while (consumer.take()) ++taken;
  EXPECT_EQ(taken, kThreads * kPosts);
}

}  // namespace
