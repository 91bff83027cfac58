#include "app/window_status_channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/refresh_queue.h"
#include "app/status_text.h"
#include "batch/set_status.h"

namespace {

TEST(WindowStatusChannel, ReplacesTheTextThenPostsOnce) {
  auto status_text = std::make_shared<app::StatusText>();
  EXPECT_EQ(status_text->get(), "Sẵn sàng");
  std::optional<app::RefreshQueue::Consumer> consumer;
  std::vector<std::string> seen_at_wake;
  auto queue = app::RefreshQueue::create([&] { seen_at_wake.push_back(status_text->get()); });
  consumer.emplace(std::move(queue.second));
  const batch::StatusChannel channel = app::window_status_channel(status_text, queue.first);

  batch::set_status(channel, "Đang tạo 1/2", batch::CopyProgress{1, 2});
  batch::set_failure(channel, "");
  // Notes have no place in the window: told to it, they change nothing.
  batch::tell(channel, batch::BatchNote{batch::BatchNote::Kind::SignatureLeftOut, {}, {}});
  EXPECT_EQ(status_text->get(), "");
  // The text was already replaced when each post woke the consumer.
  EXPECT_EQ(seen_at_wake, (std::vector<std::string>{"Đang tạo 1/2", ""}));
  EXPECT_TRUE(consumer->take());
  EXPECT_TRUE(consumer->take());
  EXPECT_FALSE(consumer->take());
}

}  // namespace
