/*
 * Checks how status texts reach the label. A text is stored in the shared StatusText and a post is
 * put in the queue; refresh_status() then takes the waiting posts and, if there were any, shows
 * the text stored at that moment. The first tests call it by hand on a Line, and the last one runs
 * a real window and worker through the event loop.
 */
#include "app/refresh_status.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/app_fixtures.h"
#include "app/main_window.h"
#include "app/window_status_channel.h"
#include "batch/set_status.h"
#include "support/batch_fixtures.h"
#include "support/scratch_dir.h"

namespace {

// A status line and the refresh's held values, without a window.
struct Line {
  // The queue's two ends exist only after create(), so the members that hold them are optional and
  // filled here. status_text is ready by then, because member initializers run before this body.
  Line() {
    auto [p, c] = app::RefreshQueue::create();
    producer.emplace(p);
    box.copy_label("Trạng thái: Sẵn sàng");
    refresh.emplace(app::StatusRefresh{std::move(c), &box, status_text});
  }
  // Takes the same path as a batch's message: the text is stored and a post is sent.
  void set_and_post(const std::string& text) {
    batch::set_status(app::window_status_channel(status_text, *producer), text);
  }
  std::string label() const { return box.label(); }

  Fl_Box box{0, 0, 180, 20};
  std::shared_ptr<app::StatusText> status_text = std::make_shared<app::StatusText>();
  std::optional<app::RefreshQueue::Producer> producer;
  std::optional<app::StatusRefresh> refresh;
};

TEST(RefreshStatus, NothingPostedKeepsTheStartLabel) {
  Line line;
  app::refresh_status(&*line.refresh);
  EXPECT_EQ(line.label(), "Trạng thái: Sẵn sàng");
}

TEST(RefreshStatus, ATextChangedWithoutAPostWaitsForTheNextPost) {
  Line line;
  // Set directly, without the channel, so no post goes with it.
  line.status_text->set("Đang tạo 1/3");
  app::refresh_status(&*line.refresh);
  EXPECT_EQ(line.label(), "Trạng thái: Sẵn sàng");
  line.producer->post();
  app::refresh_status(&*line.refresh);
  EXPECT_EQ(line.label(), "Trạng thái: Đang tạo 1/3");
}

TEST(RefreshStatus, SeveralPostsShowTheTextCurrentAtTheRefresh) {
  Line line;
  line.set_and_post("Đang tạo 1/3");
  line.set_and_post("Đang tạo 2/3");
  line.set_and_post("Đang tạo 3/3");
  app::refresh_status(&*line.refresh);
  EXPECT_EQ(line.label(), "Trạng thái: Đang tạo 3/3");
  // Every waiting notification was taken in that one call.
  EXPECT_FALSE(line.refresh->refresh_queue.take());
}

TEST(RefreshStatus, EmptyAndLongTextsAreShownAsStored) {
  Line line;
  line.set_and_post("");
  app::refresh_status(&*line.refresh);
  EXPECT_EQ(line.label(), "Trạng thái: ");
  // Far longer than 180 pixels can show, to prove that the label is not shortened.
  const std::string long_text = "Lỗi: " + std::string(500, 'x') + " tail";
  line.set_and_post(long_text);
  app::refresh_status(&*line.refresh);
  EXPECT_EQ(line.label(), "Trạng thái: " + long_text);
}

// The event loop sleeps while nothing happens; the worker's posts wake it,
// so its messages show without delay. Without the wake-up each wait below
// would sleep its full ten seconds.
TEST(RefreshStatus, TheWorkersPostsWakeTheSleepingLoop) {
  REQUIRE_DISPLAY();
  ScratchDir dir;
  batch_fixtures::ScopedCwd cwd(dir.path());
  app::MainWindow main_window;
  const auto& w = main_window.widgets();
  // Lets the window's start-up events pass, so that they do not end the long wait below in place
  // of the worker's posts.
  app_fixtures::pump_for(0.3);

  w.file_name_input->value("missing");
  w.count_input->value("1");
  auto started = std::chrono::steady_clock::now();
  w.create_button->do_callback();
  const std::string expected = "Trạng thái: Không tìm thấy file";
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  // Fl::wait returns early when something happens, and the loop then checks both conditions again.
  // The 30 seconds only keep a failing run from hanging.
  while ((w.status_line->label() != expected || !w.create_button->active()) && elapsed() < 30.0) {
    Fl::wait(10.0);
  }
  EXPECT_EQ(std::string(w.status_line->label()), expected);
  EXPECT_TRUE(w.create_button->active());
  // A single wait that slept its full 10 seconds would already break this limit.
  EXPECT_LT(elapsed(), 3.0);
}

}  // namespace
