/*
 * Runs whole batches in scratch folders through a FakeFrontEnd and checks what a user would meet:
 * the messages in order, the outcome and the files left on disk. A typical test writes game.jar,
 * makes the scratch folder the working folder, calls press() with the file name, output folder and
 * count as texts, and reads the results after wait(). The larger tables pair a fixture that
 * prepares the folder with the expected ending. Tests that must act in the middle of a batch set
 * on_message and react to one exact progress text.
 */
#include "batch/run_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_launcher.h"
#include "os_codes.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "support/batch_fixtures.h"
#include "support/fake_front_end.h"
#include "support/no_new_threads.h"
#include "support/scratch_dir.h"
#include "support/tool_run.h"
#include "support/whole_copies.h"

namespace {

namespace fs = std::filesystem;
using batch::BatchOutcome;
using batch_fixtures::ScopedCwd;
using batch_fixtures::with_cwd;
using Messages = std::vector<std::string>;

// One row of the message table. after_check leaves out the opening "checking" message, which the
// loop puts in front of every row's list.
struct BatchCase {
  const char* what;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;  // in the working folder
  std::string file_name;
  std::string output_folder;
  std::string count_text;
  Messages after_check;  // "{cwd}" stands for the working folder
  BatchOutcome outcome;
};

// Contents for rows whose source never has to be a valid archive.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The rows pin the order of the checks: source file, count, output folder, archive. When several
// inputs are bad, the first failing check alone is reported. The ten-byte source passes the first
// three, so its error comes after the message that announces the copies.
TEST(RunBatch, MessagesOfEveryEnding) {
  // The wording of this error depends on the system, so the expected text is asked from the
  // platform layer.
  const std::string not_a_folder = platform::os_error_text(os_codes::kNotAFolder);
  // Counts are unsigned 64-bit numbers: 18446744073709551615 is accepted and the next number is
  // refused. A leading plus is allowed, as in "+3", but a leading space or a fraction is not. The
  // name is looked up with and without its ending: "game" finds game.jar, and "game.jar" finds a
  // file called game.
  const BatchCase cases[] = {
      {"missing file, bad count: only the file is reported", {}, "game", "out", "abc",
       {"Không tìm thấy file"}, BatchOutcome::Failed},
      {"invalid count", {{"game.jar", bytes("x")}}, "game", "out", "5.0",
       {"Đã tìm thấy file: {cwd}/game.jar", "Số lượng không hợp lệ"}, BatchOutcome::Failed},
      {"count with a leading space", {{"game.jar", bytes("x")}}, "game.jar", "out", " 5",
       {"Đã tìm thấy file: {cwd}/game.jar", "Số lượng không hợp lệ"}, BatchOutcome::Failed},
      {"count above 64 bits", {{"game.jar", bytes("x")}}, "game.jar", "out",
       "18446744073709551616",
       {"Đã tìm thấy file: {cwd}/game.jar", "Số lượng không hợp lệ"}, BatchOutcome::Failed},
      {"zero count", {{"game", bytes("x")}}, "game.jar", "out", "+0",
       {"Đã tìm thấy file: {cwd}/game", "Số lượng phải lớn hơn 0"}, BatchOutcome::Failed},
      {"output folder is a file", {{"game.jar", bytes("x")}, {"out", bytes("x")}}, "game", "out", "2",
       {"Đã tìm thấy file: {cwd}/game.jar", "Đang tạo 2 file...", "Lỗi thư mục: " + not_a_folder},
       BatchOutcome::Failed},
      {"source too short to be an archive", {{"game.jar", bytes("0123456789")}}, "game", "out",
       "18446744073709551615",
       {"Đã tìm thấy file: {cwd}/game.jar", "Đang tạo 18446744073709551615 file...",
        "Lỗi: invalid Zip archive: Invalid zip header"},
       BatchOutcome::Failed},
#ifdef _WIN32
      // Windows names are UTF-16: no file has a name that is not valid text.
      {"name that is not valid text", {}, "g\xff", "out", "x", {"Không tìm thấy file"}, BatchOutcome::Failed},
#else
      {"name that is not valid text", {{"g\xff.jar", bytes("x")}}, "g\xff", "out", "x",
       {"Đã tìm thấy file: {cwd}/g\xEF\xBF\xBD.jar", "Số lượng không hợp lệ"},
       BatchOutcome::Failed},
#endif
      {"three copies", {{"game.jar", batch_fixtures::small_jar()}}, "game", "out", "+3",
       {"Đã tìm thấy file: {cwd}/game.jar", "Đang tạo 3 file...", "Đang tạo 1/3", "Đang tạo 2/3",
        "Đang tạo 3/3", "Đã tạo xong 3 file!"},
       BatchOutcome::Done},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const auto& [name, contents] : c.files) write_file(dir.path() / name, contents);
    ScopedCwd cwd(dir.path());
    // Read back from the system after the change of folder, because the messages show the path as
    // the system spells it, which can differ from the scratch path when a link lies on the way.
    const std::string folder = fs::current_path().string();

    FakeFrontEnd harness;
    ASSERT_TRUE(harness.press(c.file_name, c.output_folder, c.count_text));
    harness.wait();

    Messages expected{"Đang kiểm tra file..."};
    for (const std::string& m : c.after_check) expected.push_back(with_cwd(m, folder));
    EXPECT_EQ(harness.messages(), expected);
    EXPECT_EQ(harness.outcome, c.outcome);
    // The closing step must run exactly once for a press, whether the batch failed or finished.
    EXPECT_EQ(harness.ended, 1);
  }
}

