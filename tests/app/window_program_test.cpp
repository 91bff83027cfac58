// The built program itself under Xvfb: its idle CPU use, and one whole batch
// typed and clicked with xdotool.

#include <FL/Enumerations.H>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "app/app_fixtures.h"
#include "support/batch_fixtures.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "support/whole_copies.h"

namespace {

namespace fs = std::filesystem;
using child_process::Child;

const std::string kProgram = std::string(JARCLONE_BINARY_DIR) + "/jarclone";

void sleep_for(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The program's window, once it is mapped, with the keyboard focus given to
// it: without a window manager nobody else would.
std::string find_window(const Child& program) {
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
  Child program([&] { child_process::exec_in(kProgram, {}, dir.path()); });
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

// Clicks into the input at row `y` of the window, in the toolkit's units drawn
// at `scale` screen pixels each, and replaces its text.
void type_into(const std::string& window, int y, const std::string& text, int scale = 1) {
  ASSERT_TRUE(xdotool("mousemove --window " + window + " " + std::to_string(100 * scale) + " " +
                      std::to_string(y * scale) + " click 1"));
  ASSERT_TRUE(xdotool("key End"));
  ASSERT_TRUE(xdotool("key --repeat 12 --delay 10 BackSpace"));
  ASSERT_TRUE(xdotool("type --delay 20 '" + text + "'"));
}

TEST(WindowProgram, TypedBatchWritesTheCopiesAndEscapeCloses) {
  REQUIRE_XDOTOOL();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", source_jar());
  Child program([&] { child_process::exec_in(kProgram, {}, dir.path()); });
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

// Enter moves from the file name to the folder and on to the count; Enter in
// the count starts the batch as the button does.
TEST(WindowProgram, EnterMovesToTheNextInputAndInTheCountStartsTheBatch) {
  REQUIRE_XDOTOOL();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", source_jar());
  Child program([&] { child_process::exec_in(kProgram, {}, dir.path()); });
  std::string window = find_window(program);
  ASSERT_FALSE(window.empty()) << "the window did not appear";

  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 56 click 1"));
  ASSERT_TRUE(xdotool("type --delay 20 game"));
  // The folder input holds "velkaro": Enter moves there, the text is replaced.
  ASSERT_TRUE(xdotool("key Return key End key --repeat 12 --delay 10 BackSpace"));
  ASSERT_TRUE(xdotool("type --delay 20 'out dir'"));
  ASSERT_TRUE(xdotool("key Return"));
  ASSERT_TRUE(xdotool("type --delay 20 2"));
  ASSERT_TRUE(xdotool("key Return"));

  fs::path out = dir.path() / "out dir";
  const std::set<std::string> copies{"game-1.jar", "game-2.jar"};
  EXPECT_TRUE(wait_for([&] { return fs::is_directory(out) && names_in(out) == copies; }, 60.0))
      << "copies did not appear";
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 10 key Escape"));
  ASSERT_EQ(program.wait_exit(20.0), 0);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"game.jar", "out dir"}));
}

TEST(WindowProgram, EscapeDuringABatchLeavesOnlyWholeCopies) {
  REQUIRE_XDOTOOL();
  ScratchDir dir;
  write_file(dir.path() / "game.jar", source_jar());
  Child program([&] { child_process::exec_in(kProgram, {}, dir.path()); });
  std::string window = find_window(program);
  ASSERT_FALSE(window.empty()) << "the window did not appear";

  ASSERT_NO_FATAL_FAILURE(type_into(window, 56, "game"));
  ASSERT_NO_FATAL_FAILURE(type_into(window, 140, "100000"));
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 187 click 1"));
  fs::path out = dir.path() / "velkaro";
  ASSERT_TRUE(wait_for([&] { return fs::exists(out / "game-2.jar"); }, 60.0));
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 10 key Escape"));
  ASSERT_EQ(program.wait_exit(20.0), 0);

  EXPECT_LT(expect_only_whole_copies(out), 100000u);
}

// Closing the window while a batch is inside one long step (a large entry
// being compressed, which no stop interrupts): the window leaves the screen
// at once and the program ends within its grace of half a second, leaving
// the folder as a stop does.
TEST(WindowProgram, ClosingDuringALongStepEndsAtOnce) {
  REQUIRE_XDOTOOL();
  if (!have_program("python3")) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  // 192 MiB that does not compress, stored: seconds of work for copy 1.
  ASSERT_EQ(std::system(("python3 -c 'import os, zipfile; z = zipfile.ZipFile(\"" + (dir / "game.jar") +
                         "\", \"w\"); z.writestr(\"big.bin\", os.urandom(192 << 20)); z.close()'")
                            .c_str()),
            0);
  Child program([&] { child_process::exec_in(kProgram, {}, dir.path()); });
  std::string window = find_window(program);
  ASSERT_FALSE(window.empty()) << "the window did not appear";
  ASSERT_NO_FATAL_FAILURE(type_into(window, 56, "game"));
  ASSERT_NO_FATAL_FAILURE(type_into(window, 140, "2"));
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 187 click 1"));
  sleep_for(0.3);
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 100 10 key Escape"));
  const std::string visible = "xdotool search --onlyvisible --all --pid " + std::to_string(program.pid()) +
                              " --name velkaro 2>/dev/null";
  EXPECT_TRUE(wait_for([&] { return shell_output(visible).empty(); }, 1.0)) << "the window stayed on screen";
  EXPECT_EQ(program.wait_exit(3.0), std::optional<int>(0));
  const fs::path out = dir.path() / "velkaro";
  if (fs::exists(out)) {
    EXPECT_LE(expect_only_whole_copies(out), 1u);
  }
}

// The toolkit's scaling factor for the programs started while it lives.
class ScalingFactor {
 public:
  explicit ScalingFactor(const char* factor) { ::setenv("FLTK_SCALING_FACTOR", factor, 1); }
  ~ScalingFactor() { ::unsetenv("FLTK_SCALING_FACTOR"); }
  ScalingFactor(const ScalingFactor&) = delete;
  ScalingFactor& operator=(const ScalingFactor&) = delete;
};

struct Extent {
  int w = 0;
  int h = 0;
};

// Two numbers as a command printed them, or zeros.
Extent read_extent(const std::string& text) {
  Extent extent;
  std::istringstream(text) >> extent.w >> extent.h;
  return extent;
}

// The window's size on screen in pixels.
Extent window_size(const std::string& window) {
  std::string shell = shell_output("xdotool getwindowgeometry --shell " + window);
  auto value = [&](const std::string& key) {
    std::size_t at = shell.find(key + "=");
    return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + key.size() + 1);
  };
  return Extent{value("WIDTH"), value("HEIGHT")};
}

