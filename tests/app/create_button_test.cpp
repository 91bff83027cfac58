/*
 * Presses the create button of a real main window and checks what the user sees and what lands on
 * disk. press() fills the three inputs and runs the button's callback on the test's own thread;
 * the outcome arrives later, while the event loop runs, so the tests pump the loop before they
 * look. Each test enters a scratch folder before it builds the window, because the names and
 * folders typed into the inputs are relative. Without a display the tests are skipped.
 */
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_fixtures.h"
#include "app/main_window.h"
#include "support/batch_fixtures.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "support/whole_copies.h"

namespace {

namespace fs = std::filesystem;
using app_fixtures::pump_until;
using batch_fixtures::ScopedCwd;
using batch_fixtures::with_cwd;
using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// Stands before each message on the status line; the expected texts in this file are written
// without it and get it added.
const std::string kPrefix = "Trạng thái: ";

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

Files game_jar() { return {{"game.jar", batch_fixtures::small_jar()}}; }

// One press and what must follow from it. `what` names the case in a failure's trace. Tests that
// only need press() fill in the three input texts and leave the rest empty, since press() reads
// nothing else.
struct PressCase {
  const char* what;
  Files files;           // in the working folder
  std::string file_name;
  std::string output_folder;
  std::string count_text;
  // The status line's last message; nothing when the press is ignored.
  // "{cwd}" stands for the working folder.
  std::optional<std::string> final_message;
  std::string folder_to_list;               // relative to the working folder
  std::set<std::string> files_after;        // what that folder then holds
};

// Calls the callback directly instead of sending a mouse event, so it runs even if the button is
// inactive, and it has returned by the time press() does. The event loop does not run in between.
void press(app::MainWindow& main_window, const PressCase& c) {
  const auto& w = main_window.widgets();
  w.file_name_input->value(c.file_name.c_str());
  w.output_folder_input->value(c.output_folder.c_str());
  w.count_input->value(c.count_text.c_str());
  w.create_button->do_callback();
}

// Runs the table below, with a fresh folder and a fresh window for each row, so no row sees the
// files or the status of another.
TEST(CreateButton, EveryEndingOnTheStatusLine) {
  REQUIRE_DISPLAY();
  // The words come from strerror, so they match the C library in use, but the number is written
  // out: the row that uses this expects ENOTDIR to be 20, as it is on Linux.
  const std::string not_a_folder =
      "Lỗi thư mục: " + std::string(std::strerror(ENOTDIR)) + " (os error 20)";
  const std::set<std::string> one_copy{"game-1.jar"};
  // The rows also fix the order of the checks. A missing file is reported even when the count is
  // "abc" too, so the file is looked for first. With a bad count the working folder still holds
  // only game.jar, so "out" is not created before the count is accepted. The name is tried as
  // typed, with .jar added and with .jar taken off: "game" finds game.jar, and "game.jar" finds
  // game, but "GAME.JAR" does not find GAME. 18446744073709551616 is 2 to the 64th, the first
  // value that 64 bits cannot hold.
  const PressCase cases[] = {
      {"empty name", game_jar(), "", "out", "3", std::nullopt, ".", {"game.jar"}},
      {"empty count", game_jar(), "game", "out", "", std::nullopt, ".", {"game.jar"}},
      {"missing file", game_jar(), "other", "out", "1", "Không tìm thấy file", ".", {"game.jar"}},
      {"missing file and a bad count", {}, "game", "out", "abc", "Không tìm thấy file", ".", {}},
      {"candidate A", game_jar(), "game.jar", "out", "1", "Đã tạo xong 1 file!", "out", one_copy},
      {"candidate B", game_jar(), "game", "out", "1", "Đã tạo xong 1 file!", "out", one_copy},
      {"candidate C", {{"game", batch_fixtures::small_jar()}}, "game.jar", "out", "1",
       "Đã tạo xong 1 file!", "out", one_copy},
      {"no candidate C for upper case", {{"GAME", batch_fixtures::small_jar()}}, "GAME.JAR", "out",
       "1", "Không tìm thấy file", ".", {"GAME"}},
      {"a folder is no file", {{"game.jar/x", bytes("x")}}, "game", "out", "1",
       "Không tìm thấy file", ".", {"game.jar"}},
      {"letters", game_jar(), "game", "out", "abc", "Số lượng không hợp lệ", ".", {"game.jar"}},
      {"leading space", game_jar(), "game", "out", " 5", "Số lượng không hợp lệ", ".", {"game.jar"}},
      {"trailing space", game_jar(), "game", "out", "5 ", "Số lượng không hợp lệ", ".", {"game.jar"}},
      {"minus", game_jar(), "game", "out", "-1", "Số lượng không hợp lệ", ".", {"game.jar"}},
      {"decimal point", game_jar(), "game", "out", "5.0", "Số lượng không hợp lệ", ".", {"game.jar"}},
      {"one above 64 bits", game_jar(), "game", "out", "18446744073709551616",
       "Số lượng không hợp lệ", ".", {"game.jar"}},
      {"zero", game_jar(), "game", "out", "0", "Số lượng phải lớn hơn 0", ".", {"game.jar"}},
      {"plus zero", game_jar(), "game", "out", "+0", "Số lượng phải lớn hơn 0", ".", {"game.jar"}},
      {"plus five", game_jar(), "game", "out", "+5", "Đã tạo xong 5 file!", "out",
       {"game-1.jar", "game-2.jar", "game-3.jar", "game-4.jar", "game-5.jar"}},
      {"missing folder levels", game_jar(), "game", "a/b/c", "2", "Đã tạo xong 2 file!", "a/b/c",
       {"game-1.jar", "game-2.jar"}},
      {"empty folder text", game_jar(), "game", "", "1", "Đã tạo xong 1 file!", ".",
       {"game.jar", "game-1.jar"}},
      {"folder text names a file", {{"game.jar", batch_fixtures::small_jar()}, {"out", bytes("x")}},
       "game", "out", "1", not_a_folder, ".", {"game.jar", "out"}},
      {"source is no archive", {{"game.jar", bytes("0123456789")}}, "game", "out", "1",
       "Lỗi: invalid Zip archive: Invalid zip header", "out", {}},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The order of declarations matters: main_window is destroyed first, then cwd, then dir, so
    // the window is gone before the folder it worked in.
    ScratchDir dir;
    for (const auto& [name, contents] : c.files) write_file(dir.path() / name, contents);
    ScopedCwd cwd(dir.path());
    // Asked of the system after the change of folder, because the current path comes back with
    // symbolic links resolved and may differ from dir.path().
    const std::string folder = fs::current_path().string();

    app::MainWindow main_window;
    const auto& w = main_window.widgets();
    press(main_window, c);
    if (!c.final_message) {
      // An ignored press gives no event to wait for, so the loop runs for a fixed time in which a
      // batch started by mistake would show itself.
      app_fixtures::pump_for(0.2);
      EXPECT_STREQ(w.status_line->label(), "Trạng thái: Sẵn sàng");
      EXPECT_STREQ(w.status_line->tooltip(), "Trạng thái: Sẵn sàng");
      EXPECT_TRUE(w.create_button->active());
      EXPECT_FALSE(main_window.busy_flag()->get());
    } else {
      // The worker cannot re-activate the button before this thread lets
      // go of the toolkit lock, so the press shows at once.
      EXPECT_FALSE(w.create_button->active());
      const std::string expected = kPrefix + with_cwd(*c.final_message, folder);
      // Waits for both the button and the text, since neither alone proves that the other has
      // arrived.
      EXPECT_TRUE(pump_until([&] {
        return w.create_button->active() && w.status_line->label() == expected;
      }));
      // Repeats part of the wait's condition because a failed wait reports only false, while this
      // prints both texts.
      EXPECT_EQ(std::string(w.status_line->label()), expected);
      // The whole status, also where the line's 180 pixels cut it.
      ASSERT_NE(w.status_line->tooltip(), nullptr);
      EXPECT_EQ(std::string(w.status_line->tooltip()), expected);
      EXPECT_TRUE(w.create_button->active());
      EXPECT_FALSE(main_window.busy_flag()->get());
    }
    // Compares the whole set of names, so a file left over fails the row as much as a missing one.
    EXPECT_EQ(names_in(dir.path() / c.folder_to_list), c.files_after);
  }
}

TEST(CreateButton, PressWhileBusyChangesNothing) {
  REQUIRE_DISPLAY();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ScopedCwd cwd(dir.path());
  app::MainWindow main_window;
  const auto& w = main_window.widgets();
  // The test sets the flag itself and no batch runs, so nothing clears it, and the press must be
  // refused on the flag alone.
  main_window.busy_flag()->set(true);
  press(main_window, PressCase{"busy", {}, "game", "out", "1", std::nullopt, ".", {}});
  app_fixtures::pump_for(0.2);
  EXPECT_STREQ(w.status_line->label(), "Trạng thái: Sẵn sàng");
  // An accepted press would have deactivated the button at once, as the table test checks.
  EXPECT_TRUE(w.create_button->active());
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

// Whether `seen` is `all` with some elements left out, in the same order.
bool is_ordered_subset(const std::vector<std::string>& seen, const std::vector<std::string>& all) {
  // Both lists are walked once from the front. With all = A, B, C and seen = A, C, A matches at 0,
  // then B is skipped and C matches at 2. With seen = C, A, the search for A starts past C, runs
  // off the end and gives false.
  std::size_t at = 0;
  for (const std::string& s : seen) {
    while (at < all.size() && all[at] != s) ++at;
    if (at == all.size()) return false;
    // Steps past the match, so a text seen twice needs two places in `all`.
    ++at;
  }
  return true;
}

TEST(CreateButton, StatusLineFollowsTheBatchInOrder) {
  REQUIRE_DISPLAY();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ScopedCwd cwd(dir.path());
  const std::string folder = fs::current_path().string();
  app::MainWindow main_window;
  const auto& w = main_window.widgets();
  press(main_window, PressCase{"six copies", {}, "game", "out", "6", {}, "", {}});

  // The callback has returned but the loop has not run yet, so the first entry is whatever the
  // press itself left on the line.
  std::vector<std::string> shown{w.status_line->label()};
  // The label is sampled once before each slice of the event loop and recorded only when it
  // changed. A fast worker can replace a message between two samples, so `shown` may lack some of
  // them.
  ASSERT_TRUE(pump_until([&] {
    if (shown.back() != w.status_line->label()) shown.push_back(w.status_line->label());
    return w.create_button->active() && shown.back() == kPrefix + "Đã tạo xong 6 file!";
  }));
  // The full sequence a batch of six can show, from the start label through "1/6" to "6/6" and the
  // ending. Only order is required of what was seen, not completeness.
  std::vector<std::string> all{"Sẵn sàng", "Đang kiểm tra file...",
                               "Đã tìm thấy file: " + folder + "/game.jar", "Đang tạo 6 file..."};
  for (int k = 1; k <= 6; ++k) all.push_back("Đang tạo " + std::to_string(k) + "/6");
  all.push_back("Đã tạo xong 6 file!");
  for (std::string& message : all) message = kPrefix + message;
  EXPECT_TRUE(is_ordered_subset(shown, all)) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown.back(), all.back());
}

TEST(CreateButton, EditsDuringABatchDoNotReachIt) {
  REQUIRE_DISPLAY();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ScopedCwd cwd(dir.path());
  app::MainWindow main_window;
  const auto& w = main_window.widgets();
  press(main_window, PressCase{"two copies", {}, "game", "out", "2", {}, "", {}});
  // These edits come right after the press, before the loop runs again. The batch must keep the
  // values it was given: two copies in "out", not seven in "elsewhere".
  w.file_name_input->value("other");
  w.output_folder_input->value("elsewhere");
  w.count_input->value("7");
  ASSERT_TRUE(pump_until([&] { return w.create_button->active(); }));
  // The button can become active before the last message is shown, so the text gets a wait of its
  // own.
  EXPECT_TRUE(pump_until([&] {
    return std::string(w.status_line->label()) == kPrefix + "Đã tạo xong 2 file!";
  }));
  EXPECT_EQ(names_in(dir.path() / "out"), (std::set<std::string>{"game-1.jar", "game-2.jar"}));
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
}

// Asks for a million copies so that the batch is still running when the window closes, and closes
// only once game-3.jar exists, so that there is work to interrupt. The inner block ends the
// window's life before the folder is listed.
TEST(CreateButton, ClosingDuringABatchStopsAtABoundaryAndWaits) {
  REQUIRE_DISPLAY();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ScopedCwd cwd(dir.path());
  {
    app::MainWindow main_window;
    const auto& w = main_window.widgets();
    press(main_window, PressCase{"many copies", {}, "game", "out", "1000000", {}, "", {}});
    ASSERT_TRUE(pump_until([&] { return fs::exists(dir.path() / "out/game-3.jar"); }));
    w.window->hide();
  }
  // The worker has ended: nothing more appears, and every file is a whole copy.
  std::set<std::string> names = names_in(dir.path() / "out");
  // Time for a worker that was still alive to add a file, which the second listing would reveal.
  app_fixtures::pump_for(0.2);
  EXPECT_EQ(names_in(dir.path() / "out"), names);
  // Fewer than a million shows that closing cut the batch short instead of waiting for all of it.
  EXPECT_LT(expect_only_whole_copies(dir.path() / "out"), 1000000u);
}

}  // namespace