// The copies' numbers go beside the messages that say them in words, and
// beside no other, so that a front end never reads a message for them.
TEST(RunBatch, CopyProgressGoesBesideItsMessage) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ScopedCwd cwd(dir.path());
  FakeFrontEnd harness;
  ASSERT_TRUE(harness.press("game", "out", "3"));
  harness.wait();

  // Joins a message to its numbers so that one comparison checks both. The numbers are copied into
  // a std::pair, whose own == lets the defaulted operator work.
  struct Carried {
    std::string message;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> progress;
    bool operator==(const Carried&) const = default;
  };
  const Messages messages = harness.messages();
  const std::vector<std::optional<batch::CopyProgress>> progress = harness.progress();
  // The loop below indexes both lists with one counter, so unequal sizes must stop the test here.
  ASSERT_EQ(messages.size(), progress.size());
  std::vector<Carried> carried;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    carried.push_back({messages[i], progress[i] ? std::optional(std::pair(progress[i]->written, progress[i]->total))
                                                : std::nullopt});
  }
  // The announcement already carries 0 of 3, so a front end can show an empty bar before the first
  // copy is done. The closing message carries no numbers.
  const std::vector<Carried> expected{
      {"Đang kiểm tra file...", std::nullopt},
      {with_cwd("Đã tìm thấy file: {cwd}/game.jar", fs::current_path().string()), std::nullopt},
      {"Đang tạo 3 file...", std::pair<std::uint64_t, std::uint64_t>{0, 3}},
      {"Đang tạo 1/3", std::pair<std::uint64_t, std::uint64_t>{1, 3}},
      {"Đang tạo 2/3", std::pair<std::uint64_t, std::uint64_t>{2, 3}},
      {"Đang tạo 3/3", std::pair<std::uint64_t, std::uint64_t>{3, 3}},
      {"Đã tạo xong 3 file!", std::nullopt},
  };
  EXPECT_EQ(carried, expected);
}

TEST(RunBatch, CopiesLandInTheFolderAndReadBack) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ScopedCwd cwd(dir.path());
  FakeFrontEnd harness;
  // None of the three nested folders exists yet; the batch has to create the whole path.
  ASSERT_TRUE(harness.press("game.jar", "a/b/c", "3"));
  harness.wait();
  ASSERT_EQ(harness.outcome, BatchOutcome::Done) << harness.last_message();
  EXPECT_EQ(expect_only_whole_copies(dir.path() / "a/b/c"), 3u);
}

TEST(RunBatch, EmptyFolderTextWritesIntoTheWorkingFolderAndDeletesNothing) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  // This file lies in the folder being written to and has the layout of a batch's copy, but its
  // name does not belong to game.jar, so it must survive.
  write_file(dir.path() / "old-1.jar", batch_fixtures::our_layout_archive().bytes());
  ScopedCwd cwd(dir.path());
  FakeFrontEnd harness;
  ASSERT_TRUE(harness.press("game", "", "2"));
  harness.wait();
  ASSERT_EQ(harness.outcome, BatchOutcome::Done) << harness.last_message();
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"game.jar", "old-1.jar", "game-1.jar", "game-2.jar"}));
}