// What is drawn inside one box of the window, in pixels: the box (in the
// toolkit's units, `scale` pixels each) cut from a capture of the window, its
// background trimmed away.
Extent ink_extent(const std::string& window, int scale, int x, int y, int w, int h) {
  std::string crop = std::to_string(w * scale) + "x" + std::to_string(h * scale) + "+" +
                     std::to_string(x * scale) + "+" + std::to_string(y * scale);
  return read_extent(shell_output("import -window " + window + " png:- | convert - -crop " + crop +
                                  " +repage -fuzz 15% -trim -format '%w %h' info:"));
}

struct DrawnWindow {
  Extent window;
  Extent contact_line;
  Extent status_line;
};

// The window as the program draws it at one scaling factor; Escape closes it.
DrawnWindow drawn_at(const char* factor, int scale) {
  ScratchDir dir;
  ScalingFactor scaling(factor);
  Child program([&] { child_process::exec_in(kProgram, {}, dir.path()); });
  std::string window = find_window(program);
  DrawnWindow drawn;
  if (window.empty()) return drawn;
  sleep_for(1.0);
  drawn.window = window_size(window);
  // The contact line at (10, 0, 180, 25) and the status line at (10, 152, 180, 20).
  drawn.contact_line = ink_extent(window, scale, 10, 0, 180, 25);
  drawn.status_line = ink_extent(window, scale, 10, 152, 180, 20);
  xdotool("key Escape");
  EXPECT_EQ(program.wait_exit(20.0), 0) << "at scale " << factor;
  return drawn;
}

void expect_twice(const Extent& one, const Extent& two, const char* what) {
  ASSERT_GT(one.w, 0) << what << " shows nothing at scale 1";
  ASSERT_GT(one.h, 0) << what << " shows nothing at scale 1";
  double wide = static_cast<double>(two.w) / one.w;
  double high = static_cast<double>(two.h) / one.h;
  // Hinted glyphs at twice the size are not exactly twice as wide.
  EXPECT_TRUE(wide > 1.8 && wide < 2.2) << what << ": " << one.w << " then " << two.w << " wide";
  EXPECT_TRUE(high > 1.8 && high < 2.2) << what << ": " << one.h << " then " << two.h << " high";
}

TEST(WindowProgram, AtScaleTwoTheWindowAndItsTextsAreTwiceTheSizeAndWork) {
  REQUIRE_XDOTOOL();
#if FL_API_VERSION < 10400
  GTEST_SKIP() << "FLTK " << FL_MAJOR_VERSION << "." << FL_MINOR_VERSION << " knows no scaling";
#endif
  if (!have_program("import") || !have_program("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  DrawnWindow one = drawn_at("1", 1);
  DrawnWindow two = drawn_at("2", 2);
  EXPECT_EQ(one.window.w, 200);
  EXPECT_EQ(one.window.h, 210);
  EXPECT_EQ(two.window.w, 400);
  EXPECT_EQ(two.window.h, 420);
  expect_twice(one.contact_line, two.contact_line, "the contact line");
  expect_twice(one.status_line, two.status_line, "the status line");

  // Typing, the button and Escape at scale 2, each at twice its place.
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ScalingFactor scaling("2");
  Child program([&] { child_process::exec_in(kProgram, {}, dir.path()); });
  std::string window = find_window(program);
  ASSERT_FALSE(window.empty()) << "the window did not appear";
  ASSERT_NO_FATAL_FAILURE(type_into(window, 56, "game", 2));
  ASSERT_NO_FATAL_FAILURE(type_into(window, 140, "2", 2));
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 200 374 click 1"));
  fs::path out = dir.path() / "velkaro";
  const std::set<std::string> copies{"game-1.jar", "game-2.jar"};
  EXPECT_TRUE(wait_for([&] { return fs::is_directory(out) && names_in(out) == copies; }, 60.0))
      << "copies did not appear";
  ASSERT_TRUE(xdotool("mousemove --window " + window + " 200 280 key Escape"));
  EXPECT_EQ(program.wait_exit(20.0), 0);
}

}  // namespace
