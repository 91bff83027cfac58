// The built program itself under Xvfb: its idle CPU use, and one whole batch
// typed and clicked with xdotool.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "app/app_fixtures.h"
#include "app/child_process.h"
#include "support/batch_fixtures.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using child_process::ChildProcess;
using child_process::shell_output;

const std::string kProgram = std::string(JARCLONE_BINARY_DIR) + "/jarclone";

void sleep_for(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The program's window, once it is mapped, with the keyboard focus given to
// it: without a window manager nobody else would.
std::string find_window(const ChildProcess& program) {
  std::string window = shell_output("timeout 20 xdotool search --sync --onlyvisible --all --pid " +
                                    std::to_string(program.pid()) + " --name 'velkaro' | head -n 1");
  if (!window.empty()) shell_output("timeout 5 xdotool windowfocus --sync " + window);
  return window;
}

// Runs xdotool with the given commands; whether it succeeded.
bool xdotool(const std::string& commands) {
  return std::system(("xdotool " + commands + " >/dev/null 2>&1").c_str()) == 0;
}

// The source for the batch: a real MIDlet suite when there is one.
std::vector<std::uint8_t> source_jar() {
  std::vector<fs::path> jars = batch_fixtures::corpus_jars();
  return jars.empty() ? batch_fixtures::small_jar() : read_file(jars.front());
}

bool wait_for(const std::function<bool()>& done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    sleep_for(0.05);
  }
  return true;
}

#define REQUIRE_XDOTOOL()                                                                      \
  do {                                                                                         \
    if (!app_fixtures::have_display()) GTEST_SKIP() << "no X display (run under Xvfb)";        \
    if (!have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed"; \
  } while (0)

TEST(WindowProgram, IdleWindowUsesUnderOnePercentOfACore) {
  REQUIRE_XDOTOOL();
  ScratchDir dir;
  ChildProcess program(kProgram, dir.path());
  std::string window = find_window(program);
  ASSERT_FALSE(window.empty()) << "the window did not appear";
  sleep_for(1.0);

  const double seconds = 5.0;
  long before = program.cpu_ticks();
  sleep_for(seconds);
  long after = program.cpu_ticks();
  ASSERT_GE(before, 0);
  double share = static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
  EXPECT_LT(share, 0.01) << "CPU share while idle: " << share;

  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 10 key Escape"));
  EXPECT_EQ(program.wait_exit(20.0), 0);
}

// Clicks into the input at row `y` of the window and replaces its text.
void type_into(const std::string& window, int y, const std::string& text) {
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 " + std::to_string(y) + " click 1"));
  ASSERT_TRUE(xdotool("key End"));
  ASSERT_TRUE(xdotool("key --repeat 12 --delay 10 BackSpace"));
  ASSERT_TRUE(xdotool("type --delay 20 '" + text + "'"));
}

TEST(WindowProgram, TypedBatchWritesTheCopiesAndEscapeCloses) {
  REQUIRE_XDOTOOL();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", source_jar());
  ChildProcess program(kProgram, dir.path());
  std::string window = find_window(program);
  ASSERT_FALSE(window.empty()) << "the window did not appear";

  // Inputs at y 45, 87 and 129 (22 high); the button at y 173 (28 high).
  ASSERT_NO_FATAL_FAILURE(type_into(window, 56, "game"));
  ASSERT_NO_FATAL_FAILURE(type_into(window, 98, "out dir"));
  ASSERT_NO_FATAL_FAILURE(type_into(window, 140, "3"));
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 187 click 1"));

  fs::path out = dir.path() / "out dir";
  const std::set<std::string> copies{"game-1.jar", "game-2.jar", "game-3.jar"};
  EXPECT_TRUE(wait_for([&] { return fs::is_directory(out) && names_in(out) == copies; }, 60.0))
      << "copies did not appear";
  sleep_for(0.5);
  // Escape while an input still has the keyboard focus closes the window.
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 140 key Escape"));
  ASSERT_EQ(program.wait_exit(20.0), 0);

  ASSERT_TRUE(fs::is_directory(out));
  ASSERT_EQ(names_in(out), copies);
  if (!have_program("unzip")) GTEST_SKIP() << "unzip is not installed";
  for (int k = 1; k <= 3; ++k) {
    fs::path copy = out / ("game-" + std::to_string(k) + ".jar");
    EXPECT_TRUE(batch_fixtures::unzip_tests_ok(copy)) << copy;
    std::string manifest = shell_output("unzip -p '" + copy.string() + "' META-INF/MANIFEST.MF");
    EXPECT_NE(manifest.find("MIDlet-Name: game-" + std::to_string(k) + "\r\n"), std::string::npos)
        << manifest;
  }
}

TEST(WindowProgram, EscapeDuringABatchLeavesOnlyWholeCopies) {
  REQUIRE_XDOTOOL();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", source_jar());
  ChildProcess program(kProgram, dir.path());
  std::string window = find_window(program);
  ASSERT_FALSE(window.empty()) << "the window did not appear";

  ASSERT_NO_FATAL_FAILURE(type_into(window, 56, "game"));
  ASSERT_NO_FATAL_FAILURE(type_into(window, 140, "100000"));
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 187 click 1"));
  fs::path out = dir.path() / "velkaro";
  ASSERT_TRUE(wait_for([&] { return fs::exists(out / "game-2.jar"); }, 60.0));
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 10 key Escape"));
  ASSERT_EQ(program.wait_exit(20.0), 0);

  std::set<std::string> names = names_in(out);
  std::set<std::string> expected;
  for (std::size_t k = 1; k <= names.size(); ++k) expected.insert("game-" + std::to_string(k) + ".jar");
  EXPECT_EQ(names, expected);
  EXPECT_LT(names.size(), 100000u);
  if (have_program("unzip")) {
    for (const std::string& name : names) {
      EXPECT_TRUE(batch_fixtures::unzip_tests_ok(out / name)) << name;
    }
  }
}

}  // namespace