TEST(RunBatch, EarlierCopiesAreGoneBeforeTheNewOnesAreWritten) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ScopedCwd cwd(dir.path());
  {
    FakeFrontEnd first;
    ASSERT_TRUE(first.press("game", "out", "4"));
    first.wait();
    ASSERT_EQ(first.outcome, BatchOutcome::Done) << first.last_message();
  }
  // Two things that clearing must leave alone: a file that is no copy, and a copy in a subfolder,
  // which shows that clearing does not descend.
  write_file(dir.path() / "out/keep.txt", "mine");
  write_file(dir.path() / "out/sub/game-1.jar", batch_fixtures::our_layout_archive().bytes());

  FakeFrontEnd second;
  std::vector<std::set<std::string>> seen;
  // Looks into the folder at the moment the first new copy is reported. Of the four earlier
  // copies, game-2.jar to game-4.jar must be gone by then; if clearing came after the writing,
  // they would still be listed.
  second.on_message = [&](const std::string& message) {
    if (message == "Đang tạo 1/2") seen.push_back(names_in(dir.path() / "out"));
  };
  ASSERT_TRUE(second.press("game", "out", "2"));
  second.wait();
  ASSERT_EQ(second.outcome, BatchOutcome::Done) << second.last_message();
  // Guards seen[0], and shows that the awaited progress text came exactly once.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::set<std::string>{"keep.txt", "sub", "game-1.jar"}));
  EXPECT_EQ(names_in(dir.path() / "out"),
            (std::set<std::string>{"keep.txt", "sub", "game-1.jar", "game-2.jar"}));
  EXPECT_TRUE(fs::exists(dir.path() / "out/sub/game-1.jar"));
}

// A system that gives no thread: the launcher says so and ends nothing; the
// closing step runs, and a later start starts.
TEST(BatchLauncher, AWorkerThatCannotStartIsToldAndEndsNothing) {
#ifndef __GLIBC__
  GTEST_SKIP() << "needs glibc's default thread attributes";
#else
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  ScopedCwd cwd(dir.path());
  FakeFrontEnd harness;

  // Filled inside the callback, so the second assertion below proves that the start was really
  // tried while no thread could be made.
  std::optional<batch::StartOutcome> started;
  ASSERT_TRUE(with_no_new_threads([&] { started = harness.start("game", "out", "1"); }));
  ASSERT_TRUE(started);
  EXPECT_EQ(started->kind, batch::StartOutcome::Kind::CouldNotStart);
  EXPECT_FALSE(started->why.empty());
  // Not even the first "checking" message is sent; the reason reaches the front end through the
  // returned StartOutcome.
  EXPECT_EQ(harness.messages(), Messages{});
  EXPECT_EQ(harness.ended, 1);
  EXPECT_EQ(harness.outcome, BatchOutcome::Failed);
  EXPECT_FALSE(fs::exists(dir.path() / "out"));

  // A failed start must not leave the launcher marked as busy, or this press would be refused.
  ASSERT_TRUE(harness.press("game", "out", "1"));
  harness.wait();
  EXPECT_EQ(harness.outcome, BatchOutcome::Done);
  EXPECT_TRUE(fs::exists(dir.path() / "out/game-1.jar"));
#endif
}

TEST(BatchLauncher, StopEndsTheBatchAtABoundaryWithoutPartialCopies) {
  ScratchDir dir;
  // Big enough that a copy takes a moment, so the stop lands mid-batch.
  zip_builder::Archive archive;
  archive.add("META-INF/MANIFEST.MF", zip_builder::bytes_of("MIDlet-Name: Game\n"));
  for (int i = 0; i < 40; ++i) {
    std::string contents(20000, static_cast<char>('a' + i % 26));
    archive.add("res/" + std::to_string(i), zip_builder::bytes_of(contents), zip_builder::kDeflate);
  }
  archive.layout();
  write_file(dir.path() / "game.jar", archive.bytes());
  ScopedCwd cwd(dir.path());

  FakeFrontEnd harness;
  // Atomic because the callback sets it during the batch while the test's own thread polls it.
  std::atomic<bool> second_copy{false};
  harness.on_message = [&](const std::string& message) {
    if (message == "Đang tạo 2/100000") second_copy = true;
  };
  // The count is far beyond what can be written before the stop arrives, so the batch cannot
  // finish first and report Done.
  ASSERT_TRUE(harness.press("game", "out", "100000"));
  while (!second_copy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  harness.stop();
  harness.wait();

  EXPECT_EQ(harness.outcome, BatchOutcome::Stopped);
  EXPECT_EQ(harness.ended, 1);
  Messages messages = harness.messages();
  ASSERT_FALSE(messages.empty());
  // A stop adds no message of its own. The last text is still a progress line, and the ending is
  // told by the outcome alone.
  EXPECT_TRUE(messages.back().starts_with("Đang tạo ")) << messages.back();
  // Only whole copies, one per reported copy.
  const std::size_t made = expect_only_whole_copies(dir.path() / "out");
  EXPECT_GE(made, 2u);
  EXPECT_LT(made, 100000u);
  // Progress is reported once a copy is whole, so the number in the last message equals the files
  // on disk: seven copies would end with "Đang tạo 7/100000".
  EXPECT_EQ(messages.back(), "Đang tạo " + std::to_string(made) + "/100000");
}

// ---- The output folder as a hostile user leaves it. The source is game.jar
// in the working folder unless the fixture makes it something else.

using Fixture = std::function<std::shared_ptr<void>(const fs::path& dir)>;

// Stands for another batch that works in the folder: it holds the folder's lock.
std::shared_ptr<void> folder_held(const fs::path& folder) {
  auto lock = batch_fixtures::held_folder(folder.string());
  // Throwing ends the test with a reason. Going on without the lock would let the batch run and
  // give a misleading failure later.
  if (!lock) throw std::runtime_error("cannot lock " + folder.string());
  // A shared_ptr<void> still destroys the platform::Folder it was made with, so one fixture type
  // can return a held lock or, when there is nothing to keep, nullptr.
  return std::make_shared<platform::Folder>(std::move(lock).value());
}

// Symbolic links are for POSIX systems: Windows makes them only with a
// privilege, and MinGW's library not at all; the cases with links are POSIX's.
#ifndef _WIN32
// The source name made a link to `target`, which holds the source's bytes.
void source_is_link_to(const fs::path& dir, const std::string& target) {
  write_file(dir / target, batch_fixtures::small_jar());
  // The loop has already written a regular game.jar, and a link cannot be created over an existing
  // name. The target is relative to the folder that holds the link, so it names the file just
  // written.
  fs::remove(dir / "game.jar");
  fs::create_symlink(target, dir / "game.jar");
}
#endif

struct FolderFault {
  const char* what;
  Fixture fixture;  // what it returns lives until the batch has ended
  std::string output_folder;
  // Decides which names the batch will take: a count of 3 takes game-1.jar to game-3.jar, so a
  // source that is really game-3.jar collides at 3 but would not at 2.
  std::string count_text;
  std::string message;  // the last one
};

// Each fault ends the batch before anything is deleted or written: the last
// message is the fault's, and every file, link and folder is as it was.
TEST(RunBatch, FolderFaultsEndTheBatchBeforeAnythingIsTouched) {
  const std::string in_use = "Lỗi thư mục: output folder is in use by another batch";
  // Starts with a space because each row puts the name of the colliding copy in front of it.
  const std::string over_source = " would overwrite the source JAR";
  const FolderFault cases[] = {
      {"another batch works in the folder",
       [](const fs::path& dir) {
         // A copy the batch would normally clear or replace; the tree comparison at the end shows
         // that the lock was respected before any deletion.
         write_file(dir / "out/game-1.jar", batch_fixtures::our_layout_archive().bytes());
         return folder_held(dir / "out");
       },
       "out", "2", in_use},
#ifndef _WIN32
      {"another batch works in the folder, reached by another path",
       [](const fs::path& dir) {
         write_file(dir / "real/game-1.jar", batch_fixtures::our_layout_archive().bytes());
         // The lock is taken under the name "real" while the batch comes in through "out/", so the
         // two must meet on the folder itself and not on its path text.
         fs::create_symlink("real", dir / "out");
         return folder_held(dir / "real");
       },
       "out/", "2", in_use},
#endif
      {"another batch works in the working folder; this one's folder text is empty",
       [](const fs::path& dir) { return folder_held(dir); }, "", "2", in_use},

#ifndef _WIN32
      {"the source is a link to the first copy's name in the folder",
       [](const fs::path& dir) {
         source_is_link_to(dir, "out/game-1.jar");
         return nullptr;
       },
       "out", "3", "Lỗi: copy game-1.jar" + over_source},
      {"the source is a link to a copy's name in the working folder",
       [](const fs::path& dir) {
         source_is_link_to(dir, "game-3.jar");
         return nullptr;
       },
       "", "3", "Lỗi: copy game-3.jar" + over_source},
      {"the source is a link to a link to a copy's name",
       [](const fs::path& dir) {
         source_is_link_to(dir, "out/game-2.jar");
         // Renaming moves the link and not the file behind it. The result is game.jar pointing to
         // step.jar, which points to out/game-2.jar, so following a single link would miss the
         // collision.
         fs::rename(dir / "game.jar", dir / "step.jar");
         fs::create_symlink("step.jar", dir / "game.jar");
         return nullptr;
       },
       "out", "2", "Lỗi: copy game-2.jar" + over_source},
      {"the folder is reached by a link, the source by another",
       [](const fs::path& dir) {
         // Here the source and the folder are reached by separate links, and the collision is with
         // the last of twelve copies: checking just the first name, or comparing unresolved paths,
         // would not find it.
         source_is_link_to(dir, "real/game-12.jar");
         fs::create_symlink("real", dir / "out");
         return nullptr;
       },
       "./out", "12", "Lỗi: copy game-12.jar" + over_source},
#endif
      {"a hard link of the source has the second copy's name",
       [](const fs::path& dir) {
         fs::create_directory(dir / "out");
         // A hard link has no target to resolve: both names are equal entries for one file. The
         // collision shows only when the files' identities are compared.
         fs::create_hard_link(dir / "game.jar", dir / "out/game-2.jar");
         return nullptr;
       },
       "out", "2", "Lỗi: copy game-2.jar" + over_source},

      {"an existing file named with a trailing slash", [](const fs::path& dir) {
         write_file(dir / "file", "x");
         return nullptr;
       },
       "file/", "2", "Lỗi thư mục: " + platform::os_error_text(os_codes::kNotAFolder)},
      {"a folder below a file", [](const fs::path& dir) {
         write_file(dir / "file", "x");
         return nullptr;
       },
       "file/sub/deeper", "2", "Lỗi thư mục: " + platform::os_error_text(os_codes::kNotAFolder)},
#ifndef _WIN32
      {"a link to nothing", [](const fs::path& dir) {
         // The batch must report the missing target and not create it; a new folder called
         // "missing" would show up in the tree comparison.
         fs::create_symlink("missing", dir / "out");
         return nullptr;
       },
       "out", "2", "Lỗi thư mục: No such file or directory (os error 2)"},
      {"a folder below a link to nothing", [](const fs::path& dir) {
         fs::create_symlink("missing", dir / "out");
         return nullptr;
       },
       "out/sub", "2", "Lỗi thư mục: No such file or directory (os error 2)"},
      {"a link to itself", [](const fs::path& dir) {
         // Resolving this link never reaches a folder, and the system gives up with ELOOP, which
         // is error 40 on Linux.
         fs::create_symlink("out", dir / "out");
         return nullptr;
       },
       "out", "2", "Lỗi thư mục: Too many levels of symbolic links (os error 40)"},
#endif
  };
  for (const FolderFault& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
    // Kept in a variable so that a lock taken by the fixture is still held while the batch runs.
    std::shared_ptr<void> held = c.fixture(dir.path());
    // Taken after the fixture, so that its files and links count as the starting state, and before
    // the press, so that anything the batch adds or removes makes a difference.
    const auto before = batch_fixtures::tree_of(dir.path());
    ScopedCwd cwd(dir.path());
    FakeFrontEnd harness;
    ASSERT_TRUE(harness.press("game", c.output_folder, c.count_text));
    harness.wait();
    Messages messages = harness.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), c.message);
    EXPECT_EQ(harness.outcome, BatchOutcome::Failed);
    EXPECT_EQ(batch_fixtures::tree_of(dir.path()), before);
  }
}

// One folder as found and as it must be left. names_after lists every entry directly in "out",
// with links and files that stay beside the new copies.
struct FolderCase {
  const char* what;
  Fixture fixture;
  std::string count_text;
  std::set<std::string> names_after;  // in "out"
};

// What the batch deletes and what it keeps: only this source's own copies go,
// and its whole copies left under our temporary names; copies of other
// sources under other names, links and names alone are never a reason;
// a name a copy takes is replaced, never followed into the source.
TEST(RunBatch, ClearingTakesOnlyOurCopiesAndNeverTheSource) {
  const FolderCase cases[] = {
#ifndef _WIN32
      {"a link named like earlier output stays, and so does what it points to",
       [](const fs::path& dir) {
         // The link's own name and the file behind it both resemble earlier output, yet neither
         // may be removed.
         write_file(dir / "kept/old-1.jar", batch_fixtures::our_layout_archive().bytes());
         fs::create_directory(dir / "out");
         fs::create_symlink("../kept/old-1.jar", dir / "out/old-1.jar");
         return nullptr;
       },
       "2", {"old-1.jar", "game-1.jar", "game-2.jar"}},
#endif
      {"a half-written copy's name alone is no reason",
       [](const fs::path& dir) {
         // The bytes have the layout of a copy, but the name is neither that of a finished copy
         // nor that of a temporary file, so the file stays.
         write_file(dir / "out/game-4.jar.partial-0a1b2c3d", batch_fixtures::our_layout_archive().bytes());
         return nullptr;
       },
       "2", {"game-4.jar.partial-0a1b2c3d", "game-1.jar", "game-2.jar"}},
      {"a copy over 4 GiB with a foreign ZIP64 end record stays",
       [](const fs::path& dir) {
         batch_fixtures::Zip64Copy foreign;
         // The name fits this source and lies beyond the count, so the changed end record is what
         // keeps the file from being cleared.
         foreign.zip64_end.version_made_by = 45;
         foreign.write(dir / "out/game-8.jar");
         return nullptr;
       },
       "2", {"game-8.jar", "game-1.jar", "game-2.jar"}},
      {"copies of another game stay, also in a shared folder; this game's go, beyond the count too",
       [](const fs::path& dir) {
         const auto ours = batch_fixtures::our_layout_archive().bytes();
         // Sharing the beginning "game" is not enough: gamex-1.jar belongs to a source called
         // gamex, and game-1-1.jar to one called game-1.
         for (const char* name : {"out/other-1.jar", "out/other-2.jar", "out/gamex-1.jar", "out/game-1-1.jar"}) {
           write_file(dir / name, ours);
         }
         // With a count of 2 no new copy takes these names, so they disappear only if clearing
         // looks past the count.
         for (const char* name : {"out/game-5.jar", "out/game-40.jar"}) {
           write_file(dir / name, batch_fixtures::copy_of_small_jar());
         }
         return nullptr;
       },
       "2", {"other-1.jar", "other-2.jar", "gamex-1.jar", "game-1-1.jar", "game-1.jar", "game-2.jar"}},
      {"a whole copy a killed batch left under a temporary name goes; other hidden files stay",
       [](const fs::path& dir) {
         const auto ours = batch_fixtures::copy_of_small_jar();
         // A temporary name is a dot and eight hexadecimal digits. The first two files have such
         // names and hold whole copies, so they go. Of the rest, .0a1b2c3e holds the plain source
         // and not a copy, .0a1b2c3g ends in a letter that is no hexadecimal digit, and
         // .hidden.jar has another form.
         write_file(dir / "out/.0a1b2c3d", ours);
         write_file(dir / "out/.9f8e7d6c", ours);
         write_file(dir / "out/.0a1b2c3e", batch_fixtures::small_jar());
         write_file(dir / "out/.0a1b2c3g", ours);
         write_file(dir / "out/.hidden.jar", ours);
         return nullptr;
       },
       "2", {".0a1b2c3e", ".0a1b2c3g", ".hidden.jar", "game-1.jar", "game-2.jar"}},
#ifndef _WIN32
      {"a link named as a copy, pointing at the source, is replaced; the source stays",
       [](const fs::path& dir) {
         fs::create_directory(dir / "out");
         // Writing through this link would overwrite the source. Replacing the link itself loses
         // nothing, which is why this case runs while a source that is itself a link to a copy's
         // name is refused.
         fs::create_symlink("../game.jar", dir / "out/game-1.jar");
         return nullptr;
       },
       "2", {"game-1.jar", "game-2.jar"}},
#endif
      {"a hard link of the source named beyond the count stays",
       [](const fs::path& dir) {
         fs::create_directory(dir / "out");
         // This name is the source under another entry. No copy needs it at a count of 2, and
         // clearing must not take it for an old copy.
         fs::create_hard_link(dir / "game.jar", dir / "out/game-3.jar");
         return nullptr;
       },
       "2", {"game-1.jar", "game-2.jar", "game-3.jar"}},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::vector<std::uint8_t> source = batch_fixtures::small_jar();
    write_file(dir.path() / "game.jar", source);
    std::shared_ptr<void> held = c.fixture(dir.path());
    ScopedCwd cwd(dir.path());
    FakeFrontEnd harness;
    ASSERT_TRUE(harness.press("game", "out", c.count_text));
    harness.wait();
    EXPECT_EQ(harness.outcome, BatchOutcome::Done) << harness.last_message();
    EXPECT_EQ(names_in(dir.path() / "out"), c.names_after);
    // symlink_status does not follow links, so a link left in place of a regular file would be
    // noticed here and in the check of game-1.jar below.
    EXPECT_EQ(fs::symlink_status(dir.path() / "game.jar").type(), fs::file_type::regular);
    EXPECT_EQ(read_file(dir.path() / "game.jar"), source);
    EXPECT_EQ(fs::symlink_status(dir.path() / "out/game-1.jar").type(), fs::file_type::regular);
  }
}

// A second batch, started while the first is between its copies, ends at
// once and touches nothing; the first then writes every copy. Each pair of
// folder texts names one folder.
TEST(RunBatch, ASecondBatchIntoTheSameFolderEndsAtOnce) {
  struct Pair {
    std::string first;
    std::string second;  // "{cwd}" stands for the working folder
  };
  // The pairs spell one folder in different ways: the same text, a link with a trailing slash, an
  // empty text against the full path, and a detour through the parent.
  const Pair pairs[] = {
      {"out", "out"},
#ifndef _WIN32
      {"out", "link/"},
#endif
      {"", "{cwd}"},
      {"out", "out/../out"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.first + " and " + p.second);
    ScratchDir dir;
    write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
    fs::create_directory(dir.path() / "out");
#ifndef _WIN32
    fs::create_symlink("out", dir.path() / "link");
#endif
    ScopedCwd cwd(dir.path());
    const fs::path folder = p.first.empty() ? dir.path() : dir.path() / p.first;

    FakeFrontEnd first;
    FakeFrontEnd second;
    std::set<std::string> after_second;
    // The second batch runs from start to end inside the first one's message callback. The first
    // therefore stands still after one copy, still holding the folder, until the second has ended.
    first.on_message = [&](const std::string& message) {
      if (message != "Đang tạo 1/3") return;
      ASSERT_TRUE(second.press("game", with_cwd(p.second, dir.path().string()), "3"));
      second.wait();
      after_second = names_in(folder);
    };
    ASSERT_TRUE(first.press("game", p.first, "3"));
    first.wait();

    ASSERT_FALSE(second.messages().empty());
    EXPECT_EQ(second.messages().back(), "Lỗi thư mục: output folder is in use by another batch");
    EXPECT_EQ(second.outcome, BatchOutcome::Failed);
    // game-1.jar present means that the second batch cleared nothing, and game-2.jar absent means
    // that it wrote nothing and that the first had not gone on.
    EXPECT_TRUE(after_second.contains("game-1.jar"));
    EXPECT_FALSE(after_second.contains("game-2.jar"));
    EXPECT_EQ(first.outcome, BatchOutcome::Done) << first.last_message();
    for (const char* name : {"game-1.jar", "game-2.jar", "game-3.jar"}) {
      EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
    }
  }
}

// The lock goes with the batch, whatever its ending: the next batch into the
// folder runs.
TEST(RunBatch, TheFolderIsFreeAgainWhenTheBatchEnds) {
  ScratchDir dir;
  write_file(dir.path() / "game.jar", batch_fixtures::small_jar());
  // Too short to be an archive, which is found out after the output folder has been taken, so this
  // run fails while holding the lock.
  write_file(dir.path() / "bad.jar", "0123456789");
  ScopedCwd cwd(dir.path());
  const std::pair<const char*, BatchOutcome> runs[] = {
      {"game", BatchOutcome::Done}, {"bad", BatchOutcome::Failed}, {"game", BatchOutcome::Done}};
  // Each run needs the lock that the run before it held, so a lock kept after success or failure
  // would make the next outcome wrong.
  for (const auto& [name, outcome] : runs) {
    FakeFrontEnd harness;
    ASSERT_TRUE(harness.press(name, "out", "2"));
    harness.wait();
    EXPECT_EQ(harness.outcome, outcome) << harness.last_message();
  }
  // The relative name resolves because the working folder is still the scratch folder here.
  EXPECT_TRUE(batch_fixtures::held_folder("out"));
}

}  // namespace
